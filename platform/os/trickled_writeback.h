#pragma once

#include <QtGlobal>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/os/paced_writeback.h"

namespace os {

// Writes a file that was filled at memory speed out to disk slowly, on a thread of
// its own. Left to itself, the system writes such a file out in one burst some
// thirty seconds later, and every fsync on the same disk meanwhile (another
// workstation's commit) waits behind hundreds of megabytes; written out as it is
// filled (see PacedWriteback), the filling itself holds those fsyncs up. A trickle
// keeps what lies between one fsync and the next to a few megabytes.
//
// For scratch files that need never be durable: a failed writeback just ends the
// trickle, and the file's pages stay in the system's cache as they were.
class TrickledWriteback {
public:
    static constexpr qint64 kSliceBytes = PacedWriteback::kSliceBytes;
    static constexpr qint64 kBytesPerSecond = 64 * 1024 * 1024;

    // Starts writing out the first `size` bytes of `fd` (duplicated: the caller may
    // close its own descriptor at once).
    TrickledWriteback(int fd, qint64 size, qint64 bytesPerSecond = kBytesPerSecond);
    // Stops at the next slice and waits for the thread.
    ~TrickledWriteback();
    TrickledWriteback(const TrickledWriteback&) = delete;
    TrickledWriteback& operator=(const TrickledWriteback&) = delete;

private:
    void run();
    // Waits a slice's time; false once stopping.
    bool pause();

    int m_fd;
    const qint64 m_size;
    const qint64 m_bytesPerSecond;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::thread m_thread;
};

}  // namespace os
