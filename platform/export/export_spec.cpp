/*
 * Saves and loads ExportSettings as a JSON document with format, columns and an options object;
 * the file name is not stored. Enum values are stored as lowercase names from tables indexed by
 * the enum's value. String and bool options go through one key table that is visited by Writer
 * when saving and by Reader when loading. On load, any missing, mistyped or unknown entry keeps
 * the default of a fresh ExportSettings.
 */
#include "platform/export/export_spec.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include "platform/export/export_error.h"

namespace exporter {

namespace {

// Each table's order must match its enum's declaration order, because nameOf indexes by the enum
// value and valueOf returns Enum(i). A new enum member needs its name added here at the same
// position.
const char* const kFormats[] = {"dbase", "text", "excel", "xml", "access"};
const char* const kCharacterSets[] = {"windows-1252", "utf-8"};
const char* const kDateTimes[] = {"text", "daycount"};

template <class Enum, std::size_t N>
QString nameOf(Enum value, const char* const (&names)[N])
{
    // There is no bounds check: the value must be one the table covers.
    return QString::fromLatin1(names[std::size_t(value)]);
}

template <class Enum, std::size_t N>
Enum valueOf(const QJsonValue& json, const char* const (&names)[N], Enum fallback)
{
    // A non-string value converts to an empty string and matches nothing, so it falls back.
    // "utf-8" matches index 1 and gives CharacterSet::Utf8.
    for (std::size_t i = 0; i < N; ++i) {
        if (json.toString() == QLatin1String(names[i])) return Enum(i);
    }
    return fallback;
}

// One place for every option's key: the same table reads and writes.
template <class Options, class Visit>
void eachOption(Options& o, Visit&& visit)
{
    // characterSet and dbaseDateTime are enums and are not in this table; both save and load
    // handle them separately with nameOf and valueOf.
    visit("recordSeparator", o.recordSeparator);
    visit("fixedWidth", o.fixedWidth);
    visit("delimiter", o.delimiter);
    visit("titleRow", o.titleRow);
    visit("dateSeparator", o.dateSeparator);
    visit("fourDigitYears", o.fourDigitYears);
    visit("leadingZeros", o.leadingZeros);
    visit("timeSeparator", o.timeSeparator);
    visit("thousandsSeparator", o.thousandsSeparator);
    visit("decimalSeparator", o.decimalSeparator);
    visit("currencyString", o.currencyString);
    visit("trueText", o.trueText);
    visit("falseText", o.falseText);
    visit("blankForZero", o.blankForZero);
    visit("selectedRowOnly", o.selectedRowOnly);
}

// The overload is chosen by the field's type, so every QString option becomes a JSON string and
// every bool option a JSON bool.
struct Writer {
    QJsonObject& json;
    void operator()(const char* key, const QString& value) { json[QLatin1String(key)] = value; }
    void operator()(const char* key, bool value) { json[QLatin1String(key)] = value; }
};

// A field is replaced only when the JSON value has its own type, so a string where a bool belongs
// leaves the default in place.
struct Reader {
    const QJsonObject& json;
    void operator()(const char* key, QString& value)
    {
        const QJsonValue v = json[QLatin1String(key)];
        if (v.isString()) value = v.toString();
    }
    void operator()(const char* key, bool& value)
    {
        const QJsonValue v = json[QLatin1String(key)];
        if (v.isBool()) value = v.toBool();
    }
};

}  // namespace

void saveExportSpec(const QString& path, const ExportSettings& settings)
{
    QJsonObject options;
    ExportOptions copy = settings.options;
    eachOption(copy, Writer{options});
    options[QStringLiteral("characterSet")] = nameOf(settings.options.characterSet, kCharacterSets);
    options[QStringLiteral("dbaseDateTime")] = nameOf(settings.options.dbaseDateTime, kDateTimes);
    QJsonObject root;
    root[QStringLiteral("format")] = nameOf(settings.format, kFormats);
    root[QStringLiteral("columns")] = QJsonArray::fromStringList(settings.columns);
    root[QStringLiteral("options")] = options;

    // QSaveFile writes to a temporary file and replaces path only on commit, so a failed save
    // leaves any earlier specification as it was.
    QSaveFile file(path);
    // The checks short-circuit, so errorString describes the step that failed.
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(root).toJson()) < 0 || !file.commit()) {
        throw ExportError(QStringLiteral("The export specification could not be saved: %1").arg(file.errorString()));
    }
}

ExportSettings loadExportSpec(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw ExportError(QStringLiteral("The export specification could not be read: %1").arg(file.errorString()));
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        throw ExportError(QStringLiteral("\"%1\" is not an export specification.").arg(path));
    }
    const QJsonObject root = document.object();
    ExportSettings settings;
    // An unknown or missing format name keeps Text, the ExportSettings default.
    settings.format = valueOf(root[QStringLiteral("format")], kFormats, settings.format);
    // A missing "columns" array gives an empty list, and an entry that is not a string becomes an
    // empty name.
    for (const QJsonValue& column : root[QStringLiteral("columns")].toArray()) settings.columns << column.toString();
    // A missing "options" object reads as empty, so every option keeps its default.
    const QJsonObject options = root[QStringLiteral("options")].toObject();
    eachOption(settings.options, Reader{options});
    settings.options.characterSet =
        valueOf(options[QStringLiteral("characterSet")], kCharacterSets, settings.options.characterSet);
    settings.options.dbaseDateTime =
        valueOf(options[QStringLiteral("dbaseDateTime")], kDateTimes, settings.options.dbaseDateTime);
    return settings;
}

}  // namespace exporter
