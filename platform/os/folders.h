#pragma once

#include <QString>

namespace os {

// Folders the program keeps its files in. Every one is returned with a trailing
// '/', so that a file name can be appended directly; empty text means the folder
// is not known. None of them is created here.

// The desktop's documents folder of the current user (the XDG documents
// directory, normally ~/Documents).
QString documentsFolder();

// The system-wide folder for data shared by every user of this computer: the
// first system entry of the XDG data search path (XDG_DATA_DIRS), which is
// /usr/local/share unless the administrator configured otherwise. That entry is
// where locally installed software keeps its shared files and the first one the
// desktop searches, so files put there are found ahead of distribution defaults
// in /usr/share. The user's own data folder is never returned.
QString commonDataFolder();

// The folder for temporary files ($TMPDIR, else /tmp).
QString tempFolder();

// Why this process could not create the folder (with its missing parents), in
// the system's words ("Permission denied"); empty when it could, or when the
// folder is there already. Nothing is created.
QString folderCreationProblem(const QString& folder);

// Creates the folder with its missing parents; false with the system's reason.
bool createFolder(const QString& folder, QString* reason);

}  // namespace os
