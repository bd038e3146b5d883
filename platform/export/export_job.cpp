/*
 * Runs one export from start to finish. It checks that there is a file name, turns the settings
 * into a scope of columns and rows, picks the writer for the format and has it check every value.
 * Only then does it open a StagedFile and write into its path, committing after write returns.
 * ExportCancelled and ExportError become an ExportResult; any other exception passes through to
 * the caller.
 */
#include "platform/export/export_job.h"

#include <memory>

#include "platform/export/dbase_writer.h"
#include "platform/export/excel_writer.h"
#include "platform/export/export_error.h"
#include "platform/export/staged_file.h"
#include "platform/export/text_writer.h"
#include "platform/export/xml_writer.h"

namespace exporter {

namespace {

// Access breaks out of the switch and reaches the throw, and so would a value outside the enum.
std::unique_ptr<FileWriter> writerFor(ExportFormat format, const ExportOptions& options)
{
    switch (format) {
    case ExportFormat::DBase: return std::make_unique<DBaseWriter>(options);
    case ExportFormat::Text: return std::make_unique<TextWriter>(options);
    case ExportFormat::Excel: return std::make_unique<ExcelWriter>(options);
    case ExportFormat::Xml: return std::make_unique<XmlWriter>(options);
    case ExportFormat::Access: break;
    }
    throw ExportError(QStringLiteral("Access files cannot be written on this system."));
}

// Columns follow the order of settings.columns, not the source's, and names the source lacks are
// skipped. For example, settings {"B","A"} over source columns A,B,C give columns {1,0}. A source
// with two columns of one name adds both.
ExportScope scopeOf(const RowSource& source, const ExportSettings& settings, qint64 selectedRow)
{
    ExportScope scope{source, {}, 0, source.rowCount()};
    for (const QString& name : settings.columns) {
        for (int c = 0; c < source.columnCount(); ++c) {
            if (source.column(c).name == name) scope.columns.push_back(c);
        }
    }
    if (scope.columns.empty()) throw ExportError(QStringLiteral("Choose at least one column to export."));
    if (settings.options.selectedRowOnly) {
        // The selected row must lie inside the source; -1, the "none" value, fails here.
        if (selectedRow < 0 || selectedRow >= source.rowCount()) {
            throw ExportError(QStringLiteral("There is no selected row to export."));
        }
        scope.firstRow = selectedRow;
        scope.rowCount = 1;
    }
    return scope;
}

}  // namespace

ExportResult runExport(const RowSource& source, const ExportSettings& settings, qint64 selectedRow,
                       const Progress& progress)
{
    try {
        if (settings.fileName.isEmpty()) throw ExportError(QStringLiteral("Choose the file to write."));
        const ExportScope scope = scopeOf(source, settings, selectedRow);
        const auto writer = writerFor(settings.format, settings.options);
        // Checking happens before the StagedFile exists, so a rejected value leaves nothing on
        // disk.
        writer->check(scope);
        StagedFile file(settings.fileName);
        writer->write(scope, file.path(), progress);
        // This is reached only when write returned; a throw from write skips the commit.
        file.commit();
        return {ExportOutcome::Written, {}};
    } catch (const ExportCancelled&) {
        return {ExportOutcome::Cancelled, {}};
    } catch (const ExportError& e) {
        return {ExportOutcome::Failed, e.message()};
    }
}

}  // namespace exporter
