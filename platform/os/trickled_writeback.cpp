#include "platform/os/trickled_writeback.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <chrono>

namespace os {

namespace {

bool syncRange(int fd, qint64 from, qint64 bytes, unsigned flags)
{
    for (;;) {
        if (::sync_file_range(fd, from, bytes, flags) == 0) return true;
        if (errno != EINTR) return false;
    }
}

}  // namespace

TrickledWriteback::TrickledWriteback(int fd, qint64 size, qint64 bytesPerSecond)
    : m_fd(::fcntl(fd, F_DUPFD_CLOEXEC, 0)), m_size(size), m_bytesPerSecond(bytesPerSecond)
{
    if (m_fd < 0) return;  // nothing to write with: the system writes it out itself
    m_thread = std::thread(&TrickledWriteback::run, this);
}

TrickledWriteback::~TrickledWriteback()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
    if (m_fd >= 0) ::close(m_fd);
}

bool TrickledWriteback::pause()
{
    const auto sliceTime = std::chrono::microseconds(kSliceBytes * 1000000 / m_bytesPerSecond);
    std::unique_lock lock(m_mutex);
    return !m_wake.wait_for(lock, sliceTime, [this] { return m_stopping; });
}

void TrickledWriteback::run()
{
    // One slice is started while the one before it is waited for: at most two are
    // on their way at once.
    qint64 previous = -1;
    bool written = true;
    for (qint64 offset = 0; written && offset < m_size && pause(); offset += kSliceBytes) {
        const qint64 bytes = std::min(kSliceBytes, m_size - offset);
        written = syncRange(m_fd, offset, bytes, SYNC_FILE_RANGE_WRITE) &&
                  (previous < 0 || syncRange(m_fd, previous, kSliceBytes,
                                             SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                                                 SYNC_FILE_RANGE_WAIT_AFTER));
        previous = offset;
    }
}

}  // namespace os
