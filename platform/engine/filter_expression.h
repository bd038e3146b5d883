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

}  // namespace engine
