#include "platform/os/folder_replacement.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <optional>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "platform/os/folder_rights.h"

// Anyone who may write the data folder may plant links, pipes or folders under the
// names used here. So every step works relative to a folder already opened, never
// follows a link (O_NOFOLLOW, AT_SYMLINK_NOFOLLOW), and takes only real folders and
// regular files: a journal that leads anywhere else is refused, and nothing outside
// the data folder is ever read, moved, made or deleted.

namespace os {

namespace {

constexpr const char* kStagingPrefix = ".replace-";
constexpr const char* kJournalName = ".replace.journal";
constexpr const char* kLockName = ".lock";
constexpr const char* kNewFolderName = "new";
constexpr const char* kDraftName = "journal";
constexpr qint64 kMaxJournalSize = 1024 * 1024;
// A lock file deleted by its holder between our open and our lock is opened again,
// a bounded number of times; so is a journal replaced while it is being settled.
constexpr int kRounds = 16;
// Staging folders hold files only; a deeper tree was not made here.
constexpr int kMaxDepth = 8;

std::function<void(const QString&)>& stepHook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

void stepDone(const QString& step)
{
    if (stepHook()) stepHook()(step);
}

QString withSlash(const QString& folder)
{
    QString path = QDir(folder).absolutePath();
    if (!path.endsWith('/')) path += '/';
    return path;
}

QString journalPath(const QString& folder)
{
    return folder + QLatin1String(kJournalName);
}

QString systemError(int error)
{
    return qt_error_string(error);
}

// A name that stays in the folder it is looked up in.
bool isBareName(const QString& name)
{
    return !name.isEmpty() && !name.contains('/') && !name.contains(QChar(0)) && name != QLatin1String(".") &&
           name != QLatin1String("..");
}

// An open descriptor that closes itself.
class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(Fd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Fd& operator=(Fd&& other) noexcept
    {
        if (this != &other) reset(std::exchange(other.m_fd, -1));
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    int release() { return std::exchange(m_fd, -1); }
    void reset(int fd = -1)
    {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

QByteArray nameOf(const QString& name)
{
    return QFile::encodeName(name);
}

// Opens a name of an opened folder without following a link in its place.
Fd openAt(int folderFd, const QByteArray& name, int flags, mode_t mode = 0)
{
    int fd;
    do {
        fd = ::openat(folderFd, name.constData(), flags | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode);
    } while (fd < 0 && errno == EINTR);
    return Fd(fd);
}

// A real folder of an opened folder; errno tells why not (ELOOP or ENOTDIR when
// something else has its name).
Fd openFolderAt(int folderFd, const QByteArray& name)
{
    return openAt(folderFd, name, O_RDONLY | O_DIRECTORY);
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// What a name of an opened folder is, the name itself and never a link's target.
std::optional<struct stat> entryAt(int folderFd, const QByteArray& name)
{
    struct stat entry {};
    if (::fstatat(folderFd, name.constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    return entry;
}

// Deletes everything in an opened folder, folders below it included, without
// following a link: a link is deleted itself.
bool emptyFolder(int folderFd, int depth = 0)
{
    Fd listing(::dup(folderFd));
    DIR* dir = listing.valid() ? ::fdopendir(listing.get()) : nullptr;
    if (!dir) return false;
    listing.release();  // the stream owns it now
    ::rewinddir(dir);
    QList<QByteArray> names;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..") names << name;
    }
    ::closedir(dir);
    bool emptied = true;
    for (const QByteArray& name : std::as_const(names)) {
        const auto entry = entryAt(folderFd, name);
        if (!entry) continue;
        if (!S_ISDIR(entry->st_mode)) {
            emptied = (::unlinkat(folderFd, name.constData(), 0) == 0 || errno == ENOENT) && emptied;
            continue;
        }
        const Fd inner = openFolderAt(folderFd, name);
        emptied = depth < kMaxDepth && inner.valid() && emptyFolder(inner.get(), depth + 1) &&
                  ::unlinkat(folderFd, name.constData(), AT_REMOVEDIR) == 0 && emptied;
    }
    return emptied;
}

// Deletes the folder `name` that `opened` was opened as: what is in the opened
// folder goes, then the name, which only an empty folder gives up.
void removeFolder(int parentFd, const QByteArray& name, int opened)
{
    emptyFolder(opened);
    ::unlinkat(parentFd, name.constData(), AT_REMOVEDIR);
}

// Writes a small file in an opened folder and makes its contents last; `written`
// gets the file's identity.
bool writeDurablyAt(int folderFd, const QByteArray& name, const QByteArray& content, struct stat* written,
                    QString* reason, const QString& path)
{
    const Fd fd = openAt(folderFd, name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    bool ok = fd.valid();
    if (ok) shareWithWritersOfFolder(fd.get(), folderFd);  // whoever settles the folder next reads it
    for (qsizetype done = 0; ok && done < content.size();) {
        const ssize_t n = ::write(fd.get(), content.constData() + done, size_t(content.size() - done));
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        done += n > 0 ? n : 0;
    }
    ok = ok && ::fsync(fd.get()) == 0 && ::fstat(fd.get(), written) == 0;
    if (!ok && reason) *reason = QStringLiteral("%1 cannot be written: %2").arg(path, systemError(errno));
    return ok;
}

struct Journal {
    QString staging;  // bare name of the staging folder
    std::vector<FolderReplacement::Item> items;
    struct stat identity {};  // the file it was read from
};

QByteArray journalText(const Journal& journal)
{
    QJsonArray items;
    for (const auto& item : journal.items)
        items.append(QJsonObject{{QStringLiteral("staged"), item.staged},
                                 {QStringLiteral("target"), item.target},
                                 {QStringLiteral("gone"), QJsonArray::fromStringList(item.gone)}});
    return QJsonDocument(QJsonObject{{QStringLiteral("staging"), journal.staging}, {QStringLiteral("items"), items}})
        .toJson(QJsonDocument::Compact);
}

// Only a journal this code wrote is carried out: every name it holds stays in its folder.
std::optional<Journal> parseJournal(const QByteArray& text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text);
    Journal journal;
    journal.staging = document[QStringLiteral("staging")].toString();
    bool sound = document.isObject() && isBareName(journal.staging) &&
                 journal.staging.startsWith(QLatin1String(kStagingPrefix));
    for (const auto& value : document[QStringLiteral("items")].toArray()) {
        FolderReplacement::Item item{value[QStringLiteral("staged")].toString(),
                                     value[QStringLiteral("target")].toString(), {}};
        sound = sound && isBareName(item.staged) && isBareName(item.target);
        for (const auto& gone : value[QStringLiteral("gone")].toArray()) {
            item.gone << gone.toString();
            sound = sound && isBareName(item.gone.constLast());
        }
        journal.items.push_back(item);
    }
    if (!sound) return std::nullopt;
    return journal;
}

enum class Found { None, Read, Refused };

// Reads the folder's journal. It is opened without waiting (a pipe in its place
// would never answer) and read only when it is a regular file of a journal's size.
Found readJournalAt(int folderFd, const QString& folder, Journal* journal, QString* reason)
{
    const QString path = journalPath(folder);
    const auto refuse = [&](const QString& why) {
        if (reason) *reason = why.arg(path);
        return Found::Refused;
    };
    const Fd fd = openAt(folderFd, kJournalName, O_RDONLY | O_NONBLOCK);
    if (!fd.valid()) {
        if (errno == ENOENT) return Found::None;
        if (errno == ELOOP || errno == ENXIO) return refuse(QStringLiteral("%1 is not a regular file"));
        return refuse(QStringLiteral("%1 cannot be read: ") + systemError(errno));
    }
    struct stat file {};
    if (::fstat(fd.get(), &file) != 0) return refuse(QStringLiteral("%1 cannot be read: ") + systemError(errno));
    if (!S_ISREG(file.st_mode)) return refuse(QStringLiteral("%1 is not a regular file"));
    if (file.st_size > kMaxJournalSize) return refuse(QStringLiteral("%1 is too large to be a replacement journal"));
    QByteArray text(qsizetype(file.st_size), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < text.size()) {
        const ssize_t n = ::read(fd.get(), text.data() + done, size_t(text.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return refuse(QStringLiteral("%1 cannot be read: ") + systemError(errno));
        if (n == 0) break;
        done += n;
    }
    text.truncate(done);
    auto parsed = parseJournal(text);
    if (!parsed) return refuse(QStringLiteral("%1 is not a replacement journal that can be carried out"));
    *journal = std::move(*parsed);
    journal->identity = file;
    return Found::Read;
}

enum class Locked { Held, Busy, Gone, Refused };

// Takes the lock of an opened staging folder: an exclusive flock on its lock file,
// which ends with its holder's process. `Gone` when the folder was deleted meanwhile.
Locked lockStaging(int stagingFd, Fd* lock, QString* reason)
{
    for (int round = 0; round < kRounds; ++round) {
        Fd fd = openAt(stagingFd, kLockName, O_RDONLY | O_CREAT | O_NONBLOCK, 0666);
        if (!fd.valid()) {
            if (errno == ENOENT) return Locked::Gone;
            if (reason) *reason = errno == ELOOP ? QStringLiteral("it is not a regular file") : systemError(errno);
            return Locked::Refused;
        }
        struct stat opened {};
        if (::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) {
            if (reason) *reason = QStringLiteral("it is not a regular file");
            return Locked::Refused;
        }
        int rc;
        do {
            rc = ::flock(fd.get(), LOCK_EX | LOCK_NB);
        } while (rc != 0 && errno == EINTR);
        if (rc != 0) {
            if (errno == EWOULDBLOCK) return Locked::Busy;
            if (reason) *reason = systemError(errno);
            return Locked::Refused;
        }
        // Its holder deletes the file before letting go: then it is not the file
        // at the name any more, and the name is tried again.
        const auto named = entryAt(stagingFd, kLockName);
        if (!named || !sameFile(*named, opened)) continue;
        *lock = std::move(fd);
        return Locked::Held;
    }
    return Locked::Busy;
}

// Whether this process may delete another user's file in a sticky folder.
bool mayOverrideOwners()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, data) != 0) return false;
    return (data[CAP_FOWNER / 32].effective & (1u << (CAP_FOWNER % 32))) != 0;
}

bool isFixed(int folderFd, const char* name, int flags)
{
    struct statx entry {};
    if (::statx(folderFd, name, flags | AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &entry) != 0) return false;
    return (entry.stx_attributes & entry.stx_attributes_mask & (STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND)) != 0;
}

// Whether the folder will let each staged file take its target's place and each
// file that goes with it be deleted: the rights on both folders (which also tell a
// read-only file system), a sticky folder's owners, and files marked immutable or
// append-only, which stop even the superuser. Asked before the journal, so that a
// refusal comes while it still changes nothing.
bool mayCarryOut(int folderFd, int newFd, const QString& folder, const std::vector<FolderReplacement::Item>& items,
                 QString* reason)
{
    const auto refuse = [&](const QString& what, const QString& path, int error) {
        if (reason) *reason = what.arg(path, systemError(error));
        return false;
    };
    const QString cannotChange = QStringLiteral("No files can be replaced in %1: %2");
    for (const int fd : {folderFd, newFd}) {
        if (::faccessat(fd, ".", W_OK | X_OK, AT_EACCESS) != 0) return refuse(cannotChange, folder, errno);
        if (isFixed(fd, "", AT_EMPTY_PATH)) return refuse(cannotChange, folder, EPERM);
    }
    struct stat dir {};
    if (::fstat(folderFd, &dir) != 0) return refuse(cannotChange, folder, errno);
    const bool ownersOnly = (dir.st_mode & S_ISVTX) && dir.st_uid != ::geteuid() && !mayOverrideOwners();
    for (const auto& item : items) {
        QStringList names = item.gone;
        names << item.target;
        for (const QString& name : std::as_const(names)) {
            const QString what = name == item.target ? QStringLiteral("%1 cannot be replaced: %2")
                                                     : QStringLiteral("%1 cannot be deleted: %2");
            const auto entry = entryAt(folderFd, nameOf(name));
            if (!entry) {
                if (errno == ENOENT) continue;
                return refuse(what, folder + name, errno);
            }
            if (S_ISDIR(entry->st_mode)) return refuse(what, folder + name, EISDIR);
            if ((ownersOnly && entry->st_uid != ::geteuid()) || isFixed(folderFd, nameOf(name).constData(), 0))
                return refuse(what, folder + name, EPERM);
        }
    }
    return true;
}

// Puts every staged file that is still waiting in its place. Each step can be done
// again after a crash: a staged file that is gone was put in place already. Only
// regular files of the staging folder's own folder of new files are taken.
bool carryOut(int folderFd, int stagingFd, const QString& folder, const QString& staging,
              const std::vector<FolderReplacement::Item>& items, QString* reason)
{
    const Fd newFd = openFolderAt(stagingFd, kNewFolderName);
    if (!newFd.valid()) {
        if (errno == ENOENT) return true;  // nothing was staged, or all is in place
        if (reason) *reason = QStringLiteral("%1%2 is not a folder").arg(staging, QLatin1String(kNewFolderName));
        return false;
    }
    std::vector<const FolderReplacement::Item*> waiting;
    for (const auto& item : items) {
        const auto entry = entryAt(newFd.get(), nameOf(item.staged));
        if (!entry) continue;
        if (!S_ISREG(entry->st_mode)) {
            if (reason)
                *reason = QStringLiteral("%1%2/%3 is not a regular file").arg(staging, kNewFolderName, item.staged);
            return false;
        }
        waiting.push_back(&item);
    }
    for (const auto* item : waiting) {
        // What goes with the old file first: a database journal must never be
        // played back into the new one.
        for (const QString& gone : item->gone) {
            if (::unlinkat(folderFd, nameOf(gone).constData(), 0) != 0 && errno != ENOENT) {
                if (reason) *reason = QStringLiteral("%1 cannot be deleted: %2").arg(folder + gone, systemError(errno));
                return false;
            }
        }
        if (::renameat(newFd.get(), nameOf(item->staged).constData(), folderFd, nameOf(item->target).constData()) !=
            0) {
            if (reason)
                *reason = QStringLiteral("%1 cannot be replaced: %2").arg(folder + item->target, systemError(errno));
            return false;
        }
        stepDone(QStringLiteral("replaced ") + item->target);
    }
    ::fsync(folderFd);
    return true;
}

// Deletes the journal that was read, and no later one that took its name.
bool finishJournal(int folderFd, const QString& folder, const struct stat& identity, QString* reason)
{
    const auto named = entryAt(folderFd, kJournalName);
    if (!named || !sameFile(*named, identity)) return true;
    if (::unlinkat(folderFd, kJournalName, 0) != 0 && errno != ENOENT) {
        if (reason) *reason = QStringLiteral("%1 cannot be deleted: %2").arg(journalPath(folder), systemError(errno));
        return false;
    }
    ::fsync(folderFd);
    return true;
}

// Puts a journal written beside the staged files in its place in one step, never
// over another one: a reader finds it complete or not at all.
bool publishJournal(int stagingFd, int folderFd, const QString& folder, QString* reason)
{
    int rc = ::renameat2(stagingFd, kDraftName, folderFd, kJournalName, RENAME_NOREPLACE);
    if (rc != 0 && (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
        // A file system without that kind of rename: a hard link refuses an existing name just as well.
        rc = ::linkat(stagingFd, kDraftName, folderFd, kJournalName, 0);
        if (rc == 0) ::unlinkat(stagingFd, kDraftName, 0);
    }
    if (rc == 0) return true;
    if (reason)
        *reason = errno == EEXIST ? QStringLiteral("Another process is replacing files in %1").arg(folder)
                                  : QStringLiteral("%1 cannot be written: %2").arg(journalPath(folder), systemError(errno));
    return false;
}

// The staging folder a journal names, opened; made anew when it is gone, so that
// the journal is settled under that folder's lock like any other.
Fd openStaging(int folderFd, const QByteArray& name)
{
    Fd staging = openFolderAt(folderFd, name);
    if (staging.valid() || errno != ENOENT) return staging;
    if (::mkdirat(folderFd, name.constData(), 0700) != 0 && errno != EEXIST) return staging;
    return openFolderAt(folderFd, name);
}

ReplacementState settleJournal(int folderFd, const QString& folder, QString* reason)
{
    const QString path = journalPath(folder);
    for (int round = 0; round < kRounds; ++round) {
        Journal journal;
        switch (readJournalAt(folderFd, folder, &journal, reason)) {
            case Found::None:
                return ReplacementState::Settled;
            case Found::Refused:
                return ReplacementState::Failed;
            case Found::Read:
                break;
        }
        stepDone(QStringLiteral("read journal"));
        const QByteArray stagingName = nameOf(journal.staging);
        const QString staging = folder + journal.staging + '/';
        const Fd stagingFd = openStaging(folderFd, stagingName);
        if (!stagingFd.valid()) {
            if (reason)
                *reason = errno == ELOOP || errno == ENOTDIR
                              ? QStringLiteral("%1 cannot be carried out: %2 is not a folder").arg(path, staging)
                              : QStringLiteral("%1 cannot be carried out: %2 cannot be opened: %3")
                                    .arg(path, staging, systemError(errno));
            return ReplacementState::Failed;
        }
        Fd lock;
        QString why;
        switch (lockStaging(stagingFd.get(), &lock, &why)) {
            case Locked::Busy:
                return ReplacementState::Busy;
            case Locked::Gone:
                continue;  // finished meanwhile by someone else: look again
            case Locked::Refused:
                if (reason)
                    *reason = QStringLiteral("%1 cannot be carried out: %2%3 cannot be opened: %4")
                                  .arg(path, staging, QLatin1String(kLockName), why);
                return ReplacementState::Failed;
            case Locked::Held:
                break;
        }
        // Under the staging folder's lock, the journal that names it cannot change:
        // only its holder writes or deletes it. So it is read again now; one that
        // names another folder belongs to a later replacement, and this staging
        // folder, abandoned, goes.
        Journal current;
        switch (readJournalAt(folderFd, folder, &current, reason)) {
            case Found::Refused:
                return ReplacementState::Failed;
            case Found::None:
            case Found::Read:
                break;
        }
        if (current.staging != journal.staging) {
            removeFolder(folderFd, stagingName, stagingFd.get());
            continue;
        }
        QString failure;
        if (!carryOut(folderFd, stagingFd.get(), folder, staging, current.items, &failure)) {
            if (reason) *reason = QStringLiteral("%1 cannot be carried out: %2").arg(path, failure);
            return ReplacementState::Failed;
        }
        if (!finishJournal(folderFd, folder, current.identity, reason)) return ReplacementState::Failed;
        removeFolder(folderFd, stagingName, stagingFd.get());
        return ReplacementState::Settled;
    }
    return ReplacementState::Busy;  // the folder kept changing under us
}

// Staging folders whose writer died before it wrote a journal; one a live writer
// holds, or one the journal names, is left alone, and so is anything that is not
// a real folder.
void clearAbandoned(int folderFd, const QString& folder)
{
    const QStringList names = QDir(folder).entryList({QLatin1String(kStagingPrefix) + '*'},
                                                     QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        const Fd staging = openFolderAt(folderFd, nameOf(name));
        Fd lock;
        if (!staging.valid() || lockStaging(staging.get(), &lock, nullptr) != Locked::Held) continue;
        Journal journal;
        const Found found = readJournalAt(folderFd, folder, &journal, nullptr);
        if (found == Found::Refused || (found == Found::Read && journal.staging == name)) continue;
        removeFolder(folderFd, nameOf(name), staging.get());
    }
}

}  // namespace

ReplacementState settleReplacement(const QString& folder, bool clearAbandonedStaging, QString* reason)
{
    const QString dir = withSlash(folder);
    const Fd folderFd(::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A folder that cannot be opened holds nothing to settle here; its use says why.
    if (!folderFd.valid()) return ReplacementState::Settled;
    const ReplacementState state = settleJournal(folderFd.get(), dir, reason);
    if (state != ReplacementState::Settled) return state;
    if (clearAbandonedStaging) clearAbandoned(folderFd.get(), dir);
    return ReplacementState::Settled;
}

bool replacementPending(const QString& folder)
{
    return replacementPendingAt(replacementJournalName(folder));
}

QByteArray replacementJournalName(const QString& folder)
{
    return QFile::encodeName(journalPath(withSlash(folder)));
}

bool replacementPendingAt(const QByteArray& journalName)
{
    // Whatever has the name counts, a link or a pipe too: settling refuses it.
    struct stat entry {};
    return ::lstat(journalName.constData(), &entry) == 0;
}

void FolderReplacement::setStepHook(std::function<void(const QString& step)> hook)
{
    stepHook() = std::move(hook);
}

FolderReplacement::~FolderReplacement()
{
    discardStaging();
}

void FolderReplacement::discardStaging()
{
    // A kept journal needs its staged files for the folder's next settling.
    if (m_stagingFd >= 0 && !m_journalKept)
        removeFolder(m_folderFd, nameOf(QDir(m_staging).dirName()), m_stagingFd);
    for (int* fd : {&m_lockFd, &m_stagingFd, &m_folderFd}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
    m_staging.clear();
}

bool FolderReplacement::begin(const QString& folder, QString* reason)
{
    discardStaging();
    m_journalKept = false;
    m_folder = withSlash(folder);
    switch (settleReplacement(m_folder, true, reason)) {
        case ReplacementState::Settled:
            break;
        case ReplacementState::Busy:
            if (reason) *reason = QStringLiteral("Another process is replacing files in %1").arg(m_folder);
            return false;
        case ReplacementState::Failed:
            return false;
    }
    const auto refuse = [&](const QString& path) {
        if (reason) *reason = QStringLiteral("No files can be written in %1: %2").arg(path, systemError(errno));
        discardStaging();
        return false;
    };
    m_folderFd = ::open(QFile::encodeName(m_folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_folderFd < 0) return refuse(m_folder);
    QTemporaryDir dir(m_folder + QLatin1String(kStagingPrefix) + QStringLiteral("XXXXXX"));
    if (!dir.isValid()) {
        if (reason) *reason = QStringLiteral("No files can be written in %1: %2").arg(m_folder, dir.errorString());
        return false;
    }
    dir.setAutoRemove(false);
    m_staging = withSlash(dir.path());
    // The folder just made, and no link someone put in its place.
    m_stagingFd = openFolderAt(m_folderFd, nameOf(QDir(m_staging).dirName())).release();
    struct stat made {};
    if (m_stagingFd < 0 || ::fstat(m_stagingFd, &made) != 0 || made.st_uid != ::geteuid()) {
        m_staging.clear();
        return refuse(m_folder);
    }
    // The staging folder and its lock take the data folder's rights, so that another
    // user of a shared folder can settle a replacement this process left behind.
    shareFolderLike(m_stagingFd, m_folderFd);
    Fd lock;
    if (lockStaging(m_stagingFd, &lock, nullptr) != Locked::Held) return refuse(m_staging);
    shareWithWritersOfFolder(lock.get(), m_folderFd);
    m_lockFd = lock.release();
    if (::mkdirat(m_stagingFd, kNewFolderName, 0700) != 0) return refuse(m_staging);
    const Fd newFd = openFolderAt(m_stagingFd, kNewFolderName);
    if (!newFd.valid()) return refuse(m_staging);
    shareFolderLike(newFd.get(), m_folderFd);
    return true;
}

int FolderReplacement::createStagedFile(const QString& name) const
{
    if (m_stagingFd < 0 || !isBareName(name)) {
        errno = EINVAL;
        return -1;
    }
    // Whoever may write the data folder may put a link where "new" stands: the file is
    // made relative to the folder opened without following one, and is a new file.
    const Fd newFd = openFolderAt(m_stagingFd, kNewFolderName);
    if (!newFd.valid()) return -1;
    Fd file = openAt(newFd.get(), nameOf(name), O_WRONLY | O_CREAT | O_EXCL, 0666);
    const int error = errno;
    // It takes the place of a file that every user of the folder opens.
    if (file.valid()) shareWithWritersOfFolder(file.get(), m_folderFd);
    const int fd = file.release();
    errno = error;
    return fd;
}

bool FolderReplacement::commit(const std::vector<Item>& items, QString* reason)
{
    if (m_stagingFd < 0) {
        if (reason) *reason = QStringLiteral("Nothing was staged");
        return false;
    }
    for (const auto& item : items) {
        bool bare = isBareName(item.staged) && isBareName(item.target);
        for (const QString& gone : item.gone) bare = bare && isBareName(gone);
        if (!bare) {
            if (reason) *reason = QStringLiteral("%1 is not a file name of %2").arg(item.target, m_folder);
            return false;
        }
    }
    const Fd newFd = openFolderAt(m_stagingFd, kNewFolderName);
    if (!newFd.valid()) {
        if (reason) *reason = QStringLiteral("%1 cannot be opened: %2").arg(stagingFolder(), systemError(errno));
        return false;
    }
    ::fsync(newFd.get());
    ::fsync(m_stagingFd);  // the entry of "new" itself
    stepDone(QStringLiteral("staged"));

    // Past the journal a refusal would hold every workstation off the folder.
    if (!mayCarryOut(m_folderFd, newFd.get(), m_folder, items, reason)) return false;
    // The journal is written whole beside the staged files, then takes its name in
    // the folder in one step.
    Journal journal{QDir(m_staging).dirName(), items, {}};
    if (!writeDurablyAt(m_stagingFd, kDraftName, journalText(journal), &journal.identity, reason,
                        m_staging + QLatin1String(kDraftName)) ||
        !publishJournal(m_stagingFd, m_folderFd, m_folder, reason))
        return false;
    ::fsync(m_folderFd);
    m_journalKept = true;
    stepDone(QStringLiteral("journal"));

    if (!carryOut(m_folderFd, m_stagingFd, m_folder, m_staging, items, reason) ||
        !finishJournal(m_folderFd, m_folder, journal.identity, reason)) {
        // Past the journal there is no way back: the folder's next opening completes it.
        if (reason)
            *reason += QStringLiteral(". The replacement will be completed the next time the files are opened");
        return false;
    }
    m_journalKept = false;
    stepDone(QStringLiteral("finished"));
    discardStaging();
    return true;
}

}  // namespace os
