#include "platform/engine/folder_vfs.h"

#include <sqlcipher/sqlite3.h>

#include <QByteArray>

#include <fcntl.h>
#include <unistd.h>

#include "platform/os/folder_rights.h"

namespace engine {

namespace {

constexpr const char* kName = "qc-folder";

sqlite3_vfs* g_base = nullptr;

int openSharing(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags)
{
    const int rc = g_base->xOpen(g_base, name, file, flags, outFlags);
    if (rc == SQLITE_OK && name && (flags & SQLITE_OPEN_MASTER_JOURNAL) && (flags & SQLITE_OPEN_CREATE)) {
        // A descriptor of our own: the engine never locks a super-journal, so closing
        // it drops nothing.
        const int fd = ::open(name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            os::shareWithFolderWriters(fd, QByteArray(name));
            ::close(fd);
        }
    }
    return rc;
}

sqlite3_vfs* registered()
{
    static sqlite3_vfs vfs = [] {
        g_base = sqlite3_vfs_find(nullptr);
        sqlite3_vfs shim = *g_base;  // every other call goes to the system's layer as it is
        shim.zName = kName;
        shim.pNext = nullptr;
        shim.xOpen = &openSharing;
        return shim;
    }();
    static const int rc = sqlite3_vfs_register(&vfs, 0);
    (void)rc;
    return &vfs;
}

}  // namespace

const char* folderVfsName()
{
    return registered()->zName;
}

}  // namespace engine
