#pragma once

#include <QString>

#include "platform/export/export_options.h"
#include "platform/export/file_writer.h"
#include "platform/export/row_source.h"

namespace exporter {

enum class ExportOutcome { Written, Cancelled, Failed };

struct ExportResult {
    ExportOutcome outcome = ExportOutcome::Failed;
    QString message;  // for Failed
};

// Writes the rows as the settings say: every value is checked first, so a value
// the format cannot hold stops the export before a byte is written; the file is
// written under a temporary name and takes the target's name only when whole.
// selectedRow is the row written when the options ask for the selected one only
// (-1: none). Nothing is shown; the caller reports the result.
ExportResult runExport(const RowSource& source, const ExportSettings& settings, qint64 selectedRow,
                       const Progress& progress = {});

}  // namespace exporter
