/*
 * Serves Query's DataSet side from a result held whole in memory. Opening reads every row through
 * readStore into m_store and numbers the rows 1..n in m_ids; moves, locate and refresh then work
 * on positions in that array, found from a row's number by positionOf. For a live query, checkLive
 * ties each result column to a field of one base table (m_base, m_baseField). writeInsert,
 * writeUpdate and writeDelete build SQL against that table, then apply the same change to m_store
 * and m_ids through insertAt and removeAt, which make positionOf rebuild its number index when
 * next asked. m_removed keeps the last row taken out and where it stood, so fetchNeighbour and
 * fetchBy can still step from it.
 */
#include "platform/engine/query.h"

#include "platform/engine/engine_error.h"
#include "platform/engine/result_reading.h"
#include "platform/engine/sql_text.h"

namespace engine {

Query::Query(Database& database, QObject* parent) : DataSet(database, parent) {}

Query::Query(const QString& databaseName, QObject* parent) : DataSet(databaseName, parent) {}

Query::~Query() = default;

void Query::setSql(const QString& sql)
{
    // An open query is closed first, so the held rows never belong to a statement other than
    // m_sql.
    if (isActive()) close();
    m_sql = sql;
}

void Query::setParam(const QString& name, const QVariant& value)
{
    // ":id" and "id" both set the entry "id"; bindNamed receives the names without their colon.
    m_params.insert(name.startsWith(':') ? name.mid(1) : name, value);
}

void Query::setRequestLive(bool live)
{
    // The mode decides at open whether checkLive runs and whether rows carry their stored values,
    // so it cannot change while rows are held.
    if (isActive()) throw EngineError(InvalidState, QStringLiteral("Cannot change a query while it is open"));
    m_live = live;
}

void Query::bindParams(Statement::Run& run) const
{
    run.bindNamed(m_params);
}

int Query::execSql()
{
    return database().execute(m_sql, m_params);
}

void Query::doOpen()
{
    // The table handles stay in m_tables while the query is open; describeColumns takes field
    // definitions from them and checkLive picks the base table among them.
    m_tables = database().acquireTablesOf(m_sql);
    // State from an earlier open is dropped before the read, so a failed read leaves nothing
    // behind.
    m_store = ResultStore();
    m_ids.clear();
    m_positionById.clear();
    m_positionsStale = false;
    m_nextRowId = 1;
    try {
        m_store = readStore(database(), m_sql, m_params, m_tables);
    } catch (...) {
        m_tables.clear();
        m_store.clear();
        throw;
    }
    // Rows are numbered in read order, so positionOf can take number - 1 as the position: three
    // rows get ids 1, 2, 3 and m_nextRowId ends at 4.
    m_ids.resize(size_t(m_store.rowCount()));
    for (auto& id : m_ids) id = m_nextRowId++;
    QList<FieldDef> defs;
    for (int c = 0; c < m_store.columnCount(); ++c) defs << m_store.columns().def(c);
    setFieldDefs(defs);
    // Live state from a previous open is cleared, so checkLive starts with no base table.
    m_base.reset();
    m_baseField.clear();
    if (m_live) {
        try {
            // A query that fails the live rules is left holding no rows, with the error passed on
            // to the caller.
            checkLive();
        } catch (...) {
            m_tables.clear();
            m_store.clear();
            m_ids.clear();
            throw;
        }
    }
}

void Query::checkLive()
{
    // Every column must come from one table, and its primary key must be among them.
    QString baseName;
    // The statement is prepared and bound again only to read each column's origin; it is not
    // stepped here.
    Statement::Run run(database().prepare(m_sql));
    bindParams(run);
    for (int c = 0; c < run.columnCount(); ++c) {
        const QString origin = run.originTable(c);
        // Computed columns have no origin, so they never break the one-table rule.
        if (origin.isEmpty()) continue;
        if (baseName.isEmpty()) baseName = origin;
        else if (baseName.compare(origin, Qt::CaseInsensitive) != 0)
            throw EngineError(InvalidState, QStringLiteral("A live query must select from one table"));
    }
    // The base is matched by name, ignoring case, among the held handles; if every column is
    // computed, baseName stays empty, nothing matches and the next line throws.
    for (const auto& table : std::as_const(m_tables))
        if (table->def().name.compare(baseName, Qt::CaseInsensitive) == 0) m_base = table;
    if (!m_base) throw EngineError(InvalidState, QStringLiteral("A live query must select from a table"));
    // One entry per result column: -1 for a computed column, otherwise the field index in the base
    // table. For SELECT id, name, qty*2 FROM t, with id and name as fields 0 and 1, this gives {0,
    // 1, -1}.
    m_baseField = QVector<int>(run.columnCount(), -1);
    for (int c = 0; c < run.columnCount(); ++c)
        if (!run.originTable(c).isEmpty()) m_baseField[c] = m_base->def().fieldIndex(run.originColumn(c));
    // Each key field must reach some result column, because matchKey finds a row again by its key
    // values.
    for (const auto& key : m_base->def().primaryKey.fields)
        if (!m_baseField.contains(m_base->def().fieldIndex(key)))
            throw EngineError(InvalidState, QStringLiteral("A live query must select the key field %1").arg(key));
}

void Query::doClose()
{
    m_store.clear();
    m_ids.clear();
    m_positionById.clear();
    m_base.reset();
    m_tables.clear();
}

int Query::positionOf(qint64 rowId) const
{
    // Numbers outside 1..m_nextRowId - 1 were never handed out.
    if (rowId <= 0 || rowId >= m_nextRowId) return -1;
    if (!m_positionsStale) {
        const qint64 position = rowId - 1;  // rows still stand in the order they were read
        // The id check rejects a number whose position is past the end or holds another row.
        return position < qint64(m_ids.size()) && m_ids[size_t(position)] == rowId ? int(position) : -1;
    }
    // The index covers every number issued so far, with -1 for rows no longer held. With ids [1,
    // 3] after row 2 was removed, it becomes [0, -1, 1].
    if (m_positionById.empty()) {
        m_positionById.assign(size_t(m_nextRowId - 1), -1);
        for (size_t i = 0; i < m_ids.size(); ++i) m_positionById[size_t(m_ids[i] - 1)] = int(i);
    }
    return m_positionById[size_t(rowId - 1)];
}

Row Query::rowAt(int position) const
{
    // A read-only query never writes a row back, so its rows go without their stored
    // values and the fields take theirs straight from the store (one decode a step).
    if (!m_live) return Row{m_ids[size_t(position)], {}};
    // Live rows carry their values as read, which fetchStored, writeUpdate and writeDelete use to
    // find the row in its table.
    return Row{m_ids[size_t(position)], m_store.storedRow(position)};
}

void Query::fieldValuesOf(const Row& row, QVector<QVariant>& values) const
{
    // Only a row without values is decoded from the store by its position; a row carrying values
    // goes through DataSet's decoding.
    const int position = row.values.isEmpty() ? positionOf(row.rowId) : -1;
    if (position < 0) DataSet::fieldValuesOf(row, values);
    else m_store.fieldRow(position, values);
}

void Query::insertAt(int position, qint64 rowId, const QVector<QVariant>& values)
{
    // The store and m_ids must keep the same length and order.
    m_store.insertRow(position, values);
    m_ids.insert(m_ids.begin() + position, rowId);
    // Positions stay equal to numbers - 1 only when the row is appended with the next number: with
    // ids 1, 2, 3, inserting number 4 at position 3 keeps them so.
    if (position != int(m_ids.size()) - 1 || rowId != qint64(m_ids.size())) m_positionsStale = true;
    m_positionById.clear();
}

void Query::removeAt(int position)
{
    m_store.removeRow(position);
    m_ids.erase(m_ids.begin() + position);
    // Any removal shifts the later rows away from their numbers.
    m_positionsStale = true;
    m_positionById.clear();
}

int Query::currentPosition() const
{
    return m_hasRow ? positionOf(m_row.rowId) : -1;
}

std::optional<Row> Query::fetchFirst(bool fromEnd)
{
    if (m_ids.empty()) return std::nullopt;
    return rowAt(fromEnd ? int(m_ids.size()) - 1 : 0);
}

std::optional<Row> Query::fetchNeighbour(const Row& from, bool forward)
{
    int next = -1;
    // A removed row has no position any more, so its old place is used: forward gives the row that
    // slid into it, backward the row before. Removed at 2, forward gives 2 and backward gives 1.
    if (from.rowId == m_removed.first) {
        next = m_removed.second - (forward ? 0 : 1);
    } else {
        const int position = positionOf(from.rowId);
        if (position < 0) return std::nullopt;
        next = position + (forward ? 1 : -1);
    }
    if (next < 0 || next >= int(m_ids.size())) return std::nullopt;
    return rowAt(next);
}

std::optional<Row> Query::fetchBy(const Row& from, int distance, bool forward, int& moved)
{
    // The held result is one array: the row so far away is found by its position.
    int start = -1;
    if (from.rowId == m_removed.first) {
        start = m_removed.second - (forward ? 1 : 0);  // where the removed row stood, between its neighbours
    } else {
        start = positionOf(from.rowId);
        if (start < 0) {
            moved = 0;
            return std::nullopt;
        }
    }
    const qint64 last = qint64(m_ids.size()) - 1;
    // The target is clamped to the ends, and moved reports the distance actually covered: in 10
    // rows, start 8 forward by 5 reaches 9 with moved 1.
    const qint64 target = forward ? std::min<qint64>(qint64(start) + distance, last)
                                  : std::max<qint64>(qint64(start) - distance, 0);
    moved = int(forward ? target - start : start - target);
    // Already at the edge, so there is no row to go to.
    if (moved <= 0) {
        moved = 0;
        return std::nullopt;
    }
    return rowAt(int(target));
}

std::optional<Row> Query::fetchRow(qint64 rowId)
{
    const int position = positionOf(rowId);
    if (position < 0) return std::nullopt;
    return rowAt(position);
}

std::optional<Row> Query::fetchStored(const Row& row)
{
    const int position = positionOf(row.rowId);
    if (position < 0) return std::nullopt;
    // A read-only query returns the row from the held store without reading the table.
    if (!m_live) return rowAt(position);
    // The row as its table holds it now, found by its key.
    QStringList select;
    // Computed columns are selected as NULL, so the columns line up with the held result.
    for (int c = 0; c < m_baseField.size(); ++c)
        select << (m_baseField[c] < 0 ? QStringLiteral("NULL")
                                      : quoteIdentifier(m_base->def().fields[m_baseField[c]].name));
    QStringList conditions;
    QVariantList params;
    matchKey(conditions, params, row);
    Row stored{row.rowId, {}};
    {
        Statement::Run run(database().prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                                                  .arg(select.join(','), m_base->qualifiedName(),
                                                       conditions.join(QStringLiteral(" AND ")))));
        run.bindAll(params);
        // No row with that key means it was deleted elsewhere.
        if (!run.step()) return std::nullopt;
        stored.values.resize(m_baseField.size());
        for (int c = 0; c < m_baseField.size(); ++c)
            stored.values[c] = m_baseField[c] < 0 ? row.values.value(c) : run.value(c);
    }
    // The store takes the fresh values, so later moves show the row as the table holds it now.
    m_store.replaceRow(position, stored.values);
    return stored;
}

void Query::forgetRow(const Row& row)
{
    const int position = positionOf(row.rowId);
    if (position < 0) return;
    removeAt(position);
    // Remembered so that its neighbours can still be found.
    m_removed = {row.rowId, position};
}

std::optional<Row> Query::fetchLocate(const QList<int>& fields, const QVariantList& values,
                                      const LocateOptions& options)
{
    const auto cs = options.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    QVariantList wanted;
    // Search values are put in storage form so they compare like the held values.
    for (const auto& value : values) wanted << toStorage(value);
    for (int position = 0; position < int(m_ids.size()); ++position) {
        bool match = true;
        for (int i = 0; match && i < fields.size(); ++i) {
            const QVariant stored = m_store.storedValue(position, fields[i]);
            // NULL matches only NULL.
            if (isNullValue(wanted[i]) || isNullValue(stored)) {
                match = isNullValue(wanted[i]) && isNullValue(stored);
            } else if (wanted[i].typeId() == QMetaType::QString) {
                const QString text = stored.toString();
                match = options.partialKey ? text.startsWith(wanted[i].toString(), cs)
                                           : text.compare(wanted[i].toString(), cs) == 0;
            } else {
                // Other values compare as doubles, so integer 5 matches real 5.0. The search is
                // linear and the first match in held order wins.
                match = stored.toDouble() == wanted[i].toDouble();
            }
        }
        if (match) return rowAt(position);
    }
    return std::nullopt;
}

void Query::matchKey(QStringList& conditions, QVariantList& params, const Row& stored) const
{
    for (const auto& key : m_base->def().primaryKey.fields) {
        const int field = m_base->def().fieldIndex(key);
        // checkLive made sure every key field has a column.
        const int column = int(m_baseField.indexOf(field));
        // IS rather than = lets a NULL key value match.
        conditions << quoteIdentifier(m_base->def().fields[field].name) + QStringLiteral(" IS ?");
        params << stored.values.value(column);
    }
}

void Query::matchStored(QStringList& conditions, QVariantList& params, const Row& stored) const
{
    // Every table column is compared with its value as read, so the statement matches no row if
    // another user changed any selected field in the meantime.
    for (int c = 0; c < m_baseField.size(); ++c) {
        if (m_baseField[c] < 0) continue;
        conditions << quoteIdentifier(m_base->def().fields[m_baseField[c]].name) + QStringLiteral(" IS ?");
        params << stored.values.value(c);
    }
}

Row Query::writeUpdate(const Row& stored, const QVector<QVariant>& values)
{
    QStringList assignments;
    QVariantList params;
    Row updated = stored;
    // Computed columns change in the held row but are not written to the table.
    for (int c = 0; c < m_baseField.size(); ++c) {
        const QVariant value = toStorage(values[c]);
        updated.values[c] = value;
        if (m_baseField[c] < 0) continue;
        assignments << quoteIdentifier(m_base->def().fields[m_baseField[c]].name) + QStringLiteral(" = ?");
        params << value;
    }
    QStringList conditions;
    // The key conditions come after the assignments, which matches the order of the ? marks in the
    // statement.
    matchStored(conditions, params, stored);
    {
        Statement::Run run(database().prepare(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                                  .arg(m_base->qualifiedName(), assignments.join(','),
                                                       conditions.join(QStringLiteral(" AND ")))));
        run.bindAll(params);
        run.execute();
    }
    // No changed row means the row was changed or deleted elsewhere since it was read.
    if (database().changes() != 1)
        throw EngineError(RecordChanged, QStringLiteral("Record has been changed or deleted by another user"));
    m_store.replaceRow(positionOf(stored.rowId), updated.values);
    return updated;
}

Row Query::writeInsert(const QVector<QVariant>& values)
{
    QStringList columns;
    QStringList marks;
    QVariantList params;
    for (int c = 0; c < m_baseField.size(); ++c) {
        if (m_baseField[c] < 0) continue;
        const FieldDef& f = m_base->def().fields[m_baseField[c]];
        if (f.type == FieldType::AutoInc) continue;  // numbered by the table
        columns << quoteIdentifier(f.name);
        marks << QStringLiteral("?");
        params << toStorage(values[c]);
    }
    {
        Statement::Run run(database().prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                                  .arg(m_base->qualifiedName(), columns.join(','), marks.join(','))));
        run.bindAll(params);
        run.execute();
    }
    // The new row is read back by rowid, so values the table gave it, such as an AutoInc number,
    // reach the held row.
    QStringList select;
    for (int c = 0; c < m_baseField.size(); ++c)
        select << (m_baseField[c] < 0 ? QStringLiteral("NULL")
                                      : quoteIdentifier(m_base->def().fields[m_baseField[c]].name));
    Row row;
    // The new row gets a number no earlier row had.
    row.rowId = m_nextRowId++;
    {
        Statement::Run run(database().prepare(QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?")
                                                  .arg(select.join(','), m_base->qualifiedName())));
        run.bind(1, database().lastInsertRowId());
        if (!run.step()) throw EngineError(SqlError, QStringLiteral("The new row cannot be read back"));
        row.values.resize(m_baseField.size());
        for (int c = 0; c < m_baseField.size(); ++c)
            row.values[c] = m_baseField[c] < 0 ? toStorage(values[c]) : run.value(c);
    }
    // The row goes after m_beforeAppend when one is set, otherwise at the end; if that row is no
    // longer held, positionOf gives -1 and the row goes first.
    const int at = m_beforeAppend ? positionOf(m_beforeAppend->rowId) + 1 : int(m_ids.size());
    insertAt(std::clamp(at, 0, int(m_ids.size())), row.rowId, row.values);
    return row;
}

void Query::writeDelete(const Row& stored)
{
    QStringList conditions;
    QVariantList params;
    matchStored(conditions, params, stored);
    {
        Statement::Run run(database().prepare(QStringLiteral("DELETE FROM %1 WHERE %2")
                                                  .arg(m_base->qualifiedName(), conditions.join(QStringLiteral(" AND ")))));
        run.bindAll(params);
        run.execute();
    }
    // No deleted row means the row was changed or deleted elsewhere; the held result is then left
    // as it was.
    if (database().changes() != 1)
        throw EngineError(RecordChanged, QStringLiteral("Record has been changed or deleted by another user"));
    const int position = positionOf(stored.rowId);
    removeAt(position);
    m_removed = {stored.rowId, position};  // so that its neighbours can still be found
}

}  // namespace engine
