/*
 * Converts table descriptions to and from compact JSON, and looks up fields and indexes by name.
 * Field types travel as upper-case names taken from one table that serves both directions.
 * Indexes, the primary key included, share one pair of JSON helpers. On reading, each field's key
 * flag is filled in from the primary key's field list, so that flag is never written itself.
 * Lookups by field, index or type name ignore case.
 */
#include "platform/engine/table_def.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace engine {

namespace {

struct TypeName {
    FieldType type;
    const char* name;
};

// Each FieldType has exactly one name here. Both lookups scan this table in order, so a name added
// here is at once written and read.
constexpr TypeName kTypeNames[] = {
    {FieldType::String, "CHARACTER"}, {FieldType::Memo, "MEMO"},       {FieldType::Blob, "BLOB"},
    {FieldType::Boolean, "BOOLEAN"},  {FieldType::SmallInt, "SMALLINT"}, {FieldType::Integer, "INTEGER"},
    {FieldType::AutoInc, "AUTOINC"},  {FieldType::Float, "FLOAT"},     {FieldType::Decimal, "DECIMAL"},
    {FieldType::Timestamp, "TIMESTAMP"}, {FieldType::Date, "DATE"},    {FieldType::Time, "TIME"},
};

QJsonObject indexToJson(const IndexDef& index)
{
    QJsonObject o;
    o["name"] = index.name;
    o["fields"] = QJsonArray::fromStringList(index.fields);
    o["nocase"] = index.caseInsensitive;
    o["desc"] = index.descending;
    o["unique"] = index.unique;
    o["compressed"] = index.compressed;
    // An empty condition is left out of the JSON. indexFromJson reads a missing key back as an
    // empty string, so the round trip keeps it unchanged.
    if (!index.condition.isEmpty()) o["condition"] = index.condition;
    return o;
}

IndexDef indexFromJson(const QJsonObject& o)
{
    IndexDef index;
    index.name = o["name"].toString();
    for (const auto& f : o["fields"].toArray()) index.fields << f.toString();
    index.caseInsensitive = o["nocase"].toBool();
    index.descending = o["desc"].toBool();
    index.unique = o["unique"].toBool();
    index.compressed = o["compressed"].toBool();
    index.condition = o["condition"].toString();
    return index;
}

}  // namespace

QString fieldTypeName(FieldType type)
{
    for (const auto& t : kTypeNames)
        if (t.type == type) return QString::fromLatin1(t.name);
    return {};
}

std::optional<FieldType> fieldTypeFromName(const QString& name)
{
    for (const auto& t : kTypeNames)
        if (name.compare(QLatin1String(t.name), Qt::CaseInsensitive) == 0) return t.type;
    // An unknown name gives no type. fromJson then stores the field as String.
    return std::nullopt;
}

bool isTextType(FieldType type)
{
    return type == FieldType::String || type == FieldType::Memo;
}

QString TableDef::dataFileName() const
{
    // For example, name "Trx" with an empty fileName gives "TRX.DAT". An explicit fileName is
    // returned exactly as given.
    return fileName.isEmpty() ? name.toUpper() + QStringLiteral(".DAT") : fileName;
}

int TableDef::fieldIndex(const QString& fieldName) const
{
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(fieldName, Qt::CaseInsensitive) == 0) return i;
    // The first match wins if two names differ only in case.
    return -1;
}

const IndexDef* TableDef::findIndex(const QString& indexName) const
{
    // The empty name means the primary key, but only while it has fields; otherwise the result is
    // null. The pointer refers into this definition's own members.
    if (indexName.isEmpty()) return primaryKey.fields.isEmpty() ? nullptr : &primaryKey;
    for (const auto& index : indexes)
        if (index.name.compare(indexName, Qt::CaseInsensitive) == 0) return &index;
    return nullptr;
}

QByteArray TableDef::toJson() const
{
    QJsonObject o;
    o["name"] = name;
    o["fileName"] = fileName;
    o["description"] = description;
    QJsonArray fieldArray;
    for (const auto& f : fields) {
        QJsonObject fo;
        fo["name"] = f.name;
        fo["type"] = fieldTypeName(f.type);
        fo["size"] = f.size;
        fo["scale"] = f.scale;
        fo["required"] = f.required;
        fo["upper"] = f.upperCase;
        // An invalid default and unset min and max are left out. fromJson restores them only when
        // their key is present, so unset values stay unset.
        if (f.defaultValue.isValid()) fo["default"] = QJsonValue::fromVariant(f.defaultValue);
        fo["description"] = f.description;
        if (f.minValue) fo["min"] = *f.minValue;
        if (f.maxValue) fo["max"] = *f.maxValue;
        fieldArray.append(fo);
    }
    o["fields"] = fieldArray;
    o["primaryKey"] = indexToJson(primaryKey);
    QJsonArray indexArray;
    for (const auto& index : indexes) indexArray.append(indexToJson(index));
    o["indexes"] = indexArray;
    QJsonObject props;
    for (auto it = properties.begin(); it != properties.end(); ++it) props[it.key()] = it.value();
    o["properties"] = props;
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

TableDef TableDef::fromJson(const QByteArray& json)
{
    // Malformed JSON, or JSON that is not an object, yields an empty object and so a definition
    // with no name, fields or indexes.
    const QJsonObject o = QJsonDocument::fromJson(json).object();
    TableDef def;
    def.name = o["name"].toString();
    def.fileName = o["fileName"].toString();
    def.description = o["description"].toString();
    for (const auto& v : o["fields"].toArray()) {
        const QJsonObject fo = v.toObject();
        FieldDef f;
        f.name = fo["name"].toString();
        f.type = fieldTypeFromName(fo["type"].toString()).value_or(FieldType::String);
        f.size = fo["size"].toInt();
        f.scale = fo["scale"].toInt();
        f.required = fo["required"].toBool();
        f.upperCase = fo["upper"].toBool();
        if (fo.contains("default")) f.defaultValue = fo["default"].toVariant();
        f.description = fo["description"].toString();
        if (fo.contains("min")) f.minValue = fo["min"].toDouble();
        if (fo.contains("max")) f.maxValue = fo["max"].toDouble();
        def.fields << f;
    }
    // The primary key must be read before the loop below, which marks each field whose name
    // appears in it, ignoring case.
    def.primaryKey = indexFromJson(o["primaryKey"].toObject());
    for (auto& f : def.fields)
        f.key = def.primaryKey.fields.contains(f.name, Qt::CaseInsensitive);
    for (const auto& v : o["indexes"].toArray()) def.indexes << indexFromJson(v.toObject());
    const QJsonObject props = o["properties"].toObject();
    // A property value that is not a JSON string reads back as an empty string.
    for (auto it = props.begin(); it != props.end(); ++it) def.properties[it.key()] = it.value().toString();
    return def;
}

}  // namespace engine
