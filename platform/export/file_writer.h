#pragma once

#include <QString>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

#include "platform/export/export_options.h"
#include "platform/export/row_source.h"
#include "platform/os/paced_writeback.h"

namespace exporter {

// Called while rows are written; returning false cancels the export.
using Progress = std::function<bool(qint64 done, qint64 total)>;

// The part of a row source that one export writes: some columns in their order
// and a run of rows.
struct ExportScope {
    const RowSource& source;
    std::vector<int> columns;  // indexes into source
    qint64 firstRow = 0;
    qint64 rowCount = 0;

    int columnCount() const { return int(columns.size()); }
    const Column& column(int c) const { return source.column(columns[std::size_t(c)]); }
    QVariant value(qint64 row, int c) const { return source.value(firstRow + row, columns[std::size_t(c)]); }
};

// Reports progress every few rows and throws ExportCancelled when asked to stop.
class ProgressTicker {
public:
    ProgressTicker(const Progress& progress, qint64 total) : m_progress(progress), m_total(total) {}
    void row(qint64 done);
    void finished() { report(m_total); }

private:
    void report(qint64 done);
    const Progress& m_progress;
    qint64 m_total;
};

// One file format. check() goes over every value first and throws ExportError
// for one that the format cannot hold, so that nothing is written; write() then
// writes the file at path (a temporary name the caller renames when it returns).
class FileWriter {
public:
    virtual ~FileWriter() = default;
    virtual void check(const ExportScope& scope) = 0;
    virtual void write(const ExportScope& scope, const QString& path, const Progress& progress) = 0;
};

// Throws a cell error when Windows-1252 cannot hold a character of text; advice
// ends the message (what the user can choose instead).
void checkWindows1252(const QString& text, const Column& column, qint64 row, const QString& advice);

// Writes bytes to an open file in large pieces, has them written out to disk in
// steady slices as it goes (see os::PacedWriteback), and turns a failed write into
// an ExportError.
class FileSink {
public:
    explicit FileSink(const QString& path);
    ~FileSink();
    void append(const QByteArray& bytes) { append(bytes.constData(), bytes.size()); }
    // Copied straight into the buffer: a writer that hands many small pieces makes
    // no buffer of its own for each.
    void append(const char* data, qsizetype size);
    void close();

private:
    static constexpr qsizetype kFlushBytes = 64 * 1024;
    void flush();
    int m_fd = -1;
    QByteArray m_buffer;
    qint64 m_written = 0;
    std::optional<os::PacedWriteback> m_writeback;
};

[[noreturn]] void throwWriteError(int error);

}  // namespace exporter
