/*
 * Describes a result's columns as two parallel vectors, each column's FieldDef and whether it came
 * from a table field, filled in order by add. fieldValueOf turns a stored integer, real, text,
 * blob or NULL into the form a field of that type gives it.
 */
#include "platform/engine/result_columns.h"

#include "platform/engine/engine_error.h"
#include "platform/engine/field.h"
#include "platform/engine/stored_text.h"

namespace engine {

int ResultColumns::indexOf(const QString& name) const
{
    // The search is linear and ignores case; with duplicate names the first column wins.
    for (size_t i = 0; i < m_defs.size(); ++i)
        if (m_defs[i].name.compare(name, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

int ResultColumns::require(const QString& name) const
{
    const int column = indexOf(name);
    if (column < 0) throw EngineError(FieldNotFound, QStringLiteral("Field '%1' not found").arg(name));
    return column;
}

QVariant ResultColumns::fieldValue(int column, const QVariant& stored) const
{
    return fieldValueOf(m_defs[size_t(column)], stored);
}

void ResultColumns::clear()
{
    m_defs.clear();
    m_fromTable.clear();
}

void ResultColumns::add(const FieldDef& def, bool fromTable)
{
    m_defs.push_back(def);
    m_fromTable.push_back(fromTable);
}

void ResultColumns::setComputedType(int column, FieldType type)
{
    m_defs[size_t(column)].type = type;
}

QVariant fieldValueOf(const FieldDef& def, const QVariant& stored)
{
    // NULL gives an invalid QVariant whatever the field's type.
    if (isNullValue(stored)) return {};
    switch (def.type) {
        case FieldType::Boolean:
            return stored.toLongLong() != 0;
        case FieldType::String:
        case FieldType::Memo:
            // Text that arrives as bytes is decoded by storedText; other values are converted with
            // QVariant::toString.
            return stored.typeId() == QMetaType::QByteArray ? storedText(stored.toByteArray()) : stored.toString();
        case FieldType::Blob:
            return stored.toByteArray();
        case FieldType::SmallInt:
        case FieldType::Integer:
        case FieldType::AutoInc:
            return stored.toLongLong();
        // Every other type, Float among them, gives a double.
        default:
            return stored.toDouble();
    }
}

}  // namespace engine
