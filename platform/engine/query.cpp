#include "platform/engine/query.h"

#include "platform/engine/engine_error.h"
#include "platform/engine/sql_text.h"

namespace engine {

Query::Query(Database& database, QObject* parent) : DataSet(database, parent) {}

Query::Query(const QString& databaseName, QObject* parent) : DataSet(databaseName, parent) {}

Query::~Query() = default;

void Query::setSql(const QString& sql)
{
    if (isActive()) close();
    m_sql = sql;
}

void Query::setParam(const QString& name, const QVariant& value)
{
    m_params.insert(name.startsWith(':') ? name.mid(1) : name, value);
}

void Query::setRequestLive(bool live)
{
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
    m_tables = database().acquireTablesOf(m_sql);
    m_rows.clear();
    QList<FieldDef> defs;
    QVector<QPair<QString, QString>> origins;
    try {
        Statement::Run run(database().prepare(m_sql));
        bindParams(run);
        const int columns = run.columnCount();
        bool typed = false;
        while (run.step()) {
            if (!typed) {
                for (int c = 0; c < columns; ++c) origins << qMakePair(run.originTable(c), run.originColumn(c));
                typed = true;
            }
            Row row;
            row.rowId = m_nextRowId++;
            row.values.resize(columns);
            for (int c = 0; c < columns; ++c) row.values[c] = run.value(c);
            m_rows.push_back(std::move(row));
        }
        if (!typed)  // no rows: the statement still names its columns' origins
            for (int c = 0; c < columns; ++c) origins << qMakePair(run.originTable(c), run.originColumn(c));
        for (int c = 0; c < columns; ++c) {
            FieldDef def;
            def.name = run.columnName(c);
            bool found = false;
            for (const auto& table : std::as_const(m_tables)) {
                if (table->def().name.compare(origins[c].first, Qt::CaseInsensitive) != 0) continue;
                const int i = table->def().fieldIndex(origins[c].second);
                if (i < 0) continue;
                const QString name = def.name;
                def = table->def().fields[i];
                def.name = name;
                def.required = false;
                found = true;
                break;
            }
            if (!found) {  // computed column: typed by its first value
                def.type = FieldType::Float;
                for (const auto& row : m_rows) {
                    const QVariant& v = row.values[c];
                    if (isNullValue(v)) continue;
                    if (v.typeId() == QMetaType::QString) def.type = FieldType::Memo;
                    else if (v.typeId() == QMetaType::QByteArray) def.type = FieldType::Blob;
                    else if (v.typeId() == QMetaType::LongLong) def.type = FieldType::Integer;
                    break;
                }
            }
            defs << def;
        }
    } catch (...) {
        m_tables.clear();
        throw;
    }
    setFieldDefs(defs);
    m_base.reset();
    m_baseField.clear();
    if (m_live) {
        try {
            checkLive();
        } catch (...) {
            m_tables.clear();
            m_rows.clear();
            throw;
        }
    }
    Q_UNUSED(origins);
}

void Query::checkLive()
{
    // Every column must come from one table, and its primary key must be among them.
    QString baseName;
    Statement::Run run(database().prepare(m_sql));
    bindParams(run);
    for (int c = 0; c < run.columnCount(); ++c) {
        const QString origin = run.originTable(c);
        if (origin.isEmpty()) continue;
        if (baseName.isEmpty()) baseName = origin;
        else if (baseName.compare(origin, Qt::CaseInsensitive) != 0)
            throw EngineError(InvalidState, QStringLiteral("A live query must select from one table"));
    }
    for (const auto& table : std::as_const(m_tables))
        if (table->def().name.compare(baseName, Qt::CaseInsensitive) == 0) m_base = table;
    if (!m_base) throw EngineError(InvalidState, QStringLiteral("A live query must select from a table"));
    m_baseField = QVector<int>(run.columnCount(), -1);
    for (int c = 0; c < run.columnCount(); ++c)
        if (!run.originTable(c).isEmpty()) m_baseField[c] = m_base->def().fieldIndex(run.originColumn(c));
    for (const auto& key : m_base->def().primaryKey.fields)
        if (!m_baseField.contains(m_base->def().fieldIndex(key)))
            throw EngineError(InvalidState, QStringLiteral("A live query must select the key field %1").arg(key));
}

void Query::doClose()
{
    m_rows.clear();
    m_base.reset();
    m_tables.clear();
}

int Query::positionOf(qint64 rowId) const
{
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].rowId == rowId) return int(i);
    return -1;
}

int Query::currentPosition() const
{
    return m_hasRow ? positionOf(m_row.rowId) : -1;
}

std::optional<Row> Query::fetchFirst(bool fromEnd)
{
    if (m_rows.empty()) return std::nullopt;
    return fromEnd ? m_rows.back() : m_rows.front();
}

std::optional<Row> Query::fetchNeighbour(const Row& from, bool forward)
{
    if (from.rowId == m_removed.first) {
        const int next = m_removed.second - (forward ? 0 : 1);
        if (next < 0 || next >= int(m_rows.size())) return std::nullopt;
        return m_rows[size_t(next)];
    }
    const int position = positionOf(from.rowId);
    if (position < 0) return std::nullopt;
    const int next = position + (forward ? 1 : -1);
    if (next < 0 || next >= int(m_rows.size())) return std::nullopt;
    return m_rows[size_t(next)];
}

std::optional<Row> Query::fetchRow(qint64 rowId)
{
    const int position = positionOf(rowId);
    if (position < 0) return std::nullopt;
    return m_rows[size_t(position)];
}

std::optional<Row> Query::fetchLocate(const QList<int>& fields, const QVariantList& values,
                                      const LocateOptions& options)
{
    const auto cs = options.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (const auto& row : m_rows) {
        bool match = true;
        for (int i = 0; match && i < fields.size(); ++i) {
            const QVariant stored = row.values.value(fields[i]);
            const QVariant wanted = toStorage(values[i]);
            if (isNullValue(wanted) || isNullValue(stored)) {
                match = isNullValue(wanted) && isNullValue(stored);
            } else if (wanted.typeId() == QMetaType::QString) {
                const QString text = stored.toString();
                match = options.partialKey ? text.startsWith(wanted.toString(), cs)
                                           : text.compare(wanted.toString(), cs) == 0;
            } else {
                match = stored.toDouble() == wanted.toDouble();
            }
        }
        if (match) return row;
    }
    return std::nullopt;
}

void Query::matchStored(QStringList& conditions, QVariantList& params, const Row& stored) const
{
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
    for (int c = 0; c < m_baseField.size(); ++c) {
        const QVariant value = toStorage(values[c]);
        updated.values[c] = value;
        if (m_baseField[c] < 0) continue;
        assignments << quoteIdentifier(m_base->def().fields[m_baseField[c]].name) + QStringLiteral(" = ?");
        params << value;
    }
    QStringList conditions;
    matchStored(conditions, params, stored);
    {
        Statement::Run run(database().prepare(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                                  .arg(m_base->qualifiedName(), assignments.join(','),
                                                       conditions.join(QStringLiteral(" AND ")))));
        run.bindAll(params);
        run.execute();
    }
    if (database().changes() != 1)
        throw EngineError(RecordChanged, QStringLiteral("Record has been changed or deleted by another user"));
    m_rows[size_t(positionOf(stored.rowId))] = updated;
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
    QStringList select;
    for (int c = 0; c < m_baseField.size(); ++c)
        select << (m_baseField[c] < 0 ? QStringLiteral("NULL")
                                      : quoteIdentifier(m_base->def().fields[m_baseField[c]].name));
    Row row;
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
    const int at = m_beforeAppend ? positionOf(m_beforeAppend->rowId) + 1 : int(m_rows.size());
    m_rows.insert(m_rows.begin() + std::clamp(at, 0, int(m_rows.size())), row);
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
    if (database().changes() != 1)
        throw EngineError(RecordChanged, QStringLiteral("Record has been changed or deleted by another user"));
    const int position = positionOf(stored.rowId);
    m_rows.erase(m_rows.begin() + position);
    m_removed = {stored.rowId, position};  // so that its neighbours can still be found
}

}  // namespace engine
