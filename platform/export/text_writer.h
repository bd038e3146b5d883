#pragma once

#include <vector>

#include "platform/export/file_writer.h"
#include "platform/export/value_text.h"

namespace exporter {

// Delimited or fixed-width text. A delimited value that holds the delimiter, a
// double quote or a line break is quoted, its quotes doubled, so no value ever
// shifts a column. A fixed-width column is a number of bytes, the same on every
// line in either character set: a reader by byte offsets takes every column whole.
class TextWriter : public FileWriter {
public:
    explicit TextWriter(const ExportOptions& options) : m_options(options), m_text(options) {}

    void check(const ExportScope& scope) override;
    void write(const ExportScope& scope, const QString& path, const Progress& progress) override;

private:
    void checkText(const QString& text, const Column& column, qint64 row);
    // The bytes a column takes in a fixed-width file.
    qsizetype byteWidth(const Column& column) const;
    QString delimitedField(const QString& text) const;
    QByteArray fixedField(const QString& text, const Column& column, int c, bool heading) const;
    QByteArray encoded(const QString& line) const;

    const ExportOptions& m_options;
    ValueText m_text;
    std::vector<qsizetype> m_widths;  // fixed width: bytes per column
};

}  // namespace exporter
