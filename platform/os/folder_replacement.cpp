#include "platform/os/folder_replacement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/os/folder_rights.h"
#include "platform/os/folders.h"

namespace os {

namespace {

constexpr const char* kStagingPrefix = ".replace-";
constexpr const char* kJournalName = ".replace.journal";
constexpr const char* kLockName = ".lock";
constexpr qint64 kMaxJournalSize = 1024 * 1024;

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

bool removeIfThere(const QString& path, QString* reason)
{
    if (::unlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT) return true;
    if (reason) *reason = QStringLiteral("%1 cannot be deleted: %2").arg(path, systemError(errno));
    return false;
}

bool renameOver(const QString& from, const QString& to, QString* reason)
{
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0) return true;
    if (reason) *reason = QStringLiteral("%1 cannot be replaced: %2").arg(to, systemError(errno));
    return false;
}

// Writes a small file and makes its contents last.
bool writeDurably(const QString& path, const QByteArray& content, QString* reason)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool ok = fd >= 0;
    if (ok) shareWithFolderWriters(fd, QFile::encodeName(path));  // whoever settles the folder next reads it
    for (qsizetype done = 0; ok && done < content.size();) {
        const ssize_t n = ::write(fd, content.constData() + done, size_t(content.size() - done));
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        done += n > 0 ? n : 0;
    }
    ok = ok && ::fsync(fd) == 0;
    const int error = errno;
    if (fd >= 0) ::close(fd);
    if (!ok && reason) *reason = QStringLiteral("%1 cannot be written: %2").arg(path, systemError(error));
    return ok;
}

struct Journal {
    QString staging;  // bare name of the staging folder
    std::vector<FolderReplacement::Item> items;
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
std::optional<Journal> readJournal(const QString& path, QString* reason)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (reason) *reason = QStringLiteral("%1 cannot be read: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    const QJsonDocument document = QJsonDocument::fromJson(file.read(kMaxJournalSize));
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
    if (!sound) {
        if (reason) *reason = QStringLiteral("%1 is not a replacement journal that can be carried out").arg(path);
        return std::nullopt;
    }
    return journal;
}

// Puts every staged file that is still waiting in its place. Each step can be done
// again after a crash: a staged file that is gone was put in place already.
bool carryOut(const QString& folder, const QString& staging, const std::vector<FolderReplacement::Item>& items,
              QString* reason)
{
    for (const auto& item : items) {
        const QString staged = staging + QStringLiteral("new/") + item.staged;
        if (!QFileInfo::exists(staged)) continue;
        // What goes with the old file first: a database journal must never be
        // played back into the new one.
        for (const QString& gone : item.gone)
            if (!removeIfThere(folder + gone, reason)) return false;
        if (!renameOver(staged, folder + item.target, reason)) return false;
        stepDone(QStringLiteral("replaced ") + item.target);
    }
    syncFolder(folder);
    return true;
}

bool finishJournal(const QString& folder, QString* reason)
{
    if (!removeIfThere(journalPath(folder), reason)) return false;
    syncFolder(folder);
    return true;
}

ReplacementState settleJournal(const QString& folder, QString* reason)
{
    const auto journal = readJournal(journalPath(folder), reason);
    if (!journal) return ReplacementState::Failed;
    const QString staging = folder + journal->staging + '/';
    if (!QFileInfo(staging).isDir()) {
        // No staged file is waiting: everything was in place before the staging
        // folder went.
        return finishJournal(folder, reason) ? ReplacementState::Settled : ReplacementState::Failed;
    }
    const QString lockPath = staging + QLatin1String(kLockName);
    QString unreadable;
    switch (ExclusiveLockFile::probe(lockPath, &unreadable)) {
        case ExclusiveLockFile::State::Held:
            return ReplacementState::Busy;
        case ExclusiveLockFile::State::Unreadable:
            if (reason) *reason = QStringLiteral("%1 cannot be opened: %2").arg(lockPath, unreadable);
            return ReplacementState::Failed;
        case ExclusiveLockFile::State::Free:
            break;
    }
    ExclusiveLockFile lock;
    if (!lock.create(lockPath)) {
        // Taken meanwhile by another process settling the same folder, or the
        // journal and its folder went with that process's work.
        return QFileInfo::exists(journalPath(folder)) ? ReplacementState::Busy : ReplacementState::Settled;
    }
    if (!QFileInfo::exists(journalPath(folder))) return ReplacementState::Settled;
    if (!carryOut(folder, staging, journal->items, reason) || !finishJournal(folder, reason))
        return ReplacementState::Failed;
    QDir(staging).removeRecursively();
    return ReplacementState::Settled;
}

// Staging folders whose writer died before it wrote a journal; one a live writer
// holds is left alone.
void clearAbandoned(const QString& folder)
{
    const QStringList names = QDir(folder).entryList({QLatin1String(kStagingPrefix) + '*'},
                                                     QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        const QString path = folder + name;
        if (QFileInfo(path).isSymLink()) continue;
        ExclusiveLockFile lock;
        if (lock.create(path + '/' + QLatin1String(kLockName))) QDir(path).removeRecursively();
    }
}

}  // namespace

ReplacementState settleReplacement(const QString& folder, bool clearAbandonedStaging, QString* reason)
{
    const QString dir = withSlash(folder);
    if (QFileInfo::exists(journalPath(dir))) {
        const ReplacementState state = settleJournal(dir, reason);
        if (state != ReplacementState::Settled) return state;
    }
    if (clearAbandonedStaging) clearAbandoned(dir);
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
    return ::access(journalName.constData(), F_OK) == 0;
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
    if (!m_staging.isEmpty() && !m_journalKept) QDir(m_staging).removeRecursively();
    m_lock.close();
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
    QTemporaryDir dir(m_folder + QLatin1String(kStagingPrefix) + QStringLiteral("XXXXXX"));
    if (!dir.isValid()) {
        if (reason) *reason = QStringLiteral("No files can be written in %1: %2").arg(m_folder, dir.errorString());
        return false;
    }
    dir.setAutoRemove(false);
    m_staging = withSlash(dir.path());
    // The staging folder and its lock take the data folder's rights, so that another
    // user of a shared folder can settle a replacement this process left behind.
    const auto shareRights = [this](const QString& path) {
        struct stat folder {};
        if (::stat(QFile::encodeName(m_folder).constData(), &folder) == 0)
            ::chmod(QFile::encodeName(path).constData(), folder.st_mode & 07777);
    };
    shareRights(m_staging);
    if (!m_lock.create(m_staging + QLatin1String(kLockName)) || !QDir().mkdir(m_staging + QStringLiteral("new"))) {
        if (reason) *reason = QStringLiteral("No files can be written in %1").arg(m_staging);
        QDir(m_staging).removeRecursively();
        m_lock.close();
        m_staging.clear();
        return false;
    }
    shareRights(m_staging + QStringLiteral("new"));
    return true;
}

bool FolderReplacement::commit(const std::vector<Item>& items, QString* reason)
{
    if (m_staging.isEmpty()) {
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
    syncFolder(stagingFolder());
    syncFolder(m_staging);  // the entry of "new" itself
    stepDone(QStringLiteral("staged"));

    // The journal is written whole beside the staged files, then takes its name in
    // the folder in one step: a reader finds it complete or not at all.
    const QString staging = QDir(m_staging).dirName();
    const QString draft = m_staging + QStringLiteral("journal");
    if (QFileInfo::exists(journalPath(m_folder))) {
        if (reason) *reason = QStringLiteral("Another process is replacing files in %1").arg(m_folder);
        return false;
    }
    if (!writeDurably(draft, journalText({staging, items}), reason) ||
        !renameOver(draft, journalPath(m_folder), reason))
        return false;
    syncFolder(m_folder);
    m_journalKept = true;
    stepDone(QStringLiteral("journal"));

    if (!carryOut(m_folder, m_staging, items, reason) || !finishJournal(m_folder, reason)) {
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
