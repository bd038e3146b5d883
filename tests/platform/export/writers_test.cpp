/*
 * Checks that the export writers produce exact files in each format: text, fixed-width text,
 * dBase, Excel and XML. It also checks the rules that stop an export, the cancel path and the
 * selected-row option. Each test builds rows, usually the shared sample rows or a MemoryRowSource,
 * and fills ExportSettings through settingsFor. It runs exporter::runExport and then compares the
 * file byte for byte or reads it back. The dBase, Excel and XML files are read back through small
 * Python scripts via readWithPython, and the XML is also checked with xmllint. The failure and
 * cancel tests also check that an older file of the same name is left as it was and that no other
 * file is left in the folder.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>

#include "export_fixture.h"
#include "platform/export/dbase_writer.h"
#include "platform/export/excel_writer.h"
#include "platform/export/export_job.h"
#include "platform/export/value_text.h"

namespace {

using namespace exporttest;
using exporter::ExportFormat;
using exporter::ExportOutcome;
using exporter::ExportSettings;

// Builds settings for the given format and path that export every column of the source in order;
// tests that want fewer or reordered columns replace settings.columns afterwards.
ExportSettings settingsFor(ExportFormat format, const QString& fileName, const exporter::RowSource& rows)
{
    ExportSettings settings;
    settings.format = format;
    settings.fileName = fileName;
    settings.columns = columnNames(rows);
    return settings;
}

// Runs the export with -1 as the selected row and requires the Written outcome, printing the
// export's own message when it is anything else. A failed ASSERT here returns from this helper
// only, so the calling test goes on and its later checks fail on the file instead.
void expectWritten(const exporter::RowSource& rows, const ExportSettings& settings)
{
    // The third argument is the selected row; SelectedRowOnlyWritesThatRow passes 2 and gets the
    // third sample row, so the index counts from zero.
    const exporter::ExportResult result = exporter::runExport(rows, settings, -1);
    ASSERT_EQ(result.outcome, ExportOutcome::Written) << result.message.toStdString();
}

// The sample rows written as Export.<extension> with the default options.
QString writeSample(const qctest::TempDataFolder& folder, ExportFormat format)
{
    // The file is named after the format's own extension, so a test can compare the folder listing
    // against a single expected name.
    const auto rows = sampleRows();
    const QString path = folder.filePath(QStringLiteral("Export") + exporter::formatExtension(format));
    expectWritten(rows, settingsFor(format, path, rows));
    return path;
}

QByteArray fileBytes(const QString& path)
{
    // Reads the whole file as raw bytes, so encoding, quoting and record separators are all
    // compared exactly; if the open fails, the read gives an empty array after the EXPECT has
    // already recorded the failure.
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// ---- Text -------------------------------------------------------------------

TEST(TextExport, DefaultsWriteWindows1252WithCrLfAndQuoteWhatWouldShiftAColumn)
{
    // The default options give comma delimiters and CR LF records. Quoted fields have their quotes
    // doubled, and booleans are written as True or False. A NULL number, date or flag is written
    // as an empty field.
    qctest::TempDataFolder folder;
    const QString path = writeSample(folder, ExportFormat::Text);

    // The sample has seven columns: Employee Name, Tiebreaker, Elapsed, In Time, Out Time, Trx
    // Open and Long Memo. Only fields holding a comma, a quote or a line break are quoted, so
    // "=1+2" stays bare while "1,234.5" is quoted. The accented letter is one byte here, in
    // Windows-1252.
    const QByteArray expected =
        "\"Caf\xE9, \"\"Le\"\" Bon\",1234,0.3333333333333333,12/14/2026 9:05:00,,True,\"first\r\nsecond\"\r\n"
        ",,,3/1/2026 17:30:00,3/2/2026 1:00:00,False,\r\n"
        "=1+2,-7,\"1,234.5\",1/2/2025 0:00:00,,,\r\n";
    EXPECT_EQ(fileBytes(path), expected);
    // The writer leaves only the target file behind, with no work file beside it.
    EXPECT_EQ(everyFile(folder.path()), QStringList{QStringLiteral("Export.txt")});
}

TEST(TextExport, OptionsShapeTheFile)
{
    qctest::TempDataFolder folder;
    const auto rows = sampleRows();
    const QString path = folder.filePath(QStringLiteral("Export.txt"));

    // A tab delimiter, LF records, a title row, Y/N flags and UTF-8, with the columns picked and
    // ordered by name rather than taken in source order.
    ExportSettings utf8 = settingsFor(ExportFormat::Text, path, rows);
    utf8.columns = QStringList{QStringLiteral("Employee Name"), QStringLiteral("In Time"), QStringLiteral("Trx Open")};
    utf8.options.characterSet = exporter::CharacterSet::Utf8;
    utf8.options.delimiter = QStringLiteral("\t");
    utf8.options.recordSeparator = QStringLiteral("\n");
    utf8.options.titleRow = true;
    utf8.options.trueText = QStringLiteral("Y");
    utf8.options.falseText = QStringLiteral("N");
    expectWritten(rows, utf8);
    // The same name is now two bytes for the accented letter under UTF-8, and it stays quoted with
    // its quotes doubled even though the delimiter is a tab. A NULL flag is still an empty field,
    // not N.
    EXPECT_EQ(fileBytes(path), QByteArray("Employee Name\tIn Time\tTrx Open\n"
                                          "\"Caf\xC3\xA9, \"\"Le\"\" Bon\"\t12/14/2026 9:05:00\tY\n"
                                          "\t3/1/2026 17:30:00\tN\n"
                                          "=1+2\t1/2/2025 0:00:00\t\n"));

    // Fixed-width output is checked on the same path, so the first file is simply overwritten.
    ExportSettings fixed = settingsFor(ExportFormat::Text, path, rows);
    fixed.columns = QStringList{QStringLiteral("Employee Name"), QStringLiteral("Tiebreaker"), QStringLiteral("Elapsed")};
    fixed.options.fixedWidth = true;
    expectWritten(rows, fixed);
    // Texts to the column's size, integers right-aligned in 11 characters, other
    // numbers in 24.
    EXPECT_EQ(fileBytes(path), QByteArray("Caf\xE9, \"Le\" Bon      ") + "       1234" +
                                   "      0.3333333333333333\r\n" + QByteArray(55, ' ') + "\r\n" +
                                   "=1+2                " + "         -7" +
                                   "                 1,234.5\r\n");
}

// ---- Values as text ---------------------------------------------------------

struct TextCase {
    // The label printed with a failing case.
    const char* what;
    // The column's type picks how the value is formatted.
    Column column;
    QVariant value;
    // Edits applied to default ExportOptions before formatting; an empty function keeps the
    // defaults.
    std::function<void(exporter::ExportOptions&)> options;
    // The expected text in UTF-8, compared after QString::fromUtf8.
    const char* expected;
};

class ValueTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(ValueTextTest, WritesTheValueAsTheOptionsAsk)
{
    const TextCase& c = GetParam();
    exporter::ExportOptions options;
    if (c.options) c.options(options);
    // ValueText is built from the options alone and formats one value for one column; the
    // fixed-layout test below uses it the same way to predict each cell.
    EXPECT_EQ(exporter::ValueText(options).text(c.column, c.value), QString::fromUtf8(c.expected)) << c.what;
}

// The sizes are 0 because only the type matters to ValueText in these cases.
const Column kDateTime{QStringLiteral("At"), ColumnType::DateTime, 0};
const Column kFloat{QStringLiteral("F"), ColumnType::Float, 0};
const Column kMoney{QStringLiteral("M"), ColumnType::Currency, 0};
const Column kInt{QStringLiteral("I"), ColumnType::Integer, 0};

INSTANTIATE_TEST_SUITE_P(
    Cases, ValueTextTest,
    ::testing::Values(
        TextCase{"defaults", kDateTime, dayCount(2026, 1, 5, 8, 3, 9), {}, "1/5/2026 8:03:09"},
        TextCase{"leading zeros, two-digit year, other separators", kDateTime, dayCount(2026, 1, 5, 8, 3),
                 [](auto& o) {
                     o.leadingZeros = true;
                     o.fourDigitYears = false;
                     o.dateSeparator = QStringLiteral("-");
                     o.timeSeparator = QStringLiteral(".");
                 },
                 "01-05-26 08.03.00"},
        TextCase{"milliseconds are kept", kDateTime, dayCount(2026, 1, 5) + 0.5 + 0.123 / 86400.0, {},
                 "1/5/2026 12:00:00.123"},
        TextCase{"a time a hair before midnight keeps its day", kDateTime, dayCount(2026, 1, 6) - 1e-10, {},
                 "1/6/2026 0:00:00"},
        TextCase{"every digit of a float", kFloat, 1234567.0625, {}, "1,234,567.0625"},
        TextCase{"other separators", kFloat, -1234.5,
                 [](auto& o) {
                     o.thousandsSeparator = QStringLiteral(".");
                     o.decimalSeparator = QStringLiteral(",");
                 },
                 "-1.234,5"},
        TextCase{"currency", kMoney, -1234.5, {}, "-$1,234.50"},
        TextCase{"currency keeps its cents and beyond", kMoney, 0.125, {}, "$0.125"},
        TextCase{"blank for zero", kInt, qint64(0), [](auto& o) { o.blankForZero = true; }, ""},
        TextCase{"zero without it", kInt, qint64(0), {}, "0"},
        TextCase{"NULL", kFloat, QVariant(), {}, ""}));

// ---- dBase ------------------------------------------------------------------

const char* const kReadDbf = R"(
import dbf, json, sys, datetime
t = dbf.Table(sys.argv[1])
t.open(dbf.READ_ONLY)
fields = []
for name in t.field_names:
    info = t.field_info(name)
    fields.append([name, chr(info.field_type), info.length, info.decimal])
def plain(v):
    if isinstance(v, (datetime.date, datetime.datetime)): return v.isoformat()
    if isinstance(v, str): return v.rstrip()
    return v
rows = [[plain(v) for v in rec] for rec in t]
print(json.dumps({"codepage": t.codepage.name, "fields": fields, "rows": rows}))
)";

TEST(DBaseExport, ReadsBackWithItsTypesCodePageAndNulls)
{
    qctest::TempDataFolder folder;
    const QString path = writeSample(folder, ExportFormat::DBase);

    // The table is read back through the Python dbf package, so the checks reflect how an
    // independent reader sees the fields, not how the writer meant them.
    const QJsonObject table = readWithPython(kReadDbf, path).object();
    EXPECT_EQ(table[QStringLiteral("codepage")].toString(), QStringLiteral("cp1252"));
    const QJsonArray fields = table[QStringLiteral("fields")].toArray();
    ASSERT_EQ(fields.size(), 7);
    const auto field = [&](int i) { return fields[i].toArray(); };
    // "Employee Name" cut to 10 characters with the blank made an underscore; the reader shows
    // field names in lower case.
    EXPECT_EQ(field(0)[0].toString(), QStringLiteral("employee_n"));
    EXPECT_EQ(field(0)[1].toString(), QStringLiteral("C"));
    // The field length is the column's declared size, 20, as in the fixed-width text.
    EXPECT_EQ(field(0)[2].toInt(), 20);
    EXPECT_EQ(field(1)[1].toString(), QStringLiteral("N"));
    // The integer column gets an N field with no decimals.
    EXPECT_EQ(field(1)[3].toInt(), 0);
    EXPECT_EQ(field(2)[1].toString(), QStringLiteral("N"));
    // The default writes a date-time as text in the same form as the text export, which keeps the
    // time of day.
    EXPECT_EQ(field(3)[1].toString(), QStringLiteral("C"));  // never a D field: the time would go
    EXPECT_EQ(field(5)[1].toString(), QStringLiteral("L"));
    EXPECT_EQ(field(6)[1].toString(), QStringLiteral("C"));

    const QJsonArray data = table[QStringLiteral("rows")].toArray();
    ASSERT_EQ(data.size(), 3);
    const QJsonArray first = data[0].toArray();
    EXPECT_EQ(first[0].toString(), QStringLiteral("Café, \"Le\" Bon"));
    // first[4], the empty Out Time, reads as an empty string because its field is text padded with
    // blanks.
    EXPECT_EQ(first[1].toInt(), 1234);
    // A float's N field keeps 11 decimals whatever the rows hold.
    EXPECT_NEAR(first[2].toDouble(), 1.0 / 3.0, 1e-11);
    EXPECT_EQ(first[3].toString(), QStringLiteral("12/14/2026 9:05:00"));
    EXPECT_EQ(first[4].toString(), QString());
    EXPECT_TRUE(first[5].toBool());
    EXPECT_EQ(first[6].toString(), QStringLiteral("first\r\nsecond"));
    // The second sample row holds NULLs. Its numeric fields read back as null, and its flag is
    // False, so it is not null.
    const QJsonArray nulls = data[1].toArray();
    EXPECT_TRUE(nulls[1].isNull());
    EXPECT_TRUE(nulls[2].isNull());
    EXPECT_FALSE(nulls[5].toBool());
    // The third row's flag is NULL in the sample, and the L field keeps it apart from False.
    EXPECT_TRUE(data[2].toArray()[5].isNull());  // a NULL flag
    EXPECT_EQ(data[2].toArray()[2].toDouble(), 1234.5);
}

TEST(DBaseExport, DateTimesAsDayCountsAndDatesAsDateFields)
{
    qctest::TempDataFolder folder;
    exporter::MemoryRowSource rows({{QStringLiteral("In Time"), ColumnType::DateTime, 0},
                                    {QStringLiteral("Day"), ColumnType::Date, 0}});
    // 9:05 as a fraction of a day added to the day count; the DayCount option writes that number
    // itself into an N field.
    const double at = dayCount(2026, 12, 14, 9, 5);
    rows.appendRow({at, dayCount(2026, 12, 14)});
    rows.appendRow({QVariant(), QVariant()});
    const QString path = folder.filePath(QStringLiteral("Days.dbf"));
    ExportSettings settings = settingsFor(ExportFormat::DBase, path, rows);
    // Only date-times change with this option; a Date column becomes a D field here and reads back
    // as an ISO date.
    settings.options.dbaseDateTime = exporter::DBaseDateTime::DayCount;
    expectWritten(rows, settings);

    const QJsonObject table = readWithPython(kReadDbf, path).object();
    const QJsonArray fields = table[QStringLiteral("fields")].toArray();
    EXPECT_EQ(fields[0].toArray()[1].toString(), QStringLiteral("N"));
    EXPECT_EQ(fields[1].toArray()[1].toString(), QStringLiteral("D"));
    const QJsonArray data = table[QStringLiteral("rows")].toArray();
    // The 1e-12 tolerance shows the day count keeps at least eleven decimals, enough for the
    // minutes of the time.
    EXPECT_NEAR(data[0].toArray()[0].toDouble(), at, 1e-12);
    EXPECT_EQ(data[0].toArray()[1].toString(), QStringLiteral("2026-12-14"));
    // NULL stays null in both the N and the D field.
    EXPECT_TRUE(data[1].toArray()[0].isNull());
    EXPECT_TRUE(data[1].toArray()[1].isNull());
}

TEST(DBaseExport, FieldNamesAreCutToTenCharactersAndMadeUnique)
{
    const std::vector<QString> names = {QStringLiteral("Department"), QStringLiteral("Department Override"),
                                        QStringLiteral("Work Class"), QStringLiteral("Work Class Override"),
                                        QStringLiteral("Work Class Override 2"), QStringLiteral("1st")};
    // Names are cut to 10 characters with blanks made underscores. A name that clashes with one
    // already given ends in _1, _2 and so on within the same 10, so "Department Override" becomes
    // "Departme_1". A name starting with a digit gets an F in front.
    const std::vector<QByteArray> expected = {"Department", "Departme_1", "Work_Class", "Work_Cla_1", "Work_Cla_2",
                                              "F1st"};
    EXPECT_EQ(exporter::DBaseWriter::fieldNames(names), expected);

    // And a reader sees them so.
    qctest::TempDataFolder folder;
    // Every column is Boolean with a true value, so only the names differ from column to column.
    std::vector<Column> columns;
    std::vector<QVariant> row;
    for (const QString& name : names) {
        columns.push_back({name, ColumnType::Boolean, 0});
        row.push_back(true);
    }
    exporter::MemoryRowSource rows(columns, {row});
    const QString path = folder.filePath(QStringLiteral("Names.dbf"));
    expectWritten(rows, settingsFor(ExportFormat::DBase, path, rows));
    QStringList read;
    for (const auto& f : readWithPython(kReadDbf, path).object()[QStringLiteral("fields")].toArray()) {
        read << f.toArray()[0].toString();
    }
    // The reader lower-cases field names, so the expected list is the lower-case form of the names
    // fieldNames returned.
    EXPECT_EQ(read, (QStringList{"department", "departme_1", "work_class", "work_cla_1", "work_cla_2", "f1st"}));
}

// Two exports of different rows lay their columns out alike: the fixed-width text
// at the same positions under a title row whose names stay apart, the dBase table
// with the same fields. Time zones of 0 and -1, short and full IDs, floats of few
// and many digits, an empty and a long memo.
TEST(FixedLayouts, TheColumnsDoNotMoveWithTheRows)
{
    // Only the text columns carry a size. Every other width has to come from the column type
    // alone, because run 0 and run 1 hold values of very different lengths.
    const std::vector<Column> columns{{QStringLiteral("Employee ID"), ColumnType::Text, 12},
                                      {QStringLiteral("In Time"), ColumnType::DateTime, 0},
                                      {QStringLiteral("In TimeZone"), ColumnType::Integer, 0},
                                      {QStringLiteral("Elapsed"), ColumnType::Float, 0},
                                      {QStringLiteral("Trx Open"), ColumnType::Boolean, 0},
                                      {QStringLiteral("Long Memo"), ColumnType::Memo, 0},
                                      {QStringLiteral("Source"), ColumnType::Text, 1}};
    // Run 0 has one short row. Run 1 has a row of long values and then a row of NULLs.
    const std::vector<std::vector<QVariant>> data[2] = {
        {{QStringLiteral("E1"), dayCount(2026, 1, 5, 8, 3), qint64(0), 0.5, false, QString(), QStringLiteral("C")}},
        {{QStringLiteral("EMPLOYEE0012"), dayCount(2026, 12, 28, 23, 59, 59) + 0.123 / 86400.0, qint64(-1),
          1.0 / 3.0, true, QString(200, QLatin1Char('m')), QStringLiteral("E")},
         {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()}}};
    qctest::TempDataFolder folder;
    QList<QByteArray> titles;
    QList<QJsonArray> dbfFields;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        exporter::MemoryRowSource rows(columns, data[run]);
        const QString text = folder.filePath(QStringLiteral("Fixed%1.txt").arg(run));
        ExportSettings fixed = settingsFor(ExportFormat::Text, text, rows);
        fixed.options.fixedWidth = true;
        fixed.options.titleRow = true;
        expectWritten(rows, fixed);
        // Splitting on LF leaves the CR at the end of each line and one empty piece after the last
        // record, hence the rows plus two.
        QList<QByteArray> lines = fileBytes(text).split('\n');
        ASSERT_EQ(lines.size(), int(data[run].size()) + 2);
        const QByteArray title = lines[0];
        titles << title;
        // Each heading starts its column, a blank at least after the one before it.
        std::vector<qsizetype> starts;
        for (const Column& column : columns) {
            // Each heading is searched for past the start of the one before, so a name that also
            // occurs inside an earlier heading is not found again there.
            const qsizetype at = title.indexOf(column.name.toLatin1(), starts.empty() ? 0 : starts.back() + 1);
            ASSERT_GE(at, 0) << title.toStdString();
            if (!starts.empty()) {
                EXPECT_EQ(title[at - 1], ' ') << title.toStdString();
            }
            starts.push_back(at);
        }
        // The last column ends before the CR that closes the line, so the slices below never
        // include it.
        starts.push_back(title.size() - 1);  // before the CR
        exporter::ValueText values(fixed.options);
        for (size_t r = 0; r < data[run].size(); ++r) {
            const QByteArray& line = lines[int(r) + 1];
            // Each record is exactly as long as the title. Slicing a record at the heading
            // positions and trimming it must give the very text ValueText makes for that value,
            // even for the 200-character memo. So each column is at least as wide as its heading
            // and its longest possible value.
            ASSERT_EQ(line.size(), title.size());
            for (size_t c = 0; c < columns.size(); ++c)
                EXPECT_EQ(QString::fromLatin1(line.mid(starts[c], starts[c + 1] - starts[c])).trimmed(),
                          values.text(columns[c], data[run][r][c]))
                    << columns[c].name.toStdString();
        }

        const QString table = folder.filePath(QStringLiteral("Fixed%1.dbf").arg(run));
        // The same rows are also written as dBase, so the field layout can be compared across
        // runs.
        expectWritten(rows, settingsFor(ExportFormat::DBase, table, rows));
        dbfFields << readWithPython(kReadDbf, table).object()[QStringLiteral("fields")].toArray();
    }
    // Titles and dBase fields identical across the two runs show that the layout depends on the
    // columns and not on the values.
    EXPECT_EQ(titles[0], titles[1]);
    EXPECT_EQ(dbfFields[0], dbfFields[1]);
}

// ---- Excel ------------------------------------------------------------------

const char* const kReadXlsx = R"(
import openpyxl, json, sys, datetime, re
ws = openpyxl.load_workbook(sys.argv[1]).active
# What the sheet program does with a text: "_x000D_" is the character it names.
def excel_text(v): return re.sub(r'_x([0-9A-Fa-f]{4})_', lambda m: chr(int(m.group(1), 16)), v)
rows = []
for row in ws.iter_rows():
    cells = []
    for c in row:
        v = c.value
        if isinstance(v, (datetime.date, datetime.datetime, datetime.time)): v = v.isoformat()
        if isinstance(v, str): v = excel_text(v)
        cells.append([c.data_type, v, c.number_format, c.is_date])
    rows.append(cells)
print(json.dumps({"rows": rows, "max_row": ws.max_row}))
)";

TEST(ExcelExport, StringsNumbersFlagsAndDateCellsReadBack)
{
    qctest::TempDataFolder folder;
    auto rows = sampleRows();
    // A text that already looks like an escape must come back unchanged after the reader's
    // unescaping, so the writer has to protect its underscore.
    rows.appendRow({QStringLiteral("_x0041_ stays as typed")});
    rows.appendRow({});  // a row of NULLs leaves no row in the sheet, and that is no fault
    const QString path = folder.filePath(QStringLiteral("Export.xlsx"));
    ExportSettings settings = settingsFor(ExportFormat::Excel, path, rows);
    settings.options.titleRow = true;
    expectWritten(rows, settings);

    const QJsonArray sheet = readWithPython(kReadXlsx, path).object()[QStringLiteral("rows")].toArray();
    // The title row, the three sample rows and the escape row; the row of NULLs gives no sheet
    // row.
    ASSERT_EQ(sheet.size(), 5);
    const auto cell = [&](int r, int c) { return sheet[r].toArray()[c].toArray(); };
    EXPECT_EQ(cell(0, 3)[1].toString(), QStringLiteral("In Time"));
    // Data type s is a string cell, n a number cell and b a boolean cell.
    EXPECT_EQ(cell(1, 0)[0].toString(), QStringLiteral("s"));
    EXPECT_EQ(cell(1, 0)[1].toString(), QStringLiteral("Café, \"Le\" Bon"));
    EXPECT_EQ(cell(1, 1)[0].toString(), QStringLiteral("n"));
    EXPECT_EQ(cell(1, 1)[1].toInt(), 1234);
    EXPECT_EQ(cell(1, 2)[1].toDouble(), 1.0 / 3.0);
    // The cell holds the date-time as a number with a date format, so the reader turns it into a
    // datetime. The format gives the same m/d/yyyy h:mm:ss form as the text export.
    EXPECT_TRUE(cell(1, 3)[3].toBool());  // a date cell
    EXPECT_EQ(cell(1, 3)[1].toString(), QStringLiteral("2026-12-14T09:05:00"));
    // The separators in the number format are escaped with backslashes, so the sheet shows them as
    // they are.
    EXPECT_EQ(cell(1, 3)[2].toString(), QStringLiteral("m\\/d\\/yyyy h\\:mm\\:ss"));
    EXPECT_TRUE(cell(1, 4)[1].isNull());  // the empty date stays empty
    EXPECT_EQ(cell(1, 5)[0].toString(), QStringLiteral("b"));
    EXPECT_TRUE(cell(1, 5)[1].toBool());
    EXPECT_EQ(cell(1, 6)[1].toString(), QStringLiteral("first\r\nsecond"));
    // A False flag is still a boolean cell, not an empty or numeric one.
    EXPECT_EQ(cell(2, 5)[1].toBool(), false);
    EXPECT_EQ(cell(2, 5)[0].toString(), QStringLiteral("b"));
    // A text that looks like a formula stays a text.
    EXPECT_EQ(cell(3, 0)[0].toString(), QStringLiteral("s"));
    EXPECT_EQ(cell(3, 0)[1].toString(), QStringLiteral("=1+2"));
    EXPECT_EQ(cell(4, 0)[1].toString(), QStringLiteral("_x0041_ stays as typed"));
}

// ---- XML --------------------------------------------------------------------

const char* const kReadXml = R"(
import json, sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
columns = [c.attrib for c in root.find('columns')]
rows = [{f.get('name'): (f.text or '') for f in r} for r in root.find('rows')]
print(json.dumps({"columns": columns, "rows": rows}))
)";

TEST(XmlExport, IsWellFormedAndKeepsNamesAndValuesExact)
{
    qctest::TempDataFolder folder;
    const QString path = writeSample(folder, ExportFormat::Xml);

    QProcess xmllint;
    // xmllint with --noout only parses the file; a zero exit code means it is well formed. The 30
    // second wait stops the test from hanging if the tool never finishes.
    xmllint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), path});
    ASSERT_TRUE(xmllint.waitForFinished(30000));
    EXPECT_EQ(xmllint.exitCode(), 0) << xmllint.readAllStandardError().toStdString();

    const QJsonObject doc = readWithPython(kReadXml, path).object();
    const QJsonArray columns = doc[QStringLiteral("columns")].toArray();
    ASSERT_EQ(columns.size(), 7);
    // The column list keeps the display names with their blanks, unlike dBase, and names each type
    // in lower case.
    EXPECT_EQ(columns[4].toObject()[QStringLiteral("name")].toString(), QStringLiteral("Out Time"));
    EXPECT_EQ(columns[4].toObject()[QStringLiteral("type")].toString(), QStringLiteral("datetime"));
    const QJsonObject first = doc[QStringLiteral("rows")].toArray()[0].toObject();
    EXPECT_EQ(first[QStringLiteral("Employee Name")].toString(), QStringLiteral("Café, \"Le\" Bon"));
    // Values are the same text ValueText gives with default options. An empty Out Time becomes an
    // empty element text.
    EXPECT_EQ(first[QStringLiteral("In Time")].toString(), QStringLiteral("12/14/2026 9:05:00"));
    EXPECT_EQ(first[QStringLiteral("Out Time")].toString(), QString());
    EXPECT_EQ(first[QStringLiteral("Trx Open")].toString(), QStringLiteral("True"));
    EXPECT_EQ(first[QStringLiteral("Long Memo")].toString(), QStringLiteral("first\r\nsecond"));
    EXPECT_EQ(first[QStringLiteral("Elapsed")].toString(), QStringLiteral("0.3333333333333333"));
}

// ---- What stops an export before it writes ------------------------------------

struct StopCase {
    // The label printed with a failing case.
    const char* what;
    ExportFormat format;
    Column column;
    QVariant value;
    // The exact message runExport must return, in UTF-8.
    const char* message;
};

class ExportStopTest : public ::testing::TestWithParam<StopCase> {};

TEST_P(ExportStopTest, NamesColumnAndRowAndLeavesTheOldFile)
{
    const StopCase& c = GetParam();
    qctest::TempDataFolder folder;
    // A text ID column and the column under test. The bad value is in the third row, after two
    // good ones, so the message must count rows from 1.
    exporter::MemoryRowSource rows({{QStringLiteral("ID"), ColumnType::Text, 12}, c.column});
    rows.appendRow({QStringLiteral("A"), QStringLiteral("fine")});
    rows.appendRow({QStringLiteral("B"), QStringLiteral("fine")});
    rows.appendRow({QStringLiteral("C"), c.value});
    const QString name = QStringLiteral("Export") + exporter::formatExtension(c.format);
    // An older file sits at the target path to show that a failed export neither truncates nor
    // replaces it.
    folder.write(name, "the old file");

    const auto result = exporter::runExport(rows, settingsFor(c.format, folder.filePath(name), rows), -1);
    EXPECT_EQ(result.outcome, ExportOutcome::Failed) << c.what;
    EXPECT_EQ(result.message, QString::fromUtf8(c.message)) << c.what;
    EXPECT_EQ(folder.read(name), QByteArray("the old file"));
    // Nothing else is left in the folder, not even a partly written file.
    EXPECT_EQ(everyFile(folder.path()), QStringList{name});
}

const Column kMemo{QStringLiteral("Long Memo"), ColumnType::Memo, 0};

INSTANTIATE_TEST_SUITE_P(
    Cases, ExportStopTest,
    ::testing::Values(
        StopCase{"text outside Windows-1252", ExportFormat::Text, kMemo, QStringLiteral("Ωmega"),
                 "Column \"Long Memo\", row 3: the character \"Ω\" cannot be written in Windows-1252. "
                 "Choose the UTF-8 character set."},
        StopCase{"dBase outside Windows-1252", ExportFormat::DBase, kMemo, QStringLiteral("smile 😀"),
                 "Column \"Long Memo\", row 3: the character \"😀\" cannot be written in Windows-1252. "
                 "A dBase file holds Windows-1252 characters only: choose the text, Excel or XML format "
                 "with the UTF-8 character set."},
        StopCase{"dBase over-long text", ExportFormat::DBase, kMemo, QString(255, QLatin1Char('x')),
                 "Column \"Long Memo\", row 3: the text is 255 characters long; a dBase field holds 254 at "
                 "most. Choose the text, Excel or XML format."},
        StopCase{"Excel over-long text", ExportFormat::Excel, kMemo, QString(32768, QLatin1Char('x')),
                 "Column \"Long Memo\", row 3: the text is 32768 characters long; an Excel cell holds "
                 "32767 at most. Choose the text or XML format."},
        StopCase{"XML control character", ExportFormat::Xml, kMemo, QStringLiteral("bell\a"),
                 "Column \"Long Memo\", row 3: the character U+0007 cannot be written in an XML file."}));

// Rows without end, to ask for more than a sheet holds without holding them.
class ManyRows : public exporter::RowSource {
public:
    // One Integer column whose value is the row number, so the source claims more rows than a
    // sheet holds without storing any of them.
    int columnCount() const override { return 1; }
    const Column& column(int) const override { return m_column; }
    // The message below gives 1048577 rows against a limit of 1048576, so kMaxRows is 1048576 and
    // this source is one row over.
    qint64 rowCount() const override { return exporter::ExcelWriter::kMaxRows + 1; }
    QVariant value(qint64 row, int) const override { return row; }

private:
    Column m_column{QStringLiteral("N"), ColumnType::Integer, 0};
};

TEST(ExcelExport, MoreRowsThanASheetHoldsStopsBeforeWriting)
{
    qctest::TempDataFolder folder;
    ManyRows rows;
    const QString path = folder.filePath(QStringLiteral("Big.xlsx"));
    const auto result = exporter::runExport(rows, settingsFor(ExportFormat::Excel, path, rows), -1);
    EXPECT_EQ(result.outcome, ExportOutcome::Failed);
    EXPECT_EQ(result.message, QStringLiteral("The export has 1048577 rows; an Excel sheet holds 1048576 at most."));
    // The row count is checked before any file is made, so the folder stays empty.
    EXPECT_TRUE(everyFile(folder.path()).isEmpty());
}

// ---- Cancel and the selected row ----------------------------------------------

class CancelTest : public ::testing::TestWithParam<ExportFormat> {};

TEST_P(CancelTest, CancelHalfWayLeavesNoFileAndKeepsTheOldOne)
{
    qctest::TempDataFolder folder;
    exporter::MemoryRowSource rows({{QStringLiteral("N"), ColumnType::Integer, 0}});
    // 2000 rows give the writer room to report progress several times before the cut at 1000.
    for (int i = 0; i < 2000; ++i) rows.appendRow({qint64(i)});
    const QString name = QStringLiteral("Export") + exporter::formatExtension(GetParam());
    folder.write(name, "the old file");
    int calls = 0;
    const auto result = exporter::runExport(rows, settingsFor(GetParam(), folder.filePath(name), rows), -1,
                                            [&](qint64 done, qint64 total) {
                                                EXPECT_EQ(total, 2000);
                                                ++calls;
                                                // Returning false asks the export to stop. Once done
                                                // reaches 1000 the callback says stop, so the export
                                                // is cut off halfway.
                                                return done < 1000;
                                            });
    EXPECT_EQ(result.outcome, ExportOutcome::Cancelled);
    // More than two calls shows that progress was reported during the rows and not only at the
    // start and end.
    EXPECT_GT(calls, 2);
    // The old file is untouched, and no file is left over from the cancelled write.
    EXPECT_EQ(folder.read(name), QByteArray("the old file"));
    EXPECT_EQ(everyFile(folder.path()), QStringList{name});
}

// Every format that can write is run through the same cancel test.
INSTANTIATE_TEST_SUITE_P(Formats, CancelTest,
                         ::testing::Values(ExportFormat::DBase, ExportFormat::Text, ExportFormat::Excel,
                                           ExportFormat::Xml));

TEST(Export, SelectedRowOnlyWritesThatRow)
{
    qctest::TempDataFolder folder;
    auto rows = sampleRows();
    const QString path = folder.filePath(QStringLiteral("One.txt"));
    ExportSettings settings = settingsFor(ExportFormat::Text, path, rows);
    // Tiebreaker is the second sample column, and the third sample row holds -7 there, so row
    // index 2 counts from zero.
    settings.columns = QStringList{QStringLiteral("Tiebreaker")};
    settings.options.selectedRowOnly = true;
    // With selectedRowOnly set, the row argument picks the one row to write.
    ASSERT_EQ(exporter::runExport(rows, settings, 2).outcome, ExportOutcome::Written);
    EXPECT_EQ(fileBytes(path), QByteArray("-7\r\n"));
}

TEST(Export, AccessFilesAreRefused)
{
    qctest::TempDataFolder folder;
    auto rows = sampleRows();
    // The Access format is refused before anything is written, whatever the rows hold.
    const auto result =
        exporter::runExport(rows, settingsFor(ExportFormat::Access, folder.filePath(QStringLiteral("X.mdb")), rows), -1);
    EXPECT_EQ(result.outcome, ExportOutcome::Failed);
    EXPECT_EQ(result.message, QStringLiteral("Access files cannot be written on this system."));
    EXPECT_TRUE(everyFile(folder.path()).isEmpty());
}

}  // namespace
