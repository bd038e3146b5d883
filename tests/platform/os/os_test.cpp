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
#include <QRegularExpression>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <linux/fs.h>

#include "platform/os/exclusive_lock_file.h"
#include "platform/os/folder_replacement.h"
#include "platform/os/identity.h"
#include "platform/os/folders.h"
#include "support/qt_printers.h"
#include "support/umask_scope.h"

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
    const qctest::UmaskScope strict(077);
    for (const auto& c : cases) {
        ASSERT_TRUE(QFile::setPermissions(m_dir.path(), c.folder));
        os::ExclusiveLockFile lock;
        ASSERT_TRUE(lock.create(lockPath()));
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(lockPath()).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, c.file) << std::oct << c.file;
    }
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
    void SetUp() override
    {
        OsLockFile::SetUp();
        ASSERT_TRUE(m_outside.isValid());
    }
    QString folder() const { return m_dir.path() + '/'; }
    QString outside(const QString& name = {}) const { return m_outside.path() + '/' + name; }
    // Every entry below a folder as the file system has it: a link is its target's
    // name, never what it leads to.
    static QStringList entriesOf(const QString& root)
    {
        QStringList names;
        QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            struct stat entry {};
            ::lstat(QFile::encodeName(path).constData(), &entry);
            const QString what = S_ISLNK(entry.st_mode)   ? QStringLiteral("-> ") + it.fileInfo().symLinkTarget()
                                 : S_ISDIR(entry.st_mode) ? QStringLiteral("<folder>")
                                 : !S_ISREG(entry.st_mode) ? QStringLiteral("<special>")
                                 : entry.st_size > (1 << 20) ? QStringLiteral("<%1 bytes>").arg(entry.st_size)
                                 : file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll())
                                                                  : QStringLiteral("<unreadable>");
            names << QDir(root).relativeFilePath(path) + ": " + what;
        }
        names.sort();
        return names;
    }
    // Runs the replacement peer and gives its answer.
    static QString replaceInPeer(const QStringList& arguments)
    {
        QProcess peer;
        peer.start(QStringLiteral(OS_REPLACEMENT_PEER), arguments);
        if (!peer.waitForFinished(kWaitMs)) return QStringLiteral("<no answer>");
        return QString::fromLocal8Bit(peer.readAllStandardOutput()).trimmed();
    }
    void link(const QString& target, const QString& name)
    {
        QDir().mkpath(QFileInfo(folder() + name).absolutePath());
        ASSERT_TRUE(QFile::link(target, folder() + name)) << name.toStdString();
    }

    QTemporaryDir m_outside;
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

// Whoever may write the shared folder may plant links in it; settling a journal
// follows none of them, so nothing outside the folder is deleted, moved or made.
TEST_F(OsReplacement, APlantedLinkNeverLeadsOutOfTheFolder)
{
    const QByteArray journal =
        R"({"staging": ".replace-x", "items": [{"staged": "TRX.DAT", "target": "TRX.DAT", "gone": []}]})";
    struct Case {
        const char* what;
        std::function<void()> plant;
        bool withJournal;
    };
    const Case cases[] = {
        {"the staging folder is a link to another folder",
         [&] { link(outside(), QStringLiteral(".replace-x")); }, true},
        {"its folder of new files is a link",
         [&] {
             write(QStringLiteral(".replace-x/.keep"), "");
             link(outside(QStringLiteral("new")), QStringLiteral(".replace-x/new"));
         },
         true},
        {"a staged file is a link",
         [&] { link(outside(QStringLiteral("new/TRX.DAT")), QStringLiteral(".replace-x/new/TRX.DAT")); }, true},
        {"its lock file is a link",
         [&] {
             write(QStringLiteral(".replace-x/new/TRX.DAT"), "new rows");
             link(outside(QStringLiteral("made")), QStringLiteral(".replace-x/.lock"));
         },
         true},
        {"an abandoned staging folder is a link", [&] { link(outside(), QStringLiteral(".replace-y")); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(folder()).removeRecursively();
        QDir(outside()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder()) && QDir().mkpath(outside(QStringLiteral("new"))));
        QFile canary(outside(QStringLiteral("canary")));
        ASSERT_TRUE(canary.open(QIODevice::WriteOnly) && canary.write("must stay") > 0);
        canary.close();
        write(QStringLiteral("TRX.DAT"), "old rows");
        QFile outsideRows(outside(QStringLiteral("new/TRX.DAT")));
        ASSERT_TRUE(outsideRows.open(QIODevice::WriteOnly) && outsideRows.write("rows outside") > 0);
        outsideRows.close();
        c.plant();
        if (c.withJournal) write(QStringLiteral(".replace.journal"), journal);
        const QStringList outsideBefore = entriesOf(outside());
        const QStringList folderBefore = entriesOf(folder());

        QString reason;
        EXPECT_EQ(os::settleReplacement(folder(), true, &reason),
                  c.withJournal ? os::ReplacementState::Failed : os::ReplacementState::Settled);
        if (c.withJournal) {
            EXPECT_TRUE(reason.contains(folder() + QStringLiteral(".replace.journal"))) << reason.toStdString();
        }
        EXPECT_EQ(entriesOf(outside()), outsideBefore);
        // The journal and its staged files stay for whoever looks into it; the
        // staging folder's lock file, taken to look, may stay beside them.
        EXPECT_EQ(entriesOf(folder()).filter(QRegularExpression(QStringLiteral("^(?!.*/\\.lock: $)"))), folderBefore);
    }
}

// A journal that is no plain file is refused at once with its name: a pipe would
// keep every opening of the folder waiting for good.
TEST_F(OsReplacement, AJournalThatIsNoPlainFileIsRefusedAtOnce)
{
    const QByteArray journal =
        R"({"staging": ".replace-abc", "items": [{"staged": "TRX.DAT", "target": "TRX.DAT", "gone": []}]})";
    const QString name = folder() + QStringLiteral(".replace.journal");
    struct Case {
        const char* what;
        std::function<void()> plant;
        const char* refusal;  // what the reason says of the journal
    };
    const Case cases[] = {
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(name).constData(), 0666), 0); }, "is not a regular file"},
        {"a link to a journal elsewhere",
         [&] {
             QFile elsewhere(outside(QStringLiteral("journal")));
             ASSERT_TRUE(elsewhere.open(QIODevice::WriteOnly) && elsewhere.write(journal) > 0);
             elsewhere.close();
             link(elsewhere.fileName(), QStringLiteral(".replace.journal"));
         },
         "is not a regular file"},
        {"a folder", [&] { ASSERT_TRUE(QDir().mkdir(name)); }, "is not a regular file"},
        {"a file too large to be one",
         [&] {
             write(QStringLiteral(".replace.journal"), journal);
             ASSERT_TRUE(QFile::resize(name, qint64(1) << 32));
         },
         "is too large to be a replacement journal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(folder()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder()));
        write(QStringLiteral("TRX.DAT"), "old rows");
        write(QStringLiteral(".replace-abc/new/TRX.DAT"), "new rows");
        c.plant();
        const QStringList before = entriesOf(folder());
        EXPECT_TRUE(os::replacementPending(folder()));

        QString reason;
        auto settled = std::async(std::launch::async, [&] { return os::settleReplacement(folder(), true, &reason); });
        // A settling that opened the pipe to read it would wait for good: should it
        // still be waiting after a while, a writer that comes and goes lets it on, and
        // the reason it then gives is not the refusal asked for below.
        if (settled.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            const int writer = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) ::close(writer);
        }
        EXPECT_EQ(settled.get(), os::ReplacementState::Failed);
        EXPECT_TRUE(reason.contains(name + QLatin1Char(' ') + QLatin1String(c.refusal))) << reason.toStdString();
        EXPECT_EQ(entriesOf(folder()), before);
    }
}

// A settler that read a journal and then stalled must not remove a later
// replacement's journal: here the first journal is finished by someone else, and a
// new replacement dies half-way before the stalled settler goes on.
TEST_F(OsReplacement, AStalledSettlerRemovesOnlyTheJournalItRead)
{
    write(QStringLiteral("EMPL.DAT"), "old staff");
    write(QStringLiteral("TRX.DAT"), "old rows");
    write(QStringLiteral(".replace-one/new/TRX.DAT"), "rows of one");
    write(QStringLiteral(".replace.journal"),
          R"({"staging": ".replace-one", "items": [{"staged": "TRX.DAT", "target": "TRX.DAT", "gone": []}]})");
    bool stalled = false;
    os::FolderReplacement::setStepHook([&](const QString& step) {
        if (step != QLatin1String("read journal") || stalled) return;
        stalled = true;
        // Meanwhile: another workstation finishes the first replacement ...
        ASSERT_TRUE(QFile::remove(folder() + QStringLiteral("TRX.DAT")));
        ASSERT_TRUE(QFile::rename(folder() + QStringLiteral(".replace-one/new/TRX.DAT"),
                                  folder() + QStringLiteral("TRX.DAT")));
        ASSERT_TRUE(QFile::remove(folder() + QStringLiteral(".replace.journal")));
        ASSERT_TRUE(QDir(folder() + QStringLiteral(".replace-one")).removeRecursively());
        // ... and a restore dies after its journal and its first file.
        QProcess writer;
        writer.start(QStringLiteral(OS_REPLACEMENT_PEER),
                     {QStringLiteral("--stop"), QStringLiteral("replaced EMPL.DAT"), folder(),
                      QStringLiteral("EMPL.DAT=new staff"), QStringLiteral("TRX.DAT=new rows")});
        ASSERT_TRUE(writer.waitForReadyRead(kWaitMs));
        ASSERT_EQ(writer.readLine().trimmed(), QByteArray("stopped"));
        writer.kill();
        ASSERT_TRUE(writer.waitForFinished(kWaitMs));
    });
    const os::ReplacementState state = os::settleReplacement(folder(), true);
    os::FolderReplacement::setStepHook({});
    ASSERT_TRUE(stalled);

    EXPECT_EQ(state, os::ReplacementState::Settled);
    EXPECT_EQ(read(QStringLiteral("EMPL.DAT")), QByteArray("new staff"));
    EXPECT_EQ(read(QStringLiteral("TRX.DAT")), QByteArray("new rows")) << "the restore was finished, not cut";
    EXPECT_EQ(QDir(folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"EMPL.DAT", "TRX.DAT"}));
}

// A journal that appears while a replacement is being staged is never replaced by
// the new one: the later writer gives up and the first journal stays as it was.
TEST_F(OsReplacement, AJournalIsNeverPutOverAnother)
{
    write(QStringLiteral("TRX.DAT"), "old rows");
    const QByteArray first =
        R"({"staging": ".replace-first", "items": [{"staged": "TRX.DAT", "target": "TRX.DAT", "gone": []}]})";
    os::FolderReplacement::setStepHook([&](const QString& step) {
        if (step == QLatin1String("staged")) write(QStringLiteral(".replace.journal"), first);
    });
    os::FolderReplacement replacement;
    QString reason;
    ASSERT_TRUE(replacement.begin(folder(), &reason)) << reason.toStdString();
    QFile staged(replacement.stagingFolder() + QStringLiteral("TRX.DAT"));
    ASSERT_TRUE(staged.open(QIODevice::WriteOnly) && staged.write("new rows") > 0);
    staged.close();
    EXPECT_FALSE(replacement.commit({{QStringLiteral("TRX.DAT"), QStringLiteral("TRX.DAT"), {}}}, &reason));
    os::FolderReplacement::setStepHook({});
    EXPECT_TRUE(reason.startsWith(QStringLiteral("Another process is replacing files in"))) << reason.toStdString();
    EXPECT_EQ(read(QStringLiteral(".replace.journal")), first);
    EXPECT_EQ(read(QStringLiteral("TRX.DAT")), QByteArray("old rows"));
}

// A replacement the folder will refuse half-way is refused before its journal:
// nothing changes and no journal stays to refuse every workstation afterwards.
// The tests run as the superuser, whom permission bits do not stop; what the kernel
// refuses even then: a file of another user in a sticky folder, replaced by a third
// user, and a file marked immutable.
TEST_F(OsReplacement, AReplacementTheFolderWillRefuseChangesNothing)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser to give files to other users";
    constexpr uid_t kOwner = 64001;
    constexpr uid_t kRestorer = 64002;
    const QByteArray trx = QFile::encodeName(folder() + QStringLiteral("TRX.DAT"));
    struct Case {
        const char* what;
        std::function<bool()> arrange;  // false: not possible here
        QStringList asUser;
        std::function<void()> undo;
    };
    const auto setImmutable = [&](bool on) {
        const int fd = ::open(trx.constData(), O_RDONLY | O_CLOEXEC);
        int flags = 0;
        const bool done = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                          ::ioctl(fd, FS_IOC_SETFLAGS, &(flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL)) == 0;
        if (fd >= 0) ::close(fd);
        return done;
    };
    const Case cases[] = {
        {"another user's table in a sticky folder",
         [&] {
             const QByteArray empl = QFile::encodeName(folder() + QStringLiteral("EMPL.DAT"));
             return ::chmod(QFile::encodeName(m_dir.path()).constData(), 01777) == 0 &&
                    ::chown(trx.constData(), kOwner, kOwner) == 0 && ::chown(empl.constData(), kRestorer, kRestorer) == 0;
         },
         {QStringLiteral("--as"), QString::number(kRestorer)}, [] {}},
        {"an immutable table", [&] { return setImmutable(true); }, {}, [&] { setImmutable(false); }},
    };
    QStringList notPossible;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(folder()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder()));
        write(QStringLiteral("EMPL.DAT"), "old staff");
        write(QStringLiteral("TRX.DAT"), "old rows");
        if (!c.arrange()) {
            notPossible << QString::fromLatin1(c.what);
            continue;
        }
        const QStringList before = entriesOf(folder());
        const QString answer = replaceInPeer(c.asUser + QStringList{folder(), QStringLiteral("EMPL.DAT=new staff"),
                                                                    QStringLiteral("TRX.DAT=new rows")});
        EXPECT_EQ(answer, QStringLiteral("refused %1TRX.DAT cannot be replaced: Operation not permitted").arg(folder()));
        EXPECT_EQ(entriesOf(folder()), before) << "no journal, no staging folder, no file changed";
        EXPECT_EQ(os::settleReplacement(folder(), true), os::ReplacementState::Settled);
        c.undo();
    }
    // Shown as skipped, not passed: those cases checked nothing here.
    if (!notPossible.isEmpty()) GTEST_SKIP() << "not possible here: " << notPossible.join(QStringLiteral("; ")).toStdString();
}

}  // namespace
