#pragma once

#include <QString>

#include "platform/export/export_options.h"

namespace exporter {

// An export specification in a file the user names: format, columns and
// options (not the target file). Both throw ExportError with a message for the
// user; loading takes missing entries from the defaults.
void saveExportSpec(const QString& path, const ExportSettings& settings);
ExportSettings loadExportSpec(const QString& path);

}  // namespace exporter
