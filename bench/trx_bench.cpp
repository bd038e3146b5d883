// Timings of the transaction module beside the same work written against the SQLite
// C API, on a "Trx" of a million rows (500 employees over four years) and on a small
// one of a thousand rows:
//
//   find-open   TTrxDM::FindOpenTrx (refresh, then the employee's open row) against
//               one prepared SELECT of that row;
//   clock-in    AppendTrx, the clock screen's fields, PostTrx with the before-post rule
//               and its log row (logging on), committed to disk; against BEGIN, INSERT
//               of the log row, INSERT of the row, COMMIT on the same files with the
//               same durability (rollback journal, synchronous FULL);
//   archive     the archive form moving 10,000 closed rows into "TrxHist" in committed
//               batches of 26, against the same batches written directly (one run).
//
// Each data folder is made by the real creation script; its "Trx" is then filled by
// a bulk insert straight into TRX.DAT and kept for later runs ($QC_BENCH_DATA or the
// build folder). At the end the run prints module/direct ratios (goal: at most 1.5)
// and how each time grows from the small table to the large one (goal: flat).
//
// The clock-ins of both sides are timed in pairs (see clockInPaired). Repetitions give
// steadier medians:
//   trx_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>
#include <sqlcipher/sqlite3.h>

#include <QApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "data/DatabaseScript.h"
#include "data_modules.h"
#include "platform/engine/day_count.h"
#include "platform/engine/engine_error.h"
#include "platform/os/identity.h"
#include "reports/TransactionArchiveUnit.h"
#include "support/default_answers.h"

namespace {

// Clock-ins of the timings carry these employee IDs, so that a run can take them out.
constexpr const char* kBenchPrefix = "ZB";

constexpr const char* kTrxFields[] = {
    "Employee ID", "In Time", "In TimeZone", "Tiebreaker", "Out Time", "Out TimeZone", "Elapsed",
    "Overtime", "Pay Period", "Location", "Work Class", "Department", "In Time Override", "Out Time Override",
    "Department Override", "Location Override", "Work Class Override", "Record Edited", "Memo", "Long Memo",
    "Units Completed", "Trx Open", "Workstation ID", "User ID", "Date Updated", "Source"};

// ---------------------------------------------------------------------------
// Plain SQLite, as a program without the data layer would write it.

[[noreturn]] void fail(sqlite3* db, const std::string& what)
{
    // Builds the exception text from the connection's last error message, or from "no connection"
    // when the open itself left no handle, so a failing call reports both the SQL or action and
    // SQLite's reason.
    throw std::runtime_error(what + ": " + (db ? sqlite3_errmsg(db) : "no connection"));
}

// Owns one prepared statement for its whole life and finalizes it on destruction; copying is
// deleted so that no two objects finalize the same handle.
class Statement {
public:
    Statement(sqlite3* db, const std::string& sql) : m_db(db)
    {
        // A statement that fails to prepare throws here, so every constructed Statement holds a
        // usable handle.
        if (sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &m_stmt, nullptr) != SQLITE_OK) fail(db, sql);
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Text is bound with SQLITE_STATIC, so SQLite keeps only the pointer: the string must stay
    // alive and unchanged until the statement has been stepped and reset. Every caller passes a
    // string that outlives the step, such as a staff entry, a key in a vector or a member.
    void text(int i, const std::string& v) { sqlite3_bind_text(m_stmt, i, v.c_str(), int(v.size()), SQLITE_STATIC); }
    void real(int i, double v) { sqlite3_bind_double(m_stmt, i, v); }
    void integer(int i, sqlite3_int64 v) { sqlite3_bind_int64(m_stmt, i, v); }
    void null(int i) { sqlite3_bind_null(m_stmt, i); }
    // Returns true while a row is ready and false once the statement is done; any other result
    // code throws with the statement's SQL text, so a caller never has to test a code itself.
    bool step()
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW) return true;
        if (rc != SQLITE_DONE) fail(m_db, sqlite3_sql(m_stmt));
        return false;
    }
    // Reset also clears every binding, so a parameter that is not bound again before the next step
    // runs as NULL; each loop in this file binds all of its parameters again for every row.
    void reset()
    {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
    // Raw handle for the column reads and calls that the wrapper does not cover, such as
    // sqlite3_column_count and sqlite3_bind_value.
    sqlite3_stmt* get() const { return m_stmt; }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

// A connection laid out as the engine lays out its own: a small main file of its own
// in the data folder, the table files attached, rollback journal, synchronous FULL.
class Connection {
public:
    // The main database is a small file named ".direct-bench.db" in the data folder; the table
    // files are attached to it afterwards, as the class comment describes.
    explicit Connection(const std::string& folder)
    {
        const std::string anchor = folder + "/.direct-bench.db";
        if (sqlite3_open_v2(anchor.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
            fail(m_db, "open " + anchor);
        // Waits up to 15 seconds for a lock instead of failing at once, since the program's own
        // connection to the same files can be holding one.
        sqlite3_busy_timeout(m_db, 15000);
        exec("PRAGMA main.journal_mode = DELETE");
        exec("PRAGMA main.synchronous = FULL");
    }
    // sqlite3_close_v2 defers the close while statements are unfinalized, so a Connection declared
    // before its Statements, as in every function here, is closed after they are finalized.
    ~Connection() { sqlite3_close_v2(m_db); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* handle() const { return m_db; }
    // Runs one or more SQL statements with no result rows; the error text SQLite allocates is
    // copied before it is freed, with "?" when SQLite gave none.
    void exec(const std::string& sql)
    {
        char* error = nullptr;
        if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string text = error ? error : "?";
            sqlite3_free(error);
            throw std::runtime_error(sql + ": " + text);
        }
    }
    // The path and the key are bound as parameters, but the alias is spliced into the SQL between
    // double quotes, so it must be a plain name without quotes. The key defaults to an empty
    // string; only the "EMPL" attach passes the table password.
    void attach(const std::string& path, const std::string& alias, const std::string& key = {})
    {
        Statement attach(m_db, "ATTACH DATABASE ?1 AS \"" + alias + "\" KEY ?2");
        attach.text(1, path);
        attach.text(2, key);
        attach.step();
        // journal_mode and synchronous are settings of each database rather than of the
        // connection, so every attached file is given the same rollback journal and full sync as
        // the main one.
        exec("PRAGMA \"" + alias + "\".journal_mode = DELETE");
        exec("PRAGMA \"" + alias + "\".synchronous = FULL");
    }

private:
    sqlite3* m_db = nullptr;
};

// ---------------------------------------------------------------------------
// The data folders.

struct Folder {
    // Used in the benchmark names, for example "find-open/module/1M", and in the summary's keys.
    std::string label;   // "1M", "1k"
    QString path;        // with a trailing "/"
    int employees = 0;
    int workdays = 0;
    // Rows the filled "Trx" should hold, employees times workdays times two; also the count the
    // reuse check compares against.
    qint64 rows = 0;
    double fillSeconds = 0;  // 0 when an earlier run's folder was reused
    // Shuffled with a fixed seed, so the finds jump between employees instead of walking in key
    // order, and every run visits them in the same order.
    std::vector<std::string> staff;  // every employee ID, in a fixed random order
};

// Zero-pads to five digits so that text order matches number order: e = 0 gives "E00001" and e = 9
// gives "E00010", which lets the archive select employees by a text range.
std::string employeeId(int e)
{
    char id[16];
    std::snprintf(id, sizeof id, "E%05d", e + 1);
    return id;
}

// Day 0 is 2021-01-04 and each further day is one calendar day later, so 1,000 workdays run on
// consecutive days without gaps for weekends.
double dayStart(int day)
{
    return engine::toDays(QDate(2021, 1, 4).addDays(day));
}

// Two punches a day per employee, 08:00-12:00 and 12:30-16:30 give or take a few
// minutes; the last afternoon of four employees in five is still open.
void fillTrx(const Folder& f)
{
    // Writes straight into TRX.DAT through an attach of its own, so the million rows bypass the
    // module entirely; the attach passes no key.
    Connection c(f.path.toStdString());
    c.attach((f.path + QStringLiteral("TRX.DAT")).toStdString(), "bulk");
    // A negative cache_size is in kibibytes: -262144 gives a 256 MiB page cache for the bulk load.
    c.exec("PRAGMA cache_size = -262144");
    // The whole fill is one transaction, so the million inserts pay for a single durable commit.
    c.exec("BEGIN");
    Statement insert(c.handle(),
                     "INSERT INTO \"bulk\".\"Trx\" (\"Employee ID\", \"In Time\", \"In TimeZone\", \"Tiebreaker\", "
                     "\"Out Time\", \"Out TimeZone\", \"Elapsed\", \"Pay Period\", \"Location\", \"Work Class\", "
                     "\"Department\", \"In Time Override\", \"Out Time Override\", \"Department Override\", "
                     "\"Location Override\", \"Work Class Override\", \"Record Edited\", \"Memo\", \"Trx Open\", "
                     "\"Workstation ID\", \"User ID\", \"Date Updated\", \"Source\") VALUES "
                     "(?1, ?2, 5, ?3, ?4, ?5, ?6, 'W', ?7, ?8, ?9, 0, 0, 0, 0, 0, 0, ?10, ?11, 'CLOCK1', 'CLERK', ?12, 'C')");
    const std::string locations[] = {"NORTH", "SOUTH", "DOCK"};
    const std::string classes[] = {"SHOP", "OFFICE", "YARD", "DRIVER"};
    const std::string departments[] = {"ASSEMBLY", "SHIPPING", "ADMIN"};
    const std::string memo = "Covered a shift";
    // Fixed seed: a rebuilt folder gets the same jitter and memos each time.
    std::mt19937 random(20240603);
    sqlite3_int64 tiebreaker = 0;
    for (int e = 0; e < f.employees; ++e) {
        const std::string id = employeeId(e);
        // Employees whose index is a multiple of five (0, 5, 10, ...) end with every row closed;
        // the other four in five keep their last afternoon open.
        const bool endsOpen = e % 5 != 0;
        for (int d = 0; d < f.workdays; ++d) {
            for (int half = 0; half < 2; ++half) {
                // Jitter is a whole number of minutes from -5 to +5, drawn once per punch and
                // shared by its in and out times, so each punch lasts exactly four hours.
                const int jitter = int(random() % 11) - 5;
                // Times are day counts with minutes as fractions of 1440: the morning runs from
                // minute 480 (08:00) to 720 (12:00) and the afternoon from 750 (12:30) to 990
                // (16:30). For day 0, afternoon, jitter +3, the in time is dayStart(0) + 753/1440.
                const double in = engine::canonicalDays(dayStart(d) + (half ? 750 + jitter : 480 + jitter) / 1440.0);
                const double out = engine::canonicalDays(dayStart(d) + (half ? 990 + jitter : 720 + jitter) / 1440.0);
                // Only the final workday's afternoon row can be open, so an employee has at most
                // one open row.
                const bool open = endsOpen && d == f.workdays - 1 && half == 1;
                insert.text(1, id);
                insert.real(2, in);
                // Tiebreakers are given explicitly, counting up from 1 across all rows, so the
                // last one equals the number of rows filled.
                insert.integer(3, ++tiebreaker);
                // An open row has out time 0 and zone 0, and NULL as its elapsed time; a closed
                // row has out minus in, four hours for every punch.
                insert.real(4, open ? 0.0 : out);
                insert.integer(5, open ? 0 : 5);
                if (open) insert.null(6);
                else insert.real(6, out - in);
                insert.text(7, locations[e % 3]);
                insert.text(8, classes[(e + d) % 4]);
                insert.text(9, departments[e % 3]);
                // About one row in 40 gets a memo; the rest get NULL.
                if (random() % 40 == 0) insert.text(10, memo);
                else insert.null(10);
                insert.integer(11, open ? 1 : 0);
                // Date Updated takes the planned out time, on the open row as well, even though
                // its Out Time is stored as 0.
                insert.real(12, out);
                insert.step();
                insert.reset();
            }
        }
    }
    // Raises the file's counter for "Tiebreaker" to the last number used (1,000,000 on the large
    // folder), so numbering from the counter continues after the filled rows.
    c.exec("UPDATE \"bulk\".\"_autoinc\" SET \"last\" = " + std::to_string(tiebreaker) +
           " WHERE \"field\" = 'Tiebreaker'");
    c.exec("COMMIT");
}

qint64 trxRows(const Folder& f)
{
    Connection c(f.path.toStdString());
    c.attach((f.path + QStringLiteral("TRX.DAT")).toStdString(), "chk");
    Statement count(c.handle(), "SELECT count(*) FROM \"chk\".\"Trx\"");
    // count(*) always yields one row, so -1 appears only if the step reports no row; any value
    // other than f.rows makes prepareFolder rebuild the folder.
    return count.step() ? sqlite3_column_int64(count.get(), 0) : -1;
}

// Takes out the rows the clock-in timings added.
void removeBenchRows(const Folder& f)
{
    // The rows are deleted from "Trx" and "TrxLog" in a single transaction, so either both files
    // lose them or neither does.
    Connection c(f.path.toStdString());
    c.attach((f.path + QStringLiteral("TRX.DAT")).toStdString(), "trx");
    c.attach((f.path + QStringLiteral("TRXLOG.DAT")).toStdString(), "log");
    c.exec("BEGIN");
    // Only clock-in IDs start with "ZB", while the filled IDs start with "E", so the pattern
    // leaves the generated rows alone.
    const std::string like = std::string(" WHERE \"Employee ID\" LIKE '") + kBenchPrefix + "%'";
    c.exec("DELETE FROM \"trx\".\"Trx\"" + like);
    c.exec("DELETE FROM \"log\".\"TrxLog\"" + like);
    c.exec("COMMIT");
}

Folder prepareFolder(const QString& root, const std::string& label, int employees, int workdays)
{
    Folder f;
    f.label = label;
    f.path = root + QStringLiteral("/") + QString::fromStdString(label) + QStringLiteral("/");
    f.employees = employees;
    f.workdays = workdays;
    // 500 employees over 1,000 workdays gives 500 × 1000 × 2 = 1,000,000 rows; 50 employees over
    // 10 days gives 1,000.
    f.rows = qint64(employees) * workdays * 2;
    // An existing folder is reused only if, after the previous clock-ins are removed, "Trx" holds
    // exactly the expected count. A run stopped while archived rows were still in "TrxHist" leaves
    // fewer rows in "Trx", so that folder is rebuilt.
    bool reuse = QFileInfo::exists(f.path + QStringLiteral("TRX.DAT"));
    if (reuse) {
        removeBenchRows(f);
        reuse = trxRows(f) == f.rows;
    }
    if (!reuse) {
        QElapsedTimer timer;
        timer.start();
        // A rebuild starts from an empty folder, so no stale table file can survive it.
        QDir(f.path).removeRecursively();
        if (!QDir().mkpath(f.path)) throw std::runtime_error("cannot create " + f.path.toStdString());
        // The tables are created by the same creation script and table password the program uses;
        // the database is closed before fillTrx opens its own connection to TRX.DAT.
        engine::Database db;
        db.setDirectory(f.path);
        db.open();
        RunDatabaseCreationScript(db, TSettingsForm::TablePassword());
        db.close();
        fillTrx(f);
        // Measured only on a rebuild; a reused folder keeps 0, which main prints as "kept from an
        // earlier run".
        f.fillSeconds = double(timer.nsecsElapsed()) / 1e9;
    }
    // The staff list is rebuilt on every run, reused folder or not, from the same IDs the fill
    // used.
    for (int e = 0; e < employees; ++e) f.staff.push_back(employeeId(e));
    std::shuffle(f.staff.begin(), f.staff.end(), std::mt19937(7));
    return f;
}

// ---------------------------------------------------------------------------
// The program's modules, connected to one data folder at a time.

struct Program : bench::DataModules {
    // Logging is switched on so that PostTrx also writes a log row, the same work as the direct
    // side's insert into "TrxLog".
    Program() { settings.TrxLogging = true; }
    void use(const Folder& f) { DataModules::use(f.path); }
};

Program* g_program = nullptr;
// The order matters: the summary takes the first folder as the large one and the last as the small
// one, and the archive is registered only for the first.
std::vector<Folder> g_folders;  // the million rows first
// Counts clock-ins across every run and both folders, so no clock-in ID is ever repeated within
// one process.
int g_clockIns = 0;

template <typename Body>
void guarded(benchmark::State& state, Body body)
{
    // Runs one benchmark's body so that an engine error or any standard exception marks only that
    // benchmark as failed, with its message, and the remaining benchmarks still run.
    try {
        body();
    } catch (const engine::EngineError& e) {
        // EngineError is caught first, so its own message is reported rather than the generic
        // text.
        state.SkipWithError(e.message().toStdString().c_str());
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

// A clock-in well after the generated punches, for an employee of its own.
struct ClockIn {
    std::string employee;
    double inTime;
};

// Gives every clock-in its own employee and its own minute: the third call yields "ZB000003" at
// 2030-01-01 plus 3/1440 days. Because a new ID has no earlier rows, no employee ever gets a
// second open row, and every punch falls after all the filled ones.
ClockIn nextClockIn()
{
    ++g_clockIns;
    char id[16];
    std::snprintf(id, sizeof id, "%s%06d", kBenchPrefix, g_clockIns);
    return {id, engine::canonicalDays(engine::toDays(QDate(2030, 1, 1)) + g_clockIns / 1440.0)};
}

// ---------------------------------------------------------------------------

void findOpenModule(benchmark::State& state, const Folder* f)
{
    // The folder switch and the conversion of the IDs to QString happen before the timed loop, so
    // only FindOpenTrx is measured.
    guarded(state, [&] {
        g_program->use(*f);
        std::vector<QString> staff;
        for (const auto& id : f->staff) staff.push_back(QString::fromStdString(id));
        size_t i = 0;
        // DoNotOptimize keeps the result alive, so the call cannot be dropped as unused.
        for (auto _ : state) benchmark::DoNotOptimize(TrxDM->FindOpenTrx(staff[i++ % staff.size()]));
    });
}

void findOpenDirect(benchmark::State& state, const Folder* f)
{
    guarded(state, [&] {
        Connection c(f->path.toStdString());
        // Only TRX.DAT is attached, without a key, the same way the fill wrote it.
        c.attach((f->path + QStringLiteral("TRX.DAT")).toStdString(), "Trx");
        std::string select = "SELECT rowid";
        // The SELECT returns rowid followed by the 26 columns of kTrxFields, 27 columns in all.
        for (const char* field : kTrxFields) select += std::string(", \"") + field + "\"";
        // The statement is prepared once outside the loop; each iteration only binds, steps and
        // resets it, just as a program would reuse a prepared query. ORDER BY with LIMIT 1 picks
        // the earliest open row by in time, tiebreaker and rowid.
        Statement find(c.handle(), select + " FROM \"Trx\".\"Trx\" WHERE \"Employee ID\" = ?1 AND \"Trx Open\" = 1 "
                                            "ORDER BY \"Employee ID\", \"In Time\", \"Tiebreaker\", rowid LIMIT 1");
        // Read once, because the column count of a prepared statement does not change between
        // steps.
        const int columns = sqlite3_column_count(find.get());
        size_t i = 0;
        for (auto _ : state) {
            find.text(1, f->staff[i++ % f->staff.size()]);
            if (find.step()) {
                // Copied out as a program keeps a row it found.
                for (int col = 0; col < columns; ++col) {
                    switch (sqlite3_column_type(find.get(), col)) {
                        case SQLITE_INTEGER:
                            benchmark::DoNotOptimize(sqlite3_column_int64(find.get(), col));
                            break;
                        case SQLITE_FLOAT:
                            benchmark::DoNotOptimize(sqlite3_column_double(find.get(), col));
                            break;
                        case SQLITE_NULL:
                            break;
                        // Text and blob columns both land here and are copied into a std::string
                        // of exactly column_bytes length. The text pointer is fetched before the
                        // length, the order SQLite needs for the length to match that text.
                        default: {
                            std::string text(reinterpret_cast<const char*>(sqlite3_column_text(find.get(), col)),
                                             size_t(sqlite3_column_bytes(find.get(), col)));
                            benchmark::DoNotOptimize(text);
                        }
                    }
                }
            }
            // Runs whether or not a row was found, and clears the employee binding before the next
            // iteration binds a new one.
            find.reset();
        }
    });
}

// Copies a found row out of its statement, as a program keeps a row it found.
void copyOut(sqlite3_stmt* statement)
{
    const int columns = sqlite3_column_count(statement);
    for (int col = 0; col < columns; ++col) {
        switch (sqlite3_column_type(statement, col)) {
            case SQLITE_INTEGER:
                benchmark::DoNotOptimize(sqlite3_column_int64(statement, col));
                break;
            case SQLITE_FLOAT:
                benchmark::DoNotOptimize(sqlite3_column_double(statement, col));
                break;
            case SQLITE_NULL:
                break;
            default: {
                std::string text(reinterpret_cast<const char*>(sqlite3_column_text(statement, col)),
                                 size_t(sqlite3_column_bytes(statement, col)));
                benchmark::DoNotOptimize(text);
            }
        }
    }
}

// The employees of a folder, stored once through the employee module.
void ensureEmployees(const Folder& f)
{
    // The rows are stored through the module, so EMPL.DAT holds them in whatever form the module
    // writes; the direct side later reads them with the table password.
    g_program->use(f);
    engine::Table& empl = EmplDM->Empl;
    // Any folder that already holds at least as many employees, a reused one for example, is left
    // untouched; the check is on the count alone.
    if (empl.recordCount() >= f.employees) return;
    // All missing employees are appended in one transaction; IDs that are already present are
    // skipped, so running it again adds no duplicates.
    DM->DB.startTransaction();
    for (int e = 0; e < f.employees; ++e) {
        const QString id = QString::fromStdString(employeeId(e));
        if (EmplDM->FindEmployee(id)) continue;
        empl.append();
        empl.fieldByName(QStringLiteral("Employee ID")).setValue(id);
        // Names follow the IDs: e = 0 gives "E00001" named "EMPLOYEE 1".
        empl.fieldByName(QStringLiteral("Employee Name")).setValue(QStringLiteral("EMPLOYEE %1").arg(e + 1));
        empl.fieldByName(QStringLiteral("Pay Period")).setValue(QStringLiteral("W"));
        empl.post();
    }
    DM->DB.commit();
}

// Leaving the ID at the clock screen: the employee found by his ID, then his open
// transaction, if any.
void leaveIdModule(benchmark::State& state, const Folder* f)
{
    guarded(state, [&] {
        // The employees are made before the timed loop, so their creation never counts toward the
        // timing.
        ensureEmployees(*f);
        std::vector<QString> staff;
        for (const auto& id : f->staff) staff.push_back(QString::fromStdString(id));
        size_t i = 0;
        for (auto _ : state) {
            const QString& id = staff[i++ % staff.size()];
            // The open-transaction lookup runs only when the employee is found, as on the clock
            // screen; every staff ID was stored by ensureEmployees, so each iteration does both
            // lookups.
            if (EmplDM->FindEmployee(id)) benchmark::DoNotOptimize(TrxDM->FindOpenTrx(id));
        }
    });
}

void leaveIdDirect(benchmark::State& state, const Folder* f)
{
    guarded(state, [&] {
        ensureEmployees(*f);
        Connection c(f->path.toStdString());
        c.attach((f->path + QStringLiteral("TRX.DAT")).toStdString(), "Trx");
        // Unlike TRX.DAT, the employee file is attached with the table password as its key.
        c.attach((f->path + QStringLiteral("EMPL.DAT")).toStdString(), "EMPL", TSettingsForm::TablePassword().toStdString());
        // "rowid, *" copies out the whole employee row, as a program would keep the employee it
        // found.
        Statement employee(c.handle(), "SELECT rowid, * FROM \"EMPL\".\"EMPL\" WHERE \"Employee ID\" = ?1 LIMIT 1");
        std::string select = "SELECT rowid";
        for (const char* field : kTrxFields) select += std::string(", \"") + field + "\"";
        Statement find(c.handle(), select + " FROM \"Trx\".\"Trx\" WHERE \"Employee ID\" = ?1 AND \"Trx Open\" = 1 "
                                            "ORDER BY \"Employee ID\", \"In Time\", \"Tiebreaker\", rowid LIMIT 1");
        size_t i = 0;
        for (auto _ : state) {
            const std::string& id = f->staff[i++ % f->staff.size()];
            employee.text(1, id);
            if (employee.step()) {
                copyOut(employee.get());
                find.text(1, id);
                if (find.step()) copyOut(find.get());
                // find is reset only when it was stepped, and employee is reset every time; each
                // reset also clears that statement's binding.
                find.reset();
            }
            employee.reset();
        }
    });
}

// The clock screen's clock-in through the module: append, fields, post with the rule
// and its log row, on disk when PostTrx returns.
void moduleClockIn(const ClockIn& punch)
{
    // The fields set here match the constant values of the direct INSERT; Tiebreaker, Workstation
    // ID, User ID and Date Updated are not set here and are left to PostTrx's before-post rule, as
    // the header describes.
    TTrxDM& m = *TrxDM;
    m.AppendTrx();
    m.TrxEmployeeID->setValue(QString::fromStdString(punch.employee));
    m.TrxInTime->setValue(punch.inTime);
    m.TrxInTimeZone->setValue(5);
    m.TrxOutTime->setValue(0.0);
    m.TrxOutTimeZone->setValue(0);
    m.TrxPayPeriod->setValue(QStringLiteral("W"));
    m.TrxLocation->setValue(QStringLiteral("NORTH"));
    m.TrxWorkClass->setValue(QStringLiteral("SHOP"));
    m.TrxDepartment->setValue(QStringLiteral("ASSEMBLY"));
    m.TrxInTimeOverride->setValue(false);
    m.TrxOutTimeOverride->setValue(false);
    m.TrxDepartmentOverride->setValue(false);
    m.TrxLocationOverride->setValue(false);
    m.TrxWorkClassOverride->setValue(false);
    m.TrxMemo->setValue(QStringLiteral("Covered a shift"));
    m.TrxTrxOpen->setValue(true);
    m.TrxSource->setValue(QStringLiteral("C"));
    // Returns once the row and its log row are committed, per the header, so the time measured
    // includes the wait for the disk.
    m.PostTrx();
}

// The same clock-in written directly: the log row and the row in one transaction.
class DirectClockIn {
public:
    // All five statements are prepared once, here, so a timed run only binds, steps and resets
    // them.
    explicit DirectClockIn(const Folder& f) : m_connection(f.path.toStdString())
    {
        m_connection.attach((f.path + QStringLiteral("TRX.DAT")).toStdString(), "Trx");
        m_connection.attach((f.path + QStringLiteral("TRXLOG.DAT")).toStdString(), "TrxLog");
        // BEGIN and COMMIT are prepared statements too, so no SQL is parsed during a timed
        // clock-in.
        m_begin = std::make_unique<Statement>(m_connection.handle(), "BEGIN");
        m_commit = std::make_unique<Statement>(m_connection.handle(), "COMMIT");
        // "Transaction No" is the log file's row number: it is taken from the file's
        // counter, which the engine numbers from too. The tie-breaker of "Trx" is left
        // empty: the file's own trigger numbers it from its counter.
        m_number = std::make_unique<Statement>(
            m_connection.handle(),
            "UPDATE \"TrxLog\".\"_autoinc\" SET \"last\" = \"last\" + 1 WHERE \"field\" = 'Transaction No'");
        // The subselect reads the counter value m_number has just raised, within the same
        // transaction, so the UPDATE must be stepped before this INSERT; in the other order the
        // log row would get the previous transaction's number.
        m_log = std::make_unique<Statement>(
            m_connection.handle(),
            "INSERT INTO \"TrxLog\".\"TrxLog\" (\"Transaction No\", \"Employee ID\", \"Time\", \"In or Out\", "
            "\"Work Class\", \"Department\", \"Location\", \"Memo\", \"In Time Override\", \"Department Override\", "
            "\"Location Override\", \"Work Class Override\", \"Workstation ID\", \"User ID\", \"Source\") VALUES "
            "((SELECT \"last\" FROM \"TrxLog\".\"_autoinc\" WHERE \"field\" = 'Transaction No'), ?1, ?2, 'I', "
            "'SHOP', 'ASSEMBLY', 'NORTH', 'Covered a shift', 0, 0, 0, 0, ?3, ?4, 'C')");
        // Elapsed, Overtime and Tiebreaker are left out of the column list; per the comment above,
        // the file's trigger numbers the tiebreaker.
        m_trx = std::make_unique<Statement>(
            m_connection.handle(),
            "INSERT INTO \"Trx\".\"Trx\" (\"Employee ID\", \"In Time\", \"In TimeZone\", \"Out Time\", "
            "\"Out TimeZone\", \"Pay Period\", \"Location\", \"Work Class\", \"Department\", "
            "\"In Time Override\", \"Out Time Override\", \"Department Override\", \"Location Override\", "
            "\"Work Class Override\", \"Memo\", \"Trx Open\", \"Workstation ID\", \"User ID\", "
            "\"Date Updated\", \"Source\") VALUES (?1, ?2, 5, 0.0, 0, 'W', 'NORTH', 'SHOP', 'ASSEMBLY', "
            "0, 0, 0, 0, 0, 'Covered a shift', 1, ?3, ?4, ?5, 'C')");
    }

    void run(const ClockIn& punch)
    {
        // Date Updated is the current time as a day count, taken before BEGIN so that the
        // transaction covers only database work.
        const double updated = engine::toDays(QDateTime::currentDateTime());
        // The order is BEGIN, counter, log row, transaction row, COMMIT; with synchronous FULL,
        // the COMMIT returns only after the journal and the files are synced.
        m_begin->step();
        m_begin->reset();
        m_number->step();
        m_number->reset();
        m_log->text(1, punch.employee);
        m_log->real(2, punch.inTime);
        m_log->text(3, m_workstation);
        m_log->text(4, m_user);
        m_log->step();
        m_log->reset();
        m_trx->text(1, punch.employee);
        m_trx->real(2, punch.inTime);
        m_trx->text(3, m_workstation);
        m_trx->text(4, m_user);
        m_trx->real(5, updated);
        m_trx->step();
        m_trx->reset();
        m_commit->step();
        m_commit->reset();
    }

private:
    // Declared before the statements, so it is destroyed after them: the unique_ptrs finalize
    // every statement before the connection closes.
    Connection m_connection;
    std::unique_ptr<Statement> m_begin, m_commit, m_number, m_log, m_trx;
    // The stamps of the before-post rule; a plain program reads the identity once.
    const std::string m_workstation = os::computerName().toUpper().left(kWorkstationIDWidth).toStdString();
    // Upper-cased and cut to the fields' widths, so the strings fit the "Workstation ID" and "User
    // ID" columns.
    const std::string m_user = os::userName().toUpper().left(kUserIDWidth).toStdString();
};

// Takes its vector by value, so sorting leaves the caller's samples as they are. Returns 0 for an
// empty set. For {3, 1, 2}, the sorted middle is 2; for {4, 1, 3, 2}, it is (2 + 3) / 2 = 2.5.
double median(std::vector<double> values)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// A clock-in waits for the disk, and on a shared machine the wait changes from one
// moment to the next. Each iteration therefore makes one clock-in each way, the side
// that goes first taking turns, so that both meet the same disk; the medians of the
// two sides are the counters "module" and "direct" (microseconds).
void clockInPaired(benchmark::State& state, const Folder* f)
{
    guarded(state, [&] {
        // The module is switched to the folder before the direct connection opens, so both sides
        // write to the same files in the same state.
        g_program->use(*f);
        DirectClockIn direct(*f);
        std::vector<double> moduleTimes;
        std::vector<double> directTimes;
        using Clock = std::chrono::steady_clock;
        // Converts steady_clock durations to microseconds as doubles, the unit of the counters.
        auto microseconds = [](Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); };
        bool moduleFirst = true;
        for (auto _ : state) {
            for (int side = 0; side < 2; ++side) {
                // The punch is built outside the timed span, so only the clock-in itself is
                // measured.
                const ClockIn punch = nextClockIn();
                // With moduleFirst true, side 0 is the module and side 1 is direct; the next
                // iteration swaps them, so each side goes first in half of the iterations.
                const bool module = (side == 0) == moduleFirst;
                const auto start = Clock::now();
                if (module) moduleClockIn(punch);
                else direct.run(punch);
                (module ? moduleTimes : directTimes).push_back(microseconds(Clock::now() - start));
            }
            moduleFirst = !moduleFirst;
        }
        // Set once after the loop as plain values, the medians of every single clock-in;
        // RatioReporter reads these two counters in place of the benchmark's own time per
        // iteration, which covers both clock-ins.
        state.counters["module"] = median(moduleTimes);
        state.counters["direct"] = median(directTimes);
    });
}

// ---------------------------------------------------------------------------
// The plan of FindOpenTrx's search: the one-open-row index, not a walk through the
// employee's years of rows.

void traceStatement(void* context, const char* sql)
{
    // The sqlite3_trace callback: the context is the vector passed at registration, and each
    // statement's text is appended as SQLite starts to run it.
    static_cast<std::vector<std::string>*>(context)->push_back(sql);
}

void printFindOpenPlan(const Folder& f)
{
    // Traces the engine's own connection, so every statement one FindOpenTrx call runs is seen,
    // the refresh before the lookup included.
    g_program->use(f);
    std::vector<std::string> seen;
    sqlite3* db = DM->DB.handle();
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    // sqlite3_trace is deprecated in SQLite, so the warning is muted only around the two calls
    // that set and remove the callback.
    sqlite3_trace(db, traceStatement, &seen);
    TrxDM->FindOpenTrx(QString::fromStdString(f.staff.front()));
    sqlite3_trace(db, nullptr, nullptr);
#pragma GCC diagnostic pop
    std::cout << "\nQuery plan of FindOpenTrx on " << f.label << " rows:\n";
    for (const auto& sql : seen) {
        // rfind with position 0 tests for the prefix "SELECT" at the very start, with matching
        // case; all other traced statements are skipped.
        if (sql.rfind("SELECT", 0) != 0) continue;
        std::cout << "  " << sql.substr(0, 200) << (sql.size() > 200 ? "..." : "") << "\n";
        sqlite3_stmt* plan = nullptr;
        const std::string explain = "EXPLAIN QUERY PLAN " + sql;
        // A statement whose plan cannot be prepared is skipped without a message, and the
        // remaining plans still print.
        if (sqlite3_prepare_v2(db, explain.c_str(), -1, &plan, nullptr) != SQLITE_OK) continue;
        while (sqlite3_step(plan) == SQLITE_ROW)
            std::cout << "    -> " << reinterpret_cast<const char*>(sqlite3_column_text(plan, 3)) << "\n";
        sqlite3_finalize(plan);
    }
}

// ---------------------------------------------------------------------------

// ---------------------------------------------------------------------------
// The archive: the closed rows of five employees (10,000 on the million-row folder)
// moved into "TrxHist" by the archive form, in committed batches of 26, beside the
// same batches written directly (keys read once; then per row a SELECT by key, an
// INSERT into the history and a DELETE, and a durable COMMIT every 26 rows). Each
// side takes its own five employees; afterwards the rows go back into "Trx" untimed.


constexpr int kArchivedEmployees = 5;

// Replaces the form's reading of its selection with fixed criteria, so OKButtonClick can run
// without anyone filling in the form. Dates from 2000 to the end of 2099 take in every generated
// row; the employee range E00001 to E00005 is the module's five.
class BenchArchive : public TTransactionArchiveForm {
protected:
    bool ReadSelection(TSelectionCriteria& criteria) const override
    {
        criteria.Start = QDateTime(QDate(2000, 1, 1), QTime(0, 0));
        criteria.Cutoff = QDateTime(QDate(2099, 12, 31), QTime(23, 59));
        criteria.PayPeriodCode = QStringLiteral("L");
        criteria.StartingEmpl = QString::fromStdString(employeeId(0));
        criteria.EndingEmpl = QString::fromStdString(employeeId(kArchivedEmployees - 1));
        return true;
    }
};

// The 24 columns copied into "TrxHist", bound as parameters ?1 to ?24 of the history insert; the
// cutoff is bound as ?25, so the insert's parameter numbers depend on this count.
constexpr const char* kHistoryCopied[] = {
    "Employee ID", "In Time", "In TimeZone", "Out Time", "Out TimeZone", "Pay Period", "Elapsed", "Overtime",
    "Location", "Work Class", "Department", "In Time Override", "Out Time Override", "Department Override",
    "Location Override", "Work Class Override", "Record Edited", "Memo", "Long Memo", "Workstation ID",
    "User ID", "Date Updated", "Source", "Units Completed"};

// Joins the names as quoted identifiers, each preceded by the prefix: columnList("T.") would give
// T."Employee ID", T."In Time", and so on. Every caller here passes "".
std::string columnList(const char* prefix)
{
    std::string list;
    for (const char* name : kHistoryCopied) list += std::string(list.empty() ? "" : ", ") + prefix + "\"" + name + "\"";
    return list;
}

// The direct side: returns the rows it moved.
int directArchive(const Folder& f, int firstEmployee)
{
    Connection c(f.path.toStdString());
    c.attach((f.path + QStringLiteral("TRX.DAT")).toStdString(), "Trx");
    c.attach((f.path + QStringLiteral("TRXHIST.DAT")).toStdString(), "TrxHist");
    struct Key {
        std::string employee;
        double inTime;
        sqlite3_int64 tiebreaker;
    };
    std::vector<Key> keys;
    {
        // Open rows have out time 0, which already passes the cutoff test, so it is NOT "Trx Open"
        // that keeps them out. On the large folder, E00006 has 2,000 closed rows and E00007 to
        // E00010 have 1,999 each: 9,996 keys, the same count as the module's five.
        Statement select(c.handle(),
                         "SELECT \"Employee ID\", \"In Time\", \"Tiebreaker\" FROM \"Trx\".\"Trx\" T WHERE "
                         "IFNULL(T.\"Out Time\", 0) <= ?1 AND T.\"In Time\" >= ?2 AND T.\"Employee ID\" >= ?3 AND "
                         "T.\"Employee ID\" <= ?4 AND NOT T.\"Trx Open\"");
        select.real(1, engine::toDays(QDate(2100, 1, 1)));
        select.real(2, engine::toDays(QDate(2000, 1, 1)));
        const std::string first = employeeId(firstEmployee), last = employeeId(firstEmployee + kArchivedEmployees - 1);
        select.text(3, first);
        select.text(4, last);
        while (select.step())
            keys.push_back({reinterpret_cast<const char*>(sqlite3_column_text(select.get(), 0)),
                            sqlite3_column_double(select.get(), 1), sqlite3_column_int64(select.get(), 2)});
    }
    // Each row is read again by its full key inside its batch, as the header describes, rather
    // than taken from the key scan.
    Statement row(c.handle(), "SELECT " + columnList("") +
                                  " FROM \"Trx\".\"Trx\" WHERE \"Employee ID\" = ?1 AND \"In Time\" = ?2 AND "
                                  "\"Tiebreaker\" = ?3");
    std::string values;
    // Builds "?1, ?2, ..., ?24, " for the copied columns; the trailing comma is followed by ?25.
    for (size_t i = 1; i <= std::size(kHistoryCopied); ++i) values += "?" + std::to_string(i) + ", ";
    Statement insert(c.handle(), "INSERT INTO \"TrxHist\".\"TrxHist\" (" + columnList("") +
                                     ", \"Archiving Cutoff\", \"Archiving Workstation ID\", \"Archiving User ID\") "
                                     "VALUES (" + values + "?25, 'CLOCK1', 'CLERK')");
    Statement remove(c.handle(), "DELETE FROM \"Trx\".\"Trx\" WHERE \"Employee ID\" = ?1 AND \"In Time\" = ?2 AND "
                                 "\"Tiebreaker\" = ?3");
    const double cutoff = engine::toDays(QDateTime(QDate(2099, 12, 31), QTime(23, 59)));
    // 9,996 keys make 384 full batches of 26 and a last batch of 12: 385 durable commits.
    for (size_t first = 0; first < keys.size(); first += 26) {
        // IMMEDIATE takes the write lock when the batch begins, so a batch cannot fail partway
        // through for lack of the lock.
        c.exec("BEGIN IMMEDIATE");
        for (size_t i = first; i < std::min(keys.size(), first + 26); ++i) {
            // The row select and the delete share the same three key parameters and are bound
            // together.
            for (Statement* s : {&row, &remove}) {
                s->text(1, keys[i].employee);
                s->real(2, keys[i].inTime);
                s->integer(3, keys[i].tiebreaker);
            }
            if (!row.step()) throw std::runtime_error("archived row gone");
            for (int col = 0; col < int(std::size(kHistoryCopied)); ++col)
                sqlite3_bind_value(insert.get(), col + 1, sqlite3_column_value(row.get(), col));
            insert.real(25, cutoff);
            insert.step();
            insert.reset();
            row.reset();
            // The delete runs after the copy is inserted, so within the batch each row is in one
            // of the two tables at every step.
            remove.step();
            remove.reset();
        }
        c.exec("COMMIT");
    }
    return int(keys.size());
}

// Puts every history row back into "Trx" (untimed).
void restoreArchived(const Folder& f)
{
    // Empties "TrxHist" entirely, rows of both sides alike, so the archive's next run and the
    // reuse check both find every row back in "Trx".
    Connection c(f.path.toStdString());
    c.attach((f.path + QStringLiteral("TRX.DAT")).toStdString(), "Trx");
    c.attach((f.path + QStringLiteral("TRXHIST.DAT")).toStdString(), "TrxHist");
    c.exec("BEGIN");
    // Restored rows come back closed, with their tiebreaker raised by 100,000,000, above the
    // 1,000,000 the fill can reach; each restore adds the offset again.
    c.exec("INSERT INTO \"Trx\".\"Trx\" (" + columnList("") + ", \"Tiebreaker\", \"Trx Open\") SELECT " +
           columnList("") + ", \"Tiebreaker\" + 100000000, 0 FROM \"TrxHist\".\"TrxHist\"");
    c.exec("DELETE FROM \"TrxHist\".\"TrxHist\"");
    c.exec("COMMIT");
}

qint64 trxHistRows(const Folder& f)
{
    Connection c(f.path.toStdString());
    c.attach((f.path + QStringLiteral("TRXHIST.DAT")).toStdString(), "h");
    // count(*) always gives one row; -1 appears only if the step reports none.
    Statement count(c.handle(), "SELECT count(*) FROM \"h\".\"TrxHist\"");
    return count.step() ? sqlite3_column_int64(count.get(), 0) : -1;
}

void archivePaired(benchmark::State& state, const Folder* f)
{
    guarded(state, [&] {
        // The form's questions are answered by the default responder while the run lasts; the
        // previous responder is put back after the loop.
        qctest::DefaultAnswers responder;
        ui::Responder* previous = ui::setResponder(&responder);
        // Clears any history rows left over from an interrupted run before timing begins, so the
        // count after the two sides holds only their rows.
        restoreArchived(*f);
        double module = 0, direct = 0, moduleCpu = 0, directCpu = 0;
        int rows = 0;
        // Processor time of the process (user and system), microseconds.
        auto cpuNow = [] {
            struct rusage usage {};
            // Adds whole seconds times a million to the microsecond parts, user and system time
            // together.
            getrusage(RUSAGE_SELF, &usage);
            return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e6 +
                   double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
        };
        for (auto _ : state) {
            // The direct side first: the module does not gain from pages it read.
            QElapsedTimer timer;
            timer.start();
            double cpu = cpuNow();
            const int directRows = directArchive(*f, kArchivedEmployees);
            direct = double(timer.nsecsElapsed()) / 1e3;
            directCpu = cpuNow() - cpu;
            // The module is connected only after the direct side has finished, and is disconnected
            // before the history is counted and restored.
            g_program->use(*f);
            timer.restart();
            cpu = cpuNow();
            {
                // The form is built inside the timed block, so its construction and destruction
                // count toward the module's time.
                BenchArchive form;
                form.OKButtonClick();
            }
            module = double(timer.nsecsElapsed()) / 1e3;
            moduleCpu = cpuNow() - cpu;
            g_program->disconnect();
            // The history holds the rows of both sides, so the module's count is the total less
            // the direct rows: 19,992 - 9,996 = 9,996 on the large folder.
            rows = int(trxHistRows(*f)) - directRows;
            // The check and the restore are left out of the timing.
            state.PauseTiming();
            // Both sides should move the same number of rows, since each range covers five
            // employees with the same pattern of open rows; a difference stops the run.
            if (directRows != rows) throw std::runtime_error("the two sides moved different numbers of rows");
            restoreArchived(*f);
            state.ResumeTiming();
        }
        ui::setResponder(previous);
        struct rusage usage {};
        getrusage(RUSAGE_SELF, &usage);
        state.counters["rows"] = rows;
        // Divides the whole-run times by the row count; the loop runs once, as registered with
        // Iterations(1).
        state.counters["module"] = module / rows;  // microseconds a row
        state.counters["direct"] = direct / rows;
        state.counters["module_cpu"] = moduleCpu / rows;
        state.counters["direct_cpu"] = directCpu / rows;
        // On Linux ru_maxrss is in kilobytes, so dividing by 1024 gives megabytes.
        state.counters["peak_MB"] = double(usage.ru_maxrss) / 1024.0;
    });
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Prints each run as usual, then keeps the times the summary needs: single runs when there are
    // no repetitions, otherwise only the "median" aggregate; means, deviations and the separate
    // repetitions are skipped.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            if (run.error_occurred) continue;
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (!single && !median) continue;
            const std::string name = run.run_name.function_name;
            // Keyed by the registered name, such as "find-open/module/1M", with real and CPU time
            // per iteration in the run's unit; a later run of the same name overwrites it.
            m_times[name] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
            const auto module = run.counters.find("module");
            const auto direct = run.counters.find("direct");
            if (module != run.counters.end() && direct != run.counters.end()) {
                // A paired run: both sides timed inside each iteration.
                const std::string side = name.substr(0, name.find('/'));
                const std::string size = name.substr(name.rfind('/') + 1);
                m_times[side + "/module/" + size] = {module->second.value, 0};
                m_times[side + "/direct/" + size] = {direct->second.value, 0};
            }
        }
    }

    // Prints one line for each operation and folder for which both sides were recorded;
    // combinations without both are skipped.
    void printSummary() const
    {
        std::printf("\nModule against direct SQLite (median wall time per operation, microseconds; the\n"
                    "clock-ins timed in pairs, the cpu ratio only for the separate runs)\n");
        std::printf("%-10s %-5s %12s %12s %8s %10s  %s\n", "operation", "rows", "module", "direct", "ratio",
                    "cpu ratio", "goal <= 1.5");
        for (const char* op : {"find-open", "leave-id", "clock-in", "archive"}) {
            for (const auto& f : g_folders) {
                const auto module = m_times.find(std::string(op) + "/module/" + f.label);
                const auto direct = m_times.find(std::string(op) + "/direct/" + f.label);
                if (module == m_times.end() || direct == m_times.end()) continue;
                // For example, module 30 µs against direct 24 µs gives a ratio of 1.25, which is
                // marked "met" against the goal of 1.5.
                const double ratio = module->second.real / direct->second.real;
                // A CPU ratio exists only where both sides were timed as separate runs; the paired
                // entries carry 0 and show "-".
                const bool cpu = module->second.cpu > 0 && direct->second.cpu > 0;
                std::printf("%-10s %-5s %12.2f %12.2f %8.2f %10s  %s\n", op, f.label.c_str(), module->second.real,
                            direct->second.real, ratio,
                            cpu ? QByteArray::number(module->second.cpu / direct->second.cpu, 'f', 2).constData()
                                : "-",
                            ratio <= 1.5 ? "met" : "MISSED");
            }
        }
        // Growth needs two folders: the first is the large one and the last the small one.
        if (g_folders.size() < 2) return;
        const std::string big = g_folders.front().label;
        const std::string small = g_folders.back().label;
        std::printf("\nGrowth from %s to %s rows (time on %s / time on %s; flat is 1)\n", small.c_str(), big.c_str(),
                    big.c_str(), small.c_str());
        for (const char* op : {"find-open", "leave-id", "clock-in", "archive"}) {
            for (const char* side : {"module", "direct"}) {
                const auto b = m_times.find(std::string(op) + "/" + side + "/" + big);
                const auto s = m_times.find(std::string(op) + "/" + side + "/" + small);
                if (b == m_times.end() || s == m_times.end()) continue;
                // A value of 1 means the time is the same on both folders; 40 µs on 1M against 32
                // µs on 1k prints 1.25. The archive runs only on the large folder, so it has no
                // growth line.
                std::printf("  %-10s %-7s %6.2f\n", op, side, b->second.real / s->second.real);
            }
        }
    }

private:
    // Wall and CPU time of one stored entry, in the unit of its run, or the paired counters in
    // microseconds.
    struct Times {
        double real;
        double cpu;
    };
    std::map<std::string, Times> m_times;
};

}  // namespace

int main(int argc, char** argv)
{
    // Falls back to Qt's offscreen platform when none is set, so QApplication starts without a
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Removes the benchmark library's own flags from argc and argv before running.
    benchmark::Initialize(&argc, argv);

    QTemporaryDir programFolder;  // the workstation file: the default table password
    // The workstation file lives in a temporary folder that is deleted at exit, so the run uses
    // the default table password, as the comment says, and leaves no file behind.
    TSettingsForm::SetWorkstationFileName(programFolder.path() + QStringLiteral("/QVNE.ini"));
    QString root = qEnvironmentVariable("QC_BENCH_DATA");
    // QC_BENCH_DATA, when set, becomes the root with "/trx" appended; otherwise the build's data
    // folder is used.
    root = root.isEmpty() ? QStringLiteral(QC_TRX_BENCH_DATA_DIR) : root + QStringLiteral("/trx");

    try {
        // The large folder is prepared first, which g_folders' order requires; failing to prepare
        // either folder ends the run with exit code 1.
        g_folders.push_back(prepareFolder(root, "1M", 500, 1000));
        g_folders.push_back(prepareFolder(root, "1k", 50, 10));
    } catch (const std::exception& e) {
        std::cerr << "trx_bench: " << e.what() << "\n";
        return 1;
    }
    for (const auto& f : g_folders) {
        std::printf("%s: \"Trx\" of %lld rows, %d employees, %d workdays, %s\n", f.label.c_str(),
                    static_cast<long long>(f.rows), f.employees, f.workdays,
                    f.fillSeconds > 0 ? QStringLiteral("filled in %1 s").arg(f.fillSeconds, 0, 'f', 1).toUtf8().constData()
                                      : "kept from an earlier run");
    }

    // The program's modules are created only after both folders exist, since prepareFolder builds
    // them with its own database object.
    Program program;
    g_program = &program;
    try {
        // Prints the plan once, on the million-row folder, before any timing.
        printFindOpenPlan(g_folders.front());
    } catch (const std::exception& e) {
        std::cerr << "trx_bench: " << e.what() << "\n";
        return 1;
    }

    for (const auto& f : g_folders) {
        const Folder* data = &f;
        const std::pair<const char*, void (*)(benchmark::State&, const Folder*)> runs[] = {
            {"find-open/module/", findOpenModule},
            {"find-open/direct/", findOpenDirect},
            {"leave-id/module/", leaveIdModule},
            {"leave-id/direct/", leaveIdDirect},
            {"clock-in/paired/", clockInPaired},
        };
        // The archive is registered only for the first, million-row folder, and runs a single
        // iteration timed in seconds, since it moves about 10,000 rows per side.
        if (&f == &g_folders.front())
            benchmark::RegisterBenchmark(("archive/paired/" + f.label).c_str(), archivePaired, data)
                ->Unit(benchmark::kSecond)
                ->UseRealTime()
                ->Iterations(1);
        for (const auto& [name, function] : runs) {
            // Clock-ins write to disk, so they get at least 2 seconds of runs for steadier
            // medians; the read-only finds get 0.3 seconds.
            const bool writes = std::string(name).rfind("clock-in", 0) == 0;
            benchmark::RegisterBenchmark((name + f.label).c_str(), function, data)
                ->Unit(benchmark::kMicrosecond)
                ->UseRealTime()
                ->MinTime(writes ? 2.0 : 0.3);
        }
    }

    // Passed as the display reporter, so it sees every run and can print the summary afterwards.
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printSummary();

    // The module is disconnected before the clock-in rows are deleted over separate connections,
    // so a later run's reuse check finds exactly the filled rows.
    program.disconnect();
    for (const auto& f : g_folders) removeBenchRows(f);
    benchmark::Shutdown();
    return 0;
}
