#pragma once

#include <QString>
#include <QVariantList>

#include "platform/engine/table_def.h"

namespace engine {

// A filter such as "NOT [Employee Dormant]" or "[Trx Open] AND [Department] = 'SHOP'",
// turned into an SQL condition over the table's own fields with every value bound.
// Flags read NULL as false. Throws InvalidValue on text it does not understand.
struct FilterSql {
    QString condition;  // empty: no filter
    QVariantList params;
};

FilterSql compileFilter(const QString& expression, const TableDef& table);
// The same condition with its values written as literals, for the table's own
// definitions (partial indexes), which cannot carry bound values.
QString compileFilterInline(const QString& expression, const TableDef& table);

}  // namespace engine
