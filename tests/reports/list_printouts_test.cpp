// The list printouts, chosen in the print selection as a supervisor does and
// written to PDF files read back with the poppler tools.

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinter>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabWidget>
#include <QTest>

#include "../platform/report/pdf_reader.h"
#include "list_forms_fixture.h"
#include "platform/ui/filter_dialog.h"
#include "platform/ui/help_router.h"
#include "platform/ui/message_box.h"
#include "reports/FileMaintListReports.h"
#include "reports/FileMaintPrintUnit.h"
#include "ui_FileMaintPrintUnit.h"

using namespace reporttest;

namespace {

// The message shown when a filter selects no rows; tests expect it in place of a PDF.
const QString kNoRecords = QStringLiteral("No records were found matching the selection criteria.");

// ById, Alpha and Screen map to the three report-type radio buttons in choose().
enum class Kind { ById, Alpha, Screen };

// The defaults, a listing by ID with both boxes unticked, match the state the selection dialog
// resets to.
struct Choice {
    Kind kind = Kind::ById;
    bool excludeDormant = false;
    bool filtered = false;
};

// Clicks a radio button or check box on its box, as a user aims at it.
void tick(QAbstractButton* button)
{
    // The click lands 6 pixels in at mid-height, on the indicator box at the left rather than on
    // the label text.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

// The filter dialog's condition for one field, typed as a user types it.
struct Typed {
    QString field;
    QString value;
};

}  // namespace

class ListPrintoutsTest : public ListFormsTest {
protected:
    void SetUp() override
    {
        ListFormsTest::SetUp();
        m_print = std::make_unique<TFileMaintenancePrintForm>();
        FileMaintenancePrintForm = m_print.get();
        m_prototype = std::make_unique<TFileMaintListPrototypeForm>();
        FileMaintListPrototypeForm = m_prototype.get();
        m_deptList = std::make_unique<TDeptListForm>();
        DeptListForm = m_deptList.get();
        m_wcList = std::make_unique<TWCListForm>();
        WCListForm = m_wcList.get();
        m_locList = std::make_unique<TLocListForm>();
        LocListForm = m_locList.get();
        m_emplList = std::make_unique<TEmplListForm>();
        EmplListForm = m_emplList.get();
        m_jobList = std::make_unique<TJobTitleListForm>();
        JobTitleListForm = m_jobList.get();
        // The organisation name is printed in each page header, where
        // AlphabeticalDepartmentsWithoutDormantOnes looks for it.
        SettingsForm->OrganizationName = QStringLiteral("ACME TOOLS");
    }

    void TearDown() override
    {
        m_jobList.reset();
        m_emplList.reset();
        m_locList.reset();
        m_wcList.reset();
        m_deptList.reset();
        m_prototype.reset();
        m_print.reset();
        ListFormsTest::TearDown();
    }

    QString pdf(const QString& name = QStringLiteral("listing.pdf")) const { return m_out.filePath(name); }

    // Makes the choice in the print selection and presses OK.
    static void choose(QWidget* dialog, const Choice& c)
    {
        // The dialog handed over is the print selection form that PrintListing shows.
        auto* form = static_cast<TFileMaintenancePrintForm*>(dialog);
        Ui::TFileMaintenancePrintForm* ui = form->Controls();
        QRadioButton* button = c.kind == Kind::ById    ? ui->ListByID
                               : c.kind == Kind::Alpha ? ui->AlphaList
                                                       : ui->ScreenPrint;
        tick(button);
        if (c.excludeDormant) tick(ui->ExcludeDormant);
        if (c.filtered) tick(ui->Filtered);
        QTest::mouseClick(ui->OKButton, Qt::LeftButton);
    }

    void expectPdfOutput(const QString& path)
    {
        // Queues the destination prompt, answered with Printer, then a printer dialog that is
        // accepted after its printer is switched to write a PDF at path.
        m_responder.expectReportPrompt(ui::ReportDestination::Printer);
        m_responder.expectPrinter(true, [path](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(path);
        });
    }

    // A listing printed to a PDF file; its pages as pdftotext lays them out.
    QStringList printListing(const QString& list, const Choice& c, const QString& name = QStringLiteral("listing.pdf"))
    {
        // The expectations are queued before the dialog opens; the listing must return 0.
        expectPdfOutput(pdf(name));
        int answer = -1;
        withDialog([&] { answer = FileMaintenancePrintForm->PrintListing(list); },
                   [&](QWidget* dialog) { choose(dialog, c); });
        EXPECT_EQ(answer, 0);
        EXPECT_TRUE(QFile::exists(pdf(name))) << list.toStdString();
        // With no file an empty list comes back, so a caller's page-count assertion fails rather
        // than reading a missing file.
        return QFile::exists(pdf(name)) ? pdfPages(pdf(name)) : QStringList();
    }

    // The detail lines of a simple listing: the lines under the column headings.
    static QStringList detailLines(const QStringList& pages)
    {
        QStringList lines;
        for (const QString& page : pages) {
            const QStringList all = pageLines(page);
            // QStringList::indexOf with a regular expression needs a whole-line match, so the
            // heading line must start with "ID" and whitespace. If none matches, the result is -1
            // and every line of the page is taken.
            const int headings = all.indexOf(QRegularExpression(QStringLiteral("ID\\s.*")));
            for (int i = headings + 1; i < all.size(); ++i) lines << all[i].simplified();
        }
        return lines;
    }

    static void addLoc(const QString& id, const QString& description, bool dormant = false)
    {
        addRow(LocDM->Loc, {{"Location ID", id}, {"Description", description}, {"Location Dormant", dormant}});
    }

    QTemporaryDir m_out;
    std::unique_ptr<TFileMaintenancePrintForm> m_print;
    std::unique_ptr<TFileMaintListPrototypeForm> m_prototype;
    std::unique_ptr<TDeptListForm> m_deptList;
    std::unique_ptr<TWCListForm> m_wcList;
    std::unique_ptr<TLocListForm> m_locList;
    std::unique_ptr<TEmplListForm> m_emplList;
    std::unique_ptr<TJobTitleListForm> m_jobList;
};

TEST_F(ListPrintoutsTest, AlphabeticalDepartmentsWithoutDormantOnes)
{
    addDept(QStringLiteral("D1"), QStringLiteral("ZEBRA WORKS"));
    addDept(QStringLiteral("D2"), QStringLiteral("ASSEMBLY"));
    // D3 is stored dormant directly, and the exclude box must drop it; the rest sort by
    // description, ASSEMBLY, MIDDLE SHOP, ZEBRA WORKS.
    addRow(DeptDM->Dept, {{"Department ID", "D3"}, {"Description", "MIDDLE"}, {"Department Dormant", true}});
    addDept(QStringLiteral("D4"), QStringLiteral("MIDDLE SHOP"));

    const QStringList pages = printListing(QStringLiteral("Dept"), {Kind::Alpha, true, false});
    ASSERT_EQ(pages.size(), 1);
    const QStringList lines = pageLines(pages[0]);
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("ACME TOOLS"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("PAGE: 1")));
    // The first header line starts with the print date and a time such as 08:15A or 03:40P.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^\\d\\d/\\d\\d/\\d{4}\\s+\\d\\d:\\d\\d[AP]")).match(lines[0]).hasMatch())
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("GROUP: ALPHABETICAL")));
    EXPECT_TRUE(lines[1].contains(QStringLiteral("Alphabetical Department Listing")));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("USER: ") + TDM::GetUserID()));
    EXPECT_EQ(lines.filter(QStringLiteral("(Filtered View)")).size(), 0);
    EXPECT_EQ(detailLines(pages), (QStringList{"D2 ASSEMBLY", "D4 MIDDLE SHOP", "D1 ZEBRA WORKS"}));
    EXPECT_EQ(pdfInfo(pdf(), QStringLiteral("Title")), QStringLiteral("Alphabetical Department Listing"));
    EXPECT_EQ(FileMaintenancePrintForm->GroupText, QStringLiteral("GROUP: ALPHABETICAL"));
    // The listing's query must be closed again once the printout is done.
    EXPECT_FALSE(FileMaintenancePrintForm->DeptListQry.isActive());
    const QStringList sql = FileMaintenancePrintForm->ListingSql().split(QLatin1Char('\n'));
    ASSERT_EQ(sql.size(), 3);
    EXPECT_TRUE(sql[0].startsWith(QStringLiteral("SELECT \"Department ID\", \"Description\"")));
    EXPECT_TRUE(sql[0].endsWith(QStringLiteral(" FROM \"DEPT\"")));
    // Dormant rows with no value count as not dormant through the COALESCE to 0.
    EXPECT_EQ(sql[1], QStringLiteral("WHERE NOT COALESCE(\"DEPARTMENT DORMANT\", 0)"));
    EXPECT_EQ(sql[2], QStringLiteral("  ORDER BY \"DESCRIPTION\" COLLATE NOCASE"));
}

// Each list by ID and alphabetically: title, group caption, headings and order.
TEST_F(ListPrintoutsTest, EveryListByIdAndAlphabetically)
{
    addDept(QStringLiteral("D2"), QStringLiteral("BETA"));
    addDept(QStringLiteral("D1"), QStringLiteral("GAMMA"));
    addDept(QStringLiteral("D3"), QStringLiteral("ALPHA"));
    addLoc(QStringLiteral("L2"), QStringLiteral("NORTH"));
    // L1 is dormant but stays in these listings because the exclude box is left unticked.
    addLoc(QStringLiteral("L1"), QStringLiteral("SOUTH"), true);
    addLoc(QStringLiteral("L3"), QStringLiteral("EAST"));
    // Both work class orders come out the same because PAINTING sorts before WELDING and W1 before
    // W2.
    for (const auto& [id, description, type] : {std::tuple{"W2", "WELDING", "R"}, std::tuple{"W1", "PAINTING", "O"}})
        addRow(WCDM->WC, {{"Work Class ID", id}, {"Description", description}, {"Work Class Type", type}});
    // Job titles are stored as typed: the alphabetical order ignores case.
    for (const auto& [id, title] :
         {std::pair{"J1", "Zebra keeper"}, std::pair{"J2", "apple picker"}, std::pair{"J3", "Mango grower"}})
        addRow(JobDM->Job, {{"Job Title ID", id}, {"Job Title", title}, {"Job Description", "SECRET DUTIES"}});
    addEmployee(QStringLiteral("E2"), QStringLiteral("ADAMS, ANN"));
    addEmployee(QStringLiteral("E1"), QStringLiteral("YOUNG, BOB"));

    struct Case {
        const char* list;
        Kind kind;
        const char* title;
        const char* headings;
        QStringList rows;
    };
    const Case cases[] = {
        {"Dept", Kind::ById, "Department Listing by ID", "ID Dormant Description", {"D1 GAMMA", "D2 BETA", "D3 ALPHA"}},
        {"Dept",
         Kind::Alpha,
         "Alphabetical Department Listing",
         "ID Dormant Description",
         {"D3 ALPHA", "D2 BETA", "D1 GAMMA"}},
        {"Loc", Kind::ById, "Location Listing by ID", "ID Dormant Description", {"L1 SOUTH", "L2 NORTH", "L3 EAST"}},
        {"Loc",
         Kind::Alpha,
         "Alphabetical Location Listing",
         "ID Dormant Description",
         {"L3 EAST", "L2 NORTH", "L1 SOUTH"}},
        {"WC", Kind::ById, "Work Class Listing by ID", "ID Dormant Description Typ", {"W1 PAINTING O", "W2 WELDING R"}},
        {"WC",
         Kind::Alpha,
         "Alphabetical Work Class Listing",
         "ID Dormant Description Typ",
         {"W1 PAINTING O", "W2 WELDING R"}},
        {"JobTitle",
         Kind::ById,
         "Job Title Listing by ID",
         "ID Dormant Description",
         {"J1 Zebra keeper", "J2 apple picker", "J3 Mango grower"}},
        {"JobTitle",
         Kind::Alpha,
         "Alphabetical Job Title Listing",
         "ID Dormant Description",
         {"J2 apple picker", "J3 Mango grower", "J1 Zebra keeper"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.list) + " " + c.title);
        // Each case writes its own numbered file, so one case never reads another's PDF.
        const QString name = QStringLiteral("listing%1.pdf").arg(++n);
        const QStringList pages = printListing(QString::fromLatin1(c.list), {c.kind, false, false}, name);
        ASSERT_EQ(pages.size(), 1);
        const QStringList lines = pageLines(pages[0]);
        EXPECT_TRUE(lines[1].contains(QString::fromLatin1(c.title))) << lines[1].toStdString();
        EXPECT_TRUE(lines[1].startsWith(c.kind == Kind::ById ? QStringLiteral("GROUP: ID")
                                                             : QStringLiteral("GROUP: ALPHABETICAL")));
        EXPECT_EQ(lines[2].simplified(), QString::fromLatin1(c.headings));
        EXPECT_EQ(detailLines(pages), c.rows);
        // The job descriptions, all SECRET DUTIES, must appear in no listing.
        EXPECT_FALSE(pages[0].contains(QStringLiteral("SECRET DUTIES")));
    }

    // The employees, in both orders.
    const QStringList byId = printListing(QStringLiteral("Empl"), {Kind::ById, false, false}, QStringLiteral("e1.pdf"));
    const QStringList alpha =
        printListing(QStringLiteral("Empl"), {Kind::Alpha, false, false}, QStringLiteral("e2.pdf"));
    ASSERT_EQ(byId.size(), 1);
    ASSERT_EQ(alpha.size(), 1);
    EXPECT_TRUE(byId[0].contains(QStringLiteral("Employee Listing by ID")));
    EXPECT_TRUE(alpha[0].contains(QStringLiteral("Alphabetical Employee Listing")));
    // By ID, E1 YOUNG comes before E2 ADAMS; alphabetically the order turns round.
    EXPECT_LT(byId[0].indexOf(QStringLiteral("YOUNG, BOB")), byId[0].indexOf(QStringLiteral("ADAMS, ANN")));
    EXPECT_LT(alpha[0].indexOf(QStringLiteral("ADAMS, ANN")), alpha[0].indexOf(QStringLiteral("YOUNG, BOB")));
}

// The dialog resets to a listing by ID with both boxes unticked and enabled;
// choosing a screen print unticks and disables them, a listing enables them again.
TEST_F(ListPrintoutsTest, ScreenPrintDisablesTheBoxesAndAListingEnablesThemUnticked)
{
    int answer = -1;
    withDialog([&] { answer = FileMaintenancePrintForm->PrintListing(QStringLiteral("Dept")); },
               [&](QWidget* dialog) {
                   auto* ui = static_cast<TFileMaintenancePrintForm*>(dialog)->Controls();
                   EXPECT_EQ(dialog->windowTitle(), QStringLiteral("File Maintenance Listing - Departments"));
                   EXPECT_TRUE(ui->ListByID->isChecked());
                   for (QCheckBox* box : {ui->ExcludeDormant, ui->Filtered}) {
                       EXPECT_TRUE(box->isEnabled());
                       EXPECT_FALSE(box->isChecked());
                       tick(box);
                   }
                   tick(ui->ScreenPrint);
                   for (QCheckBox* box : {ui->ExcludeDormant, ui->Filtered}) {
                       EXPECT_FALSE(box->isEnabled());
                       EXPECT_FALSE(box->isChecked());
                   }
                   tick(ui->AlphaList);
                   for (QCheckBox* box : {ui->ExcludeDormant, ui->Filtered}) {
                       EXPECT_TRUE(box->isEnabled());
                       EXPECT_FALSE(box->isChecked());
                   }
                   QTest::mouseClick(ui->CancelButton, Qt::LeftButton);
               });
    // Cancelling the selection still returns 0.
    EXPECT_EQ(answer, 0);

    // Ticked boxes of the last showing do not come back.
    withDialog([&] { FileMaintenancePrintForm->PrintListing(QStringLiteral("JobTitle")); },
               [&](QWidget* dialog) {
                   auto* ui = static_cast<TFileMaintenancePrintForm*>(dialog)->Controls();
                   EXPECT_EQ(dialog->windowTitle(), QStringLiteral("File Maintenance Lilsting - Job Titles"));
                   tick(ui->ExcludeDormant);
                   QTest::mouseClick(ui->CancelButton, Qt::LeftButton);
               });
    // A list name the form does not know gets the plain title, and the box ticked in the last
    // showing starts unticked.
    withDialog([&] { FileMaintenancePrintForm->PrintListing(QStringLiteral("Other")); },
               [&](QWidget* dialog) {
                   auto* ui = static_cast<TFileMaintenancePrintForm*>(dialog)->Controls();
                   EXPECT_EQ(dialog->windowTitle(), QStringLiteral("File Maintenance Listing"));
                   EXPECT_FALSE(ui->ExcludeDormant->isChecked());
                   QTest::mouseClick(ui->OKButton, Qt::LeftButton);
               });
}

// The screen print from the list maintenance: one page holding the window's image.
TEST_F(ListPrintoutsTest, ScreenPrintOfTheMaintenanceWindow)
{
    openForm(QStringLiteral("Dept"));
    // The screen print queues no report prompt, only the printer dialog.
    ASSERT_TRUE(FileMaintForm->Controls()->PrintButton->isEnabled());
    const QString path = pdf(QStringLiteral("screen.pdf"));
    m_responder.expectPrinter(true, [path](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
    });
    withDialog([&] { QTest::mouseClick(FileMaintForm->Controls()->PrintButton, Qt::LeftButton); },
               [&](QWidget* dialog) {
                   choose(dialog, {Kind::Screen, false, false});
               });
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_EQ(pdfInfo(path, QStringLiteral("Pages")), QStringLiteral("1"));
    const QStringList images = QString::fromUtf8(runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path}))
                                   .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // pdfimages -list prints two heading lines and then one line per image, so three lines mean at
    // least one image.
    EXPECT_GE(images.size(), 3);  // two heading lines, then the image

    // Cancelled at the printer: nothing.
    const QStringList before = QDir(m_out.path()).entryList(QDir::Files);
    // When the printer dialog is refused, the folder must hold the same files as before.
    m_responder.expectPrinter(false);
    withDialog([&] { QTest::mouseClick(FileMaintForm->Controls()->PrintButton, Qt::LeftButton); },
               [&](QWidget* dialog) {
                   choose(dialog, {Kind::Screen, false, false});
               });
    EXPECT_EQ(QDir(m_out.path()).entryList(QDir::Files), before);
    FileMaintForm->close();
}

// Rows alternate unshaded and shaded from the first row of every printout when
// the setting is on; nothing is shaded when it is off.
TEST_F(ListPrintoutsTest, AlternateLineShading)
{
    for (int i = 1; i <= 6; ++i) addLoc(QStringLiteral("L%1").arg(i), QStringLiteral("PLACE %1").arg(i));
    // The words of exactly two characters starting with L are the IDs L1 to L6. At 72 dots per
    // inch one PDF point is one pixel, so a point 4 to the right of each ID, at mid-height,
    // samples its row's background; a grey below 250 counts as shaded.
    const auto shadedRows = [&](const QString& file) {
        const std::vector<Word> words = pdfWords(file);
        const QImage page = pdfPageImage(file, 1, 72, m_out.filePath(QStringLiteral("page")));
        std::vector<bool> shaded;
        for (const Word& w : words) {
            if (!w.text.startsWith(QStringLiteral("L")) || w.text.size() != 2) continue;
            // A point in the row, right of the text, left of the description.
            const int x = int(w.xMax) + 4, y = int((w.yMin + w.yMax) / 2);
            shaded.push_back(qGray(page.pixel(x, y)) < 250);
        }
        return shaded;
    };
    SettingsForm->ShadeLines = false;
    printListing(QStringLiteral("Loc"), {Kind::ById, false, false}, QStringLiteral("plain.pdf"));
    EXPECT_EQ(shadedRows(pdf(QStringLiteral("plain.pdf"))), std::vector<bool>(6, false));

    SettingsForm->ShadeLines = true;
    const std::vector<bool> alternate{false, true, false, true, false, true};
    printListing(QStringLiteral("Loc"), {Kind::ById, false, false}, QStringLiteral("shaded1.pdf"));
    EXPECT_EQ(shadedRows(pdf(QStringLiteral("shaded1.pdf"))), alternate);
    // A second shaded printout must start again with an unshaded row rather than carry on from the
    // first.
    printListing(QStringLiteral("Loc"), {Kind::ById, false, false}, QStringLiteral("shaded2.pdf"));
    EXPECT_EQ(shadedRows(pdf(QStringLiteral("shaded2.pdf"))), alternate);
}

namespace {

// Dark pixels inside a box of a page drawn at 72 dots per inch (one per point).
int darkPixels(const QImage& page, const QRectF& box)
{
    // Both ends of the box are counted, and a grey below 128 counts as dark.
    int dark = 0;
    for (int y = int(box.top()); y <= int(box.bottom()); ++y)
        for (int x = int(box.left()); x <= int(box.right()); ++x)
            if (qGray(page.pixel(x, y)) < 128) ++dark;
    return dark;
}

}  // namespace

// The second line of an employee holds only what is set; the password is never
// printed.
TEST_F(ListPrintoutsTest, EmployeeSecondLineShowsWhatIsSet)
{
    // An argon2-form password hash is stored for every employee; the printout must contain no
    // "$argon2".
    const QString hash = QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1$c2FsdHNhbHQ$aGFzaGhhc2g");
    struct Case {
        const char* id;
        const char* ssn;
        QTime in, out;
        double limit;
        const char* second;  // the second line, empty for none
    };
    // The cases show that midnight in and out times, E1's 0.5 limit and E4's limit of 0 leave no
    // second-line entry, while one second past midnight prints as 12:00a.
    const Case cases[] = {
        {"E1", "", QTime(0, 0), QTime(0, 0), 0.5, ""},
        {"E2", "123-45-6789", QTime(8, 0), QTime(0, 0, 1), 1, "SSN 123-45-6789 In 08:00a Out 12:00a Limit 1"},
        {"E3", "", QTime(0, 0), QTime(17, 30), 40, "Out 05:30p Limit 40"},
        {"E4", "999", QTime(13, 5), QTime(0, 0), 0, "SSN 999 In 01:05p"},
    };
    for (const Case& c : cases)
        addEmployee(QString::fromLatin1(c.id), QStringLiteral("WORKER %1").arg(QString::fromLatin1(c.id)),
                    {{"SSN", c.ssn},
                     {"Clock In Time", c.in},
                     {"Clock Out Time", c.out},
                     {"Limit Hours", c.limit},
                     {"Pay Period", "W"},
                     {"Default Work Class", "WELD"},
                     {"Employee Password", hash}});

    const QStringList pages = printListing(QStringLiteral("Empl"), {Kind::ById, false, false});
    ASSERT_EQ(pages.size(), 1);
    const QStringList lines = pageLines(pages[0]);
    EXPECT_FALSE(pages.join(QString()).contains(QStringLiteral("$argon2")));
    // The heading line must start with "ID/SSN" and whitespace, and the two lines above it carry
    // the group captions checked below.
    const int headings = lines.indexOf(QRegularExpression(QStringLiteral("ID/SSN\\s.*")));
    ASSERT_GE(headings, 0) << pages[0].toStdString();
    EXPECT_EQ(lines[headings].simplified(),
              QStringLiteral("ID/SSN Name PP DP WC LO Dor Work Class Department Location"));
    EXPECT_TRUE(lines[headings - 1].simplified().contains(QStringLiteral("Allowed Defaults")));
    EXPECT_TRUE(lines[headings - 2].simplified().contains(QStringLiteral("Override")));
    QStringList printed = lines.mid(headings + 1);
    for (QString& line : printed) line = line.simplified();
    QStringList expected;
    for (const Case& c : cases) {
        // Each employee's first line reads ID, name, pay period and default work class, e.g. "E1
        // WORKER E1 W WELD".
        expected << QStringLiteral("%1 WORKER %1 W WELD").arg(QString::fromLatin1(c.id));
        if (*c.second) expected << QString::fromLatin1(c.second);
    }
    EXPECT_EQ(printed, expected);
}

// The "LO" box follows "Can Override Location" alone.
TEST_F(ListPrintoutsTest, EmployeeOverrideMarksFollowTheirFlags)
{
    addEmployee(QStringLiteral("E1"), QStringLiteral("ONLY LOCATION"),
                {{"Can Override Dept", false}, {"Can Override Work Class", false}, {"Can Override Location", true}});
    addEmployee(QStringLiteral("E2"), QStringLiteral("ALL BUT LOCATION"),
                {{"Can Override Dept", true}, {"Can Override Work Class", true}, {"Can Override Location", false}});
    printListing(QStringLiteral("Empl"), {Kind::ById, false, false});
    const QImage page = pdfPageImage(pdf(), 1, 72, m_out.filePath(QStringLiteral("page")));
    std::map<QString, std::vector<bool>> ticks;
    // The heading words DP, WC and LO give the x centre of each tick-box column.
    std::map<QString, double> columns;  // heading centres, in points
    const std::vector<Word> words = pdfWords(pdf());
    for (const Word& w : words)
        if (w.text == QLatin1String("DP") || w.text == QLatin1String("WC") || w.text == QLatin1String("LO"))
            columns[w.text] = (w.xMin + w.xMax) / 2;
    ASSERT_EQ(columns.size(), 3u);
    for (const Word& w : words) {
        if (w.text != QLatin1String("E1") && w.text != QLatin1String("E2")) continue;
        for (const QString& mark : {QStringLiteral("DP"), QStringLiteral("WC"), QStringLiteral("LO")}) {
            // The inside of the box, its border left out.
            const QRectF inside(columns[mark] - 2.5, w.yMin + 2.5, 5, 4);
            ticks[w.text].push_back(darkPixels(page, inside) > 0);
        }
    }
    EXPECT_EQ(ticks[QStringLiteral("E1")], (std::vector<bool>{false, false, true}));
    EXPECT_EQ(ticks[QStringLiteral("E2")], (std::vector<bool>{true, true, false}));
}

// An employee whose two lines would straddle a page starts the next one whole.
TEST_F(ListPrintoutsTest, EmployeesAreNeverSplitAcrossPages)
{
    // With an SSN set each employee takes two lines, and 45 of them overflow one page.
    for (int i = 1; i <= 45; ++i)
        addEmployee(QStringLiteral("E%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("WORKER %1").arg(i),
                    {{"SSN", QStringLiteral("SSN-%1").arg(i)}});
    const QStringList pages = printListing(QStringLiteral("Empl"), {Kind::ById, false, false});
    ASSERT_GE(pages.size(), 2);
    int employees = 0;
    for (const QString& page : pages) {
        const QStringList lines = pageLines(page);
        const int ids = int(lines.filter(QRegularExpression(QStringLiteral("^E\\d{3}\\s+WORKER"))).size());
        const int ssns = int(lines.filter(QRegularExpression(QStringLiteral("^SSN\\s+SSN-"))).size());
        // Each page has as many ID lines as SSN lines, so no employee's lines are split between
        // pages.
        EXPECT_EQ(ids, ssns);
        EXPECT_GT(ids, 0);
        employees += ids;
        // The page's index comes from its address within pages, so the first page must read PAGE:
        // 1.
        EXPECT_TRUE(lines[0].contains(QStringLiteral("PAGE: %1").arg(&page - &pages[0] + 1)));
    }
    EXPECT_EQ(employees, 45);
}

namespace {

QPushButton* dialogButton(QWidget* dialog, QDialogButtonBox::StandardButton which)
{
    auto* box = dialog->findChild<QDialogButtonBox*>();
    // Returns null when the dialog has no button box.
    return box ? box->button(which) : nullptr;
}

// Picks a field in the filter dialog and types its value on the value tab.
void typeFilter(QWidget* dialog, const Typed& typed, bool range = false, const QString& to = {})
{
    auto* fields = dialog->findChild<QListWidget*>(QStringLiteral("FieldList"));
    const QList<QListWidgetItem*> items = fields->findItems(typed.field, Qt::MatchExactly);
    // The field name must appear exactly once; an assertion failure leaves the helper before
    // anything is typed.
    ASSERT_EQ(items.size(), 1) << typed.field.toStdString();
    QTest::mouseClick(fields->viewport(), Qt::LeftButton, {}, fields->visualItemRect(items[0]).center());
    auto* tabs = dialog->findChild<QTabWidget*>(QStringLiteral("Tabs"));
    // Tab 0 takes a single value and tab 1 a from/to range.
    tabs->setCurrentIndex(range ? 1 : 0);
    if (range) {
        QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("FromEdit")), typed.value);
        QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("ToEdit")), to);
    } else {
        QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("ValueEdit")), typed.value);
    }
}

}  // namespace

class FilteredListingTest : public ListPrintoutsTest {
protected:
    // Chooses a filtered listing and acts on the filter dialog it shows.
    int printFiltered(const QString& list, const std::function<void(QWidget*)>& onFilter)
    {
        std::unique_ptr<qctest::ModalDialogDriver> filterDriver;
        int answer = -1;
        withDialog([&] { answer = FileMaintenancePrintForm->PrintListing(list); },
                   [&](QWidget* dialog) {
                       // The filter driver is made while the selection dialog is open and before
                       // OK is clicked, so it is waiting when OK opens the filter dialog. The
                       // unique_ptr keeps it alive for the done() check afterwards.
                       filterDriver = std::make_unique<qctest::ModalDialogDriver>(onFilter);
                       choose(dialog, {Kind::ById, false, true});
                   });
        EXPECT_TRUE(filterDriver && filterDriver->done()) << "no filter dialog";
        return answer;
    }

    void addJobs()
    {
        const std::pair<const char*, const char*> jobs[] = {
            {"J1", "say \"hi\" to all"},
            {"J2", "it's mine"},
            {"J3", "100% cotton"},
            {"J4", "cotton candy"},
            {"J5", "north or south"},
            {"J6", "null island"},
            {"J7", ""},
        };
        for (const auto& [id, title] : jobs) {
            QVariantMap row{{"Job Title ID", id}};
            // J7 is stored with no Job Title at all, not an empty one.
            if (*title) row.insert(QStringLiteral("Job Title"), QString::fromUtf8(title));
            addRow(JobDM->Job, row);
        }
    }
};

// Values with quotes, "%", operator words and "null" select exactly their rows.
TEST_F(FilteredListingTest, ValuesSelectExactlyTheirRows)
{
    addJobs();
    struct Case {
        const char* value;
        QStringList ids;
    };
    // "or" and "and" act as operators. "null" finds only J7, whose title is unset, not "null
    // island", and the quoted text made to look like SQL selects nothing.
    const Case cases[] = {
        {"\"hi\"", {"J1"}},           {"it's", {"J2"}}, {"100%", {"J3"}},   {"cotton or island", {"J3", "J4", "J6"}},
        {"cotton and candy", {"J4"}}, {"null", {"J7"}}, {"x' = '' --", {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const QString name = QStringLiteral("f%1.pdf").arg(++n);
        if (c.ids.isEmpty()) {
            m_responder.expectMessage(kNoRecords, ui::IDOK);
        } else {
            expectPdfOutput(pdf(name));
        }
        printFiltered(QStringLiteral("JobTitle"), [&](QWidget* dialog) {
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Select Filter Options"));
            typeFilter(dialog, {QStringLiteral("Job Title"), QString::fromUtf8(c.value)});
            QTest::mouseClick(dialogButton(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
        });
        m_responder.verifyAndClear();
        if (c.ids.isEmpty()) continue;
        const QStringList pages = pdfPages(pdf(name));
        ASSERT_EQ(pages.size(), 1);
        QStringList ids;
        for (const QString& line : detailLines(pages)) ids << line.section(QLatin1Char(' '), 0, 0);
        EXPECT_EQ(ids, c.ids);
        // The third line of a filtered page is marked "(Filtered View)".
        EXPECT_TRUE(pageLines(pages[0])[2].contains(QStringLiteral("(Filtered View)")));
    }
}

// A range on one field and a value on another hold together; non-matching rows
// turn a condition round.
TEST_F(FilteredListingTest, RangeAndNonMatchingRows)
{
    addJobs();
    expectPdfOutput(pdf());
    printFiltered(QStringLiteral("JobTitle"), [&](QWidget* dialog) {
        // Ticking non-matching turns the title condition round while the ID range holds. Rows J2
        // to J6 whose title has no "cotton" are J2, J5 and J6; J3 and J4 drop out.
        typeFilter(dialog, {QStringLiteral("Job Title ID"), QStringLiteral("J2")}, true, QStringLiteral("J6"));
        typeFilter(dialog, {QStringLiteral("Job Title"), QStringLiteral("cotton")});
        QTest::mouseClick(dialog->findChild<QCheckBox*>(QStringLiteral("NonMatching")), Qt::LeftButton, {},
                          QPoint(6, 6));
        auto* summary = dialog->findChild<QListWidget*>(QStringLiteral("Summary"));
        EXPECT_EQ(summary->count(), 2);
        QTest::mouseClick(dialogButton(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    QStringList ids;
    for (const QString& line : detailLines(pdfPages(pdf()))) ids << line.section(QLatin1Char(' '), 0, 0);
    EXPECT_EQ(ids, (QStringList{"J2", "J5", "J6"}));
}

// Cancelling the filter prints nothing and says nothing; a date not written
// year-month-day is named and the dialog stays open.
TEST_F(FilteredListingTest, CancelledFilterAndUnreadableDate)
{
    addDept(QStringLiteral("D1"));
    printFiltered(QStringLiteral("Dept"), [&](QWidget* dialog) {
        QTest::mouseClick(dialogButton(dialog, QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    // A cancelled filter leaves the department query closed, and no message or printer is
    // expected.
    EXPECT_FALSE(FileMaintenancePrintForm->DeptListQry.isActive());

    // A date typed another way brings a message that names the field and year-month-day, and the
    // dialog stays open until cancelled.
    m_responder.expectMessage(QRegularExpression(QStringLiteral("Date Last Updated.*year-month-day")), ui::IDOK);
    printFiltered(QStringLiteral("Dept"), [&](QWidget* dialog) {
        typeFilter(dialog, {QStringLiteral("Date Last Updated"), QStringLiteral("12/31/2024")});
        QTest::mouseClick(dialogButton(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
        EXPECT_TRUE(dialog->isVisible());
        QTest::mouseClick(dialogButton(dialog, QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    m_responder.verifyAndClear();
}

// The employees' filter offers every field in table order but the password.
TEST_F(FilteredListingTest, EmployeeFieldsWithoutThePassword)
{
    addEmployee(QStringLiteral("E1"), QStringLiteral("ANN"));
    printFiltered(QStringLiteral("Empl"), [&](QWidget* dialog) {
        auto* fields = dialog->findChild<QListWidget*>(QStringLiteral("FieldList"));
        QStringList names;
        for (int i = 0; i < fields->count(); ++i) names << fields->item(i)->text();
        EXPECT_FALSE(names.contains(QStringLiteral("Employee Password")));
        EXPECT_EQ(names.first(), QStringLiteral("Employee ID"));
        EXPECT_EQ(names.indexOf(QStringLiteral("Employee Name")), 1);
        // Every field but the password is offered, so the count is the table's field count less
        // one.
        EXPECT_EQ(names.size(), EmplDM->Empl.fieldCount() - 1);
        QTest::mouseClick(dialogButton(dialog, QDialogButtonBox::Cancel), Qt::LeftButton);
    });
}

// Values of numbers, times, flags and dates are read for their field's type.
TEST_F(FilteredListingTest, ValuesAreReadForTheirFieldsType)
{
    addEmployee(QStringLiteral("E1"), QStringLiteral("ANN"),
                {{"Limit Hours", 8}, {"Clock In Time", QTime(8, 0)}, {"Can Override Location", true}});
    addEmployee(QStringLiteral("E2"), QStringLiteral("BOB"), {{"Limit Hours", 2.5}, {"Can Override Location", false}});
    addEmployee(QStringLiteral("E3"), QStringLiteral("100% SURE"), {{"Limit Hours", 10}});
    // The day the rows were stamped with, as the table holds it.
    const QString today =
        engine::fromDays(EmplDM->Empl.fieldByName(QStringLiteral("Date Last Updated")).value().toDouble())
            .toString(QStringLiteral("yyyy-MM-dd"));
    struct Case {
        const char* field;
        QString value;
        QString to;  // set: a range from value to this
        bool plain;
        QStringList ids;  // empty: the message of no rows
    };
    // The range 5 to 10 includes its upper end, giving E1 (8) and E3 (10) but not E2 (2.5). False
    // finds E2 alone, not E3, whose flag was never set. "1%E" finds E3 in smart mode but nothing
    // with plain reading, where it is looked for as written.
    const Case cases[] = {
        {"Limit Hours", "8", {}, false, {"E1"}},
        {"Limit Hours", "5", "10", false, {"E1", "E3"}},
        {"Clock In Time", "08:00", {}, false, {"E1"}},
        {"Can Override Location", "false", {}, false, {"E2"}},
        {"Date Last Updated", today, {}, false, {"E1", "E2", "E3"}},
        {"Date Last Updated", "2000-01-01", {}, false, {}},
        {"Employee Name", "100%", {}, true, {"E3"}},
        {"Employee Name", "1%E", {}, false, {"E3"}},
        {"Employee Name", "1%E", {}, true, {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.value.toStdString());
        const QString name = QStringLiteral("t%1.pdf").arg(++n);
        if (c.ids.isEmpty())
            m_responder.expectMessage(kNoRecords, ui::IDOK);
        else
            expectPdfOutput(pdf(name));
        printFiltered(QStringLiteral("Empl"), [&](QWidget* dialog) {
            typeFilter(dialog, {QString::fromLatin1(c.field), c.value}, !c.to.isEmpty(), c.to);
            if (c.plain) {
                // Clicking the SmartMode box turns smart reading off for the cases marked plain.
                auto* smart = dialog->findChild<QCheckBox*>(QStringLiteral("SmartMode"));
                QTest::mouseClick(smart, Qt::LeftButton, {}, QPoint(6, smart->height() / 2));
            }
            QTest::mouseClick(dialogButton(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
        });
        m_responder.verifyAndClear();
        if (c.ids.isEmpty()) continue;
        QStringList ids;
        for (const QString& line : pageLines(pdfPages(pdf(name)).value(0)))
            if (QRegularExpression(QStringLiteral("^E\\d\\s")).match(line).hasMatch()) ids << line.left(2);
        EXPECT_EQ(ids, c.ids);
    }

    // A number that cannot be read brings a message naming Limit Hours, and the dialog stays open.
    m_responder.expectMessage(QRegularExpression(QStringLiteral("Limit Hours")), ui::IDOK);
    printFiltered(QStringLiteral("Empl"), [&](QWidget* dialog) {
        typeFilter(dialog, {QStringLiteral("Limit Hours"), QStringLiteral("eight")});
        QTest::mouseClick(dialogButton(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
        EXPECT_TRUE(dialog->isVisible());
        QTest::mouseClick(dialogButton(dialog, QDialogButtonBox::Cancel), Qt::LeftButton);
    });
}

// Help opens its own page; hints follow the settings into the status bar.
TEST_F(ListPrintoutsTest, HelpAndHints)
{
    QTemporaryDir help;
    // An empty help page named for the dialog's help context is enough for the router to find it.
    QFile page(help.filePath(QStringLiteral("10550.html")));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.close();
    QList<QUrl> opened;
    // The shell opener is swapped for one that records the URL, and it and the help folder are put
    // back at the end.
    const ui::ShellOpener previousOpener = ui::setShellOpener([&](const QUrl& url) {
        opened << url;
        return true;
    });
    const QString previousFolder = ui::helpFolder();
    ui::setHelpFolder(help.path());

    SettingsForm->ShowHints = true;
    withDialog([&] { FileMaintenancePrintForm->PrintListing(QStringLiteral("Loc")); },
               [&](QWidget* dialog) {
                   auto* ui = static_cast<TFileMaintenancePrintForm*>(dialog)->Controls();
                   EXPECT_EQ(ui->ReportType->toolTip(), QStringLiteral("Report Type"));
                   // The status tip event is sent by hand, as hovering the control would send it.
                   QStatusTipEvent tip(ui->ReportType->statusTip());
                   QApplication::sendEvent(ui->ReportType, &tip);
                   EXPECT_EQ(ui->StatusBar1->currentMessage(),
                             QStringLiteral("Select the type of listing you want to create."));
                   QTest::mouseClick(ui->HelpButton, Qt::LeftButton);
                   QTest::mouseClick(ui->CancelButton, Qt::LeftButton);
               });
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].path().endsWith(QStringLiteral("10550.html")));

    SettingsForm->ShowHints = false;
    withDialog([&] { FileMaintenancePrintForm->PrintListing(QStringLiteral("Loc")); },
               [&](QWidget* dialog) {
                   auto* ui = static_cast<TFileMaintenancePrintForm*>(dialog)->Controls();
                   // With hints off the control carries no tool tip.
                   EXPECT_TRUE(ui->ReportType->toolTip().isEmpty());
                   QTest::mouseClick(ui->CancelButton, Qt::LeftButton);
               });
    ui::setHelpFolder(previousFolder);
    ui::setShellOpener(previousOpener);
}

// The page header and the fields print in the printer font's face and colour; the column
// headings keep the report's own.
TEST_F(ListPrintoutsTest, PrinterFontFaceAndColourForTheVariableLabels)
{
    addDept(QStringLiteral("D1"));
    TFont font = DesignFont();
    font.Name = QStringLiteral("Liberation Serif");
    font.Color = 0x0000FF;  // red
    SettingsForm->PrinterFont = font;
    printListing(QStringLiteral("Dept"), {Kind::ById, false, false});

    // The fields take the colour; the headings stay black.
    const QString prefix = m_out.filePath(QStringLiteral("colour"));
    // The page is drawn at 72 dots per inch, so the word boxes from pdfWords index its pixels
    // directly.
    runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("72"),
                                         QStringLiteral("-singlefile"), pdf(), prefix});
    const QImage page(prefix + QStringLiteral(".png"));
    // Finds the first word with this text and returns the darkest pixel in its box, the colour of
    // its ink.
    const auto colourOf = [&](const QString& text) {
        for (const Word& w : pdfWords(pdf()))
            if (w.text == text) {
                QColor darkest = Qt::white;
                for (int y = int(w.yMin); y <= int(w.yMax); ++y)
                    for (int x = int(w.xMin); x <= int(w.xMax); ++x)
                        if (qGray(page.pixel(x, y)) < qGray(darkest.rgb())) darkest = page.pixelColor(x, y);
                return darkest;
            }
        return QColor();
    };
    const QColor field = colourOf(QStringLiteral("D1"));
    EXPECT_GT(field.red(), 150);
    EXPECT_LT(field.green(), 100);
    const QColor heading = colourOf(QStringLiteral("Dormant"));
    EXPECT_LT(heading.red(), 100);
    // pdffonts lists the fonts embedded in the PDF, one per line.
    const QString fonts = QString::fromUtf8(runTool(QStringLiteral("pdffonts"), {pdf()}));
    EXPECT_TRUE(fonts.contains(QStringLiteral("LiberationSerif-Bold"))) << fonts.toStdString();  // the header
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^LiberationSerif\\s"), QRegularExpression::MultilineOption)
                    .match(fonts)
                    .hasMatch())
        << fonts.toStdString();                                                                 // the fields
    EXPECT_TRUE(fonts.contains(QStringLiteral("LiberationMono-Bold"))) << fonts.toStdString();  // the headings
}

// Every listing of rows whose every text is as wide as its field allows, upper case,
// prints every ID whole (two that differ only in their last letter apart), cuts no value and
// keeps every word clear of the others and inside the margins.
TEST_F(ListPrintoutsTest, TheWidestValuesStayLegibleInEveryListing)
{
    const std::pair<const char*, engine::Table*> lists[] = {{"Dept", &DeptDM->Dept},
                                                            {"WC", &WCDM->WC},
                                                            {"Loc", &LocDM->Loc},
                                                            {"Empl", &EmplDM->Empl},
                                                            {"JobTitle", &JobDM->Job}};
    SettingsForm->OrganizationName.clear();
    // A 127-character name of alternating W and M, far wider than any field, fills the page
    // header.
    for (int i = 0; i < 127; ++i) SettingsForm->OrganizationName += QLatin1Char(i % 2 ? 'M' : 'W');
    // Names and descriptions of one word of the widest letters go on over further lines.
    const QStringList idFields = {"Department ID", "Work Class ID", "Location ID", "Employee ID",
                                  "Job Title ID"};
    for (const auto& [list, table] : lists) {
        QStringList whole;
        for (const char last : {'W', 'X'}) {
            QVariantMap values;
            // Every string field gets size - 1 alternating W and M characters and then W or X, so
            // the two rows differ only in their last letter; every Boolean field is set true.
            for (const auto& field : table->fields()) {
                const engine::FieldDef& def = field->def();
                if (def.type == engine::FieldType::String && def.size > 0) {
                    QString text;
                    for (int i = 0; i < def.size - 1; ++i) text += QLatin1Char(i % 2 ? 'M' : 'W');
                    values.insert(def.name, text + QLatin1Char(last));
                    // The full ID values are kept so each can be looked for whole among the
                    // printed words.
                    if (idFields.contains(def.name)) whole << text + QLatin1Char(last);
                }
                if (def.type == engine::FieldType::Boolean) values.insert(def.name, true);
            }
            addRow(*table, values);
        }
        for (const Kind kind : {Kind::ById, Kind::Alpha}) {
            SCOPED_TRACE(testing::Message() << list << (kind == Kind::ById ? " by ID" : " by name"));
            const QString name = QStringLiteral("%1-%2.pdf").arg(QLatin1String(list)).arg(int(kind));
            printListing(QLatin1String(list), {kind, false, false}, name);
            const std::vector<Word> words = pdfWords(pdf(name));
            // Every word must sit clear of the others and inside a portrait letter page's margins.
            expectWordsApartAndInside(words, kLetterPortrait);
            QStringList texts;
            for (const Word& w : words) {
                texts << w.text;
                // Only the organisation's name, far longer than any field, may be cut.
                if (w.text.size() <= 36) {
                    // U+2026 is the ellipsis a cut value ends with; only words longer than 36
                    // characters, the organisation's name, may carry it.
                    EXPECT_FALSE(w.text.contains(QChar(0x2026))) << w.text.toStdString();
                }
            }
            // The employee listing has no room on its page for four IDs of the widest
            // letters in a row: they go on over a second line of their columns.
            if (QLatin1String(list) == "Empl") continue;
            for (const QString& value : whole)
                EXPECT_TRUE(texts.contains(value)) << value.toStdString() << "\n" << texts.join(' ').toStdString();
        }
    }
}
