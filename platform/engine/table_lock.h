#pragma once

#include <QByteArray>
#include <QString>

namespace engine {

// Shared or exclusive use of one table between processes, held with a kernel
// lock on a small lock file beside the data file (the file system of the data
// folder must support POSIX locks). The kernel drops the lock when
// the holder exits or dies, so a crashed workstation never blocks anybody.
// The data file itself is never opened here: closing any descriptor of it would
// drop the database engine's own locks on it.
class TableLock {
public:
    enum class Mode { Shared, Exclusive };

    TableLock() = default;
    ~TableLock();
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;
    TableLock(TableLock&& other) noexcept : m_fd(other.m_fd), m_mode(other.m_mode) { other.m_fd = -1; }
    TableLock& operator=(TableLock&& other) noexcept
    {
        if (this != &other) {
            release();
            m_fd = other.m_fd;
            m_mode = other.m_mode;
            other.m_fd = -1;
        }
        return *this;
    }

    // False when the other kind of use is held elsewhere. A lock file that cannot be
    // made or opened throws IoError with the system's reason.
    bool acquire(const QString& lockFilePath, Mode mode);
    // The same with the lock file's and its folder's names as the file system takes
    // them, for callers that keep them.
    bool acquire(const QByteArray& lockFileName, const QByteArray& folderName, Mode mode);
    bool upgradeToExclusive();
    void release();
    bool held() const { return m_fd >= 0; }
    Mode mode() const { return m_mode; }

    static QString lockFileFor(const QString& directory, const QString& dataFileName);
    // Whether some live process holds either kind of use of the table now. Takes no
    // lock of its own, so it never stands in anybody's way.
    static bool inUse(const QString& lockFilePath);

private:
    int m_fd = -1;
    Mode m_mode = Mode::Shared;
};

}  // namespace engine
