// The list printouts, chosen in the print selection as a supervisor does and
// written to PDF files read back with the poppler tools.

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinter>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>

#include "../platform/report/pdf_reader.h"
#include "list_forms_fixture.h"
#include "platform/ui/filter_dialog.h"
#include "platform/ui/message_box.h"
#include "reports/FileMaintListReports.h"
#include "reports/FileMaintPrintUnit.h"
#include "ui_FileMaintPrintUnit.h"

using namespace reporttest;

namespace {

const QString kNoRecords = QStringLiteral("No records were found matching the selection criteria.");

enum class Kind { ById, Alpha, Screen };

struct Choice {
    Kind kind = Kind::ById;
    bool excludeDormant = false;
    bool filtered = false;
};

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
        auto* form = static_cast<TFileMaintenancePrintForm*>(dialog);
        Ui::TFileMaintenancePrintForm* ui = form->Controls();
        QRadioButton* button = c.kind == Kind::ById ? ui->ListByID : c.kind == Kind::Alpha ? ui->AlphaList
                                                                                           : ui->ScreenPrint;
        QTest::mouseClick(button, Qt::LeftButton);
        if (c.excludeDormant) QTest::mouseClick(ui->ExcludeDormant, Qt::LeftButton);
        if (c.filtered) QTest::mouseClick(ui->Filtered, Qt::LeftButton);
        QTest::mouseClick(ui->OKButton, Qt::LeftButton);
    }

    void expectPdfOutput(const QString& path)
    {
        m_responder.expectReportPrompt(ui::ReportDestination::Printer);
        m_responder.expectPrinter(true, [path](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(path);
        });
    }

    // A listing printed to a PDF file; its pages as pdftotext lays them out.
    QStringList printListing(const QString& list, const Choice& c, const QString& name = QStringLiteral("listing.pdf"))
    {
        expectPdfOutput(pdf(name));
        int answer = -1;
        withDialog([&] { answer = FileMaintenancePrintForm->PrintListing(list); },
                   [&](QWidget* dialog) { choose(dialog, c); });
        EXPECT_EQ(answer, 0);
        EXPECT_TRUE(QFile::exists(pdf(name))) << list.toStdString();
        return QFile::exists(pdf(name)) ? pdfPages(pdf(name)) : QStringList();
    }

    // The detail lines of a simple listing: the lines under the column headings.
    static QStringList detailLines(const QStringList& pages)
    {
        QStringList lines;
        for (const QString& page : pages) {
            const QStringList all = pageLines(page);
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
    addRow(DeptDM->Dept, {{"Department ID", "D3"}, {"Description", "MIDDLE"}, {"Department Dormant", true}});
    addDept(QStringLiteral("D4"), QStringLiteral("MIDDLE SHOP"));

    const QStringList pages = printListing(QStringLiteral("Dept"), {Kind::Alpha, true, false});
    ASSERT_EQ(pages.size(), 1);
    const QStringList lines = pageLines(pages[0]);
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("ACME TOOLS"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("PAGE: 1")));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d/\\d\\d/\\d{4}\\s+\\d\\d:\\d\\d[AP]")).match(lines[0]).hasMatch())
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("GROUP: ALPHABETICAL")));
    EXPECT_TRUE(lines[1].contains(QStringLiteral("Alphabetical Department Listing")));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("USER: ") + TDM::GetUserID()));
    EXPECT_EQ(lines.filter(QStringLiteral("(Filtered View)")).size(), 0);
    EXPECT_EQ(detailLines(pages), (QStringList{"D2 ASSEMBLY", "D4 MIDDLE SHOP", "D1 ZEBRA WORKS"}));
    EXPECT_EQ(pdfInfo(pdf(), QStringLiteral("Title")), QStringLiteral("Alphabetical Department Listing"));
    EXPECT_EQ(FileMaintenancePrintForm->GroupText, QStringLiteral("GROUP: ALPHABETICAL"));
    EXPECT_FALSE(FileMaintenancePrintForm->DeptListQry.isActive());
}

