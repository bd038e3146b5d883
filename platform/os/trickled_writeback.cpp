#include "platform/os/trickled_writeback.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace os {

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
    // Each pause lets one more slice go; the pacer starts it and waits for the one
    // before. A last piece shorter than a slice is left to the system.
    PacedWriteback pacer(m_fd);
    for (qint64 end = 0; end < m_size && pause();) {
        end = std::min(end + kSliceBytes, m_size);
        if (pacer.written(end) != 0) return;
    }
}

}  // namespace os
