#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <vector>

#include "platform/engine/table_def.h"

namespace engine {

// The columns of a result as the statement names them, each with the table field it
// comes from (type, width, upper-casing) or, for a computed column, a field typed by
// what it holds. Names are found without regard to case.
class ResultColumns {
public:
    int count() const { return int(m_defs.size()); }
    const QString& name(int column) const { return m_defs[size_t(column)].name; }
    const FieldDef& def(int column) const { return m_defs[size_t(column)]; }
    // True when the column is a table's field, false when the statement computes it.
    bool isTableField(int column) const { return m_fromTable[size_t(column)]; }
    int indexOf(const QString& name) const;  // -1 when absent
    int require(const QString& name) const;  // throws FieldNotFound when absent

    // A stored value (integer, real, text, blob or NULL) in the form a field of the
    // column's type gives it: invalid for NULL, bool for flags, qint64 for whole numbers,
    // double for numbers and date-times (day counts), QString for texts, QByteArray for blobs.
    QVariant fieldValue(int column, const QVariant& stored) const;

    // Building a description: what Query and the one-pass read do when a statement opens.
    void clear();
    void add(const FieldDef& def, bool fromTable);
    void setComputedType(int column, FieldType type);

private:
    std::vector<FieldDef> m_defs;
    std::vector<bool> m_fromTable;
};

// The form a field of `def`'s type gives a stored value in (see ResultColumns::fieldValue).
QVariant fieldValueOf(const FieldDef& def, const QVariant& stored);

}  // namespace engine
