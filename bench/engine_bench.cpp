// Timings of the table layer beside the same work written against the SQLite C
// API: same files, same indexes, same statements, same durability (every write a
// transaction that commits with synchronous FULL and a rollback journal).
//
// Each operation runs on a million-row punch table and on a small one of the same
// shape. At the end the run prints layer/direct ratios; the goal is that open and
// locate do not grow with the table and that the layer costs at most 1.5 times
// the direct work.

#include <benchmark/benchmark.h>
#include <sqlcipher/sqlite3.h>
#include <fcntl.h>
#include <unistd.h>

#include <QDate>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "direct_sqlite.h"
#include "platform/engine/database.h"
#include "platform/engine/day_count.h"
#include "platform/engine/engine_error.h"
#include "platform/engine/table.h"
#include "platform/engine/table_lock.h"
#include "punch_data.h"

namespace bench {
namespace {

QString g_folder;
std::vector<PunchData> g_tables;  // the million rows first
qint64 g_appendSequence = 0;

std::string utf8(const QString& text)
{
    return text.toStdString();
}

// Appended punches are a minute apart, well after the generated ones.
double nextAppendTime()
{
    static const double base = engine::toDays(QDate(2030, 1, 1));
    return engine::canonicalDays(base + double(++g_appendSequence) / 1440.0);
}

template <typename Body>
void guarded(benchmark::State& state, Body body)
{
    try {
        body();
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

// The statements the layer builds for a table on its primary index, written out
// once, as a program without the layer would keep them.
struct DirectSql {
    std::string alias;
    std::string table;   // "alias"."Name"
    std::string select;  // SELECT rowid, every column FROM table
    std::string order;   // the primary index, then rowid
    std::vector<std::string> columns;

    explicit DirectSql(const PunchData& data)
        : alias(utf8(data.tableName)), table(quoted(alias) + "." + quoted(utf8(data.tableName)))
    {
        const engine::TableDef def = punchTableDef(data.tableName);
        select = "SELECT rowid";
        for (const auto& f : def.fields) {
            columns.push_back(quoted(utf8(f.name)));
            select += ", " + columns.back();
        }
        select += " FROM " + table;
        order = " ORDER BY";
        for (const auto& f : def.primaryKey.fields) order += " " + quoted(utf8(f)) + ",";
        order += " rowid";
    }
    int cell(const char* field) const  // position in a CellRow
    {
        const auto it = std::find(columns.begin(), columns.end(), quoted(field));
        if (it == columns.end()) throw std::logic_error(std::string("no column ") + field);
        return int(it - columns.begin()) + 1;
    }
};

class LayerSession {
public:
    LayerSession(const PunchData& data, bool openTable)
    {
        db.setDirectory(g_folder);
        db.open();
        table.setTableName(data.tableName);
        if (openTable) table.open();
    }
    engine::Database db;
    engine::Table table{db};
};

class DirectSession {
public:
    explicit DirectSession(const PunchData& data) : connection(utf8(g_folder)), sql(data)
    {
        connection.attach(utf8(data.path), sql.alias);
    }
    sqlite3* handle() const { return connection.handle(); }
    DirectConnection connection;
    DirectSql sql;
};

// ---------------------------------------------------------------------------
// The operations. Each one is set up for the layer, for plain SQLite or for both,
// and then runs once per call on either side.

enum Sides { kLayer = 1, kDirect = 2, kBoth = 3 };

class Work {
public:
    virtual ~Work() = default;
    virtual void layer() = 0;
    virtual void direct() = 0;
};

// Open: attach the file, read the first row in primary key order, let go again.
//
// The direct side does what a program written straight on SQLite would need for the
// same guarantee. That includes the table lock: a table stands open for as long as a
// form shows it, and another workstation's exclusive use (repair, restore) must fail
// while it does, and the other way round; SQLite's own locks last one transaction
// only, so a direct program needs a lock of its own beside the file, held from open
// to close (here the same lock file, opened and locked shared, closed at the end).
// What only the layer needs is left out of the direct side: the look for a restore's
// journal, the stat for the file check and its identity, the rights of a lock file
// made anew, the stored description, and the journal-mode pragma. "open-bare" is the
// same with no table lock on the direct side either: the bare SQLite open, for scale.
class OpenWork : public Work {
public:
    OpenWork(const PunchData& data, int sides, bool directTableLock = true)
        : m_sql(data), m_directTableLock(directTableLock)
    {
        if (sides & kLayer) m_layer = std::make_unique<LayerSession>(data, false);
        if (sides & kDirect) m_direct = std::make_unique<DirectConnection>(utf8(g_folder));
        std::string path = "'";
        for (char ch : utf8(data.path)) path += ch == '\'' ? std::string("''") : std::string(1, ch);
        m_attach = "ATTACH DATABASE " + path + "' AS " + quoted(m_sql.alias) + " KEY ''";
        m_durability = "PRAGMA " + quoted(m_sql.alias) + ".synchronous = FULL";
        m_first = m_sql.select + m_sql.order + " LIMIT 1";
        m_detach = "DETACH DATABASE " + quoted(m_sql.alias);
        m_lockFile = utf8(engine::TableLock::lockFileFor(g_folder, data.path.section('/', -1)));
    }
    void layer() override
    {
        m_layer->table.open();
        benchmark::DoNotOptimize(m_layer->table.currentRowId());
        m_layer->table.close();
    }
    void direct() override
    {
        const int lock = m_directTableLock ? lockShared() : -1;
        m_direct->exec(m_attach);
        m_direct->exec(m_durability);
        {
            DirectStatement statement(m_direct->handle(), m_first);
            if (!statement.step()) throw std::runtime_error("empty table");
            statement.readRow(m_row);
        }
        m_direct->exec(m_detach);
        if (lock >= 0) ::close(lock);
    }

private:
    int lockShared() const
    {
        const int fd = ::open(m_lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0) throw std::runtime_error("cannot open " + m_lockFile);
        struct flock shared {};
        shared.l_type = F_RDLCK;
        shared.l_whence = SEEK_SET;
        if (::fcntl(fd, F_OFD_SETLK, &shared) != 0) {
            ::close(fd);
            throw std::runtime_error("table in exclusive use: " + m_lockFile);
        }
        return fd;
    }

    DirectSql m_sql;
    bool m_directTableLock;
    std::unique_ptr<LayerSession> m_layer;
    std::unique_ptr<DirectConnection> m_direct;
    std::string m_attach, m_durability, m_first, m_detach, m_lockFile;
    CellRow m_row;
};

// Locate by the key's leading fields, keys taken from all over the table.
class LocateWork : public Work {
public:
    LocateWork(const PunchData& data, int sides) : m_data(data)
    {
        if (sides & kLayer) m_layer = std::make_unique<LayerSession>(data, true);
        if (sides & kDirect) {
            m_direct = std::make_unique<DirectSession>(data);
            m_locate = std::make_unique<DirectStatement>(
                m_direct->handle(), m_direct->sql.select + " WHERE \"Employee ID\" = ?1 AND \"In Time\" = ?2" +
                                        m_direct->sql.order + " LIMIT 1");
        }
    }
    void layer() override
    {
        const KeySample& key = m_data.keys[m_layerNext++ % m_data.keys.size()];
        if (!m_layer->table.locate(m_fields, {key.employee, key.inTime})) throw std::runtime_error("key not found");
    }
    void direct() override
    {
        const KeySample& key = m_data.keys[m_directNext++ % m_data.keys.size()];
        m_locate->bindText(1, key.employeeUtf8);
        m_locate->bindReal(2, key.inTime);
        if (!m_locate->step()) throw std::runtime_error("key not found");
        m_locate->readRow(m_row);
        m_locate->reset();
    }

private:
    const PunchData& m_data;
    const QString m_fields = QStringLiteral("Employee ID;In Time");
    std::unique_ptr<LayerSession> m_layer;
    std::unique_ptr<DirectSession> m_direct;
    std::unique_ptr<DirectStatement> m_locate;
    size_t m_layerNext = 0;
    size_t m_directNext = 0;
    CellRow m_row;
};

// Append and post: one transaction per row, committed with a full sync.
class AppendWork : public Work {
public:
    AppendWork(const PunchData& data, int sides)
    {
        if (sides & kLayer) {
            m_layer = std::make_unique<LayerSession>(data, true);
            engine::Table& t = m_layer->table;
            m_employee = &t.fieldByName(QStringLiteral("Employee ID"));
            m_inTime = &t.fieldByName(QStringLiteral("In Time"));
            m_zone = &t.fieldByName(QStringLiteral("Zone"));
            m_open = &t.fieldByName(QStringLiteral("Open"));
        }
        if (sides & kDirect) {
            m_direct = std::make_unique<DirectSession>(data);
            sqlite3* h = m_direct->handle();
            m_begin = std::make_unique<DirectStatement>(h, "BEGIN");
            m_commit = std::make_unique<DirectStatement>(h, "COMMIT");
            std::string columns;
            for (const auto& c : m_direct->sql.columns) columns += (columns.empty() ? "" : ", ") + c;
            // The tie-breaker is left empty: the file's own trigger numbers it.
            m_insert = std::make_unique<DirectStatement>(
                h, "INSERT INTO " + m_direct->sql.table + " (" + columns +
                       ") VALUES (?1, ?2, NULL, NULL, ?3, NULL, ?4, NULL, NULL, NULL)");
        }
    }
    void layer() override
    {
        engine::Table& t = m_layer->table;
        t.append();
        m_employee->setValue(kBenchEmployee);
        m_inTime->setValue(nextAppendTime());
        m_zone->setValue(2);
        m_open->setValue(true);
        t.post();
        t.flushBuffers();
    }
    void direct() override
    {
        m_begin->step();
        m_begin->reset();
        m_insert->bindText(1, m_employeeUtf8);
        m_insert->bindReal(2, nextAppendTime());
        m_insert->bindInteger(3, 2);
        m_insert->bindInteger(4, 1);
        m_insert->step();
        m_insert->reset();
        m_commit->step();
        m_commit->reset();
    }

private:
    std::unique_ptr<LayerSession> m_layer;
    engine::Field* m_employee = nullptr;
    engine::Field* m_inTime = nullptr;
    engine::Field* m_zone = nullptr;
    engine::Field* m_open = nullptr;
    std::unique_ptr<DirectSession> m_direct;
    std::unique_ptr<DirectStatement> m_begin, m_commit, m_insert;
    const std::string m_employeeUtf8 = utf8(kBenchEmployee);
};

// Edit and post one field, checked against the whole stored row. Each side edits
// a row of its own.
class EditWork : public Work {
public:
    EditWork(const PunchData& data, int sides)
    {
        if (sides & kLayer) {
            m_layer = std::make_unique<LayerSession>(data, true);
            if (!m_layer->table.gotoRow(data.editRowId)) throw std::runtime_error("edit row missing");
            m_memo = &m_layer->table.fieldByName(QStringLiteral("Memo"));
        }
        if (sides & kDirect) {
            m_direct = std::make_unique<DirectSession>(data);
            sqlite3* h = m_direct->handle();
            {
                DirectStatement read(h, m_direct->sql.select + " WHERE rowid = ?1");
                read.bindInteger(1, data.directEditRowId);
                if (!read.step()) throw std::runtime_error("edit row missing");
                read.readRow(m_stored);
            }
            std::string sql = "UPDATE " + m_direct->sql.table + " SET \"Memo\" = ?1 WHERE rowid = ?2";
            for (size_t c = 0; c < m_direct->sql.columns.size(); ++c)
                sql += " AND " + m_direct->sql.columns[c] + " IS ?" + std::to_string(c + 3);
            m_begin = std::make_unique<DirectStatement>(h, "BEGIN");
            m_commit = std::make_unique<DirectStatement>(h, "COMMIT");
            m_update = std::make_unique<DirectStatement>(h, sql);
            m_memoCell = m_direct->sql.cell("Memo");
        }
    }
    void layer() override
    {
        m_layer->table.edit();
        m_memo->setValue(m_memo->asString() == m_a ? m_b : m_a);
        m_layer->table.post();
    }
    void direct() override
    {
        Cell& memo = m_stored[size_t(m_memoCell)];
        const std::string& value = memo.type == SQLITE_TEXT && memo.text == m_aUtf8 ? m_bUtf8 : m_aUtf8;
        m_begin->step();
        m_begin->reset();
        m_update->bindText(1, value);
        m_update->bindInteger(2, m_stored[0].integer);
        for (size_t c = 1; c < m_stored.size(); ++c) m_update->bindCell(int(c) + 2, m_stored[c]);
        m_update->step();
        m_update->reset();
        if (sqlite3_changes(m_direct->handle()) != 1) throw std::runtime_error("row changed meanwhile");
        m_commit->step();
        m_commit->reset();
        memo.type = SQLITE_TEXT;
        memo.text = value;
    }

private:
    const QString m_a = QStringLiteral("Checked A");
    const QString m_b = QStringLiteral("Checked B");
    const std::string m_aUtf8 = "Checked A";
    const std::string m_bUtf8 = "Checked B";
    std::unique_ptr<LayerSession> m_layer;
    engine::Field* m_memo = nullptr;
    std::unique_ptr<DirectSession> m_direct;
    std::unique_ptr<DirectStatement> m_begin, m_commit, m_update;
    CellRow m_stored;
    int m_memoCell = 0;
};

// Next and prior: one step along the primary index. The layer keeps no read open
// between moves; the direct side does the same keyset steps: same key and a later
// tie-breaker, same employee and a later in-time, a later employee. Walking back,
// each step below a value is followed by the NULLs of that column, which sort
// lowest, when the values gave no row.
class KeysetWalker {
public:
    KeysetWalker(const DirectSession& s, bool forward)
    {
        const std::string order = forward ? s.sql.order
                                          : " ORDER BY \"Employee ID\" DESC, \"In Time\" DESC, "
                                            "\"Tiebreaker\" DESC, rowid DESC";
        auto add = [&](const std::string& where, int keys) {
            m_levels.push_back(
                {std::make_unique<DirectStatement>(s.handle(), s.sql.select + where + order + " LIMIT 1"), keys});
        };
        m_start = std::make_unique<DirectStatement>(s.handle(), s.sql.select + order + " LIMIT 1");
        const std::string beyond = forward ? " > " : " < ";
        add(" WHERE \"Employee ID\" = ?1 AND \"In Time\" = ?2 AND \"Tiebreaker\"" + beyond + "?3", 3);
        if (!forward) add(" WHERE \"Employee ID\" = ?1 AND \"In Time\" = ?2 AND \"Tiebreaker\" IS NULL", 2);
        add(" WHERE \"Employee ID\" = ?1 AND \"In Time\"" + beyond + "?2", 2);
        if (!forward) add(" WHERE \"Employee ID\" = ?1 AND \"In Time\" IS NULL", 1);
        add(" WHERE \"Employee ID\"" + beyond + "?1", 1);
        if (!forward) add(" WHERE \"Employee ID\" IS NULL", 0);
        start();
    }
    bool start() { return take(*m_start); }  // the first row, or the last one walking back
    bool step()
    {
        for (auto& level : m_levels) {
            DirectStatement& statement = *level.statement;
            if (level.keys >= 1) statement.bindText(1, m_row[1].text);
            if (level.keys >= 2) statement.bindReal(2, m_row[2].real);
            if (level.keys >= 3) statement.bindInteger(3, m_row[3].integer);
            if (take(statement)) return true;
        }
        return false;
    }

private:
    struct Level {
        std::unique_ptr<DirectStatement> statement;
        int keys;  // how many leading key columns of the current row it binds
    };
    bool take(DirectStatement& statement)
    {
        const bool found = statement.step();
        if (found) statement.readRow(m_scratch);
        statement.reset();
        if (found) std::swap(m_row, m_scratch);
        return found;
    }
    std::unique_ptr<DirectStatement> m_start;
    std::vector<Level> m_levels;
    CellRow m_row, m_scratch;
};

// One step a call; at the end of the table the walk starts over (one step in a
// thousand on the small table).
class WalkWork : public Work {
public:
    WalkWork(const PunchData& data, int sides, bool forward) : m_forward(forward)
    {
        if (sides & kLayer) {
            m_layer = std::make_unique<LayerSession>(data, true);
            if (!forward) m_layer->table.last();
        }
        if (sides & kDirect) {
            m_direct = std::make_unique<DirectSession>(data);
            m_walker = std::make_unique<KeysetWalker>(*m_direct, forward);
        }
    }
    void layer() override
    {
        engine::Table& t = m_layer->table;
        if (m_forward) {
            t.next();
            if (t.eof()) t.first();
        } else {
            t.prior();
            if (t.bof()) t.last();
        }
    }
    void direct() override
    {
        if (!m_walker->step()) m_walker->start();
    }

private:
    bool m_forward;
    std::unique_ptr<LayerSession> m_layer;
    std::unique_ptr<DirectSession> m_direct;
    std::unique_ptr<KeysetWalker> m_walker;
};

// The open punch of an employee: refresh, then locate on Employee ID;Open.
class FindOpenWork : public Work {
public:
    FindOpenWork(const PunchData& data, int sides) : m_data(data)
    {
        if (sides & kLayer) m_layer = std::make_unique<LayerSession>(data, true);
        if (sides & kDirect) {
            m_direct = std::make_unique<DirectSession>(data);
            sqlite3* h = m_direct->handle();
            const DirectSql& sql = m_direct->sql;
            m_reread = std::make_unique<DirectStatement>(h, sql.select + " WHERE rowid = ?1");
            m_locate = std::make_unique<DirectStatement>(
                h, sql.select + " WHERE \"Employee ID\" = ?1 AND \"Open\" = ?2" + sql.order + " LIMIT 1");
            for (const auto& e : data.staff) m_staff.push_back(utf8(e));
            DirectStatement first(h, sql.select + sql.order + " LIMIT 1");
            first.step();
            first.readRow(m_current);
        }
    }
    void layer() override
    {
        m_layer->table.refresh();
        m_layer->table.locate(m_fields, {m_data.staff[m_layerNext++ % m_data.staff.size()], true});
    }
    void direct() override
    {
        m_reread->bindInteger(1, m_current[0].integer);
        const bool still = m_reread->step();
        if (still) m_reread->readRow(m_scratch);
        m_reread->reset();
        if (still) std::swap(m_current, m_scratch);
        m_locate->bindText(1, m_staff[m_directNext++ % m_staff.size()]);
        m_locate->bindInteger(2, 1);
        const bool found = m_locate->step();
        if (found) m_locate->readRow(m_scratch);
        m_locate->reset();
        if (found) std::swap(m_current, m_scratch);
    }

private:
    const PunchData& m_data;
    const QString m_fields = QStringLiteral("Employee ID;Open");
    std::unique_ptr<LayerSession> m_layer;
    std::unique_ptr<DirectSession> m_direct;
    std::unique_ptr<DirectStatement> m_reread, m_locate;
    std::vector<std::string> m_staff;
    size_t m_layerNext = 0;
    size_t m_directNext = 0;
    CellRow m_current, m_scratch;
};

// For scale only: one statement kept stepping, holding its read open throughout,
// which the layer deliberately never does.
void nextOpenCursor(benchmark::State& state, const PunchData* data)
{
    guarded(state, [&] {
        DirectSession s(*data);
        DirectStatement all(s.handle(), s.sql.select + s.sql.order);
        CellRow row;
        for (auto _ : state) {
            if (!all.step()) {
                all.reset();
                all.step();
            }
            all.readRow(row);
        }
    });
}

using WorkFactory = std::function<std::unique_ptr<Work>(const PunchData&, int)>;

template <typename W>
WorkFactory factory()
{
    return [](const PunchData& data, int sides) { return std::make_unique<W>(data, sides); };
}

WorkFactory walkFactory(bool forward)
{
    return [forward](const PunchData& data, int sides) { return std::make_unique<WalkWork>(data, sides, forward); };
}

void runSide(benchmark::State& state, const WorkFactory& make, const PunchData* data, int side)
{
    guarded(state, [&] {
        auto work = make(*data, side);
        if (side == kLayer) {
            for (auto _ : state) work->layer();
        } else {
            for (auto _ : state) work->direct();
        }
    });
}

double threadCpuNanoseconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

// Both sides in turns, each call timed on its own, the one going first changing
// every time: whatever else the machine does then falls on both alike.
void runPaired(benchmark::State& state, const WorkFactory& make, const PunchData* data)
{
    guarded(state, [&] {
        auto work = make(*data, kBoth);
        double wall[2] = {0, 0};
        double cpu[2] = {0, 0};
        bool layerFirst = true;
        auto timed = [&](int side) {
            const auto started = std::chrono::steady_clock::now();
            const double cpuStarted = threadCpuNanoseconds();
            if (side == 0) work->layer();
            else work->direct();
            cpu[side] += threadCpuNanoseconds() - cpuStarted;
            wall[side] += double(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now() - started)
                                     .count());
        };
        for (auto _ : state) {
            timed(layerFirst ? 0 : 1);
            timed(layerFirst ? 1 : 0);
            layerFirst = !layerFirst;
        }
        const double n = double(state.iterations()) * 1e3;  // nanoseconds to microseconds
        state.counters["layer_us"] = wall[0] / n;
        state.counters["direct_us"] = wall[1] / n;
        state.counters["ratio"] = wall[1] > 0 ? wall[0] / wall[1] : 0;
        state.counters["cpu_ratio"] = cpu[1] > 0 ? cpu[0] / cpu[1] : 0;
    });
}

// ---------------------------------------------------------------------------
// Query plans of the statements the layer actually runs.

int collectStatement(unsigned type, void* context, void* statement, void* text)
{
    if (type != SQLITE_TRACE_STMT) return 0;
    const char* x = static_cast<const char*>(text);
    if (x && x[0] == '-' && x[1] == '-') return 0;  // a trigger's own statements
    auto* seen = static_cast<std::vector<std::string>*>(context);
    const std::string sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
    if (std::find(seen->begin(), seen->end(), sql) == seen->end()) seen->push_back(sql);
    return 0;
}

// The columns a statement's WHERE names, as "Name" or rowid.
std::vector<std::string> whereColumns(const std::string& sql)
{
    std::vector<std::string> columns;
    const size_t where = sql.find(" WHERE ");
    if (where == std::string::npos) return columns;
    const size_t end = std::min(sql.find(" ORDER BY ", where), sql.size());
    const std::string clause = sql.substr(where, end - where);
    for (size_t at = clause.find('"'); at != std::string::npos; at = clause.find('"', at)) {
        const size_t close = clause.find('"', at + 1);
        const std::string name = clause.substr(at + 1, close - at - 1);
        if (std::find(columns.begin(), columns.end(), name) == columns.end()) columns.push_back(name);
        at = close + 1;
    }
    if (clause.find("rowid") != std::string::npos) columns.push_back("rowid");
    return columns;
}

// Prints the plan; false when SQLite scans the table, sorts, or tests a condition
// row by row over an index range instead of searching the index for it.
bool printPlan(sqlite3* db, const std::string& sql)
{
    DirectStatement plan(db, "EXPLAIN QUERY PLAN " + sql);
    bool sound = true;
    std::cout << "    " << sql << "\n";
    while (plan.step()) {
        const std::string detail = reinterpret_cast<const char*>(sqlite3_column_text(plan.get(), 3));
        const bool fullScan = detail.rfind("SCAN TABLE", 0) == 0 && detail.find(" USING ") == std::string::npos;
        const bool sorts = detail.find("TEMP B-TREE") != std::string::npos;
        std::string unsearched;
        if (detail.rfind("SEARCH TABLE", 0) == 0 || detail.rfind("SCAN TABLE", 0) == 0) {
            for (const auto& column : whereColumns(sql)) {
                const bool searched = detail.find(column + "=") != std::string::npos ||
                                      detail.find(column + ">") != std::string::npos ||
                                      detail.find(column + "<") != std::string::npos;
                if (!searched) unsearched += (unsearched.empty() ? "" : ", ") + column;
            }
        }
        sound = sound && !fullScan && !sorts && unsearched.empty();
        std::cout << "      -> " << detail;
        if (fullScan) std::cout << "   <-- FULL SCAN";
        if (sorts) std::cout << "   <-- SORTS";
        if (!unsearched.empty()) std::cout << "   <-- tests " << unsearched << " row by row";
        if (detail.rfind("SCAN TABLE", 0) == 0 && !fullScan && unsearched.empty())
            std::cout << "   (index order; LIMIT 1 stops at the first entry)";
        std::cout << "\n";
    }
    return sound;
}

void printPlans(const PunchData& data)
{
    engine::Database db;
    db.setDirectory(g_folder);
    db.open();
    engine::Table t(db);
    t.setTableName(data.tableName);
    std::vector<std::string> seen;
    sqlite3_trace_v2(db.handle(), SQLITE_TRACE_STMT, collectStatement, &seen);
    bool allSound = true;
    auto capture = [&](const char* what, const std::function<void()>& action) {
        seen.clear();
        action();
        std::cout << "  " << what << "\n";
        for (const auto& sql : seen) {
            if (sql.rfind("SELECT", 0) != 0) continue;  // attach, pragmas
            allSound = printPlan(db.handle(), sql) && allSound;
        }
    };
    const KeySample& key = data.keys.front();
    std::cout << "\nQuery plans of the layer's statements on " << utf8(data.tableName) << " (" << data.rows
              << " rows, primary index):\n";
    capture("open() - first row", [&] { t.open(); });
    capture("locate(\"Employee ID;In Time\")", [&] {
        if (!t.locate(QStringLiteral("Employee ID;In Time"), {key.employee, key.inTime}))
            throw std::runtime_error("sample key not found");
    });
    capture("next() inside an employee", [&] { t.next(); });
    capture("prior() inside an employee", [&] { t.prior(); });
    capture("refresh() + locate(\"Employee ID;Open\", true)", [&] {
        t.refresh();
        t.locate(QStringLiteral("Employee ID;Open"), {data.staff.front(), true});
    });
    capture("prior() from an employee's first row to the previous employee", [&] {
        t.locate(QStringLiteral("Employee ID"), {data.staff.front()});
        seen.clear();
        t.prior();
    });
    capture("next() from an employee's last row to the next employee", [&] {
        // The open punch is its employee's latest; staff[0] may have none, so find one that has.
        for (const auto& employee : data.staff)
            if (t.locate(QStringLiteral("Employee ID;Open"), {employee, true}) &&
                t.fieldByName(QStringLiteral("Employee ID")).asString() != QLatin1String("1500"))
                break;
        seen.clear();
        t.next();
    });
    sqlite3_trace_v2(db.handle(), 0, nullptr, nullptr);
    std::cout << (allSound ? "  Every statement searches an index: no full scan, no sort.\n"
                           : "  Marked statements scan, sort or test rows one by one: their cost grows with the "
                             "rows they pass.\n");
}

// ---------------------------------------------------------------------------
// Console output as usual, plus the layer/direct ratios at the end.

class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            if (run.error_occurred) continue;
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (!single && !median) continue;
            Times& t = m_times[run.run_name.function_name];
            t.real = run.GetAdjustedRealTime();
            t.cpu = run.GetAdjustedCPUTime();
            for (const char* counter : {"layer_us", "direct_us", "ratio", "cpu_ratio"}) {
                const auto it = run.counters.find(counter);
                if (it != run.counters.end()) t.counters[counter] = it->second.value;
            }
        }
    }

    void printSummary(const std::vector<std::string>& operations, const std::vector<std::string>& sizes) const
    {
        std::printf("\nLayer against direct SQLite, microseconds per operation (medians of the repetitions)\n"
                    "  separate: each side in runs of its own; paired: both sides in turns in one run,\n"
                    "  so that the load of the machine falls on both alike. The goal applies to the paired "
                    "ratio.\n\n");
        std::printf("%-10s %-4s | %10s %10s %6s | %10s %10s %6s %6s | %s\n", "operation", "rows", "layer", "direct",
                    "ratio", "layer", "direct", "ratio", "cpu", "goal <= 1.5");
        std::printf("%-15s | %29s | %36s |\n", "", "separate", "paired");
        for (const auto& op : operations) {
            for (const auto& size : sizes) {
                const Times* layer = find(op + "/layer/" + size);
                const Times* direct = find(op + "/direct/" + size);
                const Times* paired = find(op + "/paired/" + size);
                std::printf("%-10s %-4s |", op.c_str(), size.c_str());
                if (layer && direct)
                    std::printf(" %10.2f %10.2f %6.2f |", layer->real, direct->real, layer->real / direct->real);
                else
                    std::printf(" %29s |", "-");
                if (paired) {
                    const double ratio = paired->counter("ratio");
                    std::printf(" %10.2f %10.2f %6.2f %6.2f | %s\n", paired->counter("layer_us"),
                                paired->counter("direct_us"), ratio, paired->counter("cpu_ratio"),
                                ratio <= 1.5 ? "met" : "MISSED");
                } else {
                    std::printf(" %36s |\n", "-");
                }
            }
        }
        if (const Times* cursor = find("next/open-cursor/" + sizes.front()))
            std::printf("(for scale: stepping one statement that stays open costs %.2f us a row on %s)\n", cursor->real,
                        sizes.front().c_str());
        if (sizes.size() < 2) return;
        std::printf("\nGrowth from %s to %s rows: time on %s / time on %s (separate runs; paired runs)\n",
                    sizes.back().c_str(), sizes.front().c_str(), sizes.front().c_str(), sizes.back().c_str());
        for (const auto& op : operations) {
            std::printf("  %-10s", op.c_str());
            for (const char* side : {"layer", "direct"}) {
                const Times* big = find(op + "/" + side + "/" + sizes.front());
                const Times* small = find(op + "/" + side + "/" + sizes.back());
                const Times* pairedBig = find(op + "/paired/" + sizes.front());
                const Times* pairedSmall = find(op + "/paired/" + sizes.back());
                const std::string counter = std::string(side) + "_us";
                std::printf("  %-6s %6.2f; %6.2f", side, big && small ? big->real / small->real : 0.0,
                            pairedBig && pairedSmall ? pairedBig->counter(counter) / pairedSmall->counter(counter) : 0.0);
            }
            std::printf("\n");
        }
    }

private:
    struct Times {
        double real = 0;
        double cpu = 0;
        std::map<std::string, double> counters;
        double counter(const std::string& name) const
        {
            const auto it = counters.find(name);
            return it == counters.end() ? 0.0 : it->second;
        }
    };
    const Times* find(const std::string& name) const
    {
        const auto it = m_times.find(name);
        return it == m_times.end() ? nullptr : &it->second;
    }
    std::map<std::string, Times> m_times;
};

struct Operation {
    const char* name;
    WorkFactory make;
    bool writes;
};

const std::vector<Operation>& operations()
{
    static const std::vector<Operation> list = {
        {"open", factory<OpenWork>(), false},
        {"open-bare",
         [](const PunchData& data, int sides) { return std::make_unique<OpenWork>(data, sides, false); }, false},
        {"locate", factory<LocateWork>(), false},
        {"append", factory<AppendWork>(), true},  {"edit", factory<EditWork>(), true},
        {"next", walkFactory(true), false},       {"prior", walkFactory(false), false},
        {"find-open", factory<FindOpenWork>(), false},
    };
    return list;
}

void registerBenchmarks()
{
    for (const auto& op : operations()) {
        for (const auto& data : g_tables) {
            const std::string size = utf8(data.label);
            const std::string name = op.name;
            // Writes wait for the disk: longer runs to even out the sync times.
            const double minTime = op.writes ? 0.25 : 0.1;
            for (int side : {kLayer, kDirect}) {
                benchmark::RegisterBenchmark((name + (side == kLayer ? "/layer/" : "/direct/") + size).c_str(),
                                             runSide, op.make, &data, side)
                    ->Unit(benchmark::kMicrosecond)
                    ->UseRealTime()
                    ->MinTime(minTime);
            }
            benchmark::RegisterBenchmark((name + "/paired/" + size).c_str(), runPaired, op.make, &data)
                ->Unit(benchmark::kMicrosecond)
                ->UseRealTime()
                ->MinTime(minTime * 3)
                ->Repetitions(3);
            if (name == "next" && &data == &g_tables.front())
                benchmark::RegisterBenchmark(("next/open-cursor/" + size).c_str(), nextOpenCursor, &data)
                    ->Unit(benchmark::kMicrosecond)
                    ->UseRealTime()
                    ->MinTime(minTime);
        }
    }
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv)
{
    using namespace bench;
    // Repetitions run in random order, so that a busy moment of the machine does not
    // fall on one side of a pair only; the ratios use the medians. Flags given on the
    // command line come later and win.
    std::vector<char*> args{argv[0]};
    std::string repetitions = "--benchmark_repetitions=9";
    std::string interleaving = "--benchmark_enable_random_interleaving=true";
    std::string aggregates = "--benchmark_display_aggregates_only=true";
    args.insert(args.end(), {repetitions.data(), interleaving.data(), aggregates.data()});
    args.insert(args.end(), argv + 1, argv + argc);
    int count = int(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    argc = count;
    argv = args.data();
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    try {
        g_folder = benchFolder();
        engine::Database db;
        db.setDirectory(g_folder);
        db.open();
        std::cout << "Data folder: " << utf8(g_folder) << "\n";
        g_tables.push_back(preparePunchTable(db, QStringLiteral("Punch"), QStringLiteral("1M"), 500, 1000));
        g_tables.push_back(preparePunchTable(db, QStringLiteral("PunchSmall"), QStringLiteral("1k"), 5, 100));
        db.close();
        for (const auto& data : g_tables) {
            std::cout << "  " << utf8(data.tableName) << ": " << data.rows << " rows, " << data.employees
                      << " employees over " << data.workdays << " workdays, " << data.fileBytes / (1024 * 1024)
                      << " MiB, ";
            if (data.fillSeconds > 0) std::printf("created and filled in %.1f s\n", data.fillSeconds);
            else std::cout << "reused from an earlier run\n";
        }
        printPlans(g_tables.front());
    } catch (const std::exception& e) {
        std::cerr << "Set-up failed: " << e.what() << "\n";
        return 1;
    }
    std::cout << std::endl;

    registerBenchmarks();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::vector<std::string> names;
    for (const auto& op : operations()) names.push_back(op.name);
    std::vector<std::string> sizes;
    for (const auto& data : g_tables) sizes.push_back(utf8(data.label));
    reporter.printSummary(names, sizes);

    // Take the appended rows out again, so that the next run can reuse the files.
    try {
        for (const auto& data : g_tables) removeBenchRows(data);
    } catch (const std::exception& e) {
        std::cerr << "Removing the appended rows failed: " << e.what() << "\n";
    }
    benchmark::Shutdown();
    return 0;
}
