#pragma once

#include <QString>
#include <QStringList>

namespace exporter {

enum class ExportFormat { DBase, Text, Excel, Xml, Access };

enum class CharacterSet { Windows1252, Utf8 };

// How a dBase file holds a date-time (a D field would keep the date only).
enum class DBaseDateTime { Text, DayCount };

// How values are written. The text file takes all of it; XML takes the value
// texts; dBase and Excel keep numbers, flags and dates as typed cells and use the
// texts only where they write text. Defaults are the wizard's own.
struct ExportOptions {
    QString recordSeparator = QStringLiteral("\r\n");
    bool fixedWidth = false;
    QString delimiter = QStringLiteral(",");
    bool titleRow = false;
    CharacterSet characterSet = CharacterSet::Windows1252;
    QString dateSeparator = QStringLiteral("/");
    bool fourDigitYears = true;
    bool leadingZeros = false;
    QString timeSeparator = QStringLiteral(":");
    QString thousandsSeparator = QStringLiteral(",");
    QString decimalSeparator = QStringLiteral(".");
    QString currencyString = QStringLiteral("$");
    QString trueText = QStringLiteral("True");
    QString falseText = QStringLiteral("False");
    bool blankForZero = false;
    bool selectedRowOnly = false;
    DBaseDateTime dbaseDateTime = DBaseDateTime::Text;

    bool operator==(const ExportOptions&) const = default;
};

// Everything one export needs besides the rows.
struct ExportSettings {
    ExportFormat format = ExportFormat::Text;
    QString fileName;
    QStringList columns;  // names of the columns written, in the rows' order
    ExportOptions options;

    bool operator==(const ExportSettings&) const = default;
};

// ".dbf", ".txt", ".xlsx", ".xml", ".mdb".
QString formatExtension(ExportFormat format);
QString formatName(ExportFormat format);
// Whether this system can write the format (Access files it cannot).
bool formatWritable(ExportFormat format);
// fileName with its extension replaced by the format's (added when it has none).
QString withFormatExtension(const QString& fileName, ExportFormat format);

}  // namespace exporter
