#pragma once

#include <QByteArray>
#include <QString>

namespace os {

// A folder shared by the members of a group works for every member only when each
// file made there may be opened by all of them, whoever made it: a file only its
// maker can open keeps the others out (a table, a journal to be played back), or
// makes a held lock look free to them. So a file this process makes in a folder gets
// read rights for the folder's readers and write rights for its writers, whatever the
// maker's umask (which stays the rule for files elsewhere). Rights are only added,
// and files of other owners are left alone.
void shareWithFolderWriters(int fd, const QByteArray& path);
// The same with the folder's name as the file system takes it, given by the caller.
void shareWithWritersOfFolder(int fd, const QByteArray& folder);
// The same with the folder open as `folderFd`.
void shareWithWritersOfFolder(int fd, int folderFd);

// Makes an empty file at `path` with those rights, for a library that fills it and
// would make it by the umask. False when a file is already there (left as it is) or
// none can be made.
bool createSharedFile(const QString& path);

// A folder made inside a shared folder for work under way (a staging folder) gets the
// rights of the folder it is in, so that the files made in it get them too.
void shareFolderLikeItsParent(const QString& path);
// The same with the folder open as `folderFd` and the one it is in as `parentFd`.
void shareFolderLike(int folderFd, int parentFd);

}  // namespace os
