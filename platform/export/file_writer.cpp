/*
 * Helpers shared by the format writers: cell error messages, progress reporting that throws
 * ExportCancelled, a Windows-1252 check, and FileSink. FileSink buffers bytes, writes them with
 * POSIX calls in pieces of at least kFlushBytes, and tells PacedWriteback the running byte total
 * after each flush. Every failure becomes an ExportError with the system's message, so a writer
 * has only one exception type to let pass through.
 */
#include "platform/export/file_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstring>

#include "platform/export/export_error.h"
#include "platform/export/windows_1252.h"

namespace exporter {

void throwCellError(const Column& column, qint64 row, const QString& problem)
{
    // Rows arrive counted from 0 and are shown from 1, so row 2 reads "row 3"; any negative row
    // reads "title row".
    const QString where = row < 0 ? QStringLiteral("title row") : QStringLiteral("row %1").arg(row + 1);
    throw ExportError(QStringLiteral("Column \"%1\", %2: %3").arg(column.name, where, problem));
}

void ProgressTicker::row(qint64 done)
{
    // Reports at rows 0, 256, 512 and so on, which limits how often the callback runs and events
    // are processed.
    if (done % 256 == 0) report(done);
}

void ProgressTicker::report(qint64 done)
{
    if (m_progress && !m_progress(done, m_total)) throw ExportCancelled();
}

void checkWindows1252(const QString& text, const Column& column, qint64 row, const QString& advice)
{
    const qsizetype at = firstNonWindows1252(text);
    if (at < 0) return;
    // A high surrogate followed by another unit is taken with it, so a character outside the Basic
    // Multilingual Plane appears whole in the message.
    const bool pair = text[at].isHighSurrogate() && at + 1 < text.size();
    const QString character = text.mid(at, pair ? 2 : 1);
    throwCellError(column, row,
                   QStringLiteral("the character \"%1\" cannot be written in Windows-1252. %2")
                       .arg(character, advice));
}

void throwWriteError(int error)
{
    throw ExportError(QStringLiteral("The file could not be written: %1.")
                          .arg(QString::fromLocal8Bit(std::strerror(error))));
}

FileSink::FileSink(const QString& path)
{
    // O_TRUNC empties a file that is already at path, and 0644 sets the permissions of a new one
    // before the umask.
    m_fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (m_fd < 0) throwWriteError(errno);
    m_writeback.emplace(m_fd);
    // Room for twice the threshold: append adds before it checks, so the buffer can grow past
    // kFlushBytes by one piece before flushing.
    m_buffer.reserve(2 * kFlushBytes);
}

FileSink::~FileSink()
{
    // The destructor only closes the descriptor; bytes still in the buffer reach the file only
    // through close().
    if (m_fd >= 0) ::close(m_fd);
}

void FileSink::append(const char* data, qsizetype size)
{
    m_buffer.append(data, size);
    if (m_buffer.size() >= kFlushBytes) flush();
}

void FileSink::flush()
{
    const char* data = m_buffer.constData();
    qsizetype left = m_buffer.size();
    while (left > 0) {
        const ssize_t written = ::write(m_fd, data, std::size_t(left));
        if (written < 0) {
            // A write interrupted by a signal is retried with the same bytes.
            if (errno == EINTR) continue;
            throwWriteError(errno);
        }
        data += written;
        left -= written;
        m_written += written;
    }
    m_buffer.resize(0);  // keeps the room it has
    // m_written is the total of bytes written since the file was opened, not the size of this
    // flush.
    if (const int error = m_writeback->written(m_written)) throwWriteError(error);
}

void FileSink::close()
{
    flush();
    // m_fd is cleared before close, so the destructor never closes the descriptor a second time,
    // even when close fails.
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) throwWriteError(errno);
}

}  // namespace exporter
