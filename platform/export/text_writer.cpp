#include "platform/export/text_writer.h"

#include "platform/export/export_error.h"
#include "platform/export/windows_1252.h"

namespace exporter {

namespace {

bool rightAligned(ColumnType type)
{
    return type == ColumnType::Integer || type == ColumnType::Float || type == ColumnType::Currency;
}

bool holdsLineBreak(const QString& text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

}  // namespace

void TextWriter::checkText(const QString& text, const Column& column, qint64 row)
{
    if (m_options.characterSet == CharacterSet::Windows1252) {
        checkWindows1252(text, column, row, QStringLiteral("Choose the UTF-8 character set."));
    }
    if (m_options.fixedWidth && holdsLineBreak(text)) {
        throwCellError(column, row,
                       QStringLiteral("a line break cannot be written in a fixed-width file. "
                                      "Choose a delimited file."));
    }
}

qsizetype TextWriter::byteWidth(const Column& column) const
{
    // A UTF-16 unit is at most three bytes in UTF-8 (a character beyond the first
    // 65,536 is two units and four bytes), so a column that may hold any character
    // gets three bytes for each character it holds: the widest value fits, and a
    // character is never cut.
    const bool wide = m_options.characterSet == CharacterSet::Utf8 && !m_text.asciiOnly(column);
    return qsizetype(m_text.width(column)) * (wide ? 3 : 1);
}

void TextWriter::check(const ExportScope& scope)
{
    if (!m_options.fixedWidth && m_options.delimiter.isEmpty()) {
        throw ExportError(QStringLiteral("Choose a delimiter for the delimited file."));
    }
    // Fixed widths come from the columns and the options, never from the rows: a
    // program that reads the file by positions reads every export alike. A heading
    // keeps a blank after it so that the title row's names stay apart.
    m_widths.assign(std::size_t(scope.columnCount()), 0);
    for (int c = 0; c < scope.columnCount(); ++c) {
        const Column& column = scope.column(c);
        auto& width = m_widths[std::size_t(c)];
        width = byteWidth(column);
        if (m_options.titleRow) {
            checkText(column.name, column, -1);
            width = std::max(width, encoded(column.name).size() + 1);
        }
    }
    for (qint64 row = 0; row < scope.rowCount; ++row) {
        for (int c = 0; c < scope.columnCount(); ++c) {
            const Column& column = scope.column(c);
            const QString text = m_text.text(column, scope.value(row, c));
            checkText(text, column, row);
            if (!m_options.fixedWidth) continue;
            const qsizetype width = m_widths[std::size_t(c)];
            const qsizetype bytes = encoded(text).size();
            if (bytes > width) {
                throwCellError(column, row,
                               QStringLiteral("the value takes %1 bytes; its fixed-width column holds %2. "
                                              "Choose a delimited file.")
                                   .arg(bytes)
                                   .arg(width));
            }
        }
    }
}

QByteArray TextWriter::fixedField(const QString& text, const Column& column, int c, bool heading) const
{
    // Padded by bytes: the blank is one byte in either character set. A heading
    // stands at the start of its column, where a reader looks for it.
    const QByteArray bytes = encoded(text);
    const QByteArray padding(m_widths[std::size_t(c)] - bytes.size(), ' ');
    return rightAligned(column.type) && !heading ? padding + bytes : bytes + padding;
}

QString TextWriter::delimitedField(const QString& text) const
{
    const QChar quote = QLatin1Char('"');
    if (!text.contains(m_options.delimiter) && !text.contains(quote) && !holdsLineBreak(text)) return text;
    QString quoted = text;
    quoted.replace(quote, QStringLiteral("\"\""));
    return quote + quoted + quote;
}

QByteArray TextWriter::encoded(const QString& line) const
{
    return m_options.characterSet == CharacterSet::Utf8 ? line.toUtf8() : toWindows1252(line);
}

void TextWriter::write(const ExportScope& scope, const QString& path, const Progress& progress)
{
    FileSink sink(path);
    const QByteArray recordSeparator = encoded(m_options.recordSeparator);
    const auto writeLine = [&](auto&& textOf, bool heading) {
        if (m_options.fixedWidth) {
            QByteArray line;
            for (int c = 0; c < scope.columnCount(); ++c)
                line += fixedField(textOf(c), scope.column(c), c, heading);
            sink.append(line + recordSeparator);
            return;
        }
        QString line;
        for (int c = 0; c < scope.columnCount(); ++c) {
            if (c > 0) line += m_options.delimiter;
            line += delimitedField(textOf(c));
        }
        sink.append(encoded(line) + recordSeparator);
    };
    if (m_options.titleRow) writeLine([&](int c) { return scope.column(c).name; }, true);
    ProgressTicker ticker(progress, scope.rowCount);
    for (qint64 row = 0; row < scope.rowCount; ++row) {
        ticker.row(row);
        writeLine([&](int c) { return m_text.text(scope.column(c), scope.value(row, c)); }, false);
    }
    sink.close();
    ticker.finished();
}

}  // namespace exporter
