// Backup and restore of a data folder whose "Trx" holds a million rows, each timed
// beside the same work written directly against libzip in the same run:
//
//   backup    the utilities' archive layer writing the table and settings files the
//             backup selects (progress meters of the dialog included), against
//             zip_source_file / zip_file_add / zip_close on the same files;
//   restore   the archive layer extracting that archive as a restore does (read whole
//             into a staging folder, checked, then moved into place), against
//             zip_fopen_index / zip_fread into plain files.
//
// Each iteration runs both sides back to back and reports their times and the ratio
// (goals: backup at most 1.2, restore at most 1.3); the peak memory of the process
// shows that neither side holds a file in memory. The data folder is made by the real
// creation script, filled by one bulk insert and kept for later runs ($QC_BENCH_DATA
// or the build folder).

#include <benchmark/benchmark.h>
#include <sqlcipher/sqlite3.h>
#include <zip.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QTemporaryDir>
#include <cstdio>
#include <iostream>
#include <stdexcept>

#include <sys/resource.h>

#include "clock/UtilitiesUnit.h"
#include "data/DatabaseScript.h"
#include "data/SettingsUnit.h"
#include "platform/archive/zip_archive.h"
#include "platform/engine/database.h"

namespace {

// Must match the recursive CTE's upper bound and the Tiebreaker value in makeFolder; main compares
// it with trxRows to decide whether the stored folder can be reused.
constexpr qint64 kRows = 1000000;

// Filled once in main before the benchmarks are registered; both paired benchmarks read it.
struct Data {
    QString folder;  // with a trailing "/"
    QStringList files;
    // Sum of the backup files' sizes in bytes, reported as the MB counter.
    qint64 bytes = 0;
    QString work;  // archives and restore folders
};
Data g_data;

void exec(sqlite3* db, const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        // The message is kept and its SQLite buffer freed before throwing; only the first 60
        // characters of the SQL go into the text.
        const std::string text = error ? error : "?";
        sqlite3_free(error);
        throw std::runtime_error(std::string(sql).substr(0, 60) + ": " + text);
    }
}

// Gives -1 when TRX.DAT cannot be opened read-only or the count fails, for example a missing
// folder or no "Trx" table, so the reuse test fails and the folder is rebuilt.
qint64 trxRows(const QString& folder)
{
    sqlite3* db = nullptr;
    qint64 rows = -1;
    if (sqlite3_open_v2(QFile::encodeName(folder + QStringLiteral("TRX.DAT")).constData(), &db, SQLITE_OPEN_READONLY,
                        nullptr) == SQLITE_OK) {
        sqlite3_stmt* count = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM \"Trx\"", -1, &count, nullptr) == SQLITE_OK &&
            sqlite3_step(count) == SQLITE_ROW)
            rows = sqlite3_column_int64(count, 0);
        sqlite3_finalize(count);
    }
    sqlite3_close(db);
    return rows;
}

// A new database with a million closed punches of 500 employees, written in one
// statement straight into TRX.DAT.
void makeFolder(const QString& folder)
{
    // The old folder is removed first so nothing from an earlier, possibly unfinished, build stays
    // behind.
    QDir(folder).removeRecursively();
    if (!QDir().mkpath(folder)) throw std::runtime_error("cannot create " + folder.toStdString());
    {
        engine::Database db;
        db.setDirectory(folder);
        db.open();
        RunDatabaseCreationScript(db, TSettingsForm::TablePassword());
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(folder + QStringLiteral("TRX.DAT")).constData(), &db, SQLITE_OPEN_READWRITE,
                        nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open TRX.DAT");
    // A negative cache size counts kibibytes, here 256 MiB, to keep the bulk insert in memory.
    exec(db, "PRAGMA cache_size = -262144");
    // One transaction around the insert, so the million rows commit once rather than one by one.
    exec(db, "BEGIN");
    // Integer division groups the rows. For i = 1001: 1001 % 500 = 1 gives "E00001", 1001 / 500 =
    // 2 adds 1.0, and 1001 % 7 = 0 adds nothing, so In Time is 44001.0 and Out Time 44001.1667.
    // Tiebreaker is i, so each row's is unique, and every 40th row carries a memo.
    exec(db,
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000) "
         "INSERT INTO \"Trx\" (\"Employee ID\", \"In Time\", \"In TimeZone\", \"Tiebreaker\", \"Out Time\", "
         "\"Out TimeZone\", \"Elapsed\", \"Pay Period\", \"Location\", \"Work Class\", \"Department\", "
         "\"In Time Override\", \"Out Time Override\", \"Department Override\", \"Location Override\", "
         "\"Work Class Override\", \"Record Edited\", \"Memo\", \"Trx Open\", \"Workstation ID\", \"User ID\", "
         "\"Date Updated\", \"Source\") "
         "SELECT printf('E%05d', i % 500), 44000.0 + (i / 500) * 0.5 + (i % 7) / 1440.0, 5, i, "
         "44000.0 + (i / 500) * 0.5 + (i % 7) / 1440.0 + 0.1667, 5, 0.1667, 'W', "
         "CASE i % 3 WHEN 0 THEN 'NORTH' WHEN 1 THEN 'SOUTH' ELSE 'DOCK' END, "
         "CASE i % 4 WHEN 0 THEN 'SHOP' WHEN 1 THEN 'OFFICE' WHEN 2 THEN 'YARD' ELSE 'DRIVER' END, "
         "CASE i % 3 WHEN 0 THEN 'ASSEMBLY' WHEN 1 THEN 'SHIPPING' ELSE 'ADMIN' END, 0, 0, 0, 0, 0, 0, "
         "CASE WHEN i % 40 = 0 THEN 'Covered a shift' END, 0, 'CLOCK1', 'CLERK', "
         "44000.0 + (i / 500) * 0.5 + 0.2, 'C' FROM n");
    // Keeps the "_autoinc" row for Tiebreaker in step with the highest value inserted, which is
    // 1000000.
    exec(db, "UPDATE \"_autoinc\" SET \"last\" = 1000000 WHERE \"field\" = 'Tiebreaker'");
    exec(db, "COMMIT");
    sqlite3_close(db);
    QFile settings(folder + QStringLiteral("QVNE.ini"));
    // Fails when the file cannot be opened or nothing could be written.
    if (!settings.open(QIODevice::WriteOnly) || settings.write("[Quorvane]\nMT=0\n") <= 0)
        throw std::runtime_error("cannot write QVNE.ini");
}

// The files a backup takes, as the utilities select them.
QStringList backupFiles(const QString& folder)
{
    QStringList files;
    // Takes the files the masks find, then keeps those whose bare file name the utilities accept
    // for a backup.
    for (const QString& file : archive::filesMatching(folder, TUtilitiesForm::ArchiveMasks))
        if (TUtilitiesForm::IsBackupFile(QFileInfo(file).fileName())) files << file;
    return files;
}

// The dialog's meters, moved as the dialog moves them.
archive::Progress meters(QProgressBar& current, QProgressBar& overall)
{
    // Every callback processes events as the dialog does, so the cost of repainting is part of the
    // measured time; the file name passed to the first is ignored.
    return {[](const QString&) { QCoreApplication::processEvents(); },
            [&current](int p) {
                current.setValue(p);
                QCoreApplication::processEvents();
            },
            [&overall](int p) {
                overall.setValue(p);
                QCoreApplication::processEvents();
            }};
}

void backupDirect(const QString& target, const QStringList& files)
{
    int code = 0;
    // Truncating makes each iteration write a fresh archive over the last one.
    zip_t* zip = zip_open(QFile::encodeName(target).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!zip) throw std::runtime_error("zip_open failed");
    for (const QString& file : files) {
        zip_source_t* source = zip_source_file(zip, QFile::encodeName(file).constData(), 0, -1);
        // Entries are stored under their bare file names, as restoreDirect expects them when it
        // joins them to the target folder.
        if (!source || zip_file_add(zip, QFileInfo(file).fileName().toUtf8().constData(), source, 0) < 0)
            throw std::runtime_error(zip_strerror(zip));
    }
    // libzip reads and compresses the sources at close, so this call carries most of the backup's
    // cost.
    if (zip_close(zip) != 0) throw std::runtime_error(zip_strerror(zip));
}

void restoreDirect(const QString& archivePath, const QString& folder)
{
    int code = 0;
    zip_t* zip = zip_open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY, &code);
    if (!zip) throw std::runtime_error("zip_open failed");
    // One 256 KiB buffer is reused for every entry, so no file is held whole in memory.
    std::vector<char> buffer(256 * 1024);
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_file_t* entry = zip_fopen_index(zip, zip_uint64_t(i), 0);
        const QString path = folder + QString::fromUtf8(zip_get_name(zip, zip_uint64_t(i), 0));
        std::FILE* out = std::fopen(QFile::encodeName(path).constData(), "wb");
        if (!entry || !out) throw std::runtime_error("cannot extract " + path.toStdString());
        zip_int64_t n;
        while ((n = zip_fread(entry, buffer.data(), buffer.size())) > 0) std::fwrite(buffer.data(), 1, size_t(n), out);
        std::fclose(out);
        if (n < 0 || zip_fclose(entry) != 0) throw std::runtime_error("damaged entry");
    }
    // Nothing was changed in a read-only archive, so discarding just frees it.
    zip_discard(zip);
}

double seconds(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e9;
}

void report(benchmark::State& state, double ours, double direct, int iterations)
{
    state.counters["utilities_s"] = ours / iterations;
    state.counters["libzip_s"] = direct / iterations;
    // The ratio of the totals equals the ratio of the averages: 6.0 s against 5.0 s over 3
    // iterations gives 2.0 and 1.67 seconds and a ratio of 1.2.
    state.counters["ratio"] = ours / direct;
    state.counters["MB"] = double(g_data.bytes) / 1e6;
}

void backupPaired(benchmark::State& state)
{
    // The same bars serve every iteration, as one dialog would.
    QProgressBar current;
    QProgressBar overall;
    const QString ours = g_data.work + QStringLiteral("ours.zip");
    const QString direct = g_data.work + QStringLiteral("direct.zip");
    double oursSeconds = 0;
    double directSeconds = 0;
    int iterations = 0;
    for (auto _ : state) {
        // The archive layer always runs first in an iteration, and each side rewrites its own
        // archive every time.
        oursSeconds += seconds([&] { archive::createArchive(ours, g_data.files, meters(current, overall)); });
        directSeconds += seconds([&] { backupDirect(direct, g_data.files); });
        ++iterations;
    }
    report(state, oursSeconds, directSeconds, iterations);
}

void restorePaired(benchmark::State& state)
{
    QProgressBar current;
    QProgressBar overall;
    // Both sides restore the libzip-written archive; it is built here when the backup benchmark
    // has not made it in this run.
    const QString source = g_data.work + QStringLiteral("direct.zip");
    if (!QFileInfo::exists(source)) backupDirect(source, g_data.files);
    const QString ours = g_data.work + QStringLiteral("restore-ours/");
    const QString direct = g_data.work + QStringLiteral("restore-direct/");
    // Made once; each iteration writes the same files over again.
    QDir().mkpath(ours);
    QDir().mkpath(direct);
    archive::ExtractOptions options;
    // Same masks and the same acceptance test as the backup, so the layer restores the files a
    // backup would take.
    options.masks = TUtilitiesForm::ArchiveMasks;
    options.accept = &TUtilitiesForm::IsBackupFile;
    options.companionSuffixes = {QStringLiteral("-journal")};
    double oursSeconds = 0;
    double directSeconds = 0;
    int iterations = 0;
    for (auto _ : state) {
        oursSeconds +=
            seconds([&] { archive::extractArchive(source, ours, options, meters(current, overall)); });
        directSeconds += seconds([&] { restoreDirect(source, direct); });
        ++iterations;
    }
    report(state, oursSeconds, directSeconds, iterations);
}

}  // namespace

int main(int argc, char** argv)
{
    // The offscreen platform lets the progress bars exist without a display, unless the caller
    // chose a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    QTemporaryDir programFolder;  // the workstation file: the default table password
    // The settings' workstation file points into a temporary folder that is removed when main
    // returns.
    TSettingsForm::SetWorkstationFileName(programFolder.path() + QStringLiteral("/QVNE.ini"));
    QString root = qEnvironmentVariable("QC_BENCH_DATA");
    // An environment folder gets "/archive" appended; otherwise the folder fixed at build time is
    // used.
    root = root.isEmpty() ? QStringLiteral(QC_ARCHIVE_BENCH_DATA_DIR) : root + QStringLiteral("/archive");
    g_data.folder = root + QStringLiteral("/data/");
    g_data.work = root + QStringLiteral("/work/");
    try {
        QElapsedTimer timer;
        timer.start();
        // Reused only with exactly kRows rows; a folder that cannot be read or holds any other
        // count is rebuilt.
        const bool reuse = trxRows(g_data.folder) == kRows;
        if (!reuse) makeFolder(g_data.folder);
        // The work folder is emptied every run, unlike the data folder.
        QDir(g_data.work).removeRecursively();
        QDir().mkpath(g_data.work);
        g_data.files = backupFiles(g_data.folder);
        for (const QString& file : g_data.files) g_data.bytes += QFileInfo(file).size();
        std::printf("data folder: %lld files, %.1f MB, \"Trx\" of %lld rows, %s\n",
                    static_cast<long long>(g_data.files.size()), double(g_data.bytes) / 1e6,
                    static_cast<long long>(kRows), reuse ? "kept from an earlier run" : "made now");
    } catch (const std::exception& e) {
        std::cerr << "archive_bench: " << e.what() << "\n";
        return 1;
    }

    using Run = void (*)(benchmark::State&);
    const std::pair<const char*, Run> runs[] = {{"backup/paired", backupPaired}, {"restore/paired", restorePaired}};
    for (const auto& [name, run] : runs)
        benchmark::RegisterBenchmark(name, run)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);
    benchmark::RunSpecifiedBenchmarks();

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // On Linux ru_maxrss is in kilobytes, so dividing by 1024 gives megabytes.
    std::printf("peak memory: %.1f MB\n", double(usage.ru_maxrss) / 1024.0);
    // Only the work folder goes; the data folder stays for the next run.
    QDir(g_data.work).removeRecursively();
    benchmark::Shutdown();
    return 0;
}
