#pragma once

#include <QList>

#include "platform/engine/database.h"
#include "platform/engine/result_columns.h"
#include "platform/engine/result_store.h"
#include "platform/engine/statement.h"

namespace engine {

// How the engine's readers describe and collect the rows of a statement.

// The statement's columns: a column taken from one of `tables` gets that field's
// description under the statement's column name (never required); a computed one a
// Float field until typeComputedColumns sees its values.
ResultColumns describeColumns(const Statement::Run& run, const QList<TableHandle>& tables);

// Steps the statement to its end, every row into `store` (which holds the columns).
void collectRows(Statement::Run& run, ResultStore& store);

// Types each computed column by its first value that is not NULL, as a field would
// hold it (Memo for text, Blob for bytes, Integer for whole numbers, else Float).
void typeComputedColumns(ResultStore& store);

}  // namespace engine
