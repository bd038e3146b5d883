/*
 * Checks that the test process keeps Qt's resolved paths inside a throwaway home, and that the
 * test helper TempDataFolder lists, reads and removes its files as the tests below expect. Each
 * test builds its own folder, writes into it through the helper, and compares the helper's answers
 * with fixed expectations, so nothing depends on what an earlier run left behind.
 */
#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include "support/qt_printers.h"
#include "support/temp_data_folder.h"

namespace {

// Cleaning both paths first and then requiring the folder plus a slash keeps siblings out: with
// folder "/tmp/a", the path "/tmp/ab" fails the check while "/tmp/a/x" passes.
bool isInside(const QString& path, const QString& folder) {
    const QString clean = QDir::cleanPath(path);
    const QString root = QDir::cleanPath(folder);
    return clean == root || clean.startsWith(root + QLatin1Char('/'));
}

// Whatever Qt resolves for settings, data and caches stays in the test's own
// home, which is neither the account's real home nor shared between runs.
TEST(Isolation, StandardLocationsAreInsideATemporaryHome) {
    const QString home = QDir::homePath();
    EXPECT_TRUE(isInside(home, QDir::tempPath())) << home.toStdString();
    // getpwuid can return null, so the comparison with the account's home from the password
    // database runs only when an entry exists.
    if (const passwd* pw = getpwuid(getuid())) {
        EXPECT_NE(QDir::cleanPath(home), QDir::cleanPath(QFile::decodeName(pw->pw_dir)));
    }
    // Every listed location must resolve under the test home, including runtime and documents,
    // since writes to any of them would otherwise reach the real account.
    for (auto location : {QStandardPaths::ConfigLocation, QStandardPaths::AppConfigLocation,
                          QStandardPaths::AppDataLocation, QStandardPaths::GenericDataLocation,
                          QStandardPaths::CacheLocation, QStandardPaths::RuntimeLocation,
                          QStandardPaths::DocumentsLocation}) {
        const QString path = QStandardPaths::writableLocation(location);
        EXPECT_TRUE(isInside(path, home)) << location << ": " << path.toStdString();
    }
}

TEST(TempDataFolder, ListsFilesMatchingWithoutRegardToCase) {
    qctest::TempDataFolder folder;
    // The trailing slash lets callers append a file name to the path directly.
    ASSERT_TRUE(folder.path().endsWith('/'));
    folder.write(QStringLiteral("EMPL.DAT"), "e");
    folder.write(QStringLiteral("empl.idx"), "i");
    folder.write(QStringLiteral("TRX.DAT"), "t");
    folder.write(QStringLiteral("Backup/EMPL.DAT"), "b");

    // The pattern matches regardless of case, and files in the Backup subfolder are left out of
    // this list.
    EXPECT_EQ(folder.files(QStringLiteral("Empl.*")),
              QStringList({QStringLiteral("EMPL.DAT"), QStringLiteral("empl.idx")}));
    EXPECT_EQ(folder.files(QStringLiteral("*.dat")),
              QStringList({QStringLiteral("EMPL.DAT"), QStringLiteral("TRX.DAT")}));
    // The expected order puts uppercase names before lowercase ones and includes the subfolder's
    // file with its relative path.
    EXPECT_EQ(folder.allFiles(),
              QStringList({QStringLiteral("Backup/EMPL.DAT"), QStringLiteral("EMPL.DAT"),
                           QStringLiteral("TRX.DAT"), QStringLiteral("empl.idx")}));
    EXPECT_EQ(folder.read(QStringLiteral("Backup/EMPL.DAT")), QByteArray("b"));
    EXPECT_TRUE(folder.exists(QStringLiteral("TRX.DAT")));
}

TEST(TempDataFolder, IsRemovedWithEverythingInIt) {
    QString path;
    {
        qctest::TempDataFolder folder;
        path = folder.path();
        folder.write(QStringLiteral("sub/LOCK.DAT"), "x");
    }
    // Leaving the scope must delete the folder even though it still holds a subfolder with a file.
    EXPECT_FALSE(QDir(path).exists());
}

}  // namespace
