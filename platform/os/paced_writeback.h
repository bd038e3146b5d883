#pragma once

#include <QtGlobal>

namespace os {

// Writes a long file to disk in steady slices while it is being written: each time
// another slice of new bytes is there, the system is told to start writing it out,
// and the slice before it is waited for. A long sequential write (an export of a
// million rows) thus never leaves hundreds of megabytes
// of dirty pages behind it for the system to flush in one burst, which would make
// every other program's fsync on the same disk (another workstation's commit) queue
// behind the flood.
//
// Nothing here makes a file durable: whoever needs that still syncs it. A file
// system that cannot start writeback this way is simply not paced.
class PacedWriteback {
public:
    static constexpr qint64 kSliceBytes = 4 * 1024 * 1024;

    // `fd` stays the caller's; bytes are written from `offset` on, in order.
    explicit PacedWriteback(int fd, qint64 offset = 0, qint64 sliceBytes = kSliceBytes);

    // The file now holds what was written up to `end`. Once a slice is full, starts
    // its writeback and waits for the slice before it. Returns 0, or the errno of a
    // failed writeback: the caller must treat that as a failed write, since the error
    // is reported to this descriptor only once.
    int written(qint64 end);

private:
    int m_fd;
    qint64 m_sliceBytes;
    qint64 m_started;        // bytes before this are on their way to disk
    qint64 m_waitFrom;       // the slice started last: [m_waitFrom, m_started)
    bool m_enabled = true;
};

}  // namespace os
