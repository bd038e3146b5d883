// Results that scale and workstations that queue, beside the same work done directly
// with the SQLite C API in the same run:
//
//   read/*      a million rows of "Trx" (its 26 columns) read four ways: stepped with
//               the SQLite API (every value taken as a Qt program takes it), a Query
//               opened and walked to its end, the one-pass read into a row store, and
//               the one-pass read handing each row to a callback; peak memory of each
//               beside the raw size of the values; and the Query beside the direct
//               stepping taken in turns (query_paired: the median and largest ratio of
//               five pairs, steadier than single runs on a shared machine);
//   stations/*  1, 4 and 8 processes clocking at once on one data folder (each its own
//               employees in and out, 2 x 25 presses), logging off and on: presses
//               stored (must be all), median and slowest 1% per press;
//   clock-during-read  one process clocking in while another reads the million rows
//               in one pass, over and over: every press stored, the median and longest
//               press; beside it the same design written with the SQLite API (the
//               table's file copied under one short read, the rows stepped on the copy).
//   clock-after-read  one read of the million rows, then a paced station clocking on
//               for 50 seconds with the reader's program still open: the longest press
//               during the read and after it, when the system writes out what the read
//               left in its cache (its private copy); beside it the direct design.
//
// The million-row folder is made by the creation script, filled by one INSERT and kept
// for later runs ($QC_BENCH_DATA or the build folder).
//
//   load_bench [--benchmark_filter=...]
//   load_bench --station FOLDER INDEX PRESSES LOGGING   (a station, started by the bench)

#include <benchmark/benchmark.h>
#include <sqlcipher/sqlite3.h>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <QTemporaryDir>
#include <algorithm>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <unistd.h>
#include <malloc.h>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/DMUnit.h"
#include "data/DatabaseScript.h"
#include "data/SettingsUnit.h"
#include "data/TrxDMUnit.h"
#include "data/TrxLogDMUnit.h"
#include "platform/engine/day_count.h"
#include "platform/engine/engine_error.h"
#include "platform/engine/one_pass_read.h"
#include "platform/engine/query.h"
#include "platform/engine/table.h"

namespace {

constexpr qint64 kRows = 1000000;
constexpr int kPressesPerStation = 50;
const QString kSelectAll = QStringLiteral("SELECT * FROM \"Trx\" ORDER BY \"Employee ID\", \"In Time\", \"Tiebreaker\"");

QString programPath;

// ---------------------------------------------------------------------------
// Memory: the peak resident size since the last reset, from the kernel.

qint64 statusKb(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0) return std::stoll(line.substr(std::string(key).size()));
    return 0;
}

void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Peak resident memory above what was resident when the measurement began, in MB.
class PeakMemory {
public:
    PeakMemory()
    {
        malloc_trim(0);  // what an earlier run freed but the heap kept must not hide this run's growth
        resetPeak();
        m_base = statusKb("VmRSS:");
    }
    double mb() const { return double(statusKb("VmHWM:") - m_base) / 1024.0; }
    double residentMb() const { return double(statusKb("VmRSS:") - m_base) / 1024.0; }

private:
    qint64 m_base;
};

// ---------------------------------------------------------------------------
// The million-row folder.

QString benchRoot()
{
    const QString env = qEnvironmentVariable("QC_BENCH_DATA");
    return env.isEmpty() ? QStringLiteral(QC_LOAD_BENCH_DATA_DIR) : env;
}

void createDatabase(const QString& folder)
{
    QDir(folder).removeRecursively();
    if (!QDir().mkpath(folder)) throw std::runtime_error("cannot create " + folder.toStdString());
    engine::Database db;
    db.setDirectory(folder);
    db.open();
    RunDatabaseCreationScript(db, TSettingsForm::TablePassword());
}

qint64 countRows(engine::Database& db)
{
    qint64 rows = 0;
    engine::readEach(db, QStringLiteral("SELECT count(*) FROM \"Trx\""), {}, [&](const engine::ResultRow& row) {
        rows = row.integer(0);
        return true;
    });
    return rows;
}

// A million closed rows: 500 employees, two punches a day over four years.
QString millionRowFolder()
{
    const QString folder = benchRoot() + QStringLiteral("/1M/");
    {
        engine::Database db;
        db.setDirectory(folder);
        db.addPassword(TSettingsForm::TablePassword().toUtf8());
        if (QFileInfo::exists(folder + QStringLiteral("TRX.DAT"))) {
            db.open();
            if (countRows(db) == kRows) return folder;
        }
    }
    std::cerr << "Filling " << folder.toStdString() << " with " << kRows << " rows...\n";
    createDatabase(folder);
    engine::Database db;
    db.setDirectory(folder);
    db.addPassword(TSettingsForm::TablePassword().toUtf8());
    db.open();
    engine::Table trx(db);  // keeps the file attached for both statements
    trx.setTableName(QStringLiteral("Trx"));
    trx.open();
    db.execute(QStringLiteral(
                   "INSERT INTO \"Trx\" (\"Employee ID\", \"In Time\", \"In TimeZone\", \"Tiebreaker\", \"Out Time\", "
                   "\"Out TimeZone\", \"Elapsed\", \"Pay Period\", \"Location\", \"Work Class\", \"Department\", "
                   "\"In Time Override\", \"Out Time Override\", \"Department Override\", \"Location Override\", "
                   "\"Work Class Override\", \"Record Edited\", \"Memo\", \"Trx Open\", \"Workstation ID\", "
                   "\"User ID\", \"Date Updated\", \"Source\") "
                   "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < :last) "
                   "SELECT printf('E%05d', i % 500), 44200 + (i / 1000) + 0.33 + (i % 2) * 0.2, 5, i + 1, "
                   "44200 + (i / 1000) + 0.5 + (i % 2) * 0.2, 5, 0.17, 'W', "
                   "CASE i % 3 WHEN 0 THEN 'NORTH' WHEN 1 THEN 'SOUTH' ELSE 'DOCK' END, "
                   "CASE i % 4 WHEN 0 THEN 'SHOP' WHEN 1 THEN 'OFFICE' WHEN 2 THEN 'YARD' ELSE 'DRIVER' END, "
                   "CASE i % 3 WHEN 0 THEN 'ASSEMBLY' WHEN 1 THEN 'SHIPPING' ELSE 'ADMIN' END, "
                   "0, 0, 0, 0, 0, 0, CASE WHEN i % 40 = 0 THEN 'Covered a shift' END, 0, 'CLOCK1', 'CLERK', "
                   "44200 + (i / 1000) + 0.7, 'C' FROM n"),
               {{QStringLiteral("last"), kRows - 1}});
    db.execute(QStringLiteral("UPDATE \"_autoinc\" SET \"last\" = :last WHERE \"field\" = 'Tiebreaker'"),
               {{QStringLiteral("last"), kRows}});
    return folder;
}

engine::Database& openDatabase(engine::Database& db, const QString& folder)
{
    db.setDirectory(folder);
    db.addPassword(TSettingsForm::TablePassword().toUtf8());
    db.open();
    return db;
}

// ---------------------------------------------------------------------------
// Reading a million rows.

struct DirectConnection {
    sqlite3* db = nullptr;
    explicit DirectConnection(const QString& folder)
    {
        const QByteArray anchor = (folder + QStringLiteral(".direct-load-bench.db")).toLocal8Bit();
        sqlite3_open_v2(anchor.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        const QByteArray attach = ("ATTACH '" + folder + "TRX.DAT' AS \"trx\" KEY ''").toLocal8Bit();
        if (sqlite3_exec(db, attach.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
    }
    ~DirectConnection() { sqlite3_close(db); }
};

// Steps the SELECT with the SQLite API, taking every value as a Qt program takes it.
// Returns the raw size of the values: 8 bytes a number, the bytes of a text.
qint64 stepDirect(sqlite3* db, qint64& rows)
{
    const QByteArray sql = QStringLiteral("SELECT * FROM \"trx\".\"Trx\" ORDER BY \"Employee ID\", \"In Time\", "
                                          "\"Tiebreaker\"")
                               .toUtf8();
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr);
    qint64 raw = 0;
    rows = 0;
    double sink = 0;
    qsizetype textSink = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        ++rows;
        const int columns = sqlite3_column_count(stmt);
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(stmt, c)) {
                case SQLITE_INTEGER:
                    sink += double(sqlite3_column_int64(stmt, c));
                    raw += 8;
                    break;
                case SQLITE_FLOAT:
                    sink += sqlite3_column_double(stmt, c);
                    raw += 8;
                    break;
                case SQLITE_TEXT: {
                    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
                    const int bytes = sqlite3_column_bytes(stmt, c);
                    textSink += QString::fromUtf8(text, bytes).size();
                    raw += bytes;
                    break;
                }
                default:
                    break;
            }
        }
    }
    sqlite3_finalize(stmt);
    benchmark::DoNotOptimize(sink);
    benchmark::DoNotOptimize(textSink);
    return raw;
}

void reportRead(benchmark::State& state, double seconds, double directSeconds, double peakMb, qint64 raw, qint64 rows)
{
    state.SetIterationTime(seconds);
    state.counters["rows"] = double(rows);
    state.counters["ratio_to_direct"] = seconds / directSeconds;
    state.counters["peak_MB"] = peakMb;
    state.counters["raw_MB"] = double(raw) / (1024.0 * 1024.0);
}

struct ReadSetup {
    QString folder;
    double directSeconds = 0;
    qint64 raw = 0;
    qint64 rows = 0;
};

ReadSetup& readSetup()
{
    static ReadSetup setup = [] {
        ReadSetup s;
        s.folder = millionRowFolder();
        DirectConnection direct(s.folder);
        stepDirect(direct.db, s.rows);  // warms the page cache for every side alike
        QElapsedTimer timer;
        timer.start();
        s.raw = stepDirect(direct.db, s.rows);
        s.directSeconds = double(timer.nsecsElapsed()) / 1e9;
        return s;
    }();
    return setup;
}

void readDirect(benchmark::State& state)
{
    ReadSetup& s = readSetup();
    for (auto _ : state) {
        DirectConnection direct(s.folder);
        const PeakMemory peak;
        QElapsedTimer timer;
        timer.start();
        qint64 rows = 0;
        const qint64 raw = stepDirect(direct.db, rows);
        reportRead(state, double(timer.nsecsElapsed()) / 1e9, s.directSeconds, peak.mb(), raw, rows);
    }
}

// Opens a Query on the million rows and walks it to its end, reading every field as
// the direct stepping reads every value; the rows walked and the seconds the open took.
struct QueryWalk {
    qint64 rows = 0;
    double openSeconds = 0;
    double storeMb = 0;
};

QueryWalk walkQuery(engine::Database& db)
{
    QElapsedTimer timer;
    timer.start();
    engine::Query q(db);
    q.setSql(kSelectAll);
    q.open();
    QueryWalk walk;
    walk.openSeconds = double(timer.nsecsElapsed()) / 1e9;
    double sink = 0;
    qsizetype textSink = 0;
    for (q.first(); !q.eof(); q.next()) {
        ++walk.rows;
        for (const auto& field : q.fields()) {
            if (isTextType(field->type())) textSink += field->asString().size();
            else sink += field->asFloat();
        }
    }
    benchmark::DoNotOptimize(sink);
    benchmark::DoNotOptimize(textSink);
    walk.storeMb = double(q.store().memoryBytes()) / (1024.0 * 1024.0);
    return walk;
}

void readQuery(benchmark::State& state)
{
    ReadSetup& s = readSetup();
    for (auto _ : state) {
        engine::Database db;
        openDatabase(db, s.folder);
        const PeakMemory peak;
        QElapsedTimer timer;
        timer.start();
        const QueryWalk walk = walkQuery(db);
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        state.counters["store_MB"] = walk.storeMb;
        state.counters["open_s"] = walk.openSeconds;
        reportRead(state, seconds, s.directSeconds, peak.mb(), s.raw, walk.rows);
    }
}

// Wall and processor seconds of one piece of work.
struct Timing {
    double wall = 0;
    double cpu = 0;
};

template <typename Work>
Timing timed(Work&& work)
{
    const std::clock_t cpuStart = std::clock();
    QElapsedTimer timer;
    timer.start();
    work();
    return {double(timer.nsecsElapsed()) / 1e9, double(std::clock() - cpuStart) / CLOCKS_PER_SEC};
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The Query and the direct stepping in turns (direct first, then the Query first), so
// that each pair meets the same moment of a shared machine: every pair's ratio, their
// median and the largest reported.
constexpr int kReadPairs = 5;

void readQueryPaired(benchmark::State& state)
{
    ReadSetup& s = readSetup();
    for (auto _ : state) {
        std::vector<double> wallRatios;
        std::vector<double> cpuRatios;
        double seconds = 0;
        for (int pair = 0; pair < kReadPairs; ++pair) {
            const auto direct = [&] {
                return timed([&] {
                    DirectConnection connection(s.folder);
                    qint64 rows = 0;
                    stepDirect(connection.db, rows);
                });
            };
            const auto query = [&] {
                engine::Database db;
                openDatabase(db, s.folder);
                return timed([&] { walkQuery(db); });
            };
            Timing d, q;
            if (pair % 2 == 0) {
                d = direct();
                q = query();
            } else {
                q = query();
                d = direct();
            }
            wallRatios.push_back(q.wall / d.wall);
            cpuRatios.push_back(q.cpu / d.cpu);
            seconds += q.wall;
        }
        state.SetIterationTime(seconds / kReadPairs);
        state.counters["pairs"] = kReadPairs;
        state.counters["ratio_median"] = median(wallRatios);
        state.counters["ratio_max"] = *std::max_element(wallRatios.begin(), wallRatios.end());
        state.counters["cpu_ratio_median"] = median(cpuRatios);
        state.counters["cpu_ratio_max"] = *std::max_element(cpuRatios.begin(), cpuRatios.end());
    }
}

void readAllIntoStore(benchmark::State& state)
{
    ReadSetup& s = readSetup();
    for (auto _ : state) {
        engine::Database db;
        openDatabase(db, s.folder);
        const PeakMemory peak;
        QElapsedTimer timer;
        timer.start();
        const engine::ResultStore store = engine::readAll(db, kSelectAll);
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        state.counters["resident_MB"] = peak.residentMb();
        state.counters["store_MB"] = double(store.memoryBytes()) / (1024.0 * 1024.0);
        reportRead(state, seconds, s.directSeconds, peak.mb(), s.raw, store.rowCount());
    }
}

void readEachRow(benchmark::State& state)
{
    ReadSetup& s = readSetup();
    for (auto _ : state) {
        engine::Database db;
        openDatabase(db, s.folder);
        const PeakMemory peak;
        QElapsedTimer timer;
        timer.start();
        double sink = 0;
        qsizetype textSink = 0;
        const qint64 rows = engine::readEach(db, kSelectAll, {}, [&](const engine::ResultRow& row) {
            for (int c = 0; c < row.columnCount(); ++c) {
                if (isTextType(row.columns().def(c).type)) textSink += row.text(c).size();
                else sink += row.number(c);
            }
            return true;
        });
        reportRead(state, double(timer.nsecsElapsed()) / 1e9, s.directSeconds, peak.mb(), s.raw, rows);
        benchmark::DoNotOptimize(sink);
        benchmark::DoNotOptimize(textSink);
    }
}

// ---------------------------------------------------------------------------
// Stations: processes clocking through the data layer as the clock screen does.

struct Modules {
    TSettingsForm settings;
    TTrxDM trx;
    TTrxLogDM trxLog;
    TDM dm;
    Modules(const QString& folder, bool logging)
    {
        SettingsForm = &settings;
        TrxDM = &trx;
        TrxLogDM = &trxLog;
        DM = &dm;
        settings.TrxLogging = logging;
        openDatabase(dm.DB, folder);
        trx.OpenTables();
        if (logging) trxLog.OpenTables();
    }
};

// One press as the clock screen stores it; its time in microseconds, or -1 when refused.
qint64 press(const QString& employee, bool clockIn, double time)
{
    QElapsedTimer timer;
    timer.start();
    const auto outcome = TrxDM->StoreClockEvent(employee, clockIn, time, [&] {
        TTrxDM& t = *TrxDM;
        if (clockIn) {
            t.TrxEmployeeID->setValue(employee);
            t.TrxInTime->setValue(time);
            t.TrxInTimeZone->setValue(5);
            t.TrxOutTime->setValue(0.0);
            t.TrxOutTimeZone->setValue(0);
            t.TrxRecordEdited->setValue(false);
        } else {
            t.TrxOutTime->setValue(time);
            t.TrxOutTimeZone->setValue(5);
        }
        t.TrxLocation->setValue(QStringLiteral("NORTH"));
        t.TrxWorkClass->setValue(QStringLiteral("SHOP"));
        t.TrxDepartment->setValue(QStringLiteral("ASSEMBLY"));
        t.TrxTrxOpen->setValue(clockIn);
        t.TrxSource->setValue(QStringLiteral("C"));
    });
    return outcome == TClockEventOutcome::Stored ? timer.nsecsElapsed() / 1000 : -1;
}

// A paced station waits between presses as people at a clock do: a random pause of
// kPaceMinMs to kPaceMaxMs, so stations press at different moments.
constexpr int kPaceMinMs = 100;
constexpr int kPaceMaxMs = 250;

// A station process: clocks its own employees in and out, one line per press; paced or
// back to back.
int runStation(const QString& folder, int index, int presses, bool logging, bool paced)
{
    Modules modules(folder, logging);
    const double day = engine::toDays(QDate(2026, 3, 2));
    QRandomGenerator pause(quint32(index) * 7919u + 17u);
    for (int p = 0; p < presses; ++p) {
        if (paced) QThread::msleep(pause.bounded(kPaceMinMs, kPaceMaxMs + 1));
        const QString employee = QStringLiteral("S%1X%2").arg(index).arg(p / 2);
        const bool clockIn = p % 2 == 0;
        qint64 micros = -1;
        try {
            micros = press(employee, clockIn, day + (clockIn ? 0.33 : 0.7));
        } catch (const engine::EngineError& e) {
            std::cerr << "station " << index << ": " << e.message().toStdString() << '\n';
        }
        // What the press took and when it ended, so a bench can place it beside a read.
        std::cout << micros << ' ' << QDateTime::currentMSecsSinceEpoch() << std::endl;
    }
    return 0;
}

struct PressTimes {
    std::vector<qint64> micros;  // stored presses
    std::vector<std::pair<qint64, qint64>> spans;  // each stored press's start and end, ms since the epoch
    int refused = 0;
};

// A station's lines ("micros end-ms", see runStation) added to `times`, unsorted.
void addPresses(PressTimes& times, const QByteArray& output)
{
    for (const QByteArray& line : output.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() != 2) continue;
        const qint64 micros = fields[0].toLongLong();
        const qint64 endMs = fields[1].toLongLong();
        if (micros < 0) {
            ++times.refused;
            continue;
        }
        times.micros.push_back(micros);
        times.spans.emplace_back(endMs - micros / 1000, endMs);
    }
}

// Starts the stations, lets them press, and gathers what each press took.
PressTimes runStations(const QString& folder, int stations, int presses, bool logging, bool paced)
{
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int s = 0; s < stations; ++s) {
        auto process = std::make_unique<QProcess>();
        process->start(programPath, {QStringLiteral("--station"), folder, QString::number(s), QString::number(presses),
                                     logging ? QStringLiteral("1") : QStringLiteral("0"),
                                     paced ? QStringLiteral("paced") : QStringLiteral("now")});
        processes.push_back(std::move(process));
    }
    PressTimes times;
    for (auto& process : processes) {
        process->waitForFinished(600000);
        addPresses(times, process->readAllStandardOutput());
        std::cerr << process->readAllStandardError().toStdString();
    }
    std::sort(times.micros.begin(), times.micros.end());
    return times;
}

double percentile(const std::vector<qint64>& sorted, double p)
{
    if (sorted.empty()) return 0;
    return double(sorted[std::min(sorted.size() - 1, size_t(p * double(sorted.size() - 1) + 0.5))]);
}

void stationsClocking(benchmark::State& state)
{
    const int stations = int(state.range(0));
    const bool logging = state.range(1) != 0;
    const bool paced = state.range(2) != 0;
    for (auto _ : state) {
        QTemporaryDir dir(benchRoot() + QStringLiteral("/stations-XXXXXX"));
        const QString folder = dir.path() + '/';
        createDatabase(folder);
        QElapsedTimer timer;
        timer.start();
        const PressTimes times = runStations(folder, stations, kPressesPerStation, logging, paced);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        engine::Database db;
        openDatabase(db, folder);
        state.counters["presses"] = double(stations * kPressesPerStation);
        state.counters["stored"] = double(times.micros.size());
        state.counters["rows_in_Trx"] = double(countRows(db));
        state.counters["median_ms"] = percentile(times.micros, 0.5) / 1000.0;
        state.counters["p99_ms"] = percentile(times.micros, 0.99) / 1000.0;
        state.counters["max_ms"] = times.micros.empty() ? 0 : double(times.micros.back()) / 1000.0;
    }
}

// The same design written with the SQLite API: under one read of the file, its bytes
// are copied (through SQLite's own handle of it, into a private file written over in
// place, and only when the file changed since the last copy); the read then steps
// the SELECT on the copy with nothing held in the data folder.
class DirectSnapshotReader {
public:
    explicit DirectSnapshotReader(const QString& folder) : m_connection(folder)
    {
        m_copyPath = m_copyFolder.filePath(QStringLiteral("TRX.DAT"));
    }

    qint64 readOnce()
    {
        copyTable();
        sqlite3* db = nullptr;
        sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        const QByteArray attach = ("ATTACH '" + m_copyPath + "' AS \"trx\" KEY ''").toLocal8Bit();
        if (sqlite3_exec(db, attach.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
        qint64 rows = 0;
        stepDirect(db, rows);
        sqlite3_close(db);
        return rows;
    }

private:
    void copyTable()
    {
        sqlite3_file* file = nullptr;
        sqlite3_file_control(m_connection.db, "trx", SQLITE_FCNTL_FILE_POINTER, &file);
        sqlite3_int64 size = 0;
        file->pMethods->xFileSize(file, &size);
        // Before the read is taken, the copy is made as long as the file: writing over
        // a file costs less than filling a new one.
        const int fd = ::open(QFile::encodeName(m_copyPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        const std::vector<char> zeros(256 * 1024, 0);
        for (sqlite3_int64 offset = ::lseek(fd, 0, SEEK_END); offset < size; offset += sqlite3_int64(zeros.size()))
            if (::pwrite(fd, zeros.data(), size_t(std::min<sqlite3_int64>(sqlite3_int64(zeros.size()), size - offset)),
                         offset) < 0)
                throw std::runtime_error("copy failed");
        sqlite3_stmt* hold = nullptr;
        sqlite3_prepare_v2(m_connection.db, "SELECT count(*) FROM \"trx\".sqlite_master", -1, &hold, nullptr);
        // A commit elsewhere goes first: the read lets go and tries again.
        while (sqlite3_step(hold) == SQLITE_BUSY) {
            sqlite3_reset(hold);
            QThread::usleep(200);
        }
        file->pMethods->xFileSize(file, &size);
        unsigned char counter[4] = {};
        file->pMethods->xRead(file, counter, 4, 24);
        const quint32 changes = quint32(counter[0]) << 24 | quint32(counter[1]) << 16 | quint32(counter[2]) << 8 | counter[3];
        if (changes != m_copiedChanges || size != m_copiedSize) {
            std::vector<char> buffer(256 * 1024);
            for (sqlite3_int64 offset = 0; offset < size; offset += sqlite3_int64(buffer.size())) {
                const int bytes = int(std::min<sqlite3_int64>(sqlite3_int64(buffer.size()), size - offset));
                file->pMethods->xRead(file, buffer.data(), bytes, offset);
                if (::pwrite(fd, buffer.data(), size_t(bytes), offset) != bytes) throw std::runtime_error("copy failed");
            }
            if (::ftruncate(fd, size) != 0) throw std::runtime_error("copy failed");
            m_copiedChanges = changes;
            m_copiedSize = size;
        }
        sqlite3_finalize(hold);
        ::close(fd);
    }

    DirectConnection m_connection;
    QTemporaryDir m_copyFolder;
    QString m_copyPath;
    quint32 m_copiedChanges = 0;
    sqlite3_int64 m_copiedSize = -1;
};

// Takes out the station's rows of an earlier run.
void removeStationRows(const QString& folder)
{
    engine::Database db;
    openDatabase(db, folder);
    db.execute(QStringLiteral("DELETE FROM \"Trx\" WHERE \"Employee ID\" LIKE 'S%'"));
    db.execute(QStringLiteral("DELETE FROM \"TrxLog\" WHERE \"Employee ID\" LIKE 'S%'"));
}

// One station clocks (back to back, logging on) while this process reads the million
// rows in one pass, over and over, through `readOnce` (the rows it read).
void clockDuringReads(benchmark::State& state, const std::function<qint64()>& readOnce)
{
    ReadSetup& s = readSetup();
    for (auto _ : state) {
        removeStationRows(s.folder);
        QProcess station;
        station.start(programPath, {QStringLiteral("--station"), s.folder, QStringLiteral("0"),
                                    QString::number(kPressesPerStation), QStringLiteral("1"), QStringLiteral("now")});
        station.waitForStarted();
        QElapsedTimer timer;
        timer.start();
        qint64 rowsRead = 0;
        int reads = 0;
        while (station.state() != QProcess::NotRunning) {
            rowsRead += readOnce();
            ++reads;
            station.waitForFinished(0);
        }
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        PressTimes times;
        addPresses(times, station.readAllStandardOutput());
        std::sort(times.micros.begin(), times.micros.end());
        state.counters["rows_read"] = double(rowsRead);
        state.counters["read_s"] = reads ? seconds / reads : 0;
        state.counters["presses"] = kPressesPerStation;
        state.counters["stored"] = double(times.micros.size());
        state.counters["median_ms"] = percentile(times.micros, 0.5) / 1000.0;
        state.counters["longest_wait_ms"] = times.micros.empty() ? 0 : double(times.micros.back()) / 1000.0;
    }
}

// The longest of the presses that `during` picks (by start and end, ms since the epoch).
double longestMs(const PressTimes& times, const std::function<bool(qint64, qint64)>& during)
{
    qint64 longest = 0;
    for (size_t i = 0; i < times.spans.size(); ++i)
        if (during(times.spans[i].first, times.spans[i].second)) longest = std::max(longest, times.micros[i]);
    return double(longest) / 1000.0;
}

constexpr int kPressesAfterRead = 280;  // paced: about 50 seconds

// A paced station clocks while this process reads the million rows once through
// `readOnce` and then waits, its program (and what the read keeps) still open, until
// the station is done: the system writes out what the read left dirty meanwhile.
void clockAfterRead(benchmark::State& state, const std::function<qint64()>& readOnce)
{
    ReadSetup& s = readSetup();
    for (auto _ : state) {
        removeStationRows(s.folder);
        ::sync();  // nothing of the setup's left for the system to write out meanwhile
        QProcess station;
        station.start(programPath, {QStringLiteral("--station"), s.folder, QStringLiteral("0"),
                                    QString::number(kPressesAfterRead), QStringLiteral("1"), QStringLiteral("paced")});
        station.waitForStarted();
        const qint64 readStart = QDateTime::currentMSecsSinceEpoch();
        const qint64 rowsRead = readOnce();
        const qint64 readEnd = QDateTime::currentMSecsSinceEpoch();
        station.waitForFinished(600000);
        state.SetIterationTime(double(readEnd - readStart) / 1000.0);
        PressTimes times;
        addPresses(times, station.readAllStandardOutput());
        state.counters["rows_read"] = double(rowsRead);
        state.counters["presses"] = kPressesAfterRead;
        state.counters["stored"] = double(times.micros.size());
        state.counters["during_longest_ms"] =
            longestMs(times, [&](qint64 start, qint64 end) { return start < readEnd && end > readStart; });
        state.counters["after_longest_ms"] = longestMs(times, [&](qint64 start, qint64) { return start >= readEnd; });
        std::sort(times.micros.begin(), times.micros.end());
        state.counters["median_ms"] = percentile(times.micros, 0.5) / 1000.0;
    }
}

// The million rows read once through the engine, as a long report reads them.
qint64 readThroughEngine(engine::Database& db)
{
    return engine::readEach(db, kSelectAll, {}, [](const engine::ResultRow&) { return true; });
}

void clockDuringRead(benchmark::State& state)
{
    engine::Database db;
    openDatabase(db, readSetup().folder);
    clockDuringReads(state, [&] { return readThroughEngine(db); });
}

void clockDuringDirectRead(benchmark::State& state)
{
    DirectSnapshotReader reader(readSetup().folder);
    clockDuringReads(state, [&] { return reader.readOnce(); });
}

void clockAfterEngineRead(benchmark::State& state)
{
    engine::Database db;
    openDatabase(db, readSetup().folder);
    clockAfterRead(state, [&] { return readThroughEngine(db); });
}

void clockAfterDirectRead(benchmark::State& state)
{
    DirectSnapshotReader reader(readSetup().folder);
    clockAfterRead(state, [&] { return reader.readOnce(); });
}

}  // namespace

BENCHMARK(readDirect)->Name("read/direct_sqlite")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(readQuery)->Name("read/query_open_walk")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(readQueryPaired)->Name("read/query_paired")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(readAllIntoStore)->Name("read/one_pass_store")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(readEachRow)->Name("read/one_pass_callback")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(stationsClocking)
    ->Name("stations")
    ->ArgNames({"processes", "logging", "paced"})
    ->ArgsProduct({{1, 4, 8}, {0, 1}, {0, 1}})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(clockDuringRead)->Name("clock-during-read")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(clockDuringDirectRead)
    ->Name("clock-during-read/direct_sqlite")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(clockAfterEngineRead)->Name("clock-after-read")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(clockAfterDirectRead)
    ->Name("clock-after-read/direct_sqlite")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    programPath = QCoreApplication::applicationFilePath();
    if (argc == 7 && std::string(argv[1]) == "--station")
        return runStation(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]),
                          std::string(argv[5]) == "1", std::string(argv[6]) == "paced");
    QDir().mkpath(benchRoot());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
