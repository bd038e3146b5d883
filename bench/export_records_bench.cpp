// The export of the time records: a "Trx" of 1,000,000 rows with its 500 employees read
// in one pass through the engine and written by the export layer, beside the same rows
// read with plain SQLite into memory and handed to the same writer. While each export
// runs, a second process clocks in and out again and again; its longest wait is
// reported, as is the peak resident memory of this process.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <iostream>
#include <string>

#include "bench/clock_in_peer.h"
#include "bench/direct_sqlite.h"
#include "data/DatabaseScript.h"
#include "data/SettingsUnit.h"
#include "platform/engine/database.h"
#include "platform/engine/day_count.h"
#include "platform/engine/one_pass_read.h"
#include "platform/export/export_job.h"
#include "reports/TrxExportRows.h"

namespace {

// With kRowsPerEmployee this gives 1,000,000 Trx rows.
constexpr int kEmployees = 500;
constexpr int kRowsPerEmployee = 2000;
// Ends with "/", because file names are appended to it directly.
QString g_folder;

std::string employeeId(int e) {
    char id[16];
    // e = 0 gives "E00001". The 16-byte buffer holds "E" and any int with its terminator.
    std::snprintf(id, sizeof id, "E%05d", e + 1);
    return id;
}

// The employee table is encrypted with the table password.
void attachEmpl(bench::DirectConnection& c, const QString& folder, const std::string& alias) {
    const std::string path = (folder + QStringLiteral("EMPL.DAT")).toStdString();
    const QByteArray key = TSettingsForm::TablePassword().toUtf8();
    bench::DirectStatement attach(c.handle(),
                                  "ATTACH DATABASE ?1 AS " + bench::quoted(alias) + " KEY ?2");
    attach.bindText(1, path);
    sqlite3_bind_blob(attach.get(), 2, key.constData(), int(key.size()), SQLITE_TRANSIENT);
    attach.step();
}

qint64 trxRows(bench::DirectConnection& c) {
    bench::DirectStatement count(c.handle(), "SELECT count(*) FROM \"trx\".\"Trx\"");
    // Returns -1 when the count yields no row, which prepare treats as a mismatch.
    return count.step() ? sqlite3_column_int64(count.get(), 0) : -1;
}

// Two punches a day for each employee; the last one of every employee still open.
void fill(const QString& folder) {
    // Starts from an empty folder, so no earlier partial fill survives.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    {
        engine::Database db;
        db.setDirectory(folder);
        db.open();
        RunDatabaseCreationScript(db, TSettingsForm::TablePassword());
    }
    bench::DirectConnection c(folder.toStdString());
    c.attach((folder + QStringLiteral("TRX.DAT")).toStdString(), "trx");
    attachEmpl(c, folder, "empl");
    // All 500 employees and 1,000,000 punches are inserted in one transaction.
    c.exec("BEGIN");
    bench::DirectStatement empl(
        c.handle(),
        "INSERT INTO \"empl\".\"Empl\" (\"Employee ID\", \"Employee Name\", \"SSN\", "
        "\"Default Department\", \"Default Location\") VALUES (?1, ?2, '123-45-6789', 'SHOP', "
        "'NORTH')");
    bench::DirectStatement trx(
        c.handle(),
        "INSERT INTO \"trx\".\"Trx\" (\"Employee ID\", \"In Time\", \"In TimeZone\", "
        "\"Tiebreaker\", "
        "\"Out Time\", \"Out TimeZone\", \"Elapsed\", \"Pay Period\", \"Location\", \"Work "
        "Class\", "
        "\"Department\", \"In Time Override\", \"Out Time Override\", \"Department Override\", "
        "\"Location Override\", \"Work Class Override\", \"Record Edited\", \"Memo\", \"Trx "
        "Open\", "
        "\"Workstation ID\", \"User ID\", \"Date Updated\", \"Source\") VALUES "
        "(?1, ?2, 5, ?3, ?4, 5, ?5, 'W', 'NORTH', 'SHOP', 'ASSEMBLY', 0, 0, 0, 0, 0, 0, ?6, ?7, "
        "'CLOCK1', 'CLERK', ?8, 'C')");
    const double start = engine::toDays(QDate(2021, 1, 4));
    const std::string memo = "Covered a shift, \"late\" bus";
    sqlite3_int64 tiebreaker = 0;
    for (int e = 0; e < kEmployees; ++e) {
        const std::string id = employeeId(e);
        const std::string name = "EMPLOYEE " + id;
        empl.bindText(1, id);
        empl.bindText(2, name);
        empl.step();
        empl.reset();
        for (int p = 0; p < kRowsPerEmployee; ++p) {
            // Even punches start at 08:00 and odd ones at 12:30, with two punches per day. For
            // example, p = 3 gives day start+1, in at 12:30 and out at 16:30.
            const double in = engine::canonicalDays(start + p / 2 + (p % 2 ? 750 : 480) / 1440.0);
            const double out = engine::canonicalDays(in + 240 / 1440.0);
            // Only the employee's last punch (p = 1999) is open: out time and elapsed are 0 and
            // Trx Open is 1.
            const bool open = p == kRowsPerEmployee - 1;
            trx.bindText(1, id);
            trx.bindReal(2, in);
            trx.bindInteger(3, ++tiebreaker);
            trx.bindReal(4, open ? 0.0 : out);
            trx.bindReal(5, open ? 0.0 : out - in);
            // Every 40th punch carries the memo, which is 50 per employee.
            if (p % 40 == 0)
                trx.bindText(6, memo);
            else
                trx.bindNull(6);
            trx.bindInteger(7, open ? 1 : 0);
            // Date Updated is bound to the computed out time even for the open row.
            trx.bindReal(8, out);
            trx.step();
            trx.reset();
        }
    }
    // Sets the stored Tiebreaker counter to the last value used, 1,000,000, so it matches the
    // inserted rows.
    c.exec("UPDATE \"trx\".\"_autoinc\" SET \"last\" = " + std::to_string(tiebreaker) +
           " WHERE \"field\" = 'Tiebreaker'");
    c.exec("COMMIT");
}

// Reuses an existing data folder only if Trx holds exactly 1,000,000 rows. Any other count, or a
// missing file, rebuilds everything.
void prepare(const QString& folder) {
    if (QFileInfo::exists(folder + QStringLiteral("TRX.DAT"))) {
        bench::DirectConnection c(folder.toStdString());
        c.attach((folder + QStringLiteral("TRX.DAT")).toStdString(), "trx");
        if (trxRows(c) == qint64(kEmployees) * kRowsPerEmployee) return;
    }
    fill(folder);
}

exporter::ExportSettings settingsFor(exporter::ExportFormat format, const QTemporaryDir& dir) {
    // Column names come from TrxExportColumns in their order, so every column is exported.
    exporter::ExportSettings settings;  // the defaults are the export's design values
    settings.format = format;
    settings.fileName = dir.filePath(QStringLiteral("Export") + exporter::formatExtension(format));
    for (const auto& column : TrxExportColumns()) settings.columns << column.name;
    return settings;
}

// Same memory and item counters as in the in-memory bench, plus the clock-in peer's figures.
void report(benchmark::State& state, bench::ClockInPeer& peer, qint64 rows) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MiB"] = double(usage.ru_maxrss) / 1024.0;
    peer.report(state);
    state.SetItemsProcessed(state.iterations() * rows);
}

void write(benchmark::State& state, const exporter::RowSource& rows,
           const exporter::ExportSettings& settings) {
    const auto result = exporter::runExport(rows, settings, -1);
    if (result.outcome != exporter::ExportOutcome::Written)
        state.SkipWithError(result.message.toUtf8().constData());
}

// The program's way: one-pass read through the engine, then the writer.
void viaEngine(benchmark::State& state, exporter::ExportFormat format) {
    // The database is opened once, with the table password added before open. Only the read and
    // the write fall inside the timed loop.
    QTemporaryDir dir;
    const auto settings = settingsFor(format, dir);
    engine::Database db;
    db.setDirectory(g_folder);
    db.addPassword(TSettingsForm::TablePassword().toUtf8());
    db.open();
    // The peer starts before the loop, so its clock-ins overlap the read and the export.
    bench::ClockInPeer peer(g_folder);
    qint64 rows = 0;
    for (auto _ : state) {
        // Reads the whole export query through the engine in one pass, then hands the result to
        // the writer.
        const TTrxExportRows source(
            engine::readAll(db, ExportQueryLines().join(QLatin1Char('\n'))));
        rows = source.rowCount();
        write(state, source, settings);
    }
    report(state, peer, rows);
}

// The same rows stepped with plain SQLite into memory, then the same writer.
void direct(benchmark::State& state, exporter::ExportFormat format) {
    QTemporaryDir dir;
    const auto settings = settingsFor(format, dir);
    bench::DirectConnection c(g_folder.toStdString());
    // Uppercase aliases match the SQL below, and SQLite compares names without regard to case.
    c.attach((g_folder + QStringLiteral("TRX.DAT")).toStdString(), "TRX");
    attachEmpl(c, g_folder, "EMPL");
    const auto& columns = TrxExportColumns();
    bench::ClockInPeer peer(g_folder);
    qint64 rows = 0;
    for (auto _ : state) {
        exporter::MemoryRowSource source(columns);
        {
            bench::DirectStatement select(
                c.handle(),
                "SELECT T.*, E.\"EMPLOYEE NAME\", E.\"DEFAULT DEPARTMENT\", E.\"DEFAULT LOCATION\" "
                "FROM \"TRX\".\"Trx\" T JOIN \"EMPL\".\"Empl\" E ON E.\"EMPLOYEE ID\" = "
                "T.\"EMPLOYEE ID\"");
            sqlite3_stmt* s = select.get();
            while (select.step()) {
                // Reads the first columns.size() result columns by position. This assumes T.*
                // followed by the three employee columns lines up with TrxExportColumns.
                std::vector<QVariant> row(columns.size());
                for (size_t i = 0; i < columns.size(); ++i) {
                    const int col = int(i);
                    // NULL values leave the cell as an invalid QVariant.
                    if (sqlite3_column_type(s, col) == SQLITE_NULL) continue;
                    switch (columns[i].type) {
                        case exporter::ColumnType::Integer:
                            row[i] = qint64(sqlite3_column_int64(s, col));
                            break;
                        case exporter::ColumnType::Boolean:
                            row[i] = sqlite3_column_int64(s, col) != 0;
                            break;
                        case exporter::ColumnType::Float:
                            row[i] = sqlite3_column_double(s, col);
                            break;
                        case exporter::ColumnType::DateTime: {
                            const double days = sqlite3_column_double(s, col);
                            // Day numbers below 10 stay null. For example, an open row's Out Time
                            // of 0.0 exports as empty.
                            if (days >= 10.0) row[i] = days;
                            break;
                        }
                        default:
                            // The text is fetched before its byte count, the order SQLite
                            // documents for sqlite3_column_bytes.
                            row[i] = QString::fromUtf8(
                                reinterpret_cast<const char*>(sqlite3_column_text(s, col)),
                                sqlite3_column_bytes(s, col));
                    }
                }
                source.appendRow(std::move(row));
            }
        }
        // The statement's scope has ended here, so only the in-memory rows remain when the writer
        // runs.
        rows = source.rowCount();
        write(state, source, settings);
    }
    report(state, peer, rows);
}

}  // namespace

// One iteration per format and path, timed in wall-clock time, with no size argument.
#define RECORDS_BENCH(name, format)                                    \
    BENCHMARK_CAPTURE(viaEngine, name, exporter::ExportFormat::format) \
        ->Unit(benchmark::kMillisecond)                                \
        ->UseRealTime()                                                \
        ->Iterations(1);                                               \
    BENCHMARK_CAPTURE(direct, name, exporter::ExportFormat::format)    \
        ->Unit(benchmark::kMillisecond)                                \
        ->UseRealTime()                                                \
        ->Iterations(1);

RECORDS_BENCH(text, Text)
RECORDS_BENCH(dbase, DBase)
RECORDS_BENCH(excel, Excel)
RECORDS_BENCH(xml, Xml)

int main(int argc, char** argv) {
    // Defaults Qt to the offscreen platform so QApplication starts without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir programFolder;  // the workstation file: the default table password
    // Set before the peer check, so a peer process uses the same workstation file and table
    // password.
    TSettingsForm::SetWorkstationFileName(programFolder.path() + QStringLiteral("/QVNE.ini"));
    // When started as the clock-in peer, the process does only that work and exits before Qt or
    // the benchmark library start.
    if (int exitCode = 0; bench::runAsClockInPeer(argc, argv, exitCode)) return exitCode;
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const QString root = qEnvironmentVariable("QC_BENCH_DATA");
    // $QC_BENCH_DATA chooses a reusable root. Otherwise a folder fixed at build time is used.
    g_folder = (root.isEmpty() ? QStringLiteral(QC_EXPORT_RECORDS_BENCH_DATA_DIR)
                               : root + QStringLiteral("/records")) +
               QStringLiteral("/");
    try {
        prepare(g_folder);
    } catch (const std::exception& e) {
        std::cerr << "export_records_bench: " << e.what() << "\n";
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
