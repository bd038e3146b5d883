// The ZIP layer on its own: archives written and read back with the unzip tool,
// archives crafted with libzip to try every way out of the destination folder, and
// damaged or interrupted extractions that must leave the folder as it was.

#include <gtest/gtest.h>
#include <zip.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <vector>

#include <sys/stat.h>

#include "platform/archive/zip_archive.h"
#include "support/temp_data_folder.h"

namespace {

// Upper bound for every wait on a child process; a hung child then fails the test instead of
// blocking it.
constexpr int kWaitMs = 15000;

// Every file and folder below a folder, with the files' contents.
QMap<QString, QByteArray> snapshot(const QString& folder)
{
    QMap<QString, QByteArray> entries;
    const QDir root(folder);
    // Hidden and System let dot-entries such as a ".replace-" staging folder, and dangling links,
    // into the picture; Subdirectories makes it recursive.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        // Links are not followed, so a link's target is never read; folders, links and unreadable
        // files all record "<entry>", so comparing snapshots checks their presence while checking
        // contents only for regular files.
        const bool isFile = it.fileInfo().isFile() && !it.fileInfo().isSymLink();
        // Keys are relative to the folder and QMap keeps them sorted, so two snapshots compare
        // equal regardless of iteration order.
        entries.insert(root.relativeFilePath(path), isFile && file.open(QIODevice::ReadOnly) ? file.readAll()
                                                                                            : QByteArray("<entry>"));
    }
    return entries;
}

QByteArray randomBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // Random bytes do not compress, so a file made of them keeps its size inside an archive and
    // its meter reports many steps on the way.
    for (char& c : bytes) c = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

// An archive made directly with libzip, entry by entry, as another program (or an
// attacker) could make it.
struct Crafted {
    // Link is written as a file entry whose content is the link's target, marked by the Unix
    // attributes set below.
    enum class Kind { File, Folder, Link };
    // Used as raw bytes with ZIP_FL_ENC_RAW, so names like "../up.ini" or "..\\windows.ini" reach
    // the archive unaltered.
    QByteArray name;
    QByteArray content;
    Kind kind = Kind::File;
};

void craftArchive(const QString& path, const std::vector<Crafted>& entries)
{
    int code = 0;
    // ZIP_TRUNCATE drops whatever archive already sits at the path, so tests that reuse one name
    // start from an empty archive each time.
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(zip, nullptr);
    for (const auto& entry : entries) {
        zip_int64_t index;
        if (entry.kind == Crafted::Kind::Folder) {
            index = zip_dir_add(zip, entry.name.constData(), ZIP_FL_ENC_RAW);
        } else {
            zip_source_t* source =
                zip_source_buffer(zip, entry.content.constData(), zip_uint64_t(entry.content.size()), 0);
            index = zip_file_add(zip, entry.name.constData(), source, ZIP_FL_ENC_RAW);
            // Stored as they are, so that a test can find and spoil a file's bytes.
            zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_STORE, 0);
        }
        // libzip returns -1 on failure; the message names the entry at fault.
        ASSERT_GE(index, 0) << entry.name.constData() << ": " << zip_strerror(zip);
        // The Unix mode sits in the upper 16 bits of the external attributes: S_IFLNK | 0777 is
        // 0120777, giving 0xA1FF0000, which unzip-style readers treat as a symbolic link.
        if (entry.kind == Crafted::Kind::Link)
            zip_file_set_external_attributes(zip, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                             zip_uint32_t(S_IFLNK | 0777) << 16);
    }
    // The archive is only written here; any write error shows up at this point.
    ASSERT_EQ(zip_close(zip), 0) << zip_strerror(zip);
}

// The names the unzip tool lists, in the archive's order.
QStringList unzipNames(const QString& archivePath)
{
    QProcess unzip;
    // "-Z1" is zipinfo mode listing bare names one per line, which needs the unzip tool on PATH.
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-Z1"), archivePath});
    EXPECT_TRUE(unzip.waitForFinished(kWaitMs));
    // EXPECT rather than ASSERT, as gtest's fatal assertions only fit in functions returning void.
    EXPECT_EQ(unzip.exitCode(), 0) << unzip.readAllStandardError().toStdString();
    // SkipEmptyParts drops the empty piece after the final newline.
    return QString::fromUtf8(unzip.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// Archives live in m_outside, apart from the data folder m_data, so writing them never shows up in
// a snapshot of m_data, and anything an extraction leaks there is visible.
class ArchiveTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_outside.isValid()); }

    QString outside(const QString& name) const { return m_outside.filePath(name); }

    // A single "*" mask takes every entry of the archive.
    archive::ExtractOptions takeAll() const
    {
        archive::ExtractOptions options;
        options.masks = {QStringLiteral("*")};
        return options;
    }

    // Expects the extraction to be refused and the folder left exactly as it was.
    void expectRefusedAndUntouched(const QString& archivePath, const archive::ExtractOptions& options)
    {
        const auto before = snapshot(m_data.path());
        EXPECT_THROW(archive::extractArchive(archivePath, m_data.path(), options), archive::ArchiveError);
        // The snapshot includes hidden entries, so a staging folder left behind fails this check
        // as well.
        EXPECT_EQ(snapshot(m_data.path()), before);
    }

    qctest::TempDataFolder m_data;
    QTemporaryDir m_outside;
};

TEST_F(ArchiveTest, ABackupHoldsTheFilesByBareNameInOrderAndReplacesAnOlderArchive)
{
    // 300 KiB of random data lets this one file report many intermediate percentages, which the
    // count check at the end relies on.
    m_data.write(QStringLiteral("TRX.DAT"), randomBytes(300 * 1024));
    m_data.write(QStringLiteral("DEPT.DAT"), QByteArray("departments"));
    m_data.write(QStringLiteral("QVNE.ini"), QByteArray("[Quorvane]\n"));
    const QString target = outside(QStringLiteral("B20061002-Mon-141505.zip"));
    // An older archive at the target with different entries proves that createArchive replaces it
    // rather than adding to it.
    craftArchive(target, {{"OLD.DAT", "stale"}, {"TRX.DAT", "old rows"}});

    QStringList items;
    QList<int> overall;
    QList<int> current;
    // The three callbacks go in the order item, current, overall: names, this file's percent, the
    // whole job's percent.
    archive::Progress progress{[&](const QString& name) { items << name; }, [&](int p) { current << p; },
                               [&](int p) { overall << p; }};
    // The "state" subfolder does not exist yet; the later open succeeds only if createArchive
    // creates the log with its folder.
    const QString log = outside(QStringLiteral("state/archive.log"));
    archive::createArchive(target,
                           {m_data.filePath(QStringLiteral("TRX.DAT")), m_data.filePath(QStringLiteral("DEPT.DAT")),
                            m_data.filePath(QStringLiteral("QVNE.ini"))},
                           progress, log);

    const QStringList names{QStringLiteral("TRX.DAT"), QStringLiteral("DEPT.DAT"), QStringLiteral("QVNE.ini")};
    EXPECT_EQ(unzipNames(target), names) << "the older archive's entries are gone";
    EXPECT_EQ(items, names);
    ASSERT_FALSE(overall.isEmpty());
    EXPECT_EQ(overall.back(), 100);
    EXPECT_TRUE(std::is_sorted(overall.begin(), overall.end()));
    // Three files reaching 100 each give at least three 100s in the per-file meter.
    EXPECT_GT(current.count(100), 2) << "each file's meter reaches its end";
    EXPECT_GT(current.size(), 6) << "the big file moves its meter on the way";
    // Only the archive is listed: "state" is a folder and QDir::Files omits it, so any temporary
    // file beside the target would fail this.
    EXPECT_EQ(QDir(m_outside.path()).entryList(QDir::Files | QDir::Hidden), QStringList{target.section('/', -1)});
    QFile logFile(log);
    ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(logFile.readAll().contains("Adding TRX.DAT"));

    // And back, into a folder of its own.
    qctest::TempDataFolder restored;
    // With the single "*" mask the names come back in the archive's order.
    EXPECT_EQ(archive::extractArchive(target, restored.path(), takeAll()), names);
    for (const QString& name : names) EXPECT_EQ(restored.read(name), m_data.read(name)) << name.toStdString();
    EXPECT_EQ(restored.allFiles(), QStringList({"DEPT.DAT", "QVNE.ini", "TRX.DAT"})) << "no staging left";
}

TEST_F(ArchiveTest, AFailedBackupShowsWhyAndLeavesTheOlderArchiveAlone)
{
    m_data.write(QStringLiteral("TRX.DAT"), randomBytes(64 * 1024));
    m_data.write(QStringLiteral("EMPL.DAT"), QByteArray("staff"));
    // Same name as TRX.DAT apart from case, for the case where two files would collide inside the
    // archive.
    m_data.write(QStringLiteral("other/trx.dat"), QByteArray("same name"));
    const QString target = outside(QStringLiteral("backup.zip"));
    craftArchive(target, {{"OLD.DAT", "the last good backup"}});
    // Holds the older archive; every failing case must leave it byte for byte.
    const auto before = snapshot(m_outside.path());

    const QString trx = m_data.filePath(QStringLiteral("TRX.DAT"));
    const QString empl = m_data.filePath(QStringLiteral("EMPL.DAT"));
    const struct {
        const char* what;
        QStringList files;
        std::function<void(const QString&)> onItem;
        const char* reason;
    } cases[] = {
        {"a missing file", {trx, m_data.filePath(QStringLiteral("GONE.DAT"))}, {}, "GONE.DAT"},
        {"two names in one case", {trx, m_data.filePath(QStringLiteral("other/trx.dat"))}, {}, "trx.dat"},
        {"a file gone while writing",
         {trx, empl},
         [&](const QString& name) {
             // The item callback runs as each file starts, so removing EMPL.DAT when TRX.DAT
             // begins makes it vanish before it is reached.
             if (name == QLatin1String("TRX.DAT")) QFile::remove(empl);
         },
         "EMPL.DAT"},
    };
    for (const auto& c : cases) {
        archive::Progress progress;
        // Only the item callback is set; the other two stay empty.
        progress.item = c.onItem;
        try {
            archive::createArchive(target, c.files, progress);
            ADD_FAILURE() << c.what << ": no error";
        } catch (const archive::ArchiveError& e) {
            // The message must name the file at fault, e.g. "GONE.DAT" for the missing one.
            EXPECT_TRUE(e.message().contains(QLatin1String(c.reason))) << c.what << ": " << e.what();
        }
        // EMPL.DAT is deleted from m_data, not m_outside, so this snapshot is untouched by the
        // third case's own removal.
        EXPECT_EQ(snapshot(m_outside.path()), before) << c.what;
    }
}

TEST_F(ArchiveTest, MasksMatchPlainFilesWithoutRegardToCaseInTheirOrder)
{
    for (const char* name : {"trx.dat", "TRXHIST.DAT", "QVNE.ini", "jsmith.INI", "notes.txt", ".hidden.ini"})
        m_data.write(QString::fromLatin1(name), "x");
    // A folder and a link whose names fit "*.ini" must both stay out of the result.
    QDir().mkpath(m_data.filePath(QStringLiteral("folder.ini")));
    QFile::link(m_data.filePath(QStringLiteral("QVNE.ini")), m_data.filePath(QStringLiteral("link.ini")));

    const QStringList files =
        archive::filesMatching(m_data.path(), {QStringLiteral("TrxHist.*"), QStringLiteral("Trx.*"),
                                               QStringLiteral("*.ini"), QStringLiteral("*.DAT")});
    QStringList names;
    for (const QString& file : files) names << QFileInfo(file).fileName();
    // Results follow the masks' order: "TrxHist.*" first, then "Trx.*", which needs a dot right
    // after "Trx" and so misses TRXHIST.DAT; "*.ini" matches "jsmith.INI" despite case, skips
    // .hidden.ini, folder.ini and link.ini; "*.DAT" adds nothing as both are already listed.
    EXPECT_EQ(names, QStringList({"TRXHIST.DAT", "trx.dat", "QVNE.ini", "jsmith.INI"}));
    EXPECT_FALSE(archive::matchesMask(QStringLiteral("TRXHIST.DAT"), QStringLiteral("Trx.*")));
    EXPECT_TRUE(archive::matchesMask(QStringLiteral("Trx.zip"), QStringLiteral("TRX.*")));
}

TEST_F(ArchiveTest, CraftedEntriesLandByBareNameInTheFolderOrNotAtAll)
{
    const QString crafted = outside(QStringLiteral("crafted.zip"));
    craftArchive(crafted, {
                              {"../up.ini", "up"},
                              {"/etc/absolute.ini", "absolute"},
                              {"sub/TRX.DAT", "rows"},
                              {"..\\windows.ini", "backslashes"},
                              {"link.ini", "/etc/passwd", Crafted::Kind::Link},
                              {"folder.ini/", {}, Crafted::Kind::Folder},
                              {"deep/", {}, Crafted::Kind::Folder},
                              {"..", "dots"},
                              {"readme.txt", "not asked for"},
                          });
    archive::ExtractOptions options;
    // The ".." mask would match the ".." entry, yet the expected result shows that entry is never
    // written.
    options.masks = {QStringLiteral("Trx.*"), QStringLiteral("*.ini"), QStringLiteral("..")};
    const QStringList written = archive::extractArchive(crafted, m_data.path(), options);

    // Every name is reduced to its bare last part, backslashes counted as separators; TRX.DAT,
    // from the first mask, comes before the ".ini" names, which keep the archive's order; link,
    // folders and readme.txt are absent.
    EXPECT_EQ(written, QStringList({"TRX.DAT", "up.ini", "absolute.ini", "windows.ini"}));
    EXPECT_EQ(m_data.allFiles(), QStringList({"TRX.DAT", "absolute.ini", "up.ini", "windows.ini"}));
    EXPECT_EQ(QDir(m_data.path()).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot), QStringList())
        << "no folder is made";
    for (const QString& name : written) EXPECT_FALSE(QFileInfo(m_data.filePath(name)).isSymLink());
    EXPECT_EQ(m_data.read(QStringLiteral("TRX.DAT")), QByteArray("rows"));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(m_data.path() + QStringLiteral("../up.ini")).absoluteFilePath()));
    // The archive folder still holds only the archive, so no entry escaped upward into it.
    EXPECT_EQ(QDir(m_outside.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("crafted.zip")});
}

TEST_F(ArchiveTest, TwoEntriesOfOneNameInAnyCaseRefuseTheArchive)
{
    m_data.write(QStringLiteral("TRX.DAT"), "current rows");
    // The first pair differs only in case; in the second, "backup/Trx.Dat" collides with TRX.DAT
    // once reduced to its bare name.
    for (const auto& pair : std::vector<std::vector<Crafted>>{
             {{"TRX.DAT", "a"}, {"trx.dat", "b"}},
             {{"EMPL.DAT", "first"}, {"TRX.DAT", "a"}, {"backup/Trx.Dat", "b"}},
         }) {
        // The same archive path serves each round, since craftArchive truncates it.
        const QString crafted = outside(QStringLiteral("pair.zip"));
        craftArchive(crafted, pair);
        expectRefusedAndUntouched(crafted, takeAll());
    }
}

TEST_F(ArchiveTest, AReplacedFileKeepsItsSpellingAndLosesItsCompanions)
{
    // The existing lower-case spelling must survive the replacement by the archive's "TRX.DAT".
    m_data.write(QStringLiteral("trx.dat"), "old rows");
    m_data.write(QStringLiteral("trx.dat-journal"), "a hot journal of the old rows");
    m_data.write(QStringLiteral("JOB.DAT"), "jobs stay");
    // A companion whose own file did not exist is also removed once EMPL.DAT is written, as the
    // expected listing shows.
    m_data.write(QStringLiteral("EMPL.DAT-journal"), "journal of a file that was never there");
    const QString crafted = outside(QStringLiteral("restore.zip"));
    craftArchive(crafted, {{"TRX.DAT", "restored rows"}, {"EMPL.DAT", "restored staff"}});
    archive::ExtractOptions options = takeAll();
    // Files named after a replaced file plus one of these suffixes are removed with it.
    options.companionSuffixes = {QStringLiteral("-journal")};

    EXPECT_EQ(archive::extractArchive(crafted, m_data.path(), options), QStringList({"trx.dat", "EMPL.DAT"}));
    EXPECT_EQ(m_data.allFiles(), QStringList({"EMPL.DAT", "JOB.DAT", "trx.dat"}));
    EXPECT_EQ(m_data.read(QStringLiteral("trx.dat")), QByteArray("restored rows"));
    EXPECT_EQ(m_data.read(QStringLiteral("JOB.DAT")), QByteArray("jobs stay"));
}

TEST_F(ArchiveTest, ADamagedArchiveLeavesTheFolderAsItWas)
{
    m_data.write(QStringLiteral("TRX.DAT"), "current rows");
    m_data.write(QStringLiteral("EMPL.DAT"), "current staff");
    const QByteArray second = randomBytes(200 * 1024);
    const QString good = outside(QStringLiteral("good.zip"));
    craftArchive(good, {{"EMPL.DAT", "restored staff"}, {"TRX.DAT", second}});
    QFile goodFile(good);
    ASSERT_TRUE(goodFile.open(QIODevice::ReadOnly));
    const QByteArray bytes = goodFile.readAll();

    // Two thirds of the bytes loses at least the archive's trailing directory.
    QByteArray truncated = bytes.left(bytes.size() * 2 / 3);
    QByteArray spoiled = bytes;
    // The entries are stored uncompressed, so 64 random bytes from the middle of TRX.DAT appear
    // verbatim and locate its data.
    const qsizetype at = spoiled.indexOf(second.mid(1000, 64));
    ASSERT_GT(at, 0);
    // Flipping bits in one byte keeps every length and offset valid while the CRC-32 no longer
    // matches.
    spoiled[at + 10] = char(spoiled[at + 10] ^ 0x5A);  // the checksum no longer fits
    // Written before the loop, so the folder "sub" also stands during the damaged rounds; the
    // clash archive's file "SUB" would need its place.
    m_data.write(QStringLiteral("sub/keep"), "x");  // a folder named like a restored file stops it all
    for (const auto& [what, content] : {std::pair{"truncated", truncated}, std::pair{"checksum", spoiled}}) {
        const QString damaged = outside(QStringLiteral("damaged.zip"));
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        SCOPED_TRACE(what);
        expectRefusedAndUntouched(damaged, takeAll());
    }
    const QString clash = outside(QStringLiteral("clash.zip"));
    // EMPL.DAT comes first and is valid, so refusal must also undo or never apply the part already
    // read.
    craftArchive(clash, {{"EMPL.DAT", "restored staff"}, {"SUB", "a file where a folder is"}});
    expectRefusedAndUntouched(clash, takeAll());
}

TEST_F(ArchiveTest, KilledWhileExtractingLeavesTheFolderFilesAsTheyWere)
{
    m_data.write(QStringLiteral("TRX.DAT"), "current rows");
    m_data.write(QStringLiteral("EMPL.DAT"), "current staff");
    m_data.write(QStringLiteral("QVNE.ini"), "[Quorvane]");
    const QString crafted = outside(QStringLiteral("big.zip"));
    // 2 MiB in the second entry gives the peer a point past 0% and before 100% of that file to
    // pause at.
    craftArchive(crafted, {{"EMPL.DAT", "restored staff"}, {"TRX.DAT", randomBytes(2 * 1024 * 1024)}});
    const auto before = snapshot(m_data.path());

    QProcess peer;
    // With just archive and folder the peer runs in the mode that prints "paused" mid-way through
    // the second file.
    peer.start(QStringLiteral(ARCHIVE_PEER), {crafted, m_data.path()});
    ASSERT_TRUE(peer.waitForStarted(kWaitMs));
    ASSERT_TRUE(peer.waitForReadyRead(kWaitMs));
    ASSERT_EQ(peer.readLine().trimmed(), QByteArray("paused"));
    // kill() sends SIGKILL, so the peer runs no clean-up of its own.
    peer.kill();
    ASSERT_TRUE(peer.waitForFinished(kWaitMs));

    // The files are those of before; only the hidden staging folder of the dead
    // process remains, and the next extraction clears it away.
    auto after = snapshot(m_data.path());
    for (auto it = after.begin(); it != after.end();) {
        // Keys are relative, so this drops the staging folder and everything below it.
        if (it.key().startsWith(QLatin1String(".replace-"))) it = after.erase(it);
        else ++it;
    }
    EXPECT_EQ(after, before);
    const QString small = outside(QStringLiteral("small.zip"));
    craftArchive(small, {{"QVNE.ini", "[Quorvane]"}});
    // The new content equals the old QVNE.ini, so the whole folder matches "before" only if the
    // dead staging folder was cleared.
    archive::extractArchive(small, m_data.path(), takeAll());
    EXPECT_EQ(snapshot(m_data.path()), before);
}

// A backup killed half-way leaves the library's unfinished archive beside its target;
// the next backup into that folder removes it, and nothing that is not surely one.
TEST_F(ArchiveTest, TheNextBackupRemovesWhatAKilledBackupLeftBesideItsTarget)
{
    m_data.write(QStringLiteral("TRX.DAT"), randomBytes(256 * 1024));
    // EMPL.DAT is second and 2 MiB, so the peer pauses inside it.
    m_data.write(QStringLiteral("EMPL.DAT"), randomBytes(2 * 1024 * 1024));
    const QStringList files{m_data.filePath(QStringLiteral("TRX.DAT")), m_data.filePath(QStringLiteral("EMPL.DAT"))};
    const QString killed = outside(QStringLiteral("B20061002-Mon-141505.zip"));
    QProcess peer;
    peer.start(QStringLiteral(ARCHIVE_PEER), QStringList{QStringLiteral("backup"), killed} + files);
    ASSERT_TRUE(peer.waitForStarted(kWaitMs));
    ASSERT_TRUE(peer.waitForReadyRead(kWaitMs));
    ASSERT_EQ(peer.readLine().trimmed(), QByteArray("paused"));
    peer.kill();
    ASSERT_TRUE(peer.waitForFinished(kWaitMs));
    const QStringList leftover = QDir(m_outside.path()).entryList(QDir::Files);
    ASSERT_EQ(leftover.size(), 1);
    // The only file left is the target's name plus a dot and a suffix; the target itself was never
    // made.
    ASSERT_TRUE(leftover[0].startsWith(QFileInfo(killed).fileName() + '.')) << leftover[0].toStdString();

    // Beside it, files the next backup must leave alone: a finished archive under such
    // a name, an unfinished one of no archive's name, other contents, a link.
    const QString finished = outside(QStringLiteral("nightly.zip.backup"));
    craftArchive(finished, {{"TRX.DAT", "rows"}});
    // A copy of a real leftover under a name that is no archive's name.
    QFile::copy(outside(leftover[0]), outside(QStringLiteral("notes.txt.a1b2c3")));
    m_data.write(QStringLiteral("plain"), "[Quorvane]");
    QFile::copy(m_data.filePath(QStringLiteral("plain")), outside(QStringLiteral("old.zip.x9y8z7")));
    // This link dangles once the leftover goes; QDir::System below still lists it.
    ASSERT_TRUE(QFile::link(outside(leftover[0]), outside(QStringLiteral("link.zip.k3k3k3"))));
    // In name order, as entryList sorts by default.
    const QStringList kept{QStringLiteral("link.zip.k3k3k3"), QStringLiteral("nightly.zip.backup"),
                           QStringLiteral("notes.txt.a1b2c3"), QStringLiteral("old.zip.x9y8z7")};

    const QString next = outside(QStringLiteral("B20061003-Tue-090000.zip"));
    archive::createArchive(next, files);
    QStringList after = QDir(m_outside.path()).entryList(QDir::Files | QDir::System);
    after.removeOne(QFileInfo(next).fileName());
    EXPECT_EQ(after, kept) << "the leftover went, nothing else";
    EXPECT_EQ(unzipNames(next), QStringList({"TRX.DAT", "EMPL.DAT"}));
}

// An archive that holds one name twice is told as that, not as a fault of the disk.
TEST_F(ArchiveTest, AnArchiveHoldingANameTwiceSaysSo)
{
    const QString crafted = outside(QStringLiteral("twice.zip"));
    // "TRX.DAX" is as long as "TRX.DAT", so the byte replace below keeps every offset and length
    // in both the local headers and the central directory.
    craftArchive(crafted, {{"TRX.DAT", "a"}, {"TRX.DAX", "b"}});
    QFile file(crafted);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const QByteArray bytes = file.readAll().replace("TRX.DAX", "TRX.DAT");
    ASSERT_TRUE(file.seek(0));
    // Same size as before, so no truncation is needed after writing.
    ASSERT_EQ(file.write(bytes), bytes.size());
    file.close();
    m_data.write(QStringLiteral("TRX.DAT"), "current rows");
    const auto before = snapshot(m_data.path());
    const QString expected = crafted + QStringLiteral(" cannot be read: it holds TRX.DAT twice");
    try {
        archive::extractArchive(crafted, m_data.path(), takeAll());
        ADD_FAILURE() << "extracted";
    } catch (const archive::ArchiveError& e) {
        EXPECT_EQ(e.message(), expected);
    }
    EXPECT_EQ(snapshot(m_data.path()), before);
}

TEST_F(ArchiveTest, AFullDiskIsNamedAndLeavesTheFolderAsItWas)
{
    // A small file system of its own, mounted where only the child sees it.
    QProcess probe;
    // "unshare -rm" needs a user and a mount namespace; without them the test is skipped.
    probe.start(QStringLiteral("unshare"), {QStringLiteral("-rm"), QStringLiteral("true")});
    if (!probe.waitForFinished(kWaitMs) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        GTEST_SKIP() << "no mount namespace for a small file system here";
    const QString crafted = outside(QStringLiteral("big.zip"));
    // 128 KiB fits the 384k tmpfs; 512 KiB of random data cannot, so the failure lands on TRX.DAT
    // after EMPL.DAT has been read.
    craftArchive(crafted, {{"EMPL.DAT", randomBytes(128 * 1024)}, {"TRX.DAT", randomBytes(512 * 1024)}});
    const QString small = outside(QStringLiteral("small"));
    ASSERT_TRUE(QDir().mkpath(small));
    // $1 is the small folder, $2 the peer, $3 the archive; exit code 3 marks a failed mount.
    const QString script = QStringLiteral(
        "mount -t tmpfs -o size=384k tmpfs \"$1\" || exit 3\n"
        "printf 'current rows' > \"$1/TRX.DAT\"; printf 'current staff' > \"$1/EMPL.DAT\"\n"
        "\"$2\" extract \"$3\" \"$1\"\n"
        "echo; ls -A \"$1\"; cat \"$1/TRX.DAT\" \"$1/EMPL.DAT\"\n");
    QProcess child;
    // The "sh" after the script becomes $0, so the following arguments arrive as $1 to $3.
    child.start(QStringLiteral("unshare"), {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"), script,
                                            QStringLiteral("sh"), small, QStringLiteral(ARCHIVE_PEER), crafted});
    ASSERT_TRUE(child.waitForFinished(kWaitMs));
    if (child.exitCode() == 3) GTEST_SKIP() << "tmpfs cannot be mounted here";
    const QStringList lines = QString::fromUtf8(child.readAllStandardOutput()).split('\n');
    ASSERT_GE(lines.size(), 4) << child.readAllStandardError().toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("error TRX.DAT cannot be extracted: No space left on device"));
    EXPECT_EQ(lines.mid(1, 3), QStringList({"", "EMPL.DAT", "TRX.DAT"})) << "no staging left";
    EXPECT_EQ(lines.value(4), QStringLiteral("current rowscurrent staff"));
}

}  // namespace

TEST_F(ArchiveTest, AStagingFolderSwappedForALinkWritesNothingOutsideTheFolder)
{
    // Whoever may write the data folder may rename what a restore stages there: a link
    // put where the staged files go must not carry them out of the folder.
    m_data.write(QStringLiteral("TRX.DAT"), "current rows");
    m_data.write(QStringLiteral("EMPL.DAT"), "current staff");
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString crafted = outside(QStringLiteral("restore.zip"));
    craftArchive(crafted, {{"EMPL.DAT", "restored staff"}, {"TRX.DAT", "restored rows"}});
    archive::Progress progress;
    // Runs as each entry starts; at TRX.DAT, the second entry, a staging folder with its "new"
    // subfolder exists in the data folder.
    progress.item = [&](const QString& name) {
        if (name != QLatin1String("TRX.DAT")) return;
        const QStringList staging =
            QDir(m_data.path()).entryList({QStringLiteral(".replace-*")}, QDir::Dirs | QDir::Hidden);
        ASSERT_EQ(staging.size(), 1);
        const QString newFolder = m_data.filePath(staging.first() + QStringLiteral("/new"));
        // The real folder is moved aside and a link to "elsewhere" takes its name.
        ASSERT_TRUE(QDir().rename(newFolder, newFolder + QStringLiteral("-moved")));
        ASSERT_TRUE(QFile::link(elsewhere.path(), newFolder));
    };
    EXPECT_THROW(archive::extractArchive(crafted, m_data.path(), takeAll(), progress), archive::ArchiveError);
    // Nothing staged reached the link's target.
    EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList());
    EXPECT_EQ(m_data.read(QStringLiteral("TRX.DAT")), QByteArray("current rows"));
    // EMPL.DAT, staged before the swap, was never put in place.
    EXPECT_EQ(m_data.read(QStringLiteral("EMPL.DAT")), QByteArray("current staff"));
}
