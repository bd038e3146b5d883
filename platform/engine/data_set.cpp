/*
 * Presents a table or query as a cursor over rows, kept in one of four states (Inactive, Browse,
 * Insert, Edit), and defers the reading and writing of rows to steps it calls: doOpen, fetchFirst,
 * fetchNeighbour, fetchStored, writeInsert, writeUpdate, writeDelete and the like. m_row holds the
 * current row as stored, and m_values holds its field values converted through each Field's
 * definition. Edits live only in m_values until post() writes them inside a transaction and takes
 * back the row as stored. Navigation posts a pending edit first. Content and row signals are held
 * back while controls are disabled and sent together once re-enabled.
 */
#include "platform/engine/data_set.h"

#include <climits>
#include <limits>

#include "platform/engine/engine_error.h"
#include "platform/engine/result_columns.h"

namespace engine {

DataSet::DataSet(Database& database, QObject* parent) : QObject(parent), m_database(&database) {}

DataSet::DataSet(const QString& databaseName, QObject* parent) : QObject(parent), m_databaseName(databaseName) {}

// The database is looked up by name on first use and cached. A failed lookup caches nothing, so
// the next call tries the name again.
Database& DataSet::database() const
{
    if (!m_database) m_database = Database::find(m_databaseName);
    if (!m_database)
        throw EngineError(TableNotOpen, QStringLiteral("Database %1 is not known").arg(m_databaseName));
    return *m_database;
}

void DataSet::setDatabaseName(const QString& name)
{
    if (isActive()) throw EngineError(InvalidState, QStringLiteral("Cannot change the database of an open data set"));
    m_databaseName = name;
    // Dropping the cached pointer makes the next database() call look the new name up.
    m_database = nullptr;
}

DataSet::~DataSet() = default;

void DataSet::requireActive() const
{
    if (m_state == State::Inactive) throw EngineError(TableNotOpen, QStringLiteral("Data set is not open"));
}

void DataSet::open()
{
    if (isActive()) return;
    doOpen();
    // The state is Browse before the first row is fetched, and m_bof is set after setCurrent
    // because setCurrent clears it whenever a row is found.
    m_state = State::Browse;
    setCurrent(fetchFirst(false));
    m_bof = true;
    notifyStateChanged();
    notifyContentChanged();
}

void DataSet::close()
{
    if (!isActive()) return;
    // Everything about the current row and a pending insert is cleared before doClose runs, so the
    // set is already inactive if doClose throws.
    m_state = State::Inactive;
    m_hasRow = false;
    m_row = {};
    m_values.clear();
    m_eof = m_bof = true;
    m_beforeAppend.reset();
    doClose();
    notifyStateChanged();
    notifyContentChanged();
}

// Fields are kept only when the count matches and each position has the same name and type. For
// example, renaming the second of two fields rebuilds both. Values become all null, and the cached
// locate indexes are dropped because positions may have changed.
void DataSet::setFieldDefs(const QList<FieldDef>& defs)
{
    // Field objects keep their identity (and their display settings) across reopening.
    bool same = int(m_fields.size()) == defs.size();
    for (int i = 0; same && i < defs.size(); ++i)
        same = m_fields[size_t(i)]->name() == defs[i].name && m_fields[size_t(i)]->type() == defs[i].type;
    if (!same) {
        m_fields.clear();
        for (int i = 0; i < defs.size(); ++i) m_fields.push_back(std::make_unique<Field>(*this, i, defs[i]));
    }
    m_values = QVector<QVariant>(defs.size());
    m_locateFieldsKnown = false;
}

void DataSet::clearFields()
{
    m_fields.clear();
    m_locateFieldsKnown = false;
}

Field* DataSet::findField(const QString& name) const
{
    for (const auto& f : m_fields)
        if (f->name().compare(name, Qt::CaseInsensitive) == 0) return f.get();
    return nullptr;
}

Field& DataSet::fieldByName(const QString& name) const
{
    if (Field* f = findField(name)) return *f;
    throw EngineError(FieldNotFound, QStringLiteral("Field '%1' not found").arg(name));
}

// The result always has one value per field: missing stored values stay null and extra ones are
// ignored.
QVector<QVariant> DataSet::valuesFromStorage(const QVector<QVariant>& stored) const
{
    QVector<QVariant> values(int(m_fields.size()));
    for (int i = 0; i < values.size() && i < stored.size(); ++i) values[i] = fieldValueOf(m_fields[size_t(i)]->def(), stored[i]);
    return values;
}

void DataSet::fieldValuesOf(const Row& row, QVector<QVariant>& values) const
{
    // `values` must not be longer than m_fields. value(i) yields an empty QVariant where the row
    // holds fewer values.
    for (int i = 0; i < values.size(); ++i) values[i] = fieldValueOf(m_fields[size_t(i)]->def(), row.values.value(i));
}

QVector<QVariant> DataSet::storageValues() const
{
    QVector<QVariant> stored(m_values.size());
    for (int i = 0; i < m_values.size(); ++i) stored[i] = toStorage(m_values[i]);
    return stored;
}

void DataSet::setCurrent(const std::optional<Row>& row)
{
    if (row) {
        m_row = *row;
        m_hasRow = true;
        // In place: a walk over many rows allocates nothing for the fields' values.
        m_values.resize(int(m_fields.size()));
        // Converts into the existing vector rather than building a new one.
        fieldValuesOf(*row, m_values);
        m_eof = m_bof = false;
    } else {
        m_row = {};
        m_hasRow = false;
        m_values = QVector<QVariant>(int(m_fields.size()));
        m_eof = m_bof = true;
    }
    notifyRowChanged();
}

void DataSet::first()
{
    requireActive();
    if (isEditing()) post();
    // A pending edit is posted first; if post throws, the cursor does not move. m_bof is set
    // because the first row is the beginning.
    setCurrent(fetchFirst(false));
    m_bof = true;
}

void DataSet::last()
{
    requireActive();
    if (isEditing()) post();
    setCurrent(fetchFirst(true));
    m_eof = true;
}

void DataSet::next()
{
    requireActive();
    if (isEditing()) post();
    // With no current row there is no neighbour to ask for, so only the end flag is set.
    if (!m_hasRow) {
        m_eof = true;
        return;
    }
    if (auto row = fetchNeighbour(m_row, true)) {
        setCurrent(row);
    } else {
        m_eof = true;
    }
}

void DataSet::prior()
{
    requireActive();
    if (isEditing()) post();
    if (!m_hasRow) {
        m_bof = true;
        return;
    }
    if (auto row = fetchNeighbour(m_row, false)) {
        setCurrent(row);
    } else {
        m_bof = true;
    }
}

int DataSet::moveBy(int distance)
{
    const bool forward = distance > 0;
    if (distance == 0 || (forward ? eof() : bof())) return 0;
    requireActive();
    if (isEditing()) post();
    if (!m_hasRow) {
        (forward ? m_eof : m_bof) = true;
        return 0;
    }
    // One step to the row `distance` away; short of it, the last row there is, with
    // the end (or the beginning) reached.
    const int wanted = forward ? distance : -qint64(distance) > INT_MAX ? INT_MAX : -distance;
    int moved = 0;
    const auto row = fetchBy(m_row, wanted, forward, moved);
    // The current row changes only when at least one step was taken.
    if (moved > 0) setCurrent(row);
    // For example, moveBy(5) with three rows ahead moves to the third, sets eof and returns 3.
    if (moved < wanted) (forward ? m_eof : m_bof) = true;
    return forward ? moved : -moved;
}

// Each step asks for the neighbour of the row last reached. It stops at the first missing
// neighbour and returns nullopt when no step was possible.
std::optional<Row> DataSet::fetchBy(const Row& from, int distance, bool forward, int& moved)
{
    std::optional<Row> reached;
    for (moved = 0; moved < distance; ++moved) {
        auto row = fetchNeighbour(reached ? *reached : from, forward);
        if (!row) break;
        reached = std::move(row);
    }
    return reached;
}

void DataSet::append()
{
    requireActive();
    if (isEditing()) post();
    if (!canModify()) throw EngineError(InvalidState, QStringLiteral("This data set cannot be modified"));
    // The current row is remembered so that cancel() can return to it.
    m_beforeAppend = m_hasRow ? std::optional<Row>(m_row) : std::nullopt;
    m_values = QVector<QVariant>(int(m_fields.size()));
    setState(State::Insert);
    for (const auto& f : m_fields)
        if (!isNullValue(f->def().defaultValue)) m_values[f->index()] = f->normalized(f->def().defaultValue);
    // onNewRecord runs in Insert state with the defaults already filled in, so it can read or
    // override them.
    if (onNewRecord) onNewRecord(*this);
    notifyContentChanged();
}

void DataSet::edit()
{
    requireActive();
    if (isEditing()) return;
    if (!canModify()) throw EngineError(InvalidState, QStringLiteral("This data set cannot be modified"));
    if (!m_hasRow) throw EngineError(InvalidState, QStringLiteral("There is no current row to edit"));
    // A new edit starts without the mark of an earlier refused write.
    m_refusedAsChanged = false;
    setState(State::Edit);
}

void DataSet::validateForPost()
{
    for (const auto& f : m_fields) {
        const FieldDef& def = f->def();
        const QVariant& v = m_values[f->index()];
        if (isNullValue(v)) {
            // Null AutoInc fields pass even when required; every other required field must have a
            // value.
            if (def.required && def.type != FieldType::AutoInc)
                throw EngineError(RequiredValue, QStringLiteral("Field '%1' must have a value").arg(def.name));
            continue;
        }
        double low = def.minValue.value_or(-std::numeric_limits<double>::infinity());
        double high = def.maxValue.value_or(std::numeric_limits<double>::infinity());
        // Integer types are held to their storage range intersected with any declared bounds. For
        // example, SmallInt with maxValue 40000 keeps high at 32767, so 33000 is refused as above
        // the maximum. Other types are checked only when a bound is declared.
        if (def.type == FieldType::SmallInt) {
            low = std::max(low, -32768.0);
            high = std::min(high, 32767.0);
        } else if (def.type == FieldType::Integer || def.type == FieldType::AutoInc) {
            low = std::max(low, -2147483648.0);
            high = std::min(high, 2147483647.0);
        } else if (!def.minValue && !def.maxValue) {
            continue;
        }
        const double number = v.toDouble();
        if (number < low)
            throw EngineError(MinimumValue, QStringLiteral("Field '%1' value is less than the minimum").arg(def.name));
        if (number > high)
            throw EngineError(MaximumValue, QStringLiteral("Field '%1' value is greater than the maximum").arg(def.name));
    }
}

void DataSet::post()
{
    requireActive();
    if (!isEditing()) return;
    const bool inserting = m_state == State::Insert;
    Row stored;
    try {
        TransactionScope transaction(database());
        // beforePost runs inside the transaction and before validation, so values it sets are
        // validated and written with the rest.
        if (beforePost) beforePost(*this);
        validateForPost();
        stored = inserting ? writeInsert(m_values) : writeUpdate(m_row, m_values);
        transaction.commit();
    } catch (const EngineError& error) {
        // A write refused because the row changed elsewhere is remembered, so that cancel()
        // re-reads the row. On any failure the state and the edited values stay as they were.
        if (error.code() == RecordChanged) m_refusedAsChanged = true;
        throw;
    }
    m_refusedAsChanged = false;
    afterWrite();
    m_beforeAppend.reset();
    m_state = State::Browse;
    // The row as written, which may differ from what was edited, becomes current.
    setCurrent(stored);
    notifyStateChanged();
    notifyContentChanged();
    if (afterPost) afterPost(*this);
}

void DataSet::cancel()
{
    if (!isEditing()) return;
    const bool inserting = m_state == State::Insert;
    const bool reread = !inserting && m_refusedAsChanged;
    m_refusedAsChanged = false;
    m_state = State::Browse;
    if (inserting) {
        // Returns to the row current before append(), or to no row.
        setCurrent(m_beforeAppend);
        m_beforeAppend.reset();
    } else if (reread) {
        // The row was changed or deleted elsewhere: what it holds now, so that the
        // next edit starts from it.
        if (auto stored = fetchStored(m_row)) setCurrent(stored);
        else loseCurrentRow(false);
    } else {
        // A plain edit is undone by converting the unchanged stored row again.
        m_values = valuesFromStorage(m_row.values);
    }
    notifyStateChanged();
    notifyContentChanged();
}

void DataSet::deleteRecord()
{
    requireActive();
    if (m_state == State::Insert) {
        // A pending insert is only discarded; nothing is deleted.
        cancel();
        return;
    }
    if (!canModify()) throw EngineError(InvalidState, QStringLiteral("This data set cannot be modified"));
    if (!m_hasRow) throw EngineError(InvalidState, QStringLiteral("There is no current row to delete"));
    // Pending changes are dropped, and beforeDelete may throw to stop the delete before anything
    // is written.
    if (m_state == State::Edit) cancel();
    if (beforeDelete) beforeDelete(*this);
    // A copy, because repositioning replaces m_row.
    const Row lost = m_row;
    {
        TransactionScope transaction(database());
        writeDelete(lost);
        transaction.commit();
    }
    afterWrite();
    repositionAfterLoss(lost);
    notifyContentChanged();
}

void DataSet::repositionAfterLoss(const Row& lost)
{
    // The row after the lost one is preferred. Failing that, the one before it becomes current
    // with eof set; with neither, there is no current row.
    if (auto after = fetchNeighbour(lost, true)) {
        setCurrent(after);
    } else if (auto before = fetchNeighbour(lost, false)) {
        setCurrent(before);
        m_eof = true;
    } else {
        setCurrent(std::nullopt);
    }
}

void DataSet::loseCurrentRow(bool report)
{
    const Row lost = m_row;
    if (isEditing()) setState(State::Browse);
    forgetRow(lost);
    // Sets that do not report lost rows move silently to a neighbour. The others are left without
    // a current row, and throw only when `report` is set.
    if (!reportsLostRows()) {
        repositionAfterLoss(lost);
        return;
    }
    setCurrent(std::nullopt);
    notifyContentChanged();
    if (report)
        throw EngineError(RecordChanged,
                          QStringLiteral("The record no longer exists: another workstation deleted it"));
}

void DataSet::refresh()
{
    requireActive();
    if (m_state == State::Insert)
        throw EngineError(InvalidState, QStringLiteral("Post or cancel the pending change first"));
    // With no current row, refreshing starts again from the first row.
    if (!m_hasRow) {
        setCurrent(fetchFirst(false));
        notifyContentChanged();
        return;
    }
    auto stored = fetchStored(m_row);
    if (!stored) {
        loseCurrentRow(true);
        notifyContentChanged();
        return;
    }
    if (m_state == State::Edit) {
        // The caller's changes stay; every other field takes what the table holds now.
        const QVector<QVariant> asRead = valuesFromStorage(m_row.values);
        QVector<QVariant> merged = valuesFromStorage(stored->values);
        for (int i = 0; i < merged.size() && i < m_values.size(); ++i)
            if (m_values[i] != asRead.value(i)) merged[i] = m_values[i];
        m_row = *stored;
        m_values = merged;
        // Having taken the latest row, a retried post is no longer known to be stale.
        m_refusedAsChanged = false;
        notifyRowChanged();
    } else {
        setCurrent(stored);
    }
    notifyContentChanged();
}

bool DataSet::locate(const QString& fieldNames, const QVariantList& values, const LocateOptions& options)
{
    requireActive();
    if (isEditing()) post();
    QVariantList normalized;
    normalized.reserve(values.size());
    // Searching compares as written: no upper-casing, no cutting.
    const auto take = [&](const Field& f, const QVariant& value) {
        normalized << (isTextType(f.type()) ? value : f.normalized(value));
    };
    // The resolved field indexes are reused only for the same names string exactly as written, and
    // setFieldDefs or clearFields forces a new resolution.
    if (!m_locateFieldsKnown || fieldNames != m_locateNames) {
        const QStringList names = fieldNames.split(';', Qt::SkipEmptyParts);
        if (names.size() != values.size())
            throw EngineError(InvalidValue, QStringLiteral("Locate needs one value per field"));
        // Field by field, so a bad value is told before an unknown name after it.
        QList<int> indexes;
        for (int i = 0; i < names.size(); ++i) {
            const Field& f = fieldByName(names[i].trimmed());
            take(f, values[i]);
            indexes << f.index();
        }
        m_locateFields = std::move(indexes);
        m_locateNames = fieldNames;
        m_locateFieldsKnown = true;
    } else {
        if (m_locateFields.size() != values.size())
            throw EngineError(InvalidValue, QStringLiteral("Locate needs one value per field"));
        for (int i = 0; i < m_locateFields.size(); ++i) take(*m_fields[size_t(m_locateFields[i])], values[i]);
    }
    const QList<int>& indexes = m_locateFields;
    auto row = fetchLocate(indexes, normalized, options);
    if (!row) return false;
    setCurrent(row);
    return true;
}

void DataSet::disableControls()
{
    // Calls nest: controls come back only after one enableControls() per disableControls().
    ++m_disableCount;
}

void DataSet::enableControls()
{
    // Surplus enables are ignored, so the count never goes below zero.
    if (m_disableCount == 0) return;
    if (--m_disableCount > 0) return;
    // Both signals are sent when either was held back, and nothing is sent when neither was.
    if (m_pendingContentSignal || m_pendingRowSignal) {
        m_pendingContentSignal = m_pendingRowSignal = false;
        emit contentChanged();
        emit currentRowChanged();
    }
}

void DataSet::notifyRowChanged()
{
    if (m_disableCount > 0) m_pendingRowSignal = true;
    else emit currentRowChanged();
}

void DataSet::notifyContentChanged()
{
    if (m_disableCount > 0) m_pendingContentSignal = true;
    else emit contentChanged();
}

void DataSet::notifyStateChanged()
{
    // State changes are never held back by disableControls().
    emit stateChanged();
}

void DataSet::setState(State state)
{
    m_state = state;
    notifyStateChanged();
}

}  // namespace engine
