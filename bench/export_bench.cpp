// The export writers beside the same file written directly with the libraries
// (shapelib, libxlsxwriter, QXmlStreamWriter, plain stdio), on transaction-shaped
// rows held in memory. Two sizes show that the cost per row does not grow with
// the rows; the peak resident memory of the process is reported as a counter.

#include <benchmark/benchmark.h>
#include <shapefil.h>
#include <sys/resource.h>
#include <xlsxwriter.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamWriter>
#include <cstdio>
#include <map>

#include "platform/engine/day_count.h"
#include "platform/export/export_job.h"

namespace {

using exporter::ColumnType;

const std::vector<exporter::Column> kColumns = {
    {QStringLiteral("Employee ID"), ColumnType::Text, 12}, {QStringLiteral("In Time"), ColumnType::DateTime, 0},
    {QStringLiteral("Out Time"), ColumnType::DateTime, 0}, {QStringLiteral("Elapsed"), ColumnType::Float, 0},
    {QStringLiteral("Tiebreaker"), ColumnType::Integer, 0}, {QStringLiteral("Trx Open"), ColumnType::Boolean, 0},
    {QStringLiteral("Memo"), ColumnType::Text, 35},        {QStringLiteral("EMPLOYEE NAME"), ColumnType::Text, 35},
};

// Builds the in-memory rows for a given count once and keeps them in a static map, so later
// benchmarks at the same size reuse them and the build cost stays outside the timed loop. The
// returned reference stays valid because std::map never moves its nodes on insertion.
const exporter::MemoryRowSource& rowsOf(qint64 count)
{
    static std::map<qint64, exporter::MemoryRowSource> cache;
    auto found = cache.find(count);
    if (found != cache.end()) return found->second;
    exporter::MemoryRowSource rows(kColumns);
    const double start = engine::toDays(QDate(2022, 1, 3));
    for (qint64 i = 0; i < count; ++i) {
        // The day advances every 500 rows, and the minute past 08:00 is i % 60. For example, i =
        // 1234 gives day start+2 at 08:34, for employee E00234. Each of the 500 employees thus
        // gets one row per day.
        const double in = engine::canonicalDays(start + double(i / 500) + 8.0 / 24 + double(i % 60) / 1440);
        const double out = engine::canonicalDays(in + 8.5 / 24);
        // Every seventh row carries a memo. The others get an invalid QVariant, so each writer
        // meets null memos.
        rows.appendRow({QStringLiteral("E%1").arg(i % 500, 5, 10, QLatin1Char('0')), in, out, out - in, i,
                        false, i % 7 == 0 ? QVariant(QStringLiteral("late bus")) : QVariant(),
                        QStringLiteral("EMPLOYEE NUMBER %1").arg(i % 500)});
    }
    return cache.emplace(count, std::move(rows)).first->second;
}

// Shared tail of every benchmark here. It records the peak resident memory and the item count.
void reportMemory(benchmark::State& state)
{
    rusage usage{};
    // ru_maxrss is the peak over the whole process life, so it never falls between benchmarks. A
    // later, smaller run reports at least the peak of any earlier run.
    getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is read as kilobytes, so dividing by 1024 gives MiB.
    state.counters["peak_MiB"] = double(usage.ru_maxrss) / 1024.0;
    // Items are rows, so each run reports a rows-per-second rate. For example, 3 iterations at
    // 100,000 rows count 300,000 items.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Times the export layer writing all eight columns in their declared order to one file in a
// temporary folder. Each iteration overwrites the file of the previous one.
void viaLayer(benchmark::State& state, exporter::ExportFormat format)
{
    const auto& rows = rowsOf(state.range(0));
    QTemporaryDir dir;
    exporter::ExportSettings settings;
    settings.format = format;
    settings.fileName = dir.filePath(QStringLiteral("Export") + exporter::formatExtension(format));
    for (const auto& column : kColumns) settings.columns << column.name;
    for (auto _ : state) {
        const auto result = exporter::runExport(rows, settings, -1);
        // A run the layer did not report as Written is marked as an error, so its timing is not
        // read as a valid result.
        if (result.outcome != exporter::ExportOutcome::Written) state.SkipWithError(result.message.toUtf8().constData());
    }
    reportMemory(state);
}

// ---- the same files written directly ------------------------------------------

void directText(const exporter::RowSource& rows, const QString& path)
{
    // Writes the text layout by hand: comma separated, CRLF line ends, dates as M/D/YYYY H:MM:SS,
    // and %.17g so a double keeps all its digits.
    FILE* file = std::fopen(QFile::encodeName(path).constData(), "wb");
    for (qint64 r = 0; r < rows.rowCount(); ++r) {
        const QDateTime in = engine::fromDays(rows.value(r, 1).toDouble());
        const QDateTime out = engine::fromDays(rows.value(r, 2).toDouble());
        // Null memos become empty fields, because an invalid QVariant converts to an empty string.
        std::fprintf(file, "%s,%d/%d/%d %d:%02d:%02d,%d/%d/%d %d:%02d:%02d,%.17g,%lld,%s,%s,%s\r\n",
                     rows.value(r, 0).toString().toLatin1().constData(), in.date().month(), in.date().day(),
                     in.date().year(), in.time().hour(), in.time().minute(), in.time().second(), out.date().month(),
                     out.date().day(), out.date().year(), out.time().hour(), out.time().minute(), out.time().second(),
                     rows.value(r, 3).toDouble(), rows.value(r, 4).toLongLong(),
                     rows.value(r, 5).toBool() ? "True" : "False", rows.value(r, 6).toString().toLatin1().constData(),
                     rows.value(r, 7).toString().toLatin1().constData());
    }
    std::fclose(file);
}

void directExcel(const exporter::RowSource& rows, const QString& path)
{
    lxw_workbook_options options{};
    // Constant-memory mode flushes each row as the next one starts, so rows must go in ascending
    // order, as this loop writes them.
    options.constant_memory = LXW_TRUE;
    lxw_workbook* book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    lxw_format* date = workbook_add_format(book);
    format_set_num_format(date, "m/d/yyyy h:mm:ss");
    for (qint64 r = 0; r < rows.rowCount(); ++r) {
        const auto row = lxw_row_t(r);
        worksheet_write_string(sheet, row, 0, rows.value(r, 0).toString().toUtf8().constData(), nullptr);
        // Date columns are stored as their day numbers with a date number format, not as text.
        worksheet_write_number(sheet, row, 1, rows.value(r, 1).toDouble(), date);
        worksheet_write_number(sheet, row, 2, rows.value(r, 2).toDouble(), date);
        worksheet_write_number(sheet, row, 3, rows.value(r, 3).toDouble(), nullptr);
        worksheet_write_number(sheet, row, 4, rows.value(r, 4).toDouble(), nullptr);
        worksheet_write_boolean(sheet, row, 5, rows.value(r, 5).toBool(), nullptr);
        // Null memos are skipped, which leaves the cell empty.
        if (rows.value(r, 6).isValid()) {
            worksheet_write_string(sheet, row, 6, rows.value(r, 6).toString().toUtf8().constData(), nullptr);
        }
        worksheet_write_string(sheet, row, 7, rows.value(r, 7).toString().toUtf8().constData(), nullptr);
    }
    workbook_close(book);
}

void directDBase(const exporter::RowSource& rows, const QString& path)
{
    // Field names are cut to the ten characters a dBase header holds, as "Employee_I" and
    // "EMPLOYEE_N" show.
    DBFHandle dbf = DBFCreateEx(QFile::encodeName(path).constData(), "LDID/87");
    DBFAddField(dbf, "Employee_I", FTString, 12, 0);
    // The width of 19 fits the longest "M/d/yyyy H:mm:ss" text, for example "12/31/2022 23:59:59".
    DBFAddField(dbf, "In_Time", FTString, 19, 0);
    DBFAddField(dbf, "Out_Time", FTString, 19, 0);
    DBFAddField(dbf, "Elapsed", FTDouble, 19, 17);
    DBFAddField(dbf, "Tiebreaker", FTInteger, 10, 0);
    DBFAddField(dbf, "Trx_Open", FTLogical, 1, 0);
    DBFAddField(dbf, "Memo", FTString, 35, 0);
    DBFAddField(dbf, "EMPLOYEE_N", FTString, 35, 0);
    for (qint64 r = 0; r < rows.rowCount(); ++r) {
        const int row = int(r);
        DBFWriteStringAttribute(dbf, row, 0, rows.value(r, 0).toString().toLatin1().constData());
        for (int c : {1, 2}) {
            const QDateTime at = engine::fromDays(rows.value(r, c).toDouble());
            DBFWriteStringAttribute(dbf, row, c, at.toString(QStringLiteral("M/d/yyyy H:mm:ss")).toLatin1().constData());
        }
        DBFWriteDoubleAttribute(dbf, row, 3, rows.value(r, 3).toDouble());
        DBFWriteIntegerAttribute(dbf, row, 4, rows.value(r, 4).toInt());
        DBFWriteLogicalAttribute(dbf, row, 5, rows.value(r, 5).toBool() ? 'T' : 'F');
        if (rows.value(r, 6).isValid()) {
            DBFWriteStringAttribute(dbf, row, 6, rows.value(r, 6).toString().toLatin1().constData());
        } else {
            DBFWriteNULLAttribute(dbf, row, 6);
        }
        DBFWriteStringAttribute(dbf, row, 7, rows.value(r, 7).toString().toLatin1().constData());
    }
    DBFClose(dbf);
}

// Writes one field element per column, with the column name as an attribute. Columns 1 and 2 are
// formatted as dates and all other columns use the QVariant text.
void directXml(const exporter::RowSource& rows, const QString& path)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    QXmlStreamWriter xml(&file);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("export"));
    xml.writeStartElement(QStringLiteral("rows"));
    for (qint64 r = 0; r < rows.rowCount(); ++r) {
        xml.writeStartElement(QStringLiteral("row"));
        for (int c = 0; c < rows.columnCount(); ++c) {
            xml.writeStartElement(QStringLiteral("field"));
            xml.writeAttribute(QStringLiteral("name"), rows.column(c).name);
            const QVariant value = rows.value(r, c);
            if (c == 1 || c == 2) {
                xml.writeCharacters(engine::fromDays(value.toDouble()).toString(QStringLiteral("M/d/yyyy H:mm:ss")));
            } else {
                xml.writeCharacters(value.toString());
            }
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    // Ending the document closes every element still open. The QFile closes when it goes out of
    // scope.
    xml.writeEndDocument();
}

using DirectWriter = void (*)(const exporter::RowSource&, const QString&);

// Times one of the hand-written writers above on the same cached rows as viaLayer, writing again
// to one path each iteration.
void direct(benchmark::State& state, DirectWriter Write, const char* extension)
{
    const auto& rows = rowsOf(state.range(0));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Direct") + QLatin1String(extension));
    for (auto _ : state) Write(rows, path);
    reportMemory(state);
}

}  // namespace

// Registers the layer and direct benchmarks as a pair for one format, each at 10,000 and 100,000
// rows with three iterations. Wall time is used because the work is file output, and the two sizes
// show whether the cost per row stays flat.
#define EXPORT_BENCH(name, format, writer, extension)                                                   \
    BENCHMARK_CAPTURE(viaLayer, name, exporter::ExportFormat::format)                                  \
        ->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);        \
    BENCHMARK_CAPTURE(direct, name, writer, extension)                                                 \
        ->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

EXPORT_BENCH(text, Text, directText, ".txt")
EXPORT_BENCH(dbase, DBase, directDBase, ".dbf")
EXPORT_BENCH(excel, Excel, directExcel, ".xlsx")
EXPORT_BENCH(xml, Xml, directXml, ".xml")

BENCHMARK_MAIN();
