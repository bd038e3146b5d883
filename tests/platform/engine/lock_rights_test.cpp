// Lock files, tables and journals in a shared data folder open for every user who
// may write there, whatever the umask of the workstation that made them.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>

#include "engine_fixture.h"
#include "platform/engine/database.h"
#include "platform/engine/table.h"
#include "platform/engine/table_lock.h"
#include "platform/engine/write_lock.h"
#include "support/umask_scope.h"

namespace {

mode_t rightsOf(const QString& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    return info.st_mode & 0777;
}

TEST(LockRights, TableAndWriteLocksTakeTheRightsOfTheFolderNotTheUmask)
{
    struct Case {
        mode_t folder;
        mode_t expected;
    };
    for (const Case c : {Case{0777, 0666}, Case{0770, 0660}, Case{0755, 0644}, Case{0700, 0600}}) {
        SCOPED_TRACE(c.folder);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), c.folder), 0);
        const qctest::UmaskScope strict(077);

        engine::TableLock table;
        const QString tableLockPath = engine::TableLock::lockFileFor(dir.path(), QStringLiteral("TRX.DAT"));
        ASSERT_TRUE(table.acquire(tableLockPath, engine::TableLock::Mode::Shared));
        EXPECT_EQ(rightsOf(tableLockPath), c.expected);

        engine::WriteLock write;
        ASSERT_TRUE(write.acquire(dir.path(), 1000));
        EXPECT_EQ(rightsOf(engine::WriteLock::lockFileFor(dir.path())), c.expected);
    }
}

// A lock file removed and made again while the program runs (by hand, or by another
// workstation's clean-up) gets the folder's rights again, as the first one did.
TEST(LockRights, ALockFileMadeAgainTakesTheFolderRightsAgain)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0770), 0);
    const qctest::UmaskScope strict(077);
    const QString path = engine::TableLock::lockFileFor(dir.path(), QStringLiteral("TRX.DAT"));
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        engine::TableLock table;
        ASSERT_TRUE(table.acquire(path, engine::TableLock::Mode::Shared));
        EXPECT_EQ(rightsOf(path), mode_t(0660));
        table.release();
        ASSERT_TRUE(QFile::remove(path));
    }
}

// The same through the openings of a table, which keep the lock file's name from
// one opening to the next.
TEST(LockRights, ATableOpenedAgainGivesItsNewLockFileTheFolderRights)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0770), 0);
    const qctest::UmaskScope strict(077);
    engine::Database db;
    db.setDirectory(dir.path());
    db.open();
    engine::TableDef def;
    def.name = QStringLiteral("Trx");
    engine::FieldDef id;
    id.name = QStringLiteral("ID");
    id.type = engine::FieldType::String;
    id.size = 12;
    def.fields = {id};
    def.primaryKey.fields = {id.name};
    db.createTable(def);
    const QString path = engine::TableLock::lockFileFor(dir.path(), def.dataFileName());
    engine::Table table(db);
    table.setTableName(def.name);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        QFile::remove(path);
        table.open();
        EXPECT_EQ(rightsOf(path), mode_t(0660));
        table.close();
    }
}

// The anchor file and the table files the engine makes, and the journal a write
// makes beside a table, take the folder's rights too.
TEST(LockRights, TablesTheirJournalsAndTheAnchorTakeTheRightsOfTheFolder)
{
    for (const mode_t folder : {mode_t(0770), mode_t(0700)}) {
        SCOPED_TRACE(folder);
        const mode_t expected = folder == 0770 ? 0660 : 0600;
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), folder), 0);
        const qctest::UmaskScope strict(077);
        engine::Database db;
        db.setDirectory(dir.path());
        db.open();
        db.createTable(enginetest::listTable());
        EXPECT_EQ(rightsOf(dir.filePath(QStringLiteral(".engine.db"))), expected);
        EXPECT_EQ(rightsOf(dir.filePath(QStringLiteral("DEPT.DAT"))), expected);
        const engine::TableHandle dept = db.acquireTable(QStringLiteral("Dept"), false);
        db.startTransaction();
        db.execute(QStringLiteral("INSERT INTO \"Dept\" (\"ID\", \"Description\") VALUES ('A', 'ALPHA')"));
        EXPECT_EQ(rightsOf(dir.filePath(QStringLiteral("DEPT.DAT-journal"))), expected);
        db.rollback();
    }
}

// A table file this user may not open (made by another user under a strict umask by
// a program that did not share it) is told with the system's reason.
TEST(LockRights, ATableFileTheUserCannotOpenIsToldWithTheSystemsReason)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only the superuser can act as another user";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    {
        engine::Database maker;
        maker.setDirectory(dir.path());
        maker.open();
        maker.createTable(enginetest::listTable());
    }
    const QByteArray table = QFile::encodeName(dir.filePath(QStringLiteral("DEPT.DAT")));
    ASSERT_EQ(::chown(table.constData(), 54321, 54320), 0);
    ASSERT_EQ(::chmod(table.constData(), 0600), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(dir.filePath(QStringLiteral(".engine.db"))).constData(), 0666), 0);
    ASSERT_EQ(::seteuid(54322), 0);
    try {
        engine::Database db;
        db.setDirectory(dir.path());
        db.open();
        db.acquireTable(QStringLiteral("Dept"), false);
        ADD_FAILURE() << "opened";
    } catch (const engine::EngineError& e) {
        EXPECT_EQ(e.code(), engine::IoError);
        EXPECT_EQ(e.message(), QStringLiteral("The table file %1 cannot be opened: permission denied.  Every user of "
                                              "the program needs to be able to read and write the data folder and "
                                              "its files.")
                                   .arg(QString::fromLocal8Bit(table)));
    }
    ASSERT_EQ(::seteuid(0), 0);
}

}  // namespace
