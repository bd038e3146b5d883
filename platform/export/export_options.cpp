/*
 * Maps each ExportFormat to its file extension and display name, and rewrites a file name so that
 * its extension matches a format.
 */
#include "platform/export/export_options.h"

#include <QFileInfo>

namespace exporter {

QString formatExtension(ExportFormat format)
{
    switch (format) {
    case ExportFormat::DBase: return QStringLiteral(".dbf");
    case ExportFormat::Text: return QStringLiteral(".txt");
    case ExportFormat::Excel: return QStringLiteral(".xlsx");
    case ExportFormat::Xml: return QStringLiteral(".xml");
    case ExportFormat::Access: return QStringLiteral(".mdb");
    }
    // This is reached only for a value outside the enum; the caller gets an empty string.
    return {};
}

QString formatName(ExportFormat format)
{
    switch (format) {
    case ExportFormat::DBase: return QStringLiteral("dBase");
    case ExportFormat::Text: return QStringLiteral("Text");
    case ExportFormat::Excel: return QStringLiteral("Excel");
    case ExportFormat::Xml: return QStringLiteral("XML");
    case ExportFormat::Access: return QStringLiteral("Access");
    }
    return {};
}

bool formatWritable(ExportFormat format)
{
    return format != ExportFormat::Access;
}

QString withFormatExtension(const QString& fileName, ExportFormat format)
{
    // An empty name stays empty, so the file field is not filled with a bare extension.
    if (fileName.isEmpty()) return fileName;
    const QFileInfo info(fileName);
    QString base = fileName;
    static const ExportFormat all[] = {ExportFormat::DBase, ExportFormat::Text, ExportFormat::Excel,
                                       ExportFormat::Xml, ExportFormat::Access};
    for (ExportFormat known : all) {
        const QString ext = formatExtension(known);
        // Only one known extension is removed, matched case-insensitively, and only when the name
        // is longer than it. So "report.TXT" to Excel gives "report.xlsx", ".txt" to XML gives
        // ".txt.xml", and an unknown "data.csv" to Text gives "data.csv.txt".
        if (info.fileName().size() > ext.size() && base.endsWith(ext, Qt::CaseInsensitive)) {
            base.chop(ext.size());
            break;
        }
    }
    return base + formatExtension(format);
}

}  // namespace exporter
