#pragma once

namespace engine {

// The name of the file layer every connection to a data folder opens its files
// through: the system's own, except that the super-journal of a commit over several
// table files takes the folder's rights (see os::shareWithFolderWriters) instead of
// the umask. The engine gives a table's rollback journal the rights of its table
// file by itself, but makes a super-journal by the umask; one that a killed
// workstation leaves behind must be readable by whoever plays its journals back.
const char* folderVfsName();

}  // namespace engine
