#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace os {

// Replaces a set of files of one folder with new ones all or nothing, also when the
// process dies half-way. The new files are written into a hidden staging folder
// inside the folder, held by its writer's lock. Before the first file is touched a
// journal naming every replacement is made to last; from then on the replacement
// counts as done, and whoever looks at the folder next (see settleReplacement) puts
// the staged files that are still waiting in their places. A writer that dies
// before the journal leaves the folder's files as they were, and its staging folder
// is cleared away.
class FolderReplacement {
public:
    struct Item {
        QString staged;    // bare name in the staging folder
        QString target;    // bare name in the folder; replaced in one step
        QStringList gone;  // bare names in the folder deleted just before it
    };

    FolderReplacement() = default;
    ~FolderReplacement();
    FolderReplacement(const FolderReplacement&) = delete;
    FolderReplacement& operator=(const FolderReplacement&) = delete;

    // Settles what an earlier replacement left in the folder, then makes the staging
    // folder. False with the reason.
    bool begin(const QString& folder, QString* reason);
    // Where the new files are written before commit(); ends with '/'.
    QString stagingFolder() const { return m_staging.isEmpty() ? QString() : m_staging + QStringLiteral("new/"); }
    // Makes the new file `name` (a bare name) in the staging folder for writing,
    // never through a link put in the place of the folder or the file, with the rights
    // of the data folder's users (see shareWithFolderWriters): the open descriptor, or
    // -1 with errno set.
    int createStagedFile(const QString& name) const;

    // Puts the staged files in their places. False with the reason when it could
    // not: if that happened before the journal, the folder's files are as they were;
    // after it, the journal and the staged files stay and the next settleReplacement
    // of the folder finishes the work.
    bool commit(const std::vector<Item>& items, QString* reason);

    // Test seam: called after each step of a commit ("staged", "journal",
    // "replaced NAME" for each file, "finished"), and when a settling has read a
    // journal ("read journal"), so that a test can stop the process between two of
    // them.
    static void setStepHook(std::function<void(const QString& step)> hook);

private:
    void discardStaging();

    QString m_folder;   // with a trailing '/'
    QString m_staging;  // likewise
    // Every change is made relative to these, never by a path looked up again.
    int m_folderFd = -1;
    int m_stagingFd = -1;
    int m_lockFd = -1;  // the staging folder's lock, held from begin() to the end
    bool m_journalKept = false;
};

enum class ReplacementState {
    Settled,  // no replacement under way: the folder's files may be used
    Busy,     // a live process is replacing files in the folder right now
    Failed,   // a journal is there that cannot be read or carried out
};

// To be called before any file of the folder is used: finishes the replacement of
// a process that died after writing its journal, and (with clearAbandoned) deletes
// the staging folders of processes that died before. `reason` tells why on Failed.
ReplacementState settleReplacement(const QString& folder, bool clearAbandoned, QString* reason = nullptr);

// Whether a replacement journal is in the folder: one look, for callers that cannot
// afford settleReplacement's listing of the folder every time.
bool replacementPending(const QString& folder);
// The same look by the journal's name as the file system takes it, worked out once
// by replacementJournalName: for callers that look at every opening of a table.
QByteArray replacementJournalName(const QString& folder);
bool replacementPendingAt(const QByteArray& journalName);

}  // namespace os
