#include "platform/os/paced_writeback.h"

#include <fcntl.h>

#include <cerrno>

namespace os {

namespace {

// sync_file_range, again after a signal; 0 or the errno.
int syncRange(int fd, qint64 from, qint64 bytes, unsigned flags)
{
    for (;;) {
        if (::sync_file_range(fd, from, bytes, flags) == 0) return 0;
        if (errno != EINTR) return errno;
    }
}

// The file system (or the descriptor) cannot start writeback by range.
bool unsupported(int error)
{
    return error == EINVAL || error == ESPIPE || error == ENOSYS || error == EOPNOTSUPP;
}

}  // namespace

PacedWriteback::PacedWriteback(int fd, qint64 offset, qint64 sliceBytes)
    : m_fd(fd), m_sliceBytes(sliceBytes), m_started(offset), m_waitFrom(offset)
{
}

int PacedWriteback::written(qint64 end)
{
    if (!m_enabled || end - m_started < m_sliceBytes) return 0;
    int error = syncRange(m_fd, m_started, end - m_started, SYNC_FILE_RANGE_WRITE);
    // The slice before this one is on its way already; waiting for it keeps what
    // this writer has in flight to two slices.
    if (!error && m_waitFrom < m_started)
        error = syncRange(m_fd, m_waitFrom, m_started - m_waitFrom,
                          SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
    if (unsupported(error)) {
        m_enabled = false;
        return 0;
    }
    m_waitFrom = m_started;
    m_started = end;
    return error;
}

}  // namespace os
