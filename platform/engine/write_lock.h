#pragma once

#include <QString>

namespace engine {

// The one writer of a data folder at a time, between processes and between
// connections of one process: an exclusive kernel lock on a lock file beside the
// tables, held from the beginning of a write transaction to its end. Taking it before
// the transaction's first read means no other workstation can write between a check
// and the write that relies on it, and two writers can never wait on each other's
// files. The kernel drops it when its holder exits or dies.
class WriteLock {
public:
    WriteLock() = default;
    ~WriteLock();
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;

    // Waits up to `timeoutMs` for the lock; false when the wait runs out. Throws
    // IoError when the lock file cannot be made (a folder that cannot be written).
    bool acquire(const QString& directory, int timeoutMs);
    void release();
    bool held() const { return m_fd >= 0; }

    static QString lockFileFor(const QString& directory);

private:
    int m_fd = -1;
    // When this lock was last let go while other connections were waiting for it: the
    // next acquire within moments lets one of them go first.
    qint64 m_releasedToWaitersAt = -1;
};

}  // namespace engine
