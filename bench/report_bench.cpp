// The report layer beside raw QPainter drawing of the same texts on a QPdfWriter:
// 100,000 detail lines of six texts, shaded alternately, in two group levels.
// Also the print preview of the same report, with its peak memory, and the cost of
// the totals' compensated sums beside plain doubles.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QTemporaryDir>
#include <vector>

#include "platform/report/compensated_sum.h"
#include "platform/report/preview_dialog.h"
#include "platform/report/report.h"
#include "preview_timing.h"
#include "process_memory.h"

namespace {

// 100,000 rows give 2,000 employees of 50 rows and 100 departments of 1,000 rows; the store's Dept
// and Emp texts change exactly at these multiples, which drawRaw relies on for its group breaks.
constexpr int kRows = 100000;
constexpr int kRowsPerEmployee = 50;
constexpr int kRowsPerDepartment = 1000;

// The rows; the store cannot be copied, so each report gets a store of its own.
engine::ResultStore makeRows() {
    {
        using engine::FieldType;
        // Every column is a string, Hours included, so both drawings print the stored texts as
        // they are.
        engine::ResultStore s = report::rowStore({{QStringLiteral("Dept"), FieldType::String},
                                                  {QStringLiteral("Emp"), FieldType::String},
                                                  {QStringLiteral("In"), FieldType::String},
                                                  {QStringLiteral("Out"), FieldType::String},
                                                  {QStringLiteral("Hours"), FieldType::String},
                                                  {QStringLiteral("Class"), FieldType::String},
                                                  {QStringLiteral("Code"), FieldType::String},
                                                  {QStringLiteral("Memo"), FieldType::String}});
        s.reserveRows(kRows);
        // Row 1234, for example, has Dept "D1", Emp "E24", Hours "8.87" and Class "WC2".
        for (int i = 0; i < kRows; ++i)
            s.appendRow({QStringLiteral("D%1").arg(i / kRowsPerDepartment),
                         QStringLiteral("E%1").arg(i / kRowsPerEmployee),
                         QStringLiteral("03/%1/05 08:%2A (Wed)").arg(10 + i % 18).arg(10 + i % 50),
                         QStringLiteral("03/%1/05 05:%2P").arg(10 + i % 18).arg(10 + i % 40),
                         QStringLiteral("%1.%2").arg(7 + i % 3).arg(10 + i % 89),
                         QStringLiteral("WC%1").arg(i % 7), QStringLiteral("IE"),
                         QStringLiteral("Memo text %1").arg(i)});
        s.squeeze();
        return s;
    }
}

// Built on the first call and kept for the process; BM_RawQPainterPdf calls it before its loop so
// the build is not timed.
const engine::ResultStore& rows() {
    static const engine::ResultStore store = makeRows();
    return store;
}

// Left edges of the six detail columns, in kColumns order, shared by the report and drawRaw so
// both lay out the same lines.
const int kColumnLeft[] = {0, 154, 288, 365, 456, 520};
const char* const kColumns[] = {"In", "Out", "Hours", "Class", "Code", "Memo"};

// Builds the report once: page header and footer, department and employee groups, and a six-label
// detail line whose shade alternates.
struct BenchReport {
    report::Report r{QStringLiteral("Bench")};
    bool shaded = false;

    BenchReport() {
        r.description = QStringLiteral("Benchmark");
        r.setRows(makeRows());
        // Each pass restarts the shading, so every pass shades the same lines: the first unshaded,
        // the second light, and so on.
        r.passStart = [this] { shaded = false; };
        r.pageHeader.height = 77;
        r.pageHeader
            .addLabel(QStringLiteral("Title"), 0, 0, 720, 12, QStringLiteral("HOURS WORKED"))
            .alignment = report::Align::Center;
        auto& page = r.pageHeader.addLabel(QStringLiteral("Page"), 0, 0, 720, 12);
        page.alignment = report::Align::Right;
        // The source is called at print time, so each page prints its own number.
        page.source = [this] { return QStringLiteral("PAGE: %1").arg(r.pageNumber()); };
        r.pageFooter.height = 52;
        r.pageFooter.addShape(QStringLiteral("Rule"), report::Shape::Kind::HorizontalLine, 260, 4,
                              200, 1);

        auto& dept = r.addGroup(QStringLiteral("Dept"), QStringLiteral("Dept"));
        dept.header.height = 43;
        // The department header is printed again at the top of a page the group continues on;
        // drawRaw's newPage repeats it the same way.
        dept.header.repeatOnNewPage = true;
        dept.header.addLabel(QStringLiteral("DeptHdr"), 0, 4, 721, 15).source = [this] {
            return QStringLiteral("Department: ") + r.fieldText(QStringLiteral("Dept"));
        };
        dept.footer.height = 30;
        dept.footer.addLabel(QStringLiteral("DeptTotal"), 0, 4, 300, 12,
                             QStringLiteral("Department Total"));

        auto& emp = r.addGroup(QStringLiteral("Emp"), QStringLiteral("Emp"));
        emp.header.height = 43;
        // The employee header is placed only where two detail lines fit after it; drawRaw mirrors
        // this with 43 + 2 × 17.
        emp.header.keepRoomForDetailLines = 2;
        emp.header.repeatOnNewPage = true;
        auto& empHdr = emp.header.addLabel(QStringLiteral("EmpHdr"), 0, 4, 721, 15);
        empHdr.background = report::Shade::Light;
        empHdr.source = [this] { return r.fieldText(QStringLiteral("Emp")); };
        emp.footer.height = 33;
        emp.footer.addLabel(QStringLiteral("EmpTotal"), 0, 4, 300, 12,
                            QStringLiteral("Employee Total"));

        r.detail.height = 17;
        // Called before each detail line; it sets the shade, then flips it for the next line.
        r.detail.beforePrint = [this] {
            r.detail.shade = shaded ? report::Shade::Light : report::Shade::None;
            shaded = !shaded;
        };
        for (int c = 0; c < 6; ++c) {
            const QString column = QString::fromLatin1(kColumns[c]);
            auto& label = r.detail.addLabel(column, kColumnLeft[c], 2, c == 5 ? 200 : 65, 12);
            // The column name is captured by value, so each label reads its own field.
            label.source = [this, column] { return r.fieldText(column); };
        }
    }
};

// The caller owns the writer; the report's default page setup gives both drawings the same paper.
QPdfWriter* newWriter(QIODevice& device) {
    auto* writer = new QPdfWriter(&device);
    writer->setResolution(1200);
    writer->setPageLayout(report::PageSetup().layout());
    return writer;
}

// The same pages drawn straight with QPainter: page breaks by counting lines.
int drawRaw(QPdfWriter& writer) {
    const engine::ResultStore& s = rows();
    QPainter p(&writer);
    // Coordinates are in 96-per-inch units, as in the report; at 1200 dpi the scale is 12.5.
    const double scale = writer.logicalDpiX() / 96.0;
    QFont font(QStringLiteral("Courier New"));
    font.setPixelSize(12);
    font.setHintingPreference(QFont::PreferNoHinting);
    int columns[6];
    for (int c = 0; c < 6; ++c) columns[c] = s.columnIndex(QString::fromLatin1(kColumns[c]));
    // Leaves out the 52 units the report's page footer takes.
    const double pageHeight = report::PageSetup().printableHeight() - 52;
    const double ascent = QFontMetricsF(font).ascent();
    int pages = 1;
    double y = 0;
    int row = 0;
    auto deptHeader = [&] {
        p.drawText(QPointF(0, y + 4 + ascent), QStringLiteral("Department: ") + s.text(row, 0));
        y += 43;
    };
    auto empHeader = [&] {
        p.fillRect(QRectF(0, y + 4, 721, 15), QColor(235, 235, 235));
        p.drawText(QPointF(0, y + 4 + ascent), s.text(row, 1));
        y += 43;
    };
    // The writer starts on a page, so the first call, at y = 0, adds none.
    auto newPage = [&] {
        if (y > 0) {
            writer.newPage();
            ++pages;
        }
        // Resetting before scaling keeps the scale from being applied twice.
        p.resetTransform();
        p.scale(scale, scale);
        p.setFont(font);
        p.drawText(QPointF(0, ascent), QStringLiteral("PAGE: %1").arg(pages));
        // Detail starts below the 77-unit page header.
        y = 77;
        // Headers of the groups that go on.
        if (row % kRowsPerDepartment != 0) deptHeader();
        if (row % kRowsPerEmployee != 0) empHeader();
    };
    newPage();
    for (int i = 0; i < s.rowCount(); ++i) {
        row = i;
        if (i % kRowsPerDepartment == 0) {
            if (y + 43 > pageHeight) newPage();
            deptHeader();
        }
        if (i % kRowsPerEmployee == 0) {
            // Room for the header plus two 17-unit detail lines.
            if (y + 43 + 34 > pageHeight) newPage();
            empHeader();
        }
        if (y + 17 > pageHeight) newPage();
        // Odd rows are shaded, matching the report's toggle from its first line.
        if (i % 2) p.fillRect(QRectF(0, y, 720, 17), QColor(235, 235, 235));
        for (int c = 0; c < 6; ++c)
            p.drawText(QPointF(kColumnLeft[c], y + 2 + ascent), s.text(i, columns[c]));
        y += 17;
        // The employee footer comes after row 49 of each employee, before any department footer
        // after row 999.
        if (i % kRowsPerEmployee == kRowsPerEmployee - 1) {
            if (y + 33 > pageHeight) newPage();
            p.drawText(QPointF(0, y + 4 + ascent), QStringLiteral("Employee Total"));
            y += 33;
        }
        if (i % kRowsPerDepartment == kRowsPerDepartment - 1) {
            if (y + 30 > pageHeight) newPage();
            p.drawText(QPointF(0, y + 4 + ascent), QStringLiteral("Department Total"));
            y += 30;
        }
    }
    p.end();
    return pages;
}

void BM_RawQPainterPdf(benchmark::State& state) {
    rows();
    int pages = 0;
    qint64 bytes = 0;
    for (auto _ : state) {
        QBuffer pdf;
        pdf.open(QIODevice::WriteOnly);
        std::unique_ptr<QPdfWriter> writer(newWriter(pdf));
        pages = drawRaw(*writer);
        // Destroyed here so the writer is done with the buffer before its size is read.
        writer.reset();
        bytes = pdf.size();
    }
    state.counters["pages"] = pages;
    state.counters["pdf_MB"] = double(bytes) / 1e6;
}

void BM_ReportPdf(benchmark::State& state) {
    BenchReport bench;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.pdf"));
    // Page count and file size are read from the last run, after the loop.
    for (auto _ : state)
        if (bench.r.runToPdf(path) != report::RunOutcome::Printed)
            state.SkipWithError("not written");
    state.counters["pages"] = bench.r.pageNumber();
    state.counters["pdf_MB"] = double(QFile(path).size()) / 1e6;
}

// The preview as the user sees it: seconds to its first page, and to the end of the
// count of the pages behind it (then it is closed); pages are drawn when shown.
void BM_ReportPreview(benchmark::State& state) {
    BenchReport bench;
    double peak = 0, firstPage = 0, counted = 0;
    int pages = 0;
    for (auto _ : state) {
        // Made on each iteration, so the peak is measured from the start of that run.
        bench::PeakMemory memory;
        QElapsedTimer clock;
        // timePreview starts the clock and opens the modal preview; its poll closes the dialog
        // once the pages are counted, so runPreview returns.
        const bench::PreviewTiming timing = bench::timePreview(
            clock, [&] { return bench.r.runPreview() == report::RunOutcome::Previewed; });
        if (!timing.previewed) state.SkipWithError("no preview");
        firstPage = timing.firstPage;
        counted = timing.counted;
        pages = timing.pages;
        peak = memory.megabytes();
    }
    state.counters["first_page_s"] = firstPage;
    state.counters["all_pages_s"] = counted;
    state.counters["pages"] = pages;
    state.counters["peak_MB_over_start"] = peak;
}

// A report's totals: a million whole-minute elapsed times added at four levels (three
// groups and the report), as the layout pass adds each line, beside plain doubles.
const std::vector<double>& elapsedLines() {
    static const std::vector<double> lines = [] {
        std::vector<double> v(1000000);
        // Whole minutes from 240 to 719, as fractions of a day: i = 13 gives 481 % 480 = 1, so
        // 241/1440.
        for (size_t i = 0; i < v.size(); ++i) v[i] = double(240 + i * 37 % 480) / 1440;
        return v;
    }();
    return lines;
}

template <typename Sum, typename Add>
void addAtFourLevels(benchmark::State& state, Add add) {
    const std::vector<double>& lines = elapsedLines();
    for (auto _ : state) {
        // Four zeroed sums, like three group totals and the report total; each line is added to
        // all four.
        Sum sums[4] = {};
        for (double line : lines)
            for (Sum& sum : sums) add(sum, line);
        benchmark::DoNotOptimize(sums);
    }
    // Counts lines, not the four additions per line.
    state.SetItemsProcessed(state.iterations() * int64_t(lines.size()));
}

void BM_TotalsCompensated(benchmark::State& state) {
    addAtFourLevels<report::CompensatedSum>(state,
                                            [](report::CompensatedSum& s, double v) { s.add(v); });
}

void BM_TotalsPlain(benchmark::State& state) {
    addAtFourLevels<double>(state, [](double& s, double v) { s += v; });
}

}  // namespace

// One iteration each, as every run lays out the whole 100,000-line report.
BENCHMARK(BM_RawQPainterPdf)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_ReportPdf)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_ReportPreview)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_TotalsCompensated)->Name("totals/compensated")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TotalsPlain)->Name("totals/plain")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // The offscreen platform is chosen only when none is set, so the benchmark runs without a
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The QApplication must exist before BM_ReportPreview opens its dialog.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
