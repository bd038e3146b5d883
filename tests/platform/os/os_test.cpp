// The operating-system layer: who and where we are, the standard folders, and the
// maintenance lock file, also between two processes (os_lock_peer holds the lock
// in a process of its own). Every wait is bounded; nothing sleeps to let the
// other side catch up.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <atomic>
#include <optional>
#include <thread>

#include "platform/os/exclusive_lock_file.h"
#include "platform/os/folder_replacement.h"
#include "platform/os/identity.h"
#include "platform/os/folders.h"
#include "support/qt_printers.h"

namespace {

constexpr int kWaitMs = 15000;  // generous: only ever reached when something is broken

QString commandOutput(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(kWaitMs) || process.exitCode() != 0) return {};
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value) : m_name(name)
    {
        if (qEnvironmentVariableIsSet(name)) m_old = qgetenv(name);
        qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (m_old) qputenv(m_name, *m_old);
        else qunsetenv(m_name);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
    std::optional<QByteArray> m_old;
};

// ---- identity --------------------------------------------------------------

TEST(OsIdentity, UserNameIsTheLoginName)
{
    const QString expected = commandOutput(QStringLiteral("id"), {QStringLiteral("-un")});
    ASSERT_FALSE(expected.isEmpty()) << "id -un gave nothing";
    EXPECT_EQ(os::userName(), expected);
}

TEST(OsIdentity, ComputerNameIsTheShortHostName)
{
    const QString expected = commandOutput(QStringLiteral("hostname"), {QStringLiteral("-s")});
    ASSERT_FALSE(expected.isEmpty()) << "hostname -s gave nothing";
    const QString name = os::computerName();
    EXPECT_EQ(name, expected);
    EXPECT_FALSE(name.contains(u'.'));
}

// ---- folders ---------------------------------------------------------------

TEST(OsFolders, DocumentsFolderIsInTheHomeFolder)
{
    // The test main gives every run a fresh home without a user-dirs file, so
    // the desktop's default applies.
    EXPECT_EQ(os::documentsFolder(), QDir::homePath() + QStringLiteral("/Documents/"));
}

TEST(OsFolders, CommonDataFolderIsTheFirstSystemDataFolder)
{
    {
        ScopedEnv dirs("XDG_DATA_DIRS", "/opt/first/:/opt/second");
        EXPECT_EQ(os::commonDataFolder(), QStringLiteral("/opt/first/"));
    }
    {
        ScopedEnv dirs("XDG_DATA_DIRS", "");
        EXPECT_EQ(os::commonDataFolder(), QStringLiteral("/usr/local/share/"));
    }
    const QString folder = os::commonDataFolder();
    EXPECT_TRUE(folder.endsWith(u'/')) << folder.toStdString();
    EXPECT_FALSE(folder.startsWith(QDir::homePath()))
        << "the user's own data folder: " << folder.toStdString();
}

TEST(OsFolders, TempFolderEndsWithOneSlash)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ScopedEnv tmp("TMPDIR", QFile::encodeName(dir.path() + QStringLiteral("/")));
    EXPECT_EQ(os::tempFolder(), dir.path() + QStringLiteral("/"));
}

TEST(OsFolders, StateFolderFollowsXdgStateHomeElseTheHomeFolder)
{
    {
        ScopedEnv state("XDG_STATE_HOME", "/opt/state//");
        EXPECT_EQ(os::stateFolder(), QStringLiteral("/opt/state/"));
    }
    for (const char* unusable : {"", "relative/state"}) {
        ScopedEnv state("XDG_STATE_HOME", unusable);
        EXPECT_EQ(os::stateFolder(), QDir::homePath() + QStringLiteral("/.local/state/")) << unusable;
    }
}

// ---- lock file in one process ----------------------------------------------

class OsLockFile : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString lockPath() const { return m_dir.filePath(QStringLiteral("maintenance.lck")); }

    QTemporaryDir m_dir;
};

TEST_F(OsLockFile, OnlyOneHolderAtATime)
{
    os::ExclusiveLockFile first;
    os::ExclusiveLockFile second;
    ASSERT_TRUE(first.create(lockPath()));
    EXPECT_TRUE(first.held());
    EXPECT_TRUE(QFileInfo::exists(lockPath()));
    EXPECT_TRUE(os::ExclusiveLockFile::existsHeld(lockPath()));

    EXPECT_FALSE(second.create(lockPath()));
    EXPECT_FALSE(second.held());
    // Looking at it does not loosen the hold.
    EXPECT_TRUE(os::ExclusiveLockFile::existsHeld(lockPath()));
    EXPECT_FALSE(second.create(lockPath()));

    first.close();
    EXPECT_FALSE(first.held());
    EXPECT_FALSE(QFileInfo::exists(lockPath()));
    EXPECT_FALSE(os::ExclusiveLockFile::existsHeld(lockPath()));
    EXPECT_TRUE(second.create(lockPath()));
}

TEST_F(OsLockFile, ClosingTwiceLeavesTheNextHolderAlone)
{
    os::ExclusiveLockFile first;
    ASSERT_TRUE(first.create(lockPath()));
    first.close();
    os::ExclusiveLockFile next;
    ASSERT_TRUE(next.create(lockPath()));
    first.close();
    EXPECT_TRUE(next.held());
    EXPECT_TRUE(QFileInfo::exists(lockPath()));
    EXPECT_TRUE(os::ExclusiveLockFile::existsHeld(lockPath()));
    os::ExclusiveLockFile never;
    never.close();
    EXPECT_TRUE(os::ExclusiveLockFile::existsHeld(lockPath()));
}

TEST_F(OsLockFile, AHolderWhoseFileWasDeletedByHandDoesNotDeleteTheNewOne)
{
    os::ExclusiveLockFile old;
    ASSERT_TRUE(old.create(lockPath()));
    ASSERT_TRUE(QFile::remove(lockPath()));
    os::ExclusiveLockFile current;
    ASSERT_TRUE(current.create(lockPath()));
    old.close();
    EXPECT_TRUE(QFileInfo::exists(lockPath()));
    EXPECT_TRUE(os::ExclusiveLockFile::existsHeld(lockPath()));
}

TEST_F(OsLockFile, FileLeftBehindIsNotHeldAndIsTakenOver)
{
    QFile leftover(lockPath());
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.write("left by a crash");
    leftover.close();

    EXPECT_FALSE(os::ExclusiveLockFile::existsHeld(lockPath()));
    os::ExclusiveLockFile lock;
    ASSERT_TRUE(lock.create(lockPath()));
    EXPECT_TRUE(os::ExclusiveLockFile::existsHeld(lockPath()));
    lock.close();
    EXPECT_FALSE(QFileInfo::exists(lockPath()));
}

TEST_F(OsLockFile, NoFileIsNotHeldAndAMissingFolderCannotBeLocked)
{
    EXPECT_FALSE(os::ExclusiveLockFile::existsHeld(lockPath()));
    os::ExclusiveLockFile lock;
    EXPECT_FALSE(lock.create(m_dir.filePath(QStringLiteral("missing/maintenance.lck"))));
    EXPECT_FALSE(lock.held());
}

// The users who may write the folder may open the lock file, whatever the
// creator's umask: else, for them, a held lock would look free.
TEST_F(OsLockFile, EveryoneWhoMayWriteTheFolderMayOpenTheFile)
{
    const struct {
        QFile::Permissions folder;
        mode_t file;
    } cases[] = {
        {QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner, 0600},
        {QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::WriteGroup |
             QFile::ExeGroup,
         0660},
        {QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::WriteGroup |
             QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther,
         0666},
    };
    const mode_t previous = ::umask(077);
    for (const auto& c : cases) {
        ASSERT_TRUE(QFile::setPermissions(m_dir.path(), c.folder));
        os::ExclusiveLockFile lock;
        ASSERT_TRUE(lock.create(lockPath()));
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(lockPath()).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, c.file) << std::oct << c.file;
    }
    ::umask(previous);
}

// A lock file that is there but cannot be opened to look may be held: it is
// never taken as free, and the reason is told.
TEST_F(OsLockFile, AFileThatCannotBeOpenedCountsAsHeld)
{
    // As root no permission stops an open; a link to itself does.
    ASSERT_EQ(::symlink(QFile::encodeName(lockPath()).constData(), QFile::encodeName(lockPath()).constData()), 0);
    QString reason;
    EXPECT_EQ(os::ExclusiveLockFile::probe(lockPath(), &reason), os::ExclusiveLockFile::State::Unreadable);
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_TRUE(os::ExclusiveLockFile::existsHeld(lockPath()));
    os::ExclusiveLockFile lock;
    EXPECT_FALSE(lock.create(lockPath()));
}

TEST_F(OsLockFile, EndOfScopeReleasesAndDeletes)
{
    {
        os::ExclusiveLockFile lock;
        ASSERT_TRUE(lock.create(lockPath()));
    }
    EXPECT_FALSE(QFileInfo::exists(lockPath()));
    EXPECT_FALSE(os::ExclusiveLockFile::existsHeld(lockPath()));
}

// Holders that come and go all the time: a newcomer may open the file just before
// its holder deletes it. Whoever holds the lock must hold the file that is at the
// path, and never two at once.
TEST_F(OsLockFile, HoldersComingAndGoingNeverOverlap)
{
    std::atomic<int> holders{0};
    std::atomic<bool> overlap{false};
    std::atomic<bool> notAtPath{false};
    const QString path = lockPath();
    auto worker = [&] {
        for (int i = 0; i < 3000; ++i) {
            os::ExclusiveLockFile lock;
            if (!lock.create(path)) continue;
            if (holders.fetch_add(1) != 0) overlap = true;
            if (!QFileInfo::exists(path)) notAtPath = true;
            holders.fetch_sub(1);
            lock.close();
        }
    };
    std::thread a(worker);
    std::thread b(worker);
    std::thread c(worker);
    a.join();
    b.join();
    c.join();
    EXPECT_FALSE(overlap.load()) << "two objects held the lock file at once";
    EXPECT_FALSE(notAtPath.load()) << "a holder held a file that was no longer at the path";
    EXPECT_FALSE(QFileInfo::exists(path));
}

// ---- lock file between two processes ---------------------------------------

// One os_lock_peer process holding (or trying to hold) the lock file.
class LockPeer {
public:
    explicit LockPeer(const QString& path)
    {
        m_process.setProgram(QStringLiteral(OS_LOCK_PEER));
        m_process.setArguments({path});
        m_process.start();
        if (!m_process.waitForStarted(kWaitMs)) ADD_FAILURE() << "os_lock_peer did not start";
    }
    ~LockPeer()
    {
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.kill();
        m_process.waitForFinished(kWaitMs);
    }
    LockPeer(const LockPeer&) = delete;
    LockPeer& operator=(const LockPeer&) = delete;

    // "held" or "busy"; empty when the peer says nothing in time.
    QString answer()
    {
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(kWaitMs)) return {};
        }
        return QString::fromLocal8Bit(m_process.readLine()).trimmed();
    }

    // Like a crash: SIGKILL, nothing gets cleaned up.
    bool kill()
    {
        m_process.kill();
        return m_process.waitForFinished(kWaitMs);
    }

    // End of input: the peer closes its lock file and exits.
    bool finish()
    {
        m_process.closeWriteChannel();
        return m_process.waitForFinished(kWaitMs) && m_process.exitStatus() == QProcess::NormalExit;
    }

private:
    QProcess m_process;
};

TEST_F(OsLockFile, AHolderInAnotherProcessBlocksUntilItDies)
{
    LockPeer peer(lockPath());
    ASSERT_EQ(peer.answer(), QStringLiteral("held"));

    os::ExclusiveLockFile lock;
    EXPECT_TRUE(os::ExclusiveLockFile::existsHeld(lockPath()));
    EXPECT_FALSE(lock.create(lockPath()));
    EXPECT_FALSE(lock.held());

    ASSERT_TRUE(peer.kill());
    EXPECT_TRUE(QFileInfo::exists(lockPath())) << "a killed holder cannot delete its file";
    EXPECT_FALSE(os::ExclusiveLockFile::existsHeld(lockPath()));
    EXPECT_TRUE(lock.create(lockPath()));
    EXPECT_TRUE(os::ExclusiveLockFile::existsHeld(lockPath()));
}

TEST_F(OsLockFile, AnotherProcessIsRefusedWhileWeHoldIt)
{
    os::ExclusiveLockFile lock;
    ASSERT_TRUE(lock.create(lockPath()));
    {
        LockPeer peer(lockPath());
        EXPECT_EQ(peer.answer(), QStringLiteral("busy"));
        EXPECT_TRUE(peer.finish());
    }
    // The refused peer's close() must not have touched our file.
    EXPECT_TRUE(QFileInfo::exists(lockPath()));
    EXPECT_TRUE(os::ExclusiveLockFile::existsHeld(lockPath()));
    lock.close();

    LockPeer peer(lockPath());
    ASSERT_EQ(peer.answer(), QStringLiteral("held"));
    ASSERT_TRUE(peer.finish());
    EXPECT_FALSE(QFileInfo::exists(lockPath())) << "a holder that closes deletes its file";
}

// ---- a replacement left half-way ------------------------------------------------

class OsReplacement : public OsLockFile {
protected:
    QString folder() const { return m_dir.path() + '/'; }
    void write(const QString& name, const QByteArray& content)
    {
        QDir().mkpath(QFileInfo(folder() + name).absolutePath());
        QFile file(folder() + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QByteArray read(const QString& name) const
    {
        QFile file(folder() + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
    }
    QStringList everything() const
    {
        QStringList names;
        QDirIterator it(m_dir.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) names << it.next() + ':' + QString::fromLatin1(read(QDir(m_dir.path()).relativeFilePath(it.filePath())).toHex());
        names.sort();
        return names;
    }
};

TEST_F(OsReplacement, AJournalThatNamesAnythingOutsideItsFoldersIsNeverCarriedOut)
{
    write(QStringLiteral("TRX.DAT"), "old");
    write(QStringLiteral(".replace-abc/new/TRX.DAT"), "new");
    const QString outside = m_dir.path() + QStringLiteral("-evil");
    const QByteArray journals[] = {
        "not a journal",
        R"({"staging": ".replace-abc", "items": [{"staged": "TRX.DAT", "target": "../)" +
            QFileInfo(outside).fileName().toUtf8() + R"(", "gone": []}]})",
        R"({"staging": "../elsewhere", "items": [{"staged": "TRX.DAT", "target": "TRX.DAT", "gone": []}]})",
        R"({"staging": ".replace-abc", "items": [{"staged": "../../x", "target": "TRX.DAT", "gone": []}]})",
        R"({"staging": ".replace-abc", "items": [{"staged": "TRX.DAT", "target": "TRX.DAT", "gone": ["/etc/hosts"]}]})",
    };
    for (const QByteArray& journal : journals) {
        SCOPED_TRACE(journal.toStdString());
        write(QStringLiteral(".replace.journal"), journal);
        const QStringList before = everything();
        QString reason;
        EXPECT_EQ(os::settleReplacement(folder(), true, &reason), os::ReplacementState::Failed);
        EXPECT_TRUE(reason.contains(QStringLiteral(".replace.journal"))) << reason.toStdString();
        EXPECT_EQ(everything(), before);
        EXPECT_FALSE(QFileInfo::exists(outside));
    }
}

TEST_F(OsReplacement, ALiveWriterIsWaitedForAndADeadOnesWorkIsFinished)
{
    write(QStringLiteral("TRX.DAT"), "old rows");
    write(QStringLiteral("TRX.DAT-journal"), "the old rows' journal");
    write(QStringLiteral("EMPL.DAT"), "new staff");  // put in place before the writer stopped
    write(QStringLiteral(".replace-abc/new/TRX.DAT"), "new rows");
    write(QStringLiteral(".replace.journal"),
          R"({"staging": ".replace-abc", "items": [)"
          R"({"staged": "EMPL.DAT", "target": "EMPL.DAT", "gone": ["EMPL.DAT-journal"]},)"
          R"({"staged": "TRX.DAT", "target": "TRX.DAT", "gone": ["TRX.DAT-journal"]}]})");
    LockPeer writer(folder() + QStringLiteral(".replace-abc/.lock"));
    ASSERT_EQ(writer.answer(), QStringLiteral("held"));
    const QStringList before = everything();
    EXPECT_EQ(os::settleReplacement(folder(), true), os::ReplacementState::Busy);
    EXPECT_TRUE(os::replacementPending(folder()));
    EXPECT_EQ(everything(), before);

    ASSERT_TRUE(writer.kill());
    EXPECT_EQ(os::settleReplacement(folder(), true), os::ReplacementState::Settled);
    EXPECT_FALSE(os::replacementPending(folder()));
    EXPECT_EQ(read(QStringLiteral("TRX.DAT")), QByteArray("new rows"));
    EXPECT_EQ(read(QStringLiteral("EMPL.DAT")), QByteArray("new staff"));
    EXPECT_EQ(QDir(folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"EMPL.DAT", "TRX.DAT"}));
}

}  // namespace
