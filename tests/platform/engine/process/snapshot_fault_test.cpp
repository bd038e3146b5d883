// Long reads on private copies in a temporary folder that is not the program's
// alone: full, read-only, gone, cleaned or cut short from outside. Crashes are shown
// in child processes; presses of another workstation by engine_peer.

#include <gtest/gtest.h>

#include <sqlcipher/sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "../engine_fixture.h"
#include "platform/engine/one_pass_read.h"
#include "platform/engine/snapshot.h"
#include "support/engine_peer_driver.h"

namespace {

const QString kAllRows = QStringLiteral("SELECT \"Employee ID\", \"Tiebreaker\", \"Long Memo\" FROM \"Punch\" "
                                        "ORDER BY \"Tiebreaker\"");

// TMPDIR set for the scope of one case.
class TemporaryFolderAt {
public:
    explicit TemporaryFolderAt(const QString& path) : m_old(qgetenv("TMPDIR"))
    {
        qputenv("TMPDIR", QFile::encodeName(path));
    }
    ~TemporaryFolderAt()
    {
        if (m_old.isNull()) qunsetenv("TMPDIR");
        else qputenv("TMPDIR", m_old);
    }
    TemporaryFolderAt(const TemporaryFolderAt&) = delete;
    TemporaryFolderAt& operator=(const TemporaryFolderAt&) = delete;

private:
    QByteArray m_old;
};

// How a child process ended: its exit code, or 128 + the signal that killed it.
int runChild(const std::function<int()>& body)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        int code = 100;
        try {
            code = body();
        } catch (const engine::EngineError& e) {
            std::fprintf(stderr, "child: %s\n", e.message().toLocal8Bit().constData());
            code = 101;
        }
        ::_exit(code);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

constexpr int kNoMount = 77;

// In a child: a tmpfs of `size` mounted at `path` in a mount namespace of the
// child's own (a user namespace first where the child is not the superuser).
bool mountSmallTmpfs(const QString& path, const char* size)
{
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (uid == 0) {
        if (::unshare(CLONE_NEWNS) != 0) return false;
    } else {
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
        const auto write = [](const char* file, const QByteArray& text) {
            QFile f(QString::fromLatin1(file));
            return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
        };
        write("/proc/self/setgroups", "deny");
        if (!write("/proc/self/uid_map", "0 " + QByteArray::number(uid) + " 1") ||
            !write("/proc/self/gid_map", "0 " + QByteArray::number(gid) + " 1"))
            return false;
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    const QByteArray options = QByteArray("size=") + size + ",mode=0700";
    return ::mount("tmpfs", QFile::encodeName(path).constData(), "tmpfs", 0, options.constData()) == 0;
}

QStringList copyFolders(const QString& temp)
{
    return QDir(temp).entryList({QStringLiteral("qc-tables-*")}, QDir::Dirs | QDir::Hidden);
}

// The copy of the Punch table that this process's reads keep in `temp`.
QString punchCopy(const QString& temp)
{
    const QStringList folders = copyFolders(temp);
    return folders.size() == 1 ? QDir(temp).filePath(folders.first() + QStringLiteral("/PUNCH.DAT")) : QString();
}

class SnapshotFaultTest : public enginetest::EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        ASSERT_TRUE(m_temp.isValid());
        // Some 1.5 MB over a few hundred pages: bigger than the small temporary folders below.
        m_db->execute(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 6000) "
            "INSERT INTO \"Punch\" (\"Employee ID\", \"In Time\", \"Tiebreaker\", \"Open\", \"Long Memo\") "
            "SELECT 'B' || i, 46000 + i, i, 0, hex(randomblob(100)) FROM n"));
        m_db->setDirectReadLimit(60000);  // the folder's files as they are, with no copy made yet
        m_expected = rows(*m_db);
        m_db->setDirectReadLimit(0);  // from here on every read on a copy, when one can be made
        ASSERT_EQ(m_expected.size(), 6000);
    }

    static QStringList rows(engine::Database& db)
    {
        QStringList all;
        engine::readEach(db, kAllRows, {}, [&](const engine::ResultRow& row) {
            all << row.text(0) + u'|' + QString::number(row.integer(1)) + u'|' + row.text(2);
            return true;
        });
        return all;
    }

    QTemporaryDir m_temp;
    QStringList m_expected;
};

// ---------------------------------------------------------------------------
// A copy that cannot be made whole leaves nothing behind, and every read falls
// back cleanly: on a real small tmpfs (where the copy is lengthened before it is
// written, and a later read through a map over its holes was a SIGBUS), and under a
// file-size limit where no tmpfs can be mounted.

TEST_F(SnapshotFaultTest, ACopyThatDoesNotFitInASmallTmpfsFallsBackOnEveryRead)
{
    const QString temp = m_temp.path();
    const int code = runChild([&] {
        if (!mountSmallTmpfs(temp, "512k")) return kNoMount;
        const TemporaryFolderAt at(temp);
        auto db = openDatabase();
        db->setDirectReadLimit(0);
        for (int read = 0; read < 3; ++read)
            if (rows(*db) != m_expected) return 2;
        return 0;
    });
    if (code == kNoMount) GTEST_SKIP() << "no tmpfs can be mounted here (no rights for a mount namespace); "
                                          "the file-size limit case covers the same failure";
    EXPECT_EQ(code, 0) << (code > 128 ? "the child died of signal " + std::to_string(code - 128) : "");
}

TEST_F(SnapshotFaultTest, ACopyStoppedByAFileSizeLimitIsRemovedAndEveryReadFallsBack)
{
    const QString temp = m_temp.path();
    const int code = runChild([&] {
        const TemporaryFolderAt at(temp);
        ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
        const rlimit limit{256 * 1024, 256 * 1024};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 3;
        auto db = openDatabase();
        db->setDirectReadLimit(0);
        for (int read = 0; read < 2; ++read) {
            if (rows(*db) != m_expected) return 2;
            const QString copy = punchCopy(temp);
            if (copy.isEmpty()) return 4;  // the folder is made; the copy is what fails
            if (QFileInfo::exists(copy)) return 5;
        }
        return 0;
    });
    EXPECT_EQ(code, 0) << "5: a copy cut off by the failure was left behind";
}

// ---------------------------------------------------------------------------
// A copy cut short from outside is never taken as current.

TEST_F(SnapshotFaultTest, ACopyCutShortFromOutsideDuringAReadIsMadeAgainByTheNext)
{
    const TemporaryFolderAt at(m_temp.path());
    ASSERT_EQ(rows(*m_db), m_expected);
    const QString copy = punchCopy(m_temp.path());
    ASSERT_TRUE(QFileInfo::exists(copy));
    // A cleaner cuts the copy while a read of it runs: at its last row, with every
    // page that read needs already read.
    QStringList read;
    engine::readEach(*m_db, kAllRows, {}, [&](const engine::ResultRow& row) {
        read << row.text(0);
        if (read.size() == m_expected.size()) {
            EXPECT_EQ(::truncate(QFile::encodeName(copy).constData(), 8192), 0);
        }
        return true;
    });
    ASSERT_EQ(QFileInfo(copy).size(), 8192);
    QStringList again;
    EXPECT_NO_THROW(again = rows(*m_db)) << "the table did not change: the cut copy was taken as current";
    EXPECT_TRUE(again == m_expected);
    EXPECT_GT(QFileInfo(copy).size(), 8192) << "the read ran on a copy made again";
}

// ---------------------------------------------------------------------------
// A copy folder removed from outside is made again by the next read.

TEST_F(SnapshotFaultTest, ACopyFolderRemovedBetweenReadsIsMadeAgain)
{
    const TemporaryFolderAt at(m_temp.path());
    ASSERT_EQ(rows(*m_db), m_expected);
    const QStringList first = copyFolders(m_temp.path());
    ASSERT_EQ(first.size(), 1);
    ASSERT_TRUE(QDir(m_temp.filePath(first.first())).removeRecursively());

    EXPECT_TRUE(rows(*m_db) == m_expected);
    const QString copy = punchCopy(m_temp.path());
    EXPECT_TRUE(QFileInfo::exists(copy)) << "the read ran on a copy in a folder made again";
}

// ---------------------------------------------------------------------------
// Files changed by another program at the moments a read looks away.

// The read step hook for the scope of one case.
class ReadStepHook {
public:
    explicit ReadStepHook(engine::Database::ReadStepHook hook) { engine::Database::setReadStepHook(std::move(hook)); }
    ~ReadStepHook() { engine::Database::setReadStepHook({}); }
    ReadStepHook(const ReadStepHook&) = delete;
    ReadStepHook& operator=(const ReadStepHook&) = delete;
};

TEST_F(SnapshotFaultTest, ACopyFolderRemovedBeforeTheCopyIsOpenedIsMadeAgain)
{
    const TemporaryFolderAt at(m_temp.path());
    bool removed = false;
    const ReadStepHook hook([&](const QString& step, const QString& path) {
        if (step == QLatin1String("copied") && !removed) removed = QDir(QFileInfo(path).path()).removeRecursively();
    });
    QStringList read;
    EXPECT_NO_THROW(read = rows(*m_db));
    ASSERT_TRUE(removed);
    EXPECT_TRUE(read == m_expected);
    EXPECT_TRUE(QFileInfo::exists(punchCopy(m_temp.path()))) << "the read ran on a copy made again";
}

// A restore finished by another workstation between the look at the folder and the
// attach of a table, with a file of the same length and change counter: the read
// gives the new file's rows, not those of the copy of the old one.
TEST_F(SnapshotFaultTest, ATableReplacedJustBeforeItIsAttachedIsCopiedAgain)
{
    const TemporaryFolderAt at(m_temp.path());
    ASSERT_TRUE(rows(*m_db) == m_expected);  // the copy of the old file
    const QString path = folder() + QStringLiteral("PUNCH.DAT");
    const QString replacement = folder() + QStringLiteral("PUNCH.NEW");
    ASSERT_TRUE(QFile::copy(path, replacement));
    sqlite3* file = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(replacement).constData(), &file), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(file, "UPDATE \"Punch\" SET \"Long Memo\" = lower(\"Long Memo\") WHERE \"Tiebreaker\" = 3000",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(file);
    QFile original(path);
    QFile changed(replacement);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly) && changed.open(QIODevice::ReadWrite));
    ASSERT_EQ(changed.size(), original.size());
    original.seek(24);
    const QByteArray counter = original.read(4);
    for (const qint64 offset : {24, 92}) {  // the change counter, and the version it is valid for
        changed.seek(offset);
        changed.write(counter);
    }
    changed.close();

    bool replaced = false;
    const ReadStepHook hook([&](const QString& step, const QString& attached) {
        if (step == QLatin1String("attaching") && attached == path && !replaced)
            replaced = ::rename(QFile::encodeName(replacement).constData(), QFile::encodeName(path).constData()) == 0;
    });
    const QStringList read = rows(*m_db);
    ASSERT_TRUE(replaced);
    auto direct = openDatabase();
    direct->setDirectReadLimit(60000);
    const QStringList expected = rows(*direct);
    ASSERT_FALSE(expected == m_expected);
    EXPECT_TRUE(read == expected) << "the copy of the replaced file was read";
}

// ---------------------------------------------------------------------------
// With no copy possible the read runs on the folder's files, but the caller's work
// on its rows does not hold them: another workstation's press goes through. The
// user is told once, with the folder and the reason.

struct NoCopyCase {
    const char* name;
    QString temp;  // relative to the test's temporary folder when not absolute
};

class NoCopyTest : public SnapshotFaultTest, public ::testing::WithParamInterface<NoCopyCase> {};

TEST_P(NoCopyTest, APressOfAnotherWorkstationGoesThroughWhileTheRowsAreWorkedOn)
{
    const QString temp = QDir(m_temp.path()).absoluteFilePath(GetParam().temp);
    const TemporaryFolderAt at(temp);
    QStringList notices;
    m_db->setSlowReadNotice([&](const QString& text) { notices << text; });

    qctest::EnginePeer peer(folder(), QString::fromLatin1(enginetest::kPassword));
    peer.ok({QStringLiteral("open Punch")});

    QStringList answers;
    const qint64 handed = engine::readEach(*m_db, kAllRows, {}, [&](const engine::ResultRow&) {
        if (answers.isEmpty()) {
            answers = peer.run({QStringLiteral("append"), QStringLiteral("set Employee ID=P1"),
                                QStringLiteral("set In Time=47000.5"), QStringLiteral("post")});
        }
        return true;
    });
    EXPECT_EQ(handed, m_expected.size());
    EXPECT_TRUE(copyFolders(QDir::currentPath()).isEmpty()) << "copies made in the current folder";
    EXPECT_EQ(answers, QStringList({"ok", "ok", "ok", "ok"})) << "the press waited on the read's work";
    EXPECT_TRUE(rows(*m_db).size() == m_expected.size() + 1);

    ASSERT_EQ(notices.size(), 1) << "told once over two reads";
    const QString named = QDir::tempPath().isEmpty() ? temp : QDir::tempPath();  // /proc/self is /proc/<pid>
    EXPECT_TRUE(notices.first().contains(QDir::toNativeSeparators(named))) << notices.first().toStdString();
    EXPECT_TRUE(notices.first().contains(QStringLiteral("cannot be made"))) << notices.first().toStdString();

}

INSTANTIATE_TEST_SUITE_P(
    Engine, NoCopyTest,
    ::testing::Values(NoCopyCase{"ReadOnly", QStringLiteral("/proc/self")}, NoCopyCase{"Gone", QStringLiteral("gone")},
                      NoCopyCase{"NotAFolder", QStringLiteral("/dev/null")}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The copy folders of this user's programs that were killed are removed when a
// program starts; those of programs still running stay.

TEST_F(SnapshotFaultTest, TheCopiesOfAKilledProgramAreRemovedAtTheNextStart)
{
    const QString temp = m_temp.path();
    const TemporaryFolderAt at(temp);
    const int killed = runChild([&] {
        auto db = openDatabase();
        db->setDirectReadLimit(0);
        rows(*db);
        ::raise(SIGKILL);
        return 0;
    });
    ASSERT_EQ(killed, 128 + SIGKILL);
    const QStringList left = copyFolders(temp);
    ASSERT_EQ(left.size(), 1) << "the killed program's copies are there";
    rows(*m_db);  // this program's own copies, in use
    const QStringList withMine = copyFolders(temp);
    ASSERT_EQ(withMine.size(), 2);

    qctest::EnginePeer peer(folder(), QString::fromLatin1(enginetest::kPassword));  // a program starts
    peer.ok({QStringLiteral("open Punch")});
    QStringList mine = withMine;
    mine.removeOne(left.first());
    EXPECT_EQ(copyFolders(temp), mine);
    EXPECT_TRUE(rows(*m_db) == m_expected);
}

// ---------------------------------------------------------------------------
// A read started in the row handler of another read of the same table reads its own
// copy: the outer read keeps the state it started with.

TEST_F(SnapshotFaultTest, AReadInsideARowHandlerLeavesTheOuterReadsCopyAlone)
{
    const TemporaryFolderAt at(m_temp.path());
    auto writer = openDatabase();
    qint64 outer = 0;
    int inner = -1;
    // In the table's own order: the outer read steps through the copy's pages as it goes.
    const QString sql = QStringLiteral("SELECT \"Tiebreaker\" FROM \"Punch\"");
    engine::readEach(*m_db, sql, {}, [&](const engine::ResultRow&) {
        if (++outer == 1) {
            writer->execute(QStringLiteral("DELETE FROM \"Punch\" WHERE \"Tiebreaker\" > 100"));
            inner = int(rows(*m_db).size());
        }
        return true;
    });
    EXPECT_EQ(inner, 100);
    EXPECT_EQ(outer, m_expected.size()) << "the outer read saw a commit made after it started";
}

// ---------------------------------------------------------------------------
// No connection lets a sort of decrypted rows go to a temporary file.

TEST_F(SnapshotFaultTest, EveryConnectionKeepsItsTemporaryDataInMemory)
{
    const TemporaryFolderAt at(m_temp.path());
    const auto tempStore = [](sqlite3* db) {
        sqlite3_stmt* statement = nullptr;
        int value = -1;
        if (sqlite3_prepare_v2(db, "PRAGMA temp_store", -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            value = sqlite3_column_int(statement, 0);
        sqlite3_finalize(statement);
        return value;
    };
    constexpr int kMemory = 2;
    EXPECT_EQ(tempStore(m_db->handle()), kMemory);
    const engine::Snapshot snapshot(*m_db, m_db->acquireTablesOf(QStringLiteral("SELECT * FROM \"Punch\", \"Secret\"")));
    EXPECT_EQ(tempStore(snapshot.handle()), kMemory);
}

}  // namespace
