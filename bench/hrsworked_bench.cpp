// The Hours Worked report over a million-row "Trx" (500 employees over four years):
//
//   read     the report's one-pass read of the selection's SQL and values, beside
//            stepping the same statement with the same values through the SQLite API
//            (goal: at most 1.5 times);
//   report   the whole run to PDF (the read, the groups, totals and lookups, the
//            pages), beside the same read plus the same pages drawn with plain
//            QPainter calls on a QPdfWriter (hrsworked_raw.cpp: the same page breaks,
//            texts, places, fonts and shading; goal: at most 1.2 times).
//
// Peak memory of each run; all through the summary's run a second process clocks in
// and out, and its longest wait is reported. The data folder is made by the real
// creation script and kept for later runs ($QC_BENCH_DATA or the build folder).
//   hrsworked_bench --benchmark_filter=read      (the read alone)
//   hrsworked_bench --benchmark_filter='report/' (the report and its raw drawing)
//   hrsworked_bench --benchmark_filter=summary/whole-run, then =summary/sqlite: each in a
//   process of its own, so that each peak is its own
// That the raw drawing prints the report's pages: with QC_BENCH_REPORT_DAYS=2 and
// QC_BENCH_PDF_DIR=<folder>, then bench/compare_report_pdfs.sh <folder>.

#include <benchmark/benchmark.h>
#include <sqlcipher/sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <cmath>
#include <iostream>
#include <map>
#include <random>
#include <string_view>

#include "clock_in_peer.h"
#include "data/DatabaseScript.h"
#include "data/PWUnit.h"
#include "data/Setfonts.h"
#include "data/SettingsUnit.h"
#include "data/Timeutilities.h"
#include "data_modules.h"
#include "direct_sqlite.h"
#include "hrsworked_raw.h"
#include "platform/engine/day_count.h"
#include "platform/engine/one_pass_read.h"
#include "platform/report/compensated_sum.h"
#include "platform/report/preview_dialog.h"
#include "platform/ui/classic_format.h"
#include "preview_timing.h"
#include "process_memory.h"
#include "reports/HrsWorkedBasicUnit.h"
#include "reports/HrsWorkedSummaryReportUnit.h"
#include "reports/PrintSelUnit.h"
#include "ui_PrintSelUnit.h"

namespace {

constexpr int kEmployees = 500;
constexpr int kWorkdays = 1000;
const QDate kFirstDay(2021, 1, 4);

QString g_folder;
// The pair of report runs: over the first $QC_BENCH_REPORT_DAYS workdays (all of them
// when unset) and, with $QC_BENCH_PDF_DIR, both PDFs kept there as report.pdf and
// raw.pdf, to be compared page by page (bench/compare_report_pdfs.sh).
int g_reportDays = kWorkdays;
QString g_pdfDir;
int g_reportPages = 0;  // of the last report run, for the raw drawing to match

QString employeeId(int e) {
    return QStringLiteral("E%1").arg(e + 1, 5, 10, QLatin1Char('0'));
}

// Two closed punches a day per employee, 08:00-12:00 and 12:30-16:30 give or take.
void fillTrx() {
    bench::DirectConnection c(g_folder.toStdString());
    c.attach((g_folder + QStringLiteral("/TRX.DAT")).toStdString(), "bulk");
    c.exec("PRAGMA cache_size = -262144");
    c.exec("BEGIN");
    bench::DirectStatement insert(
        c.handle(),
        "INSERT INTO \"bulk\".\"Trx\" (\"Employee ID\", \"In Time\", \"In TimeZone\", "
        "\"Tiebreaker\", "
        "\"Out Time\", \"Out TimeZone\", \"Elapsed\", \"Pay Period\", \"Location\", \"Work "
        "Class\", "
        "\"Department\", \"In Time Override\", \"Out Time Override\", \"Department Override\", "
        "\"Location Override\", \"Work Class Override\", \"Record Edited\", \"Memo\", \"Trx "
        "Open\", "
        "\"Workstation ID\", \"User ID\", \"Date Updated\", \"Source\") VALUES "
        "(?1, ?2, 5, ?3, ?4, 5, ?5, 'W', ?6, ?7, ?8, 0, 0, 0, 0, 0, ?9, ?10, 0, 'CLOCK1', 'CLERK', "
        "?4, 'C')");
    const std::string locations[] = {"NORTH", "SOUTH", "DOCK"};
    const std::string classes[] = {"SHOP", "OFFICE", "YARD", "DRIVER"};
    const std::string departments[] = {"ASSEMBLY", "SHIPPING", "ADMIN"};
    std::mt19937 random(20240603);
    sqlite3_int64 tiebreaker = 0;
    for (int e = 0; e < kEmployees; ++e) {
        const std::string id = employeeId(e).toStdString();
        for (int d = 0; d < kWorkdays; ++d) {
            const double day = engine::toDays(kFirstDay.addDays(d));
            for (int half = 0; half < 2; ++half) {
                const int jitter = int(random() % 11) - 5;
                const double in =
                    engine::canonicalDays(day + (half ? 750 + jitter : 480 + jitter) / 1440.0);
                const double out =
                    engine::canonicalDays(day + (half ? 990 + jitter : 720 + jitter) / 1440.0);
                insert.bindText(1, id);
                insert.bindReal(2, in);
                insert.bindInteger(3, ++tiebreaker);
                insert.bindReal(4, out);
                insert.bindReal(5, out - in);
                insert.bindText(6, locations[e % 3]);
                insert.bindText(7, classes[(e + d) % 4]);
                insert.bindText(8, departments[e % 3]);
                insert.bindInteger(9, random() % 30 == 0 ? 1 : 0);
                if (random() % 40 == 0)
                    insert.bindText(10, "Covered a shift");
                else
                    insert.bindNull(10);
                insert.step();
                insert.reset();
            }
        }
    }
    c.exec("UPDATE \"bulk\".\"_autoinc\" SET \"last\" = " + std::to_string(tiebreaker) +
           " WHERE \"field\" = 'Tiebreaker'");
    c.exec("COMMIT");
}

// The program's modules and forms that a report run uses.
struct Program : bench::DataModules {
    TPasswordForm password;
    std::unique_ptr<TPrintSelForm> selection;
    std::unique_ptr<THrsWorkedBasicReport> report;
    std::unique_ptr<THrsWorkedSummaryReport> summary;

    Program() {
        PasswordForm = &password;
        settings.UseDepartments = true;
        settings.UseLocations = true;
        settings.ShadeLines = true;
        settings.MemosOnEntries = true;
        settings.Hrs100ths = true;
        use(g_folder + QLatin1Char('/'));
        ensureEmployees();
        selection = std::make_unique<TPrintSelForm>();
        PrintSelForm = selection.get();
        report = std::make_unique<THrsWorkedBasicReport>();
        HrsWorkedBasicReport = report.get();
        summary = std::make_unique<THrsWorkedSummaryReport>();
        HrsWorkedSummaryReport = summary.get();
        Ui::TPrintSelForm* c = selection->Controls();
        c->ReportType->setCurrentIndex(TPrintSelForm::HoursWorked);
        selection->SetupReportType();
        c->CurrentPeriod->setChecked(true);
        c->StartingPicker->setDateTime(QDateTime(kFirstDay, QTime(0, 0)));
        c->CutoffPicker->setDateTime(QDateTime(kFirstDay.addDays(g_reportDays), QTime(0, 0)));
        c->SubtotalByDay->setChecked(true);
        c->ShadeLines->setChecked(true);
        selection->BuildReportSQL();
        selection->SetReportTitle();
        selection->SetDateCaption();
    }

    ~Program() {
        summary.reset();
        report.reset();
        selection.reset();
    }

    void ensureEmployees() {
        engine::Table& table = EmplDM->Empl;
        if (table.recordCount() >= kEmployees) return;
        DM->DB.startTransaction();
        for (int e = 0; e < kEmployees; ++e) {
            table.append();
            table.fieldByName(QStringLiteral("Employee ID")).setValue(employeeId(e));
            table.fieldByName(QStringLiteral("Employee Name"))
                .setValue(QStringLiteral("EMPLOYEE %1").arg(e + 1));
            table.fieldByName(QStringLiteral("Pay Period")).setValue(QStringLiteral("W"));
            table.post();
        }
        DM->DB.commit();
    }

    QString sql() const { return selection->ReportSQL.join(QLatin1Char('\n')); }

    // The selection set to the given report type over its first `days` workdays,
    // rounding on for the summary.
    void chooseType(int type, int days = kWorkdays) {
        Ui::TPrintSelForm* c = selection->Controls();
        c->ReportType->setCurrentIndex(type);
        selection->SetupReportType();
        c->CurrentPeriod->setChecked(true);
        c->StartingPicker->setDateTime(QDateTime(kFirstDay, QTime(0, 0)));
        c->CutoffPicker->setDateTime(QDateTime(kFirstDay.addDays(days), QTime(0, 0)));
        c->RoundingCheckbox->setChecked(type == TPrintSelForm::HoursWorkedSummary);
        selection->BuildReportSQL();
        selection->SetReportTitle();
        selection->SetDateCaption();
    }
};

Program* g_program = nullptr;

// The selection's statement on a plain connection: "Trx" and the employee file
// (under the table password) attached, the ":name" values bound as the engine binds them.
struct Direct {
    bench::DirectConnection connection{g_folder.toStdString()};
    std::unique_ptr<bench::DirectStatement> statement;
    std::vector<std::string> texts;

    explicit Direct(const QString& sql = g_program->sql()) {
        connection.attach((g_folder + QStringLiteral("/TRX.DAT")).toStdString(), "Trx");
        bench::DirectStatement attach(connection.handle(), "ATTACH DATABASE ?1 AS \"Empl\" KEY ?2");
        const std::string path = (g_folder + QStringLiteral("/EMPL.DAT")).toStdString();
        const std::string key = TSettingsForm::TablePassword().toStdString();
        attach.bindText(1, path);
        attach.bindText(2, key);
        attach.step();
        statement = std::make_unique<bench::DirectStatement>(connection.handle(), sql.toStdString());
    }

    void bind() {
        sqlite3_stmt* s = statement->get();
        texts.clear();
        texts.reserve(size_t(sqlite3_bind_parameter_count(s)));
        for (int i = 1; i <= sqlite3_bind_parameter_count(s); ++i) {
            const QString name = QString::fromUtf8(sqlite3_bind_parameter_name(s, i)).mid(1);
            const QVariant value = g_program->selection->ReportParams.value(name);
            if (value.typeId() == QMetaType::Double)
                statement->bindReal(i, value.toDouble());
            else if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong)
                statement->bindInteger(i, value.toLongLong());
            else
                statement->bindText(i, texts.emplace_back(value.toString().toStdString()));
        }
    }
};

void BM_ReportRead(benchmark::State& state) {
    double peak = 0;
    qint64 rows = 0;
    for (auto _ : state) {
        bench::PeakMemory memory;
        const engine::ResultStore store =
            engine::readAll(DM->DB, g_program->sql(), g_program->selection->ReportParams);
        rows = store.rowCount();
        peak = std::max(peak, memory.megabytes());
    }
    state.counters["rows"] = double(rows);
    state.counters["peak_MB"] = peak;
}

void BM_DirectRead(benchmark::State& state) {
    Direct direct;
    double peak = 0;
    qint64 rows = 0;
    for (auto _ : state) {
        bench::PeakMemory memory;
        std::vector<bench::CellRow> kept;
        direct.bind();
        bench::CellRow row;
        while (direct.statement->step()) {
            direct.statement->readRow(row);
            kept.push_back(row);
        }
        direct.statement->reset();
        rows = qint64(kept.size());
        peak = std::max(peak, memory.megabytes());
    }
    state.counters["rows"] = double(rows);
    state.counters["peak_MB"] = peak;
}

void BM_ReportPdf(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = g_pdfDir.isEmpty() ? dir.filePath(QStringLiteral("hours.pdf"))
                                            : g_pdfDir + QStringLiteral("/report.pdf");
    double peak = 0;
    for (auto _ : state) {
        bench::PeakMemory memory;
        if (g_program->report->Report.runToPdf(path) != report::RunOutcome::Printed)
            state.SkipWithError("not written");
        peak = std::max(peak, memory.megabytes());
    }
    g_reportPages = g_program->report->Report.pageNumber();
    state.counters["pages"] = g_reportPages;
    state.counters["pdf_MB"] = double(QFileInfo(path).size()) / 1e6;
    state.counters["peak_MB"] = peak;
}

// The Hours Worked Summary (rounding on) over every row to PDF, beside the same work
// through the SQLite API: the selection's statement without its ORDER BY (the summary
// sorts its group keys, not the rows) stepped, rounded and summed per location,
// department and employee in a map.
void BM_SummaryPdf(benchmark::State& state) {
    g_program->chooseType(TPrintSelForm::HoursWorkedSummary);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("summary.pdf"));
    double peak = 0;
    // Another workstation clocks in and out all through the run (and the direct one's).
    bench::ClockInPeer peer(g_folder);
    for (auto _ : state) {
        bench::PeakMemory memory;
        if (g_program->summary->Report.runToPdf(path) != report::RunOutcome::Printed)
            state.SkipWithError("not written");
        peak = std::max(peak, memory.megabytes());
    }
    state.counters["pages"] = g_program->summary->Report.pageNumber();
    state.counters["peak_MB"] = peak;
    state.counters["peer_wait_ms"] = double(peer.longestWaitMs());
    g_program->chooseType(TPrintSelForm::HoursWorked);
}

void BM_SummaryDirect(benchmark::State& state) {
    g_program->chooseType(TPrintSelForm::HoursWorkedSummary);
    Direct direct(g_program->selection->ReportSQLUnordered());
    sqlite3_stmt* s = direct.statement->get();
    int location = -1, department = -1, employee = -1, in = -1, out = -1;
    for (int i = 0; i < sqlite3_column_count(s); ++i) {
        const std::string name = sqlite3_column_name(s, i);
        if (name == "Location") location = i;
        if (name == "Department") department = i;
        if (name == "Employee ID") employee = i;
        if (name == "In Time") in = i;
        if (name == "Out Time") out = i;
    }
    auto text = [s](int column) {
        const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
        return std::string_view(value ? value : "", size_t(sqlite3_column_bytes(s, column)));
    };
    const qint8 rounding = SettingsForm->RoundingIndex;
    double peak = 0;
    size_t employees = 0;
    bench::ClockInPeer peer(g_folder);
    for (auto _ : state) {
        bench::PeakMemory memory;
        std::map<std::string, report::CompensatedSum> hours;
        std::string key;
        direct.bind();
        while (direct.statement->step()) {
            key.clear();
            for (int column : {location, department, employee})
                key.append(text(column)).push_back('\0');
            hours[key] += RoundTime(sqlite3_column_double(s, out), rounding) -
                          RoundTime(sqlite3_column_double(s, in), rounding);
        }
        direct.statement->reset();
        employees = hours.size();
        peak = std::max(peak, memory.megabytes());
    }
    state.counters["employees"] = double(employees);  // employee lines (one per department here)
    state.counters["peak_MB"] = peak;
    state.counters["peer_wait_ms"] = double(peer.longestWaitMs());
    g_program->chooseType(TPrintSelForm::HoursWorked);
}

// The Hours Worked preview of 10,000, 100,000 and 1,000,000 rows (the first 10, 100
// and 1,000 workdays) as the user sees it: seconds from the start of the run to the
// end of the read, to the first page shown, and to the end of the count of the pages
// behind it; the preview is closed once they are counted.
void BM_PreviewFirstPage(benchmark::State& state) {
    g_program->chooseType(TPrintSelForm::HoursWorked, int(state.range(0)));
    report::Report& r = g_program->report->Report;
    double read = 0, firstPage = 0, counted = 0, peak = 0;
    int pages = 0;
    for (auto _ : state) {
        bench::PeakMemory memory;
        QElapsedTimer clock;
        read = 0;
        const std::function<void()> passStart = r.passStart;
        r.passStart = [&] {
            if (read == 0) read = double(clock.nsecsElapsed()) / 1e9;
            if (passStart) passStart();
        };
        const bench::PreviewTiming timing = bench::timePreview(
            clock, [&] { return r.runPreview() == report::RunOutcome::Previewed; });
        if (!timing.previewed) state.SkipWithError("no preview");
        firstPage = timing.firstPage;
        counted = timing.counted;
        pages = timing.pages;
        r.passStart = passStart;
        peak = std::max(peak, memory.megabytes());
    }
    state.counters["read_s"] = read;
    state.counters["first_page_s"] = firstPage;
    state.counters["first_page_after_read_s"] = firstPage - read;
    state.counters["all_pages_s"] = counted;
    state.counters["pages"] = pages;
    state.counters["peak_MB"] = peak;
    g_program->chooseType(TPrintSelForm::HoursWorked);
}

// The same read, then the same pages drawn straight with QPainter (hrsworked_raw.cpp):
// the report's page breaks, texts, fonts and shading, without the report layer. Its
// pages must be as many as the report's (checked when both run in one process).
void BM_ReadAndRawQPainter(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = g_pdfDir.isEmpty() ? dir.filePath(QStringLiteral("raw.pdf"))
                                            : g_pdfDir + QStringLiteral("/raw.pdf");
    const TPrintSelForm& selection = *g_program->selection;
    bench::RawHeading heading;
    heading.organization = SettingsForm->OrganizationName;
    heading.groupCaption = selection.GetGroupCaption();
    heading.reportName = selection.TitleText;
    heading.user = QStringLiteral("USER: ") + TDM::GetUserID();
    heading.dateCaption = selection.DateCaption;
    heading.legend = selection.GetReportLegend();
    heading.rounding =
        g_program->report->GetRoundingCaption(selection.Controls()->RoundingCheckbox->isChecked());
    if (SettingsForm->PrinterFont) {
        heading.printerFamily = SettingsForm->PrinterFont->Name;
        heading.printerColour = ToQColor(SettingsForm->PrinterFont->Color);
    }
    heading.memos = SettingsForm->MemosOnEntries;
    double peak = 0;
    int pages = 0;
    for (auto _ : state) {
        bench::PeakMemory memory;
        heading.runStart = QDateTime::currentDateTime();
        const engine::ResultStore rows =
            engine::readAll(DM->DB, g_program->sql(), selection.ReportParams);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) state.SkipWithError("not written");
        QPdfWriter writer(&file);
        writer.setTitle(QStringLiteral("Hours Worked"));
        writer.setCreator(QCoreApplication::applicationName());
        writer.setResolution(1200);
        writer.setPageLayout(report::PageSetup().layout());
        pages = bench::drawHoursWorkedRaw(rows, writer, heading);
        peak = std::max(peak, memory.megabytes());
    }
    if (g_reportPages > 0 && pages != g_reportPages)
        state.SkipWithError("the raw drawing's pages are not the report's");
    state.counters["pages"] = pages;
    state.counters["peak_MB"] = peak;
}

}  // namespace

// The biggest work first: memory a run frees stays with the process.
BENCHMARK(BM_ReportPdf)->Name("report/whole-run")->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_ReadAndRawQPainter)
    ->Name("report/read+qpainter")
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_PreviewFirstPage)
    ->Name("preview/first-page")
    ->Arg(1000)
    ->Arg(100)
    ->Arg(10)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_SummaryPdf)->Name("summary/whole-run")->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_SummaryDirect)->Name("summary/sqlite")->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_ReportRead)->Name("read/one-pass")->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectRead)->Name("read/sqlite")->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (int exitCode = 0; bench::runAsClockInPeer(argc, argv, exitCode)) return exitCode;
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    QTemporaryDir programFolder;  // the workstation file: the default table password
    TSettingsForm::SetWorkstationFileName(programFolder.path() + QStringLiteral("/QVNE.ini"));
    if (const int days = qEnvironmentVariableIntValue("QC_BENCH_REPORT_DAYS"); days > 0)
        g_reportDays = std::min(days, kWorkdays);
    g_pdfDir = qEnvironmentVariable("QC_BENCH_PDF_DIR");
    QString root = qEnvironmentVariable("QC_BENCH_DATA");
    g_folder = (root.isEmpty() ? QStringLiteral(QC_HRS_BENCH_DATA_DIR)
                               : root + QStringLiteral("/hrsworked")) +
               QStringLiteral("/1M");
    try {
        if (!QFileInfo::exists(g_folder + QStringLiteral("/TRX.DAT"))) {
            QDir(g_folder).removeRecursively();
            if (!QDir().mkpath(g_folder)) throw std::runtime_error("cannot create the data folder");
            engine::Database db;
            db.setDirectory(g_folder);
            db.open();
            RunDatabaseCreationScript(db, TSettingsForm::TablePassword());
            db.close();
            fillTrx();
        }
        Program program;
        g_program = &program;
        std::cout << "Hours Worked over " << kEmployees * kWorkdays * 2 << " rows in "
                  << g_folder.toStdString() << "\n";
        benchmark::RunSpecifiedBenchmarks();
    } catch (const std::exception& e) {
        std::cerr << "hrsworked_bench: " << e.what() << "\n";
        return 1;
    }
    benchmark::Shutdown();
    return 0;
}
