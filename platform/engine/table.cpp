/*
 * Table reads and writes one table, walking it in the order of a chosen index by key values, never
 * by position. doOpen acquires the table's handle, takes its fields, works out the order and the
 * filter, and builds the fixed statement texts. fetchFirst, fetchRows and fetchLocate then build
 * SELECT texts and keep them per shape of search in m_moveSql and m_locateSql, which
 * forgetStatementShapes empties whenever the order, filter or texts change. Each move starts from
 * a Row's values and rowid, asks for the rows beyond it one key level at a time, and checks the
 * result against the same order reproduced in C++ by compareStored. Updates and deletes match the
 * stored row on every column, so a row changed since it was read is refused with RecordChanged.
 */
#include "platform/engine/table.h"

#include <QScopeGuard>
#include <algorithm>
#include <exception>

#include "platform/engine/engine_error.h"
#include "platform/engine/sql_text.h"

namespace engine {

namespace {
// The empty description def() returns while no handle is held, so callers always get a reference.
const TableDef kNoTable;
}

Table::Table(Database& database, QObject* parent) : DataSet(database, parent) {}

Table::Table(const QString& databaseName, QObject* parent) : DataSet(databaseName, parent) {}

Table::~Table() = default;

void Table::setTableName(const QString& name)
{
    // The handle, field list, order and statement texts all belong to the open table.
    if (isActive()) throw EngineError(InvalidState, QStringLiteral("Cannot change the table of an open data set"));
    m_tableName = name;
}

void Table::setExclusive(bool exclusive)
{
    if (isActive()) throw EngineError(InvalidState, QStringLiteral("Cannot change exclusive mode of an open table"));
    m_exclusive = exclusive;
}

const TableDef& Table::def() const
{
    return m_handle ? m_handle->def() : kNoTable;
}

void Table::doOpen()
{
    // KeepForFirstRows leaves the read of the description open until fetchFirst ends it.
    m_handle = database().acquireTable(m_tableName, m_exclusive, Database::DescriptionRead::KeepForFirstRows);
    // A table opened again on the same description under the same alias, the usual
    // case, keeps the statement texts built at its last opening.
    const bool sameTexts = m_handle->alias() == m_textsAlias && m_handle->def().name == m_textsTableName &&
                           m_handle->columnList() == m_textsColumns;
    // If fields, order or filter fail, the handle is released, so the set stays closed with
    // nothing held.
    try {
        setFieldDefs(m_handle->def().fields);
        rebuildOrder(sameTexts);
        // The filter is compiled only while filtering is on; otherwise the condition is empty.
        m_filterSql = m_filtered ? compileFilter(m_filterText, def()) : FilterSql{};
    } catch (...) {
        m_handle.reset();
        throw;
    }
    if (!sameTexts) buildStatementTexts();
    // The kept move and locate texts are dropped even when the statement texts stay, because the
    // filter may have changed.
    forgetStatementShapes();
}

void Table::buildStatementTexts()
{
    // Every statement of the table begins with it: built once, not at every move, and
    // from the column list the table's description keeps.
    const QString table = m_handle->qualifiedName();
    // rowid is always column 0, and readRows relies on it: stored column c goes to values[c - 1].
    m_selectPrefix = QStringLiteral("SELECT rowid, ") + m_handle->columnList() + QStringLiteral(" FROM ") + table;
    m_rowByIdSql = m_selectPrefix + QStringLiteral(" WHERE rowid = ?");
    const qsizetype fieldCount = def().fields.size();
    m_insertSql = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + m_handle->columnList() +
                  QStringLiteral(") VALUES (") + QStringLiteral("?,").repeated(fieldCount).chopped(1) + ')';
    // The _autoinc table in the alias's schema holds the last number given, one row per field.
    const QString counters = quoteIdentifier(m_handle->alias()) + QStringLiteral(".\"_autoinc\"");
    m_nextNumberSql = QStringLiteral("UPDATE ") + counters + QStringLiteral(" SET \"last\" = \"last\" + 1 WHERE \"field\" = ?");
    m_lastNumberSql = QStringLiteral("SELECT \"last\" FROM ") + counters + QStringLiteral(" WHERE \"field\" = ?");
    // doOpen compares these three against the next opening's handle to decide whether the texts
    // can be reused.
    m_textsAlias = m_handle->alias();
    m_textsTableName = m_handle->def().name;
    m_textsColumns = m_handle->columnList();
    forgetStatementShapes();
}

void Table::forgetStatementShapes()
{
    m_moveSql.clear();
    m_locateSql.clear();
}

void Table::doClose()
{
    m_handle.reset();  // the statement texts stay for the next opening
}

void Table::rebuildOrder(bool sameColumns)
{
    QVector<OrderColumn> order;
    bool unique = false;
    std::exception_ptr failure;
    try {
        unique = findOrder(order);
    } catch (...) {
        failure = std::current_exception();  // an index that cannot be used leaves the order found so far
    }
    // The ORDER BY texts name the columns: kept while the order and its columns are the same.
    if (failure || !sameColumns || order != m_order) {
        m_orderBy[0].clear();
        m_orderBy[1].clear();
    }
    m_order = std::move(order);
    m_orderIsUnique = unique;
    forgetStatementShapes();
    // The error is raised only after the order, the uniqueness flag and the caches agree with each
    // other.
    if (failure) std::rethrow_exception(failure);
}

// Field names, when given, are tried against the primary key first and then each index in turn,
// compared ignoring case. With no match, index stays null and the order is the named fields,
// case-sensitive and ascending.
bool Table::findOrder(QVector<OrderColumn>& order) const
{
    if (!m_handle) return false;
    const TableDef& d = def();
    const IndexDef* index = nullptr;
    QStringList fields;
    if (!m_indexFields.isEmpty()) {
        fields = m_indexFields;
        auto startsWith = [&](const IndexDef& candidate) {
            if (candidate.fields.size() < fields.size()) return false;
            for (int i = 0; i < fields.size(); ++i)
                if (candidate.fields[i].compare(fields[i], Qt::CaseInsensitive) != 0) return false;
            return true;
        };
        if (startsWith(d.primaryKey)) index = &d.primaryKey;
        for (const auto& candidate : d.indexes)
            if (!index && startsWith(candidate)) index = &candidate;
    } else {
        // When no index is found for an empty name, fields stays empty and rows follow rowid
        // alone.
        index = d.findIndex(m_indexName);
        if (!index && !m_indexName.isEmpty())
            throw EngineError(InvalidValue, QStringLiteral("Index %1 does not exist in table %2").arg(m_indexName, d.name));
        if (index) fields = index->fields;
    }
    for (const auto& name : fields) {
        const int i = d.fieldIndex(name);
        if (i < 0) throw EngineError(FieldNotFound, QStringLiteral("Field '%1' not found").arg(name));
        const bool text = isTextType(d.fields[i].type);
        // Only a text field of a case-insensitive index is compared without case; every column
        // follows its index's direction.
        order.push_back({i, index && index->caseInsensitive && text, index && index->descending});
    }
    // The key is unique only when the order is the whole primary key: a key (a, b) ordered by a
    // alone is not.
    return index == &d.primaryKey && fields.size() == d.primaryKey.fields.size();
}

void Table::setIndexName(const QString& indexName)
{
    m_indexName = indexName;
    // An index name and a list of index fields exclude each other; the one set last decides the
    // order.
    m_indexFields.clear();
    if (isActive()) {
        rebuildOrder();
        // The current row is found again in the new order.
        repositionAfterReorder();
    }
}

void Table::setIndexFieldNames(const QString& fieldNames)
{
    m_indexFields = fieldNames.split(';', Qt::SkipEmptyParts);
    for (auto& f : m_indexFields) f = f.trimmed();
    m_indexName.clear();
    if (isActive()) {
        rebuildOrder();
        repositionAfterReorder();
    }
}

QString Table::indexFieldNames() const
{
    QStringList names;
    for (const auto& column : m_order) names << def().fields[column.field].name;
    return names.join(';');
}

void Table::repositionAfterReorder()
{
    // While editing, the row being edited stays current.
    if (isEditing()) return;
    if (m_hasRow) {
        // fetchRow applies the filter, so a row the filter now hides gives way to the first row.
        if (auto row = fetchRow(m_row.rowId)) setCurrent(row);
        else setCurrent(fetchFirst(false));
    }
    notifyContentChanged();
}

void Table::setFilter(const QString& expression)
{
    if (isActive() && m_filtered) {
        m_filterSql = compileFilter(expression, def());  // a filter it cannot read changes nothing
        m_filterText = expression;
        forgetStatementShapes();
        // The new filter may hide the current row, so the set goes back to its first row unless a
        // row is being edited.
        if (!isEditing()) setCurrent(fetchFirst(false));
        notifyContentChanged();
        return;
    }
    m_filterText = expression;
}

void Table::setFiltered(bool filtered)
{
    if (m_filtered == filtered) return;
    if (isActive()) {
        m_filterSql = filtered ? compileFilter(m_filterText, def()) : FilterSql{};
        m_filtered = filtered;
        forgetStatementShapes();
        if (!isEditing()) setCurrent(fetchFirst(false));
        notifyContentChanged();
        return;
    }
    m_filtered = filtered;
}

QString Table::columnExpression(const OrderColumn& column) const
{
    QString sql = quoteIdentifier(def().fields[column.field].name);
    // NOCASE matches the collation of a case-insensitive index, so the index can serve the order.
    if (column.caseInsensitive) sql += QStringLiteral(" COLLATE NOCASE");
    return sql;
}

const QString& Table::orderBy(bool forward) const
{
    QString& text = m_orderBy[forward ? 0 : 1];
    // Built when first needed and kept until rebuildOrder clears it.
    if (text.isEmpty()) text = buildOrderBy(forward);
    return text;
}

QString Table::buildOrderBy(bool forward) const
{
    QStringList items;
    for (const auto& column : m_order)
        items << columnExpression(column) + ((column.descending == forward) ? QStringLiteral(" DESC") : QString());
    // rowid last breaks every tie, so each row has a place of its own in the order.
    items << (forward ? QStringLiteral("rowid") : QStringLiteral("rowid DESC"));
    return QStringLiteral(" ORDER BY ") + items.join(QStringLiteral(", "));
}

const QString& Table::selectPrefix() const
{
    return m_selectPrefix;
}

void Table::applyFilterTo(QStringList& conditions, QVariantList& params) const
{
    if (m_filterSql.condition.isEmpty()) return;
    conditions << m_filterSql.condition;
    params << m_filterSql.params;
}

namespace {

// Where a stored value sorts, as SQLite orders values: NULL, numbers, texts, blobs.
int storageClass(const QVariant& value)
{
    // Flags and day counts are stored as numbers, so every type not listed falls in class 1.
    if (isNullValue(value)) return 0;
    switch (value.typeId()) {
        case QMetaType::QString:
            return 2;
        case QMetaType::QByteArray:
            return 3;
        default:
            return 1;
    }
}

// Two texts in the order of their UTF-8 bytes, without converting them: UTF-16 units
// sort as UTF-8 does except that the surrogates (characters beyond U+FFFF, four
// UTF-8 bytes) come after U+E000..U+FFFF. A case-insensitive column folds the ASCII
// letters, as SQLite's NOCASE does.
int compareTexts(QStringView x, QStringView y, bool caseInsensitive)
{
    // Maps UTF-16 units onto the order of UTF-8 bytes. U+E000..U+FFFF drop to 0xD800..0xF7FF, and
    // the surrogates 0xD800..0xDFFF rise to 0xF800..0xFFFF, above them. ASCII capitals are folded
    // first, so A ranks as a.
    const auto rank = [caseInsensitive](char16_t c) -> quint32 {
        if (caseInsensitive && c >= u'A' && c <= u'Z') return quint32(c - u'A' + u'a');
        if (c >= 0xE000) return quint32(c) - 0x800;
        if (c >= 0xD800) return quint32(c) + 0x2000;
        return c;
    };
    const qsizetype common = std::min(x.size(), y.size());
    for (qsizetype i = 0; i < common; ++i) {
        const quint32 p = rank(x[i].unicode()), q = rank(y[i].unicode());
        if (p != q) return p < q ? -1 : 1;
    }
    // When one text is a prefix of the other, the shorter one sorts first.
    return x.size() < y.size() ? -1 : x.size() > y.size() ? 1 : 0;
}

// Two stored values compared as the index compares them: texts by their UTF-8 bytes,
// a case-insensitive column with the ASCII letters folded, as SQLite's NOCASE does.
int compareStored(const QVariant& a, const QVariant& b, bool caseInsensitive)
{
    const int classA = storageClass(a);
    const int classB = storageClass(b);
    if (classA != classB) return classA < classB ? -1 : 1;
    switch (classA) {
        case 0:
            return 0;
        case 1: {
            // Two integers are compared exactly as integers; a double on either side makes both
            // compare as doubles.
            if (a.typeId() != QMetaType::Double && b.typeId() != QMetaType::Double) {
                const qint64 x = a.toLongLong(), y = b.toLongLong();
                return x < y ? -1 : x > y ? 1 : 0;
            }
            const double x = a.toDouble(), y = b.toDouble();
            return x < y ? -1 : x > y ? 1 : 0;
        }
        case 2:
            // Both sides are QString in class 2, so the texts are read in place.
            return compareTexts(*static_cast<const QString*>(a.constData()),
                                *static_cast<const QString*>(b.constData()), caseInsensitive);
        default: {
            const QByteArray x = a.toByteArray();
            const QByteArray y = b.toByteArray();
            const auto fold = [&](char c) {
                return caseInsensitive && c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
            };
            const qsizetype common = std::min(x.size(), y.size());
            for (qsizetype i = 0; i < common; ++i) {
                // Blob bytes compare as unsigned, with the same ASCII folding when the column is
                // case-insensitive.
                const quint8 p = quint8(fold(x[i])), q = quint8(fold(y[i]));
                if (p != q) return p < q ? -1 : 1;
            }
            return x.size() < y.size() ? -1 : x.size() > y.size() ? 1 : 0;
        }
    }
}

}  // namespace

bool Table::sortsAfter(const Row& row, const Row& from, bool forward) const
{
    for (const auto& column : m_order) {
        // value() gives an invalid QVariant for a field past the end, and that sorts as NULL.
        int c = compareStored(row.values.value(column.field), from.values.value(column.field), column.caseInsensitive);
        if (column.descending) c = -c;
        // c is turned into the column's own direction first, so a positive c means later in the
        // forward order.
        if (c != 0) return forward ? c > 0 : c < 0;
    }
    // When every key column is equal, the rowid decides, as in orderBy.
    return forward ? row.rowId > from.rowId : row.rowId < from.rowId;
}

void Table::requireProgress(const Row& from, const std::vector<Row>& rows, bool forward) const
{
    // Each row must lie beyond the one before it, in the order of the values as they
    // were read back. A value that reads back otherwise than it is stored would bring
    // the walk back to a row it has passed, for ever; it stops here instead.
    const Row* previous = &from;
    for (const Row& row : rows) {
        if (!sortsAfter(row, *previous, forward))
            throw EngineError(TableDamaged,
                              QStringLiteral("Table %1 cannot be read in its order: a row was met again.  Please "
                                             "repair the table.")
                                  .arg(def().name));
        // Each row is checked against the one before it, not only against the starting row.
        previous = &row;
    }
}

static QString whereClause(const QStringList& conditions)
{
    return conditions.isEmpty() ? QString() : QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
}

std::vector<Row> Table::selectRows(const QString& sql, const QVariantList& params)
{
    // The KeptSql overload passes its prepared slot along with the text; this one passes only the
    // text.
    return readRows(database().prepare(sql), params);
}

std::vector<Row> Table::selectRows(KeptSql& sql, const QVariantList& params)
{
    return readRows(database().prepare(sql.text, sql.prepared), params);
}

std::optional<Row> Table::selectOne(KeptSql& sql, const QVariantList& params)
{
    auto rows = selectRows(sql, params);
    if (rows.empty()) return std::nullopt;
    return std::move(rows.front());
}

std::vector<Row> Table::readRows(Statement& statement, const QVariantList& params)
{
    std::vector<Row> rows;
    // The Run resets the statement when the rows have been read, so no read stays open after the
    // call.
    Statement::Run run(statement);
    run.bindAll(params);
    const int columns = run.columnCount();
    while (run.step()) {
        Row row;
        row.rowId = run.int64(0);
        row.values.resize(columns - 1);
        for (int c = 1; c < columns; ++c) row.values[c - 1] = run.value(c);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::optional<Row> Table::selectOne(const QString& sql, const QVariantList& params)
{
    auto rows = selectRows(sql, params);
    if (rows.empty()) return std::nullopt;
    return std::move(rows.front());
}

std::optional<Row> Table::fetchFirst(bool fromEnd)
{
    // The first rows after the opening are read in the read that read the table's
    // description; it ends here, whatever the reading gives.
    const auto endOpeningRead = qScopeGuard([this] {
        // The guard runs on return and on a throw alike.
        if (m_handle) m_handle->endOpeningRead();
    });
    // Level -1 with no starting row adds no position condition: only the filter, the order and
    // LIMIT 1. fromEnd turns the direction around.
    return selectOne(moveSql(nullptr, -1, !fromEnd, false, 1), m_filterSql.params);
}

std::optional<Row> Table::fetchNeighbour(const Row& from, bool forward)
{
    auto rows = fetchRows(from, 1, forward);
    if (rows.empty()) return std::nullopt;
    return std::move(rows.front());
}

std::optional<Row> Table::fetchBy(const Row& from, int distance, bool forward, int& moved)
{
    // Runs of rows along the index, of which only the last is kept.
    constexpr int kRun = 1024;
    std::optional<Row> reached;
    moved = 0;
    while (moved < distance) {
        const int wanted = std::min(distance - moved, kRun);
        // Each run starts after the last row of the run before it.
        auto rows = fetchRows(reached ? *reached : from, wanted, forward);
        if (rows.empty()) break;
        moved += int(rows.size());
        reached = std::move(rows.back());
        // A short run means the end of the table was reached.
        if (int(rows.size()) < wanted) break;
    }
    return reached;
}

std::vector<Row> Table::fetchRows(const std::optional<Row>& from, int count, bool forward)
{
    requireActive();
    std::vector<Row> result;
    if (count <= 0) return result;
    // Without a starting row, the first count rows in the direction are read.
    if (!from) return selectRows(moveSql(nullptr, -1, forward, false, count), m_filterSql.params);
    // The rows after `from` are, in order: the same key with a later rowid, then the
    // same first k key columns and a later column k+1, for k from the last down to 0.
    // Each level is one index range read.
    const int levels = int(m_order.size());
    bool keyHasNull = false;
    // A NULL in the key can repeat even in a unique index, so the tie level is then kept.
    for (const auto& column : m_order) keyHasNull |= isNullValue(from->values.value(column.field));
    for (int level = levels; level >= 0 && int(result.size()) < count; --level) {
        if (level == levels && m_orderIsUnique && !keyHasNull) continue;  // a unique key has no ties
        QVariantList params = m_filterSql.params;
        for (int j = 0; j < level; ++j) {
            const QVariant& v = from->values.value(m_order[j].field);
            // A NULL value adds no parameter, because buildMoveSql writes IS NULL for it with no
            // placeholder.
            if (!isNullValue(v)) params << v;
        }
        bool nullsBelow = false;  // the level goes on with the rows whose column is NULL
        if (level == levels) {
            // At the tie level, all key columns are equal and the rowid goes on from the starting
            // row.
            params << from->rowId;
        } else {
            const OrderColumn& column = m_order[level];
            const QVariant& v = from->values.value(column.field);
            // greater is true when the following rows hold larger values in this column, as
            // forward over an ascending column or backward over a descending one.
            const bool greater = forward != column.descending;  // NULL sorts lowest
            if (isNullValue(v)) {
                if (!greater) continue;  // nothing sorts below NULL
            } else {
                params << v;
                // Moving towards smaller values, the rows with NULL in this column come after
                // those with smaller values.
                nullsBelow = !greater;
            }
        }
        // For the order (a, b) from a=1, b=5, rowid 9, moving forward: the first range is a=1 AND
        // b=5 AND rowid>9, then a=1 AND b>5, then a>1. Each asks only for the rows still missing.
        auto rows = selectRows(moveSql(&*from, level, forward, false, count - int(result.size())), params);
        for (auto& row : rows) result.push_back(std::move(row));
        if (nullsBelow && int(result.size()) < count) {
            // NULL sorts below every value, so those rows come next. They are a range of
            // their own: "(x < ? OR x IS NULL)" in one statement makes SQLite read and
            // sort every row of the level instead of stepping along the index.
            params.removeLast();
            // The placeholder for the column's own value goes, because the NULL range has no ?.
            rows = selectRows(moveSql(&*from, level, forward, true, count - int(result.size())), params);
            for (auto& row : rows) result.push_back(std::move(row));
        }
    }
    // Every row read is checked against the order before any of them is returned.
    requireProgress(*from, result, forward);
    return result;
}

Table::KeptSql& Table::moveSql(const Row* from, int level, bool forward, bool nullsBelow, int limit)
{
    // The text follows from the level, the direction, which of the row's values up to
    // the level are NULL, the NULLs below and the length of the run. An order longer
    // than the key holds bits for (no index has one) is built each time.
    constexpr int kMaskBits = 24;
    if (m_order.size() >= kMaskBits) {
        m_unkeyedMoveSql = {buildMoveSql(from, level, forward, nullsBelow, limit), {}};
        return m_unkeyedMoveSql;
    }
    quint64 nullMask = 0;
    for (int j = 0; from && j <= level && j < int(m_order.size()); ++j)
        if (isNullValue(from->values.value(m_order[j].field))) nullMask |= quint64(1) << j;
    // Bit 0 holds the direction and bit 1 nullsBelow. Bits 2-7 hold level+1, so level -1 gives 0.
    // Bits 8-31 hold the NULL mask and the upper half holds the limit. Forward at level 1, limit
    // 10, with no NULL gives 0xA00000009.
    const quint64 key = quint64(quint32(limit)) << 32 | nullMask << 8 | quint64(level + 1) << 2 |
                        quint64(nullsBelow) << 1 | quint64(forward);
    auto found = m_moveSql.find(key);
    if (found != m_moveSql.end()) return *found;
    if (m_moveSql.size() >= 256) m_moveSql.clear();  // grids ask for runs of many lengths
    return *m_moveSql.insert(key, {buildMoveSql(from, level, forward, nullsBelow, limit), {}});
}

QString Table::buildMoveSql(const Row* from, int level, bool forward, bool nullsBelow, int limit) const
{
    QStringList conditions;
    if (!m_filterSql.condition.isEmpty()) conditions << m_filterSql.condition;
    // isNull is only called when a starting row is given.
    const auto isNull = [&](int j) { return isNullValue(from->values.value(m_order[j].field)); };
    const auto plain = [&](const OrderColumn& column) { return quoteIdentifier(def().fields[column.field].name); };
    if (from && level >= 0) {
        const int levels = int(m_order.size());
        for (int j = 0; j < level; ++j) {
            const OrderColumn& column = m_order[j];
            // A column that is NULL in the starting row is matched with IS NULL, since = never
            // matches NULL.
            conditions << (isNull(j) ? plain(column) + QStringLiteral(" IS NULL")
                                     : columnExpression(column) + QStringLiteral(" = ?"));
        }
        if (level == levels) {
            // The tie level goes on by rowid in the direction of the move.
            conditions << (forward ? QStringLiteral("rowid > ?") : QStringLiteral("rowid < ?"));
        } else {
            const OrderColumn& column = m_order[level];
            const bool greater = forward != column.descending;  // NULL sorts lowest
            if (greater)
                conditions << (isNull(level) ? plain(column) + QStringLiteral(" IS NOT NULL")
                                             : columnExpression(column) + QStringLiteral(" > ?"));
            else
                conditions << (nullsBelow ? plain(column) + QStringLiteral(" IS NULL")
                                          : columnExpression(column) + QStringLiteral(" < ?"));
        }
    }
    // The limit is written into the text, which is why it is part of the key in moveSql.
    return selectPrefix() + whereClause(conditions) + orderBy(forward) + QStringLiteral(" LIMIT %1").arg(limit);
}

std::optional<Row> Table::fetchRow(qint64 rowId)
{
    QStringList conditions{QStringLiteral("rowid = ?")};
    QVariantList params{rowId};
    applyFilterTo(conditions, params);
    // This text is built at every call and goes through the uncached selectOne.
    return selectOne(selectPrefix() + whereClause(conditions), params);
}

bool Table::gotoRow(qint64 rowId)
{
    requireActive();
    auto row = fetchRow(rowId);
    if (!row) return false;
    setCurrent(row);
    return true;
}

std::optional<Row> Table::fetchLocate(const QList<int>& fields, const QVariantList& values,
                                      const LocateOptions& options)
{
    // The shape of the search: its options, then each field with the kind of its
    // condition; the text is built once per shape.
    QList<int> shape;
    shape.reserve(fields.size() + 1);
    // The first element holds the options: bit 0 for case-insensitive, bit 1 for partial key.
    shape << ((options.caseInsensitive ? 1 : 0) | (options.partialKey ? 2 : 0));
    QVariantList params = m_filterSql.params;
    for (int i = 0; i < fields.size(); ++i) {
        const FieldDef& f = def().fields[fields[i]];
        const QVariant v = toStorage(values[i]);
        SearchKind kind;
        if (isNullValue(v)) {
            kind = IsNull;
        } else if (f.type == FieldType::Boolean) {
            kind = v.toLongLong() ? IsTrue : IsFalse;
        } else if (options.partialKey && isTextType(f.type)) {
            kind = StartsWith;
            // substr counts characters; a character beyond U+FFFF is two UTF-16 units.
            params << qint64(v.toString().toUcs4().size()) << v;
        } else {
            kind = Equals;
            params << v;
        }
        // The field index times 8, plus its kind in the low three bits.
        shape << fields[i] * 8 + kind;
    }
    auto found = m_locateSql.find(shape);
    if (found == m_locateSql.end()) {
        if (m_locateSql.size() >= 256) m_locateSql.clear();
        found = m_locateSql.insert(shape, {buildLocateSql(shape), {}});
    }
    return selectOne(*found, params);
}

QString Table::buildLocateSql(const QList<int>& shape) const
{
    const bool caseInsensitive = shape.front() & 1;
    QStringList conditions;
    if (!m_filterSql.condition.isEmpty()) conditions << m_filterSql.condition;
    for (qsizetype i = 1; i < shape.size(); ++i) {
        const FieldDef& f = def().fields[shape[i] / 8];
        const QString column = quoteIdentifier(f.name);
        // NOCASE is applied only to text fields.
        const QString collate = caseInsensitive && isTextType(f.type) ? QStringLiteral(" COLLATE NOCASE") : QString();
        switch (SearchKind(shape[i] % 8)) {
            case IsNull:
                conditions << column + QStringLiteral(" IS NULL");
                break;
            // Written out so that an index restricted to one flag value can serve the search.
            case IsFalse:
                conditions << column + QStringLiteral(" = 0");
                break;
            case IsTrue:
                conditions << column + QStringLiteral(" = 1");
                break;
            case StartsWith:
                // For example: substr("Name", 1, ?) = ? COLLATE NOCASE.
                conditions << QStringLiteral("substr(%1, 1, ?) = ?%2").arg(column, collate);
                break;
            case Equals:
                conditions << column + QStringLiteral(" = ?") + collate;
                break;
        }
    }
    // The first match in the current index order wins.
    return selectPrefix() + whereClause(conditions) + orderBy(true) + QStringLiteral(" LIMIT 1");
}

qint64 Table::recordCount()
{
    requireActive();
    QStringList conditions;
    QVariantList params;
    applyFilterTo(conditions, params);
    Statement::Run run(database().prepare(QStringLiteral("SELECT count(*) FROM ") + m_handle->qualifiedName() +
                                          whereClause(conditions)));
    run.bindAll(params);
    // The count follows the filter; a count that returns no row gives 0.
    return run.step() ? run.int64(0) : 0;
}

qint64 Table::nextAutoIncrement(const FieldDef& field)
{
    {
        // The increment runs in its own Run, which closes at the brace, before the read below sees
        // the new value.
        Statement::Run run(database().prepare(m_nextNumberSql));
        run.bind(1, field.name);
        run.execute();
    }
    Statement::Run run(database().prepare(m_lastNumberSql));
    run.bind(1, field.name);
    // A field with no counter row gives no row here.
    if (!run.step()) throw EngineError(TableDamaged, QStringLiteral("Table %1 has lost its numbering").arg(def().name));
    return run.int64(0);
}

Row Table::writeInsert(const QVector<QVariant>& values)
{
    const TableDef& d = def();
    QVariantList params;
    params.reserve(d.fields.size());
    for (int i = 0; i < d.fields.size(); ++i) {
        // An AutoInc field ignores the value given and takes the next number from the counter.
        const bool number = d.fields[i].type == FieldType::AutoInc;
        params << (number ? QVariant(nextAutoIncrement(d.fields[i])) : toStorage(values[i]));
    }
    {
        Statement::Run run(database().prepare(m_insertSql));
        run.bindAll(params);
        run.execute();
    }
    const qint64 rowId = database().lastInsertRowId();
    // The row is read back so that the current row holds the stored forms, such as values filled
    // in by the table.
    auto row = selectOne(m_rowByIdSql, {rowId});
    if (!row) throw EngineError(SqlError, QStringLiteral("The new row of %1 cannot be read back").arg(d.name));
    return *row;
}

void Table::matchAll(QStringList& conditions, QVariantList& params, const Row& stored) const
{
    conditions << QStringLiteral("rowid = ?");
    params << stored.rowId;
    const TableDef& d = def();
    for (int i = 0; i < d.fields.size(); ++i) {
        // IS matches a NULL against a NULL, which = would not.
        conditions << quoteIdentifier(d.fields[i].name) + QStringLiteral(" IS ?");
        params << stored.values.value(i);
    }
}

static bool sameStored(const QVariant& a, const QVariant& b)
{
    // A NULL equals only another NULL.
    if (isNullValue(a) || isNullValue(b)) return isNullValue(a) && isNullValue(b);
    if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString) return a.toString() == b.toString();
    if (a.typeId() == QMetaType::QByteArray || b.typeId() == QMetaType::QByteArray)
        return a.toByteArray() == b.toByteArray();
    // Numbers compare as doubles, so 1 and 1.0 count as the same value.
    return a.toDouble() == b.toDouble();
}

Row Table::writeUpdate(const Row& stored, const QVector<QVariant>& values)
{
    const TableDef& d = def();
    QStringList assignments;
    QVariantList params;
    for (int i = 0; i < d.fields.size(); ++i) {
        const QVariant value = toStorage(values[i]);
        // Only the columns whose stored form differs are set.
        if (sameStored(value, stored.values.value(i))) continue;
        assignments << quoteIdentifier(d.fields[i].name) + QStringLiteral(" = ?");
        params << value;
    }
    QStringList conditions;
    matchAll(conditions, params, stored);
    // With nothing to set, a SELECT checks that the row still matches what was read.
    const QString sql = assignments.isEmpty()
                            ? QStringLiteral("SELECT 1 FROM %1").arg(m_handle->qualifiedName()) + whereClause(conditions)
                            : QStringLiteral("UPDATE %1 SET %2").arg(m_handle->qualifiedName(), assignments.join(',')) +
                                  whereClause(conditions);
    bool matched;
    {
        Statement::Run run(database().prepare(sql));
        run.bindAll(params);
        const bool gotRow = run.step();
        // An UPDATE returns no row, and changes() tells whether exactly one row matched.
        matched = assignments.isEmpty() ? gotRow : database().changes() == 1;
        // The SELECT is stepped to its end before the Run resets it.
        if (gotRow) run.execute();
    }
    if (!matched)
        throw EngineError(RecordChanged,
                          QStringLiteral("Record has been changed or deleted by another user (table %1)").arg(d.name));
    auto row = selectOne(m_rowByIdSql, {stored.rowId});
    if (!row) throw EngineError(RecordChanged, QStringLiteral("Record has been deleted by another user"));
    return *row;
}

void Table::writeDelete(const Row& stored)
{
    QStringList conditions;
    QVariantList params;
    matchAll(conditions, params, stored);
    Statement::Run run(database().prepare(QStringLiteral("DELETE FROM ") + m_handle->qualifiedName() +
                                          whereClause(conditions)));
    run.bindAll(params);
    run.execute();
    // Exactly one row must go; none means another user changed or deleted it.
    if (database().changes() != 1)
        throw EngineError(RecordChanged,
                          QStringLiteral("Record has been changed or deleted by another user (table %1)").arg(def().name));
}

}  // namespace engine
