#pragma once

#include "platform/export/file_writer.h"

namespace exporter {

// An Excel workbook of one sheet, written row by row in libxlsxwriter's
// constant-memory mode. Texts are string cells (never formulas), numbers number
// cells, flags boolean cells; a date-time is its day count, which is already the
// sheet's serial date, shown with a date format built from the options.
class ExcelWriter : public FileWriter {
public:
    explicit ExcelWriter(const ExportOptions& options) : m_options(options) {}

    void check(const ExportScope& scope) override;
    void write(const ExportScope& scope, const QString& path, const Progress& progress) override;

    static constexpr qint64 kMaxRows = 1'048'576;
    static constexpr qsizetype kMaxText = 32'767;

    // The sheet's number formats for the options' dates and times.
    static QString dateFormat(const ExportOptions& options);
    static QString timeFormat(const ExportOptions& options);

private:
    const ExportOptions& m_options;
};

}  // namespace exporter
