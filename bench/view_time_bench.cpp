// Opening one employee's history view (a quarter of "TrxHist") through the employee
// time view beside the same SELECT stepped with plain SQLite calls, on a "TrxHist" of
// a million rows (500 employees over 1,000 days) and of a thousand rows (one
// employee over 500 days). Goal: the view at most 1.5 times the direct read, flat
// from the small table to the large one.
//
// Each data folder is made by the real creation script, its "TrxHist" filled by a bulk
// insert and kept for later runs ($QC_BENCH_DATA or the build folder).
//   view_time_bench --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true
//                   --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>
#include <sqlcipher/sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <random>
#include <stdexcept>
#include <string>

#include "data/DatabaseScript.h"
#include "data_modules.h"
#include "platform/engine/day_count.h"
#include "platform/ui/date_time_picker.h"
#include "reports/ReportCriteria.h"
#include "reports/ViewEmployeeTimeUnit.h"
#include "ui_ViewEmployeeTimeUnit.h"

namespace {

// kFirstDay starts the generated history, and kStart to kEnd is the quarter both benchmarks read.
// Days are added with addDays, so weekends are included. Both folders cover that quarter: 1,000
// days from kFirstDay run into 2023, and 500 days run to May 2022. Employee E00000 therefore gets
// 90 days × 2 = 180 rows in either folder, which is what keeps the result count flat.
const QDate kFirstDay(2021, 1, 4);
const QDateTime kStart(QDate(2022, 1, 1), QTime(0, 1));
const QDateTime kEnd(QDate(2022, 3, 31), QTime(23, 30));
const char* const kEmployee = "E00000";

// db is null when sqlite3_open_v2 could not allocate a handle, so the message then falls back to
// "no connection".
[[noreturn]] void fail(sqlite3* db, const std::string& what) {
    throw std::runtime_error(what + ": " + (db ? sqlite3_errmsg(db) : "no connection"));
}

// One connection with the history file attached, as the engine lays it out.
struct Direct {
    sqlite3* db = nullptr;
    explicit Direct(const QString& folder) {
        // The main database is a scratch file in the folder, created if it is absent. The history
        // file is attached under the schema name "TrxHist", so an unqualified "TrxHist" in a query
        // resolves to the attached table, because main has no table of that name.
        const std::string anchor = (folder + QStringLiteral(".direct-view-bench.db")).toStdString();
        if (sqlite3_open_v2(anchor.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                            nullptr) != SQLITE_OK)
            fail(db, anchor);
        exec("ATTACH DATABASE '" + (folder + QStringLiteral("TRXHIST.DAT")).toStdString() +
             "' AS \"TrxHist\"");
    }
    // sqlite3_close_v2 on a null handle is a harmless no-op, so a failed open still destructs
    // cleanly.
    ~Direct() { sqlite3_close_v2(db); }
    void exec(const std::string& sql) {
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) fail(db, sql);
    }
};

// path ends in a slash, so file names are appended to it directly. label names both the subfolder
// and the benchmark's label.
struct Folder {
    std::string label;
    QString path;
    int employees = 0;
    int workdays = 0;
};

// Zero-padded to five digits: e = 0 gives "E00000", which is kEmployee. 500 employees give E00000
// to E00499.
std::string employeeId(int e) {
    char id[16];
    std::snprintf(id, sizeof id, "E%05d", e);
    return id;
}

// All rows go in one transaction through one prepared statement that is reset per row, so the
// million inserts are not each committed separately.
void fillTrxHist(const Folder& f) {
    Direct c(f.path);
    // A negative cache_size is in KiB, so this asks for 262,144 KiB, which is 256 MiB, during the
    // bulk fill.
    c.exec("PRAGMA cache_size = -262144");
    c.exec("BEGIN");
    sqlite3_stmt* insert = nullptr;
    const std::string sql =
        "INSERT INTO \"TrxHist\".\"TrxHist\" (\"Employee ID\", \"In Time\", \"In TimeZone\", "
        "\"Tiebreaker\", "
        "\"Out Time\", \"Out TimeZone\", \"Elapsed\", \"Pay Period\", \"Location\", \"Work "
        "Class\", \"Department\", "
        "\"In Time Override\", \"Out Time Override\", \"Department Override\", \"Location "
        "Override\", "
        "\"Work Class Override\", \"Record Edited\", \"Memo\", \"Workstation ID\", \"User ID\", "
        "\"Date Updated\", "
        "\"Source\") VALUES (?1, ?2, 5, ?3, ?4, 5, ?5, 'W', 'NORTH', 'SHOP', 'ASSEMBLY', 0, 0, 0, "
        "0, 0, 0, "
        "'Covered a shift', 'CLOCK1', 'CLERK', ?4, 'C')";
    if (sqlite3_prepare_v2(c.db, sql.c_str(), -1, &insert, nullptr) != SQLITE_OK) fail(c.db, sql);
    // A fixed seed makes every fill produce the same jitter sequence.
    std::mt19937 random(20240603);
    // Counts up across every employee and day, so tiebreakers are unique: 1 to 1,000,000 for "1M"
    // (500 × 1000 × 2) and 1 to 1,000 for "1k" (1 × 500 × 2).
    sqlite3_int64 tiebreaker = 0;
    for (int e = 0; e < f.employees; ++e) {
        const std::string id = employeeId(e);
        for (int d = 0; d < f.workdays; ++d) {
            const double day = engine::toDays(kFirstDay.addDays(d));
            for (int half = 0; half < 2; ++half) {
                // random() % 11 gives 0 to 10, so the jitter ranges from −5 to +5 minutes.
                const int jitter = int(random() % 11) - 5;
                // Minutes after midnight divided by 1440 give a fraction of a day. The morning
                // runs 480 to 720 (08:00 to 12:00) and the afternoon 750 to 990 (12:30 to 16:30).
                // In and out share one jitter, so each half lasts 240 minutes before
                // canonicalDays.
                const double in =
                    engine::canonicalDays(day + (half ? 750 + jitter : 480 + jitter) / 1440.0);
                const double out =
                    engine::canonicalDays(day + (half ? 990 + jitter : 720 + jitter) / 1440.0);
                // SQLITE_STATIC is used because id outlives the step. ?4 fills both "Out Time" and
                // "Date Updated".
                sqlite3_bind_text(insert, 1, id.c_str(), -1, SQLITE_STATIC);
                sqlite3_bind_double(insert, 2, in);
                sqlite3_bind_int64(insert, 3, ++tiebreaker);
                sqlite3_bind_double(insert, 4, out);
                sqlite3_bind_double(insert, 5, out - in);
                if (sqlite3_step(insert) != SQLITE_DONE) fail(c.db, "insert");
                sqlite3_reset(insert);
            }
        }
    }
    sqlite3_finalize(insert);
    c.exec("COMMIT");
}

// The ".filled" marker is written only after a complete fill. A run interrupted mid-fill leaves no
// marker, so the next run wipes the folder and rebuilds it.
Folder prepareFolder(const QString& root, const std::string& label, int employees, int workdays) {
    Folder f{label,
             root + QStringLiteral("/") + QString::fromStdString(label) + QStringLiteral("/"),
             employees, workdays};
    const QString done = f.path + QStringLiteral(".filled");
    if (QFileInfo::exists(done)) return f;
    QDir(f.path).removeRecursively();
    if (!QDir().mkpath(f.path)) throw std::runtime_error("cannot create " + f.path.toStdString());
    {
        // The block ends db's life before fillTrxHist opens its own connection to the same files.
        engine::Database db;
        db.setDirectory(f.path);
        db.open();
        RunDatabaseCreationScript(db, TSettingsForm::TablePassword());
    }
    fillTrxHist(f);
    // The marker is an empty file; only its existence is ever checked.
    QFile mark(done);
    if (!mark.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot mark " + f.path.toStdString());
    return f;
}

// The program's modules and the view, connected to one data folder at a time.
struct Program : bench::DataModules {
    // Made once and reused for both folders; use() only swaps the data connection under it.
    std::unique_ptr<TViewEmployeeTimeForm> view = std::make_unique<TViewEmployeeTimeForm>();

    // The view's query is closed and the view destroyed in this body, which runs before the
    // DataModules base is destroyed.
    ~Program() {
        view->TrxQry.close();
        view.reset();
    }
    void use(const Folder& f) {
        // Reconnecting is skipped when connectedTo already names this folder. Otherwise the view's
        // query is closed first so nothing open refers to the old folder.
        if (connectedTo == f.path) return;
        view->TrxQry.close();
        DataModules::use(f.path);
    }
};

Program* g_program = nullptr;
std::vector<Folder> g_folders;

// What ShowPeriod does before it shows the view: the history of one employee.
void ViewOpen(benchmark::State& state) {
    // Argument 0 is "1M" and 1 is "1k", following the push order in main.
    const Folder& f = g_folders[size_t(state.range(0))];
    state.SetLabel(f.label);
    g_program->use(f);
    TViewEmployeeTimeForm& view = *g_program->view;
    view.QueryEmployeeID = QString::fromLatin1(kEmployee);
    view.HistoryMode = true;
    view.OrderColumn = QStringLiteral("In Time");
    view.Controls()->StartingDatePicker->setDateTime(kStart);
    view.Controls()->EndingDatePicker->setDateTime(kEnd);
    // The grid's columns as the first showing lays them out.
    view.RefreshView();
    view.LoadGridLayout();
    size_t rows = 0;
    // The warm-up refresh and layout load above run outside timing, so each iteration times only
    // RefreshView. rows keeps the last iteration's count.
    for (auto _ : state) {
        view.RefreshView();
        rows = size_t(view.ShownRowCount());
    }
    // The shared "rows" counter lets the two benchmarks be checked to return the same 180 rows.
    state.counters["rows"] = double(rows);
}

// The same SELECT stepped with plain SQLite, every column read.
void DirectOpen(benchmark::State& state) {
    const Folder& f = g_folders[size_t(state.range(0))];
    state.SetLabel(f.label);
    Direct c(f.path);
    const std::string sql =
        "SELECT \"In Time\", \"Out Time\", \"Elapsed\", \"Location\", \"Work Class\", "
        "\"Department\", "
        "\"In Time Override\", \"Out Time Override\", \"Department Override\", \"Location "
        "Override\", "
        "\"Work Class Override\", \"User ID\", \"Date Updated\", \"Source\", \"Record Edited\", "
        "\"Memo\", "
        "\"Workstation ID\" FROM \"TrxHist\" T WHERE T.\"Employee ID\" = ?1 AND \"In Time\" >= ?2 "
        "AND \"Out Time\" <= ?3 ORDER BY \"In Time\"";
    size_t rows = 0;
    for (auto _ : state) {
        // Prepared inside the loop so each iteration pays for a prepare, as a fresh open of the
        // view does.
        sqlite3_stmt* select = nullptr;
        if (sqlite3_prepare_v2(c.db, sql.c_str(), -1, &select, nullptr) != SQLITE_OK)
            fail(c.db, sql);
        sqlite3_bind_text(select, 1, kEmployee, -1, SQLITE_STATIC);
        // Bounds are bound as doubles, the same day-count form fillTrxHist stores.
        sqlite3_bind_double(select, 2, StartOfMinute(kStart));
        sqlite3_bind_double(select, 3, EndOfMinute(kEnd));
        rows = 0;
        while (sqlite3_step(select) == SQLITE_ROW) {
            // Every column is fetched, text as text and anything else, NULL included, as a double,
            // so the conversion cost is in the timing.
            for (int i = 0; i < sqlite3_column_count(select); ++i) {
                if (sqlite3_column_type(select, i) == SQLITE_TEXT)
                    benchmark::DoNotOptimize(sqlite3_column_text(select, i));
                else
                    benchmark::DoNotOptimize(sqlite3_column_double(select, i));
            }
            ++rows;
        }
        sqlite3_finalize(select);
    }
    state.counters["rows"] = double(rows);
}

}  // namespace

// Each benchmark runs once per folder index, in microseconds.
BENCHMARK(ViewOpen)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(DirectOpen)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    // Set before QApplication is constructed, so the widgets need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // $QC_BENCH_DATA gets a "/view-time" subfolder; otherwise the build-time folder is used as it
    // is.
    const QString root = qEnvironmentVariableIsSet("QC_BENCH_DATA")
                             ? qEnvironmentVariable("QC_BENCH_DATA") + QStringLiteral("/view-time")
                             : QStringLiteral(QC_VIEW_BENCH_DATA_DIR);
    try {
        // Folders are filled before Program exists, and their order fixes the benchmark arguments.
        g_folders.push_back(prepareFolder(root, "1M", 500, 1000));
        g_folders.push_back(prepareFolder(root, "1k", 1, 500));
        // program lives only inside try, and g_program is cleared before program is destroyed.
        Program program;
        g_program = &program;
        benchmark::RunSpecifiedBenchmarks();
        g_program = nullptr;
    } catch (const std::exception& e) {
        // A failure exits with 1 and skips benchmark::Shutdown.
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    benchmark::Shutdown();
    return 0;
}
