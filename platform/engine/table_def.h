#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>
#include <optional>

namespace engine {

enum class FieldType {
    String,     // text of up to `size` characters
    Memo,       // text blob
    Blob,       // binary blob
    Boolean,    // flag, stored 0/1
    SmallInt,   // 16-bit signed
    Integer,    // 32-bit signed
    AutoInc,    // 32-bit, numbered by the table on insert
    Float,      // double
    Decimal,    // fixed point with `scale` decimals
    Timestamp,  // day count since 30 December 1899
    Date,       // whole day count
    Time,       // fraction of a day
};

QString fieldTypeName(FieldType type);
std::optional<FieldType> fieldTypeFromName(const QString& name);
bool isTextType(FieldType type);

struct FieldDef {
    QString name;
    FieldType type = FieldType::String;
    int size = 0;           // characters, for String
    int scale = 0;          // decimals, for Decimal
    bool required = false;  // NOT NULL: empty text counts as missing
    bool upperCase = false; // stored in upper case whatever case was written
    QVariant defaultValue;  // applied when a row is appended
    QString description;
    std::optional<double> minValue;
    std::optional<double> maxValue;
    // Part of the table's primary key; known from the table's description when it is
    // read, never stored on its own.
    bool key = false;
};

struct IndexDef {
    QString name;             // empty for the primary index
    QList<QString> fields;
    bool caseInsensitive = false;
    bool descending = false;
    bool unique = false;
    bool compressed = false;  // kept for the table's description only
    QString condition;        // filter expression: the index covers only these rows
};

struct TableDef {
    QString name;             // the table's name, e.g. "Trx"
    QString fileName;         // data file in the folder; defaults to NAME.DAT
    QString description;
    QList<FieldDef> fields;
    IndexDef primaryKey;      // fields empty: no primary key
    QList<IndexDef> indexes;  // secondary indexes in their defined order
    QMap<QString, QString> properties;  // further table clauses, kept as given

    QString dataFileName() const;
    int fieldIndex(const QString& fieldName) const;  // -1 when absent; case-insensitive
    const IndexDef* findIndex(const QString& indexName) const;  // case-insensitive; "" = primary

    QByteArray toJson() const;
    static TableDef fromJson(const QByteArray& json);
};

}  // namespace engine
