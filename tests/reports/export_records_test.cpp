/*
 * Exercises the export of time records end to end, driving the real export wizard that the
 * print-selection form opens as a modal dialog. Each test fills the data folder through the
 * fixture's helpers. exportWith then opens the form, picks Export and presses OK, while a
 * modal-dialog driver acts on the wizard by its controls' object names. The written file is
 * checked either as raw bytes or after readBack runs a Python reader that turns any of the four
 * formats into JSON. rowOf then finds single rows by their memo column. Other tests cover the byte
 * layout and character sets of the text file, the wizard's proposed defaults, Cancel, and a
 * clock-in made by another process while the wizard is open.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QStringDecoder>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QStandardPaths>

#include "data/SettingsUnit.h"
#include "platform/export/export_wizard.h"
#include "print_sel_fixture.h"
#include "reports/TrxExportRows.h"
#include "support/engine_peer_driver.h"
#include "support/modal_dialog_driver.h"
#include "support/temp_data_folder.h"

namespace {

using exporter::ExportWizard;

// Reads any of the four files into {"names": [...], "rows": [[text, ...], ...]}, each
// value as its reader gives it: "" for an empty cell, "True"/"False" for flags.
const char* const kReadBack = R"(
import sys, json, csv, io, datetime
path, kind = sys.argv[1], sys.argv[2]
def text(v):
    if v is None: return ""
    if isinstance(v, bool): return "True" if v else "False"
    if isinstance(v, (datetime.date, datetime.datetime)): return v.isoformat()
    if isinstance(v, str): return v.rstrip() if kind == "dbf" else v
    return repr(v)
names, rows = [], []
if kind == "txt":
    data = open(path, "rb").read().decode("cp1252")
    rows = [list(r) for r in csv.reader(io.StringIO(data, newline=""))]
elif kind == "dbf":
    import dbf
    t = dbf.Table(path); t.open(dbf.READ_ONLY)
    names = list(t.field_names)
    rows = [[text(v) for v in rec] for rec in t]
elif kind == "xlsx":
    import openpyxl
    ws = openpyxl.load_workbook(path).active
    rows = [[text(c.value) for c in r] for r in ws.iter_rows()]
else:
    import xml.etree.ElementTree as ET
    root = ET.parse(path).getroot()
    names = [c.get("name") for c in root.find("columns")]
    rows = [[f.text or "" for f in r] for r in root.find("rows")]
print(json.dumps({"names": names, "rows": [[text(v) if not isinstance(v, str) else v for v in r] for r in rows]}))
)";

// Only the dbf and xml readers fill names; txt and xlsx leave it empty, so only those two kinds
// can be checked for headings.
struct ReadBack {
    QStringList names;
    std::vector<QStringList> rows;
    QString json;  // everything the reader saw, for "appears nowhere" checks
};

// Runs python3 with the reader script as -c, passing path and kind as argv[1] and argv[2]. A
// reader that cannot start, runs past 60 seconds or exits non-zero records a test failure and
// returns an empty result, so the caller's row-count assertion stops the test instead of indexing
// into nothing. The dbf and xlsx kinds also need the dbf and openpyxl modules.
ReadBack readBack(const QString& path, const QString& kind) {
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QString::fromUtf8(kReadBack), path, kind});
    ReadBack result;
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        ADD_FAILURE() << "reader failed: " << python.readAllStandardError().toStdString();
        return result;
    }
    const QByteArray out = python.readAllStandardOutput();
    result.json = QString::fromUtf8(out);
    // Output that is not a JSON object gives an empty object here, so names and rows stay empty
    // while json still holds the raw text.
    const QJsonObject doc = QJsonDocument::fromJson(out).object();
    for (const auto& name : doc[QStringLiteral("names")].toArray()) result.names << name.toString();
    for (const auto& row : doc[QStringLiteral("rows")].toArray()) {
        QStringList values;
        for (const auto& v : row.toArray()) values << v.toString();
        result.rows.push_back(values);
    }
    return result;
}

// Columns of the export, by their place in the file.
constexpr int kEmployeeId = 0, kInTime = 1, kOutTime = 4, kMemo = 18, kTrxOpen = 21,
              kEmployeeName = 26;
// Column 27 holds the employee's default department and 28 the default location, both checked on
// the plain row below.
constexpr int kColumns = 29;

// The base fixture supplies the form, the data folder and the helpers used here: openDialog,
// chooseType, pressOK, addEmployee, addTrx and at.
class ExportRecordsTest : public PrintSelTest {
protected:
    void SetUp() override {
        PrintSelTest::SetUp();
        m_form->RealExport = true;
        m_form->Available = {7};
    }

    // Four current rows (one open), a row whose employee is gone and an archived row.
    void addFixture() {
        // Both employees carry the same SSN, which no export may contain. Only E1 has a default
        // department; its D9 and L9 must reach the plain row's last two columns.
        addEmployee(QStringLiteral("E1"), QStringLiteral("ANN"),
                    {{"SSN", kSsn}, {"Default Department", "D9"}, {"Default Location", "L9"}});
        addEmployee(QStringLiteral("E2"), QStringLiteral("BOB"),
                    {{"SSN", kSsn}, {"Default Location", "L8"}});
        addTrx(
            {QStringLiteral("plain"), QStringLiteral("E1"), at(12, 14, 9, 5), at(12, 14, 17, 35)});
        // No out time, so the row is open: it must read back with Trx Open True and an empty
        // out-time cell.
        addTrx({QStringLiteral("open"), QStringLiteral("E2"), at(12, 14, 8, 0), std::nullopt});
        // A non-ASCII memo. In the text file it must be the single byte 0xE9.
        addTrx({QStringLiteral("café"), QStringLiteral("E1"), at(12, 13, 9, 0), at(12, 13, 12, 0)});
        // A comma and embedded quotes test the delimited quoting, which must double each inner
        // quote.
        addTrx({QStringLiteral("a, \"quoted\" one"), QStringLiteral("E1"), at(12, 12, 9, 0),
                at(12, 12, 12, 0)});
        // E7 has no employee record, so this row must appear in no export.
        addTrx(
            {QStringLiteral("orphan"), QStringLiteral("E7"), at(12, 12, 9, 0), at(12, 12, 10, 0)});
        // The trailing true makes this the archived row. Only the four rows above count as
        // current.
        addTrx(
            {QStringLiteral("archived"), QStringLiteral("E1"), at(11, 2, 9, 0), at(11, 2, 10, 0)},
            true);
    }

    // OK on EXPORT; `onWizard` acts on the wizard and must close it.
    void exportWith(const std::function<void(ExportWizard&)>& onWizard) {
        // The driver is created before pressOK because pressOK does not return until the modal
        // wizard closes, so the callback must already be waiting for it. A wizard the callback
        // left open is rejected so the modal loop ends and the test cannot hang. done() then
        // confirms the callback actually ran.
        openDialog();
        chooseType(TPrintSelForm::Export);
        qctest::ModalDialogDriver driver([&](QWidget* dialog) {
            auto* wizard = qobject_cast<ExportWizard*>(dialog);
            ASSERT_NE(wizard, nullptr);
            onWizard(*wizard);
            if (wizard->isVisible()) wizard->reject();
        });
        pressOK();
        EXPECT_TRUE(driver.done());
    }

    // Chooses the format and the file, then Next to the end and Finish.
    void writeTo(ExportWizard& wizard, const char* radio, const QString& path) {
        // click asserts the button exists, is visible and is enabled, so a renamed or disabled
        // radio fails the test instead of being silently skipped.
        click(wizard.findChild<QRadioButton*>(QString::fromLatin1(radio)));
        wizard.findChild<QLineEdit*>(QStringLiteral("FileEdit"))->setText(path);
        while (wizard.currentId() != ExportWizard::OptionsPageId)
            click(wizard.button(QWizard::NextButton));
        click(wizard.button(QWizard::FinishButton));
    }

    static void click(QAbstractButton* button) {
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isVisible() && button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
    }

    // Returns the first row whose column 18 equals memo, skipping rows too short to have that
    // column. When nothing matches, it records a failure and returns a static empty list. That is
    // why callers assert the size before indexing.
    static const QStringList& rowOf(const ReadBack& file, const QString& memo) {
        static const QStringList none;
        for (const auto& row : file.rows)
            if (row.size() > kMemo && row[kMemo] == memo) return row;
        ADD_FAILURE() << "no row " << memo.toStdString();
        return none;
    }

    static constexpr const char* kSsn = "987-65-4321";
    // Holds every exported file. The cancel test relies on it starting empty.
    qctest::TempDataFolder m_out;
};

// The same fixture is exported four times, each time through a fresh dialog, so the form's Exports
// counter must end at 4.
TEST_F(ExportRecordsTest, EveryFormatHoldsTheFourCurrentRowsInTheColumnOrder) {
    addFixture();
    const std::pair<const char*, QString> formats[] = {{"TextRadio", QStringLiteral("txt")},
                                                       {"DBaseRadio", QStringLiteral("dbf")},
                                                       {"ExcelRadio", QStringLiteral("xlsx")},
                                                       {"XmlRadio", QStringLiteral("xml")}};
    for (const auto& [radio, kind] : formats) {
        SCOPED_TRACE(kind.toStdString());
        const QString path = m_out.filePath(QStringLiteral("Records.") + kind);
        exportWith([&](ExportWizard& wizard) { writeTo(wizard, radio, path); });
        EXPECT_FALSE(m_form->isVisible()) << "the selection closes after the export";
        ASSERT_TRUE(QFile::exists(path));

        const ReadBack file = readBack(path, kind);
        // Exactly four rows means the orphan and archived rows are left out, and that txt and xlsx
        // carry no heading row.
        ASSERT_EQ(file.rows.size(), 4u);
        for (const auto& row : file.rows) EXPECT_EQ(row.size(), kColumns);
        if (kind == QStringLiteral("xml")) {
            QStringList expected;
            for (const auto& column : TrxExportColumns()) expected << column.name;
            EXPECT_EQ(file.names, expected);
        }
        if (kind == QStringLiteral("dbf")) {
            EXPECT_EQ(file.names.size(), kColumns);
        }
        // json includes the column names too, so this also forbids an SSN column, in any case.
        EXPECT_FALSE(file.json.contains(QStringLiteral("SSN"), Qt::CaseInsensitive));
        EXPECT_FALSE(file.json.contains(QString::fromLatin1(kSsn)));
        EXPECT_FALSE(file.json.contains(QStringLiteral("orphan")));
        EXPECT_FALSE(file.json.contains(QStringLiteral("archived")));

        const QStringList& open = rowOf(file, QStringLiteral("open"));
        ASSERT_EQ(open.size(), kColumns);
        EXPECT_EQ(open[kEmployeeId], QStringLiteral("E2"));
        EXPECT_EQ(open[kTrxOpen], QStringLiteral("True"));
        // QString() compares equal to the empty string the reader returns for an empty cell.
        EXPECT_EQ(open[kOutTime], QString()) << "an open row's empty out time is an empty cell";
        EXPECT_EQ(open[kEmployeeName], QStringLiteral("BOB"));
        const QStringList& plain = rowOf(file, QStringLiteral("plain"));
        ASSERT_EQ(plain.size(), kColumns);
        EXPECT_EQ(plain[kTrxOpen], QStringLiteral("False"));
        EXPECT_EQ(plain[kEmployeeName], QStringLiteral("ANN"));
        EXPECT_EQ(plain[27], QStringLiteral("D9"));
        EXPECT_EQ(plain[28], QStringLiteral("L9"));
        EXPECT_FALSE(plain[kOutTime].isEmpty());
        // Called only for its failure: a memo lost or mangled by encoding or quoting leaves no
        // matching row.
        rowOf(file, QStringLiteral("café"));
        rowOf(file, QStringLiteral("a, \"quoted\" one"));
    }
    EXPECT_EQ(m_form->Exports, 4);
}

TEST_F(ExportRecordsTest, TheTextFileIsDelimitedWindows1252WithTheDesignValues) {
    addFixture();
    const QString path = m_out.filePath(QStringLiteral("Records.txt"));
    exportWith([&](ExportWizard& wizard) { writeTo(wizard, "TextRadio", path); });
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Four CR LF records split on LF give five pieces. The fifth is empty because nothing follows
    // the last record.
    const QList<QByteArray> lines = bytes.split('\n');
    ASSERT_EQ(lines.size(), 5);  // four records, each ending in CR LF, and nothing after
    EXPECT_TRUE(lines[4].isEmpty());
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(lines[i].endsWith('\r')) << i;
    EXPECT_TRUE(bytes.contains("\"a, \"\"quoted\"\" one\""));
    EXPECT_TRUE(bytes.contains("caf\xe9"));
    QByteArray plain;
    // The memo sits mid-line, so it is surrounded by commas. This finds the plain row without
    // parsing the CSV.
    for (const auto& line : lines)
        if (line.contains(",plain,")) plain = line;
    // Dates without leading zeros, four-digit years, times with ':', flags as words.
    EXPECT_TRUE(plain.startsWith("E1,12/14/2026 9:05:00,5,")) << plain.toStdString();
    EXPECT_TRUE(plain.contains(",12/14/2026 17:35:00,5,")) << plain.toStdString();
    EXPECT_TRUE(plain.contains(",False,")) << plain.toStdString();
    EXPECT_TRUE(plain.endsWith(",ANN,D9,L9\r")) << plain.toStdString();
}

// A fixed-width file read by byte offsets: every line is as many bytes long, and
// every column starts at the byte where its heading does, whatever characters the
// names and memos hold and in either character set; no character is cut.
TEST_F(ExportRecordsTest, AFixedWidthFileKeepsEveryColumnAtOneByteOffsetInEitherCharacterSet) {
    struct Person {
        const char* id;
        QString name;  // 35 characters where the field allows
        QString memo;
    };
    // The first two names are 35 characters each, but the second's accented letters take two bytes
    // each in UTF-8 and one in Windows-1252. Character counts and byte widths therefore differ by
    // run. The third has an empty memo.
    const Person latin[] = {
        {"E1", QStringLiteral("MAXIMILIAN WOLFGANG WADSWORTH MOWAN"), QStringLiteral("plain")},
        {"E2", QStringLiteral("MAXIMILIÄN WÖLFGANG WÅDSWORTH MØWÉN"), QStringLiteral("café crème")},
        {"E3", QStringLiteral("ÉLODIE NÚÑEZ"), QStringLiteral("")},
    };
    // Added only for the UTF-8 run. 𠮷 lies beyond the Basic Multilingual Plane, so it is four
    // UTF-8 bytes and two QString code units.
    const Person wide[] = {
        {"E4", QStringLiteral("山田太郎"), QStringLiteral("会議のあと")},
        {"E5", QStringLiteral("𠮷田花子 ÇÃO"), QStringLiteral("𠮷")},
    };
    // Day is the number of people so far plus one, so each added record falls on its own day: days
    // 1 to 3 first, then 4 and 5.
    const auto add = [&](const Person& person, int day) {
        addEmployee(QString::fromLatin1(person.id), person.name);
        addTrx({person.memo, QString::fromLatin1(person.id), at(12, day, 8, 0), at(12, day, 16, 30)});
    };
    struct Run {
        const char* name;
        int characterSet;  // the item of the character set box, chosen by key
        QStringDecoder::Encoding encoding;
    };
    // Windows-1252 holds the Latin names only (their letters are Latin-1's too); UTF-8
    // all of them.
    const Run runs[] = {{"Windows-1252", 0, QStringDecoder::Latin1}, {"UTF-8", 1, QStringDecoder::Utf8}};
    std::vector<Person> people;
    for (const Person& person : latin) {
        add(person, int(people.size()) + 1);
        people.push_back(person);
    }
    // people is never cleared, so the UTF-8 file holds all five records: the three Latin ones
    // again plus the two wide ones.
    for (const Run& run : runs) {
        SCOPED_TRACE(run.name);
        if (run.characterSet == 1) {
            for (const Person& person : wide) {
                add(person, int(people.size()) + 1);
                people.push_back(person);
            }
        }
        const QString path = m_out.filePath(QString::fromLatin1(run.name) + QStringLiteral(".txt"));
        exportWith([&](ExportWizard& wizard) {
            click(wizard.findChild<QRadioButton*>(QStringLiteral("TextRadio")));
            wizard.findChild<QLineEdit*>(QStringLiteral("FileEdit"))->setText(path);
            while (wizard.currentId() != ExportWizard::OptionsPageId)
                click(wizard.button(QWizard::NextButton));
            // Delimited is clicked before Fixed so that both states of the note are seen whatever
            // layout the previous export left chosen.
            auto* note = wizard.findChild<QLabel*>(QStringLiteral("FixedWidthNote"));
            ASSERT_NE(note, nullptr) << "the page says how a fixed-width file is laid out";
            click(wizard.findChild<QRadioButton*>(QStringLiteral("DelimitedRadio")));
            EXPECT_FALSE(note->isVisible()) << "delimited files need no note";
            click(wizard.findChild<QRadioButton*>(QStringLiteral("FixedRadio")));
            EXPECT_TRUE(note->isVisible());
            EXPECT_TRUE(note->text().contains(QStringLiteral("same byte on every line")));
            auto* titleRow = wizard.findChild<QCheckBox*>(QStringLiteral("TitleRowCheck"));
            // The heading line is what the column offsets are read from below.
            if (!titleRow->isChecked()) click(titleRow);  // the last export's choice stays
            auto* characterSet = wizard.findChild<QComboBox*>(QStringLiteral("CharacterSetCombo"));
            // With focus on the combo, Up or Down picks item 0 or 1 by keyboard. The assertion
            // then confirms the key landed on the intended item.
            characterSet->setFocus(Qt::TabFocusReason);
            QTest::keyClick(characterSet, run.characterSet == 1 ? Qt::Key_Down : Qt::Key_Up);
            ASSERT_EQ(characterSet->currentIndex(), run.characterSet);
            click(wizard.button(QWizard::FinishButton));
        });
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QList<QByteArray> lines = file.readAll().split('\n');
        // One line per person plus the heading line, plus the empty piece after the final LF.
        ASSERT_EQ(lines.size(), qsizetype(people.size()) + 2);
        EXPECT_TRUE(lines.takeLast().isEmpty());
        const QByteArray title = lines.takeFirst();
        // Each heading begins its column, a blank at least after the one before it.
        std::vector<qsizetype> starts;
        // Each heading is searched for from one byte past the previous start, so the starts come
        // out strictly increasing and in the order of TrxExportColumns.
        for (const auto& column : TrxExportColumns()) {
            const qsizetype at =
                title.indexOf(column.name.toLatin1(), starts.empty() ? 0 : starts.back() + 1);
            ASSERT_GT(at, starts.empty() ? -1 : starts.back()) << column.name.toStdString();
            starts.push_back(at);
        }
        // The last column ends before the CR. For a 200-byte heading line, it ends at byte 199.
        starts.push_back(title.size() - 1);  // the CR
        QStringList names, memos;
        for (const QByteArray& line : lines) {
            // Equal byte lengths on every line are what make offsets taken from the heading valid
            // for each record.
            ASSERT_EQ(line.size(), title.size()) << line.toStdString();
            const auto field = [&](int c) {
                // A fresh decoder for each field keeps one field's state or error from carrying
                // into the next.
                QStringDecoder decode(run.encoding);
                const QString text = decode(line.mid(starts[c], starts[c + 1] - starts[c]));
                EXPECT_FALSE(decode.hasError()) << "a character cut at column " << c;
                // Trimming drops the padding, so names and memos compare equal to what was stored.
                return text.trimmed();
            };
            names << field(kEmployeeName);
            memos << field(kMemo);
            // IDs E1 to E5 are two characters each, so this catches bytes shifted into or out of
            // the first column.
            EXPECT_EQ(field(kEmployeeId).size(), 2);
        }
        // Only membership is checked, because the order of records in the file is not asserted.
        for (const Person& person : people) {
            EXPECT_TRUE(names.contains(person.name)) << person.name.toStdString();
            EXPECT_TRUE(memos.contains(person.memo)) << person.memo.toStdString();
        }
    }
}

// The second export sets history, a 2020 period, pay period B and starting employee Z.
// Byte-identical files show the export ignores all of these.
TEST_F(ExportRecordsTest, TheSelectionChangesNothingInTheFile) {
    addFixture();
    const QString first = m_out.filePath(QStringLiteral("First.txt"));
    exportWith([&](ExportWizard& wizard) { writeTo(wizard, "TextRadio", first); });

    const QString second = m_out.filePath(QStringLiteral("Second.txt"));
    openDialog();
    chooseType(TPrintSelForm::Export);
    c()->History->click();
    choosePeriod(at(1, 1, 0, 0, 0, 2020), at(1, 2, 0, 0, 0, 2020));
    choosePayPeriod(QStringLiteral("B"));
    c()->StartingEmpl->setCurrentText(QStringLiteral("Z"));
    qctest::ModalDialogDriver driver([&](QWidget* dialog) {
        writeTo(*qobject_cast<ExportWizard*>(dialog), "TextRadio", second);
    });
    pressOK();
    ASSERT_TRUE(driver.done());
    QFile a(first), b(second);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll());
}

// mkpath ensures the documents folder exists, because the proposed name depends on it.
TEST_F(ExportRecordsTest, ProposesExportInTheDocumentsFolderWithTextAndKeepsTheChoicesOfTheRun) {
    addFixture();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    ASSERT_TRUE(QDir().mkpath(documents));
    exportWith([&](ExportWizard& wizard) {
        EXPECT_TRUE(wizard.findChild<QRadioButton*>(QStringLiteral("TextRadio"))->isChecked());
        EXPECT_EQ(wizard.findChild<QLineEdit*>(QStringLiteral("FileEdit"))->text(),
                  QDir(documents).filePath(QStringLiteral("Export.txt")));
        // The first export of the run starts from default-constructed options.
        EXPECT_EQ(wizard.settings().options, exporter::ExportOptions());
        writeTo(wizard, "XmlRadio", m_out.filePath(QStringLiteral("Kept.xml")));
    });
    // The next export of the run offers the choices made, and the file name afresh.
    exportWith([&](ExportWizard& wizard) {
        EXPECT_TRUE(wizard.findChild<QRadioButton*>(QStringLiteral("XmlRadio"))->isChecked());
        EXPECT_EQ(wizard.findChild<QLineEdit*>(QStringLiteral("FileEdit"))->text(),
                  QDir(documents).filePath(QStringLiteral("Export.xml")));
        wizard.reject();
    });
    // Without a documents folder the home folder is proposed.
    ASSERT_TRUE(QDir(documents).removeRecursively());
    // With the folder gone, the proposal falls back to the home folder, with no extension.
    EXPECT_EQ(TPrintSelForm::ExportFileName(), QDir::home().filePath(QStringLiteral("Export")));
}

TEST_F(ExportRecordsTest, CancelWritesNothingAndTheDialogCloses) {
    addFixture();
    exportWith([&](ExportWizard& wizard) {
        wizard.findChild<QLineEdit*>(QStringLiteral("FileEdit"))
            ->setText(m_out.filePath(QStringLiteral("None.txt")));
        click(wizard.button(QWizard::CancelButton));
    });
    EXPECT_FALSE(m_form->isVisible());
    // Hidden entries are listed too, so a hidden temporary file left behind would also fail the
    // test.
    EXPECT_TRUE(QDir(m_out.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(ExportRecordsTest, AClockInElsewhereGoesThroughWhileTheWizardStandsOpen) {
    addFixture();
    // E3 is added first so the clock-in below names an existing employee.
    addEmployee(QStringLiteral("E3"), QStringLiteral("CAL"));
    qctest::EnginePeer peer(dataPath(), TSettingsForm::TablePassword());
    // The clock-in is made while the wizard stands open: a table it held would keep
    // the clock-in waiting until it closed, and refuse it at its busy timeout.
    exportWith([&](ExportWizard& wizard) {
        // Appends one open Trx record for E3 from a separate engine peer while the wizard is still
        // modal.
        peer.ok({QStringLiteral("open Trx"), QStringLiteral("append"),
                 QStringLiteral("set Employee ID=E3"), QStringLiteral("set In Time=46005.5"),
                 QStringLiteral("set Out Time=0"), QStringLiteral("set Trx Open=1"),
                 QStringLiteral("post"), QStringLiteral("close")});
        // Rejecting ends the wizard without writing a file. The test only needs the clock-in above
        // to go through.
        wizard.reject();
    });
}

}  // namespace
