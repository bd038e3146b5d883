#pragma once

#include <QList>
#include <QVariantMap>
#include <memory>
#include <optional>

#include "platform/engine/database.h"
#include "platform/engine/result_columns.h"
#include "platform/engine/result_store.h"
#include "platform/engine/statement.h"

namespace engine {

class Snapshot;

// How the engine's readers describe and collect the rows of a statement.

// The statement's columns: a column taken from one of `tables` gets that field's
// description under the statement's column name (never required); a computed one a
// Float field until typeComputedColumns sees its values.
ResultColumns describeColumns(const Statement::Run& run, const QList<TableHandle>& tables);

// Steps the statement to its end, every row into `store` (which holds the columns).
void collectRows(Statement::Run& run, ResultStore& store);

// Reads every row of `sql` from `tables` into a store, typed and squeezed (see
// readAll): directly when it runs inside a transaction or within the database's
// direct read limit, else on a snapshot.
ResultStore readStore(Database& database, const QString& sql, const QVariantMap& params,
                      const QList<TableHandle>& tables);

// The direct part of that: the rows of `sql` read straight from the folder's files,
// or nothing when the read ran out of the direct read limit (and was stopped; its
// locks are gone). Inside a transaction, for a statement that writes, or without
// `limited`, no limit.
std::optional<ResultStore> readDirectly(Database& database, const QString& sql, const QVariantMap& params,
                                        const QList<TableHandle>& tables, bool limited = true);

// A snapshot of `tables`, or none when its private copy cannot be made (no room or
// no rights in the temporary folder): the read then runs on the folder's files,
// holding up other workstations as long as it runs, but it is not refused. The
// user is told so once (see Database::setSlowReadNotice).
std::unique_ptr<Snapshot> trySnapshot(Database& database, const QList<TableHandle>& tables);
// `sql` prepared on the snapshot, or none when the snapshot lacks what it names (a
// table the statement names by its schema, which a snapshot does not copy): the
// read then runs on the folder's files too.
std::unique_ptr<Statement> prepareOn(const Snapshot* snapshot, const QString& sql);

// Types each computed column by its first value that is not NULL, as a field would
// hold it (Memo for text, Blob for bytes, Integer for whole numbers, else Float).
void typeComputedColumns(ResultStore& store);

}  // namespace engine
