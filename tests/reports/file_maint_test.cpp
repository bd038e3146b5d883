#include <QFileInfo>
#include <QHeaderView>
#include <QListWidget>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "list_forms_fixture.h"
#include "platform/ui/message_box.h"
#include "ui_ColumnSelectionUnit.h"
#include "support/real_dialogs.h"
#include "ui_FileMaintUnit.h"

namespace {

const QString kConfirm = QStringLiteral("Delete this record. Are you sure?");

// Clicks a column title of a grid as the user does.
void clickTitle(ui::DataGrid* grid, const QString& fieldName)
{
    const int c = grid->model()->columnOfField(fieldName);
    ASSERT_GE(c, 0) << fieldName.toStdString();
    QHeaderView* header = grid->view()->horizontalHeader();
    grid->view()->scrollTo(grid->model()->index(0, c));
    const int x = header->sectionViewportPosition(c) + header->sectionSize(c) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
}

QStringList visibleTabs()
{
    QStringList names;
    QTabWidget* tabs = FileMaintForm->Controls()->PageControl1;
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->isTabVisible(i)) names << tabs->widget(i)->objectName();
    return names;
}

}  // namespace

using FileMaintTest = ListFormsTest;

TEST_F(FileMaintTest, TabsFollowTheSettings)
{
    struct Case {
        const char* departments;
        const char* locations;
        const char* jobTitles;
        QStringList tabs;
    };
    const Case cases[] = {
        {"0", "0", "0", {"Empl", "WC"}},
        {"1", "0", "0", {"Empl", "Dept", "WC"}},
        {"0", "1", "0", {"Empl", "Loc", "WC"}},
        {"0", "0", "1", {"Empl", "WC", "JobTitle"}},
        {"1", "1", "1", {"Empl", "Dept", "Loc", "WC", "JobTitle"}},
    };
    for (const Case& c : cases) {
        setSettings({{"UD", c.departments}, {"UL", c.locations}, {"JT", c.jobTitles}});
        FileMaintForm->show();
        FileMaintForm->FormActivate();
        EXPECT_EQ(visibleTabs(), c.tabs) << c.departments << c.locations << c.jobTitles;
        FileMaintForm->close();
    }
}

TEST_F(FileMaintTest, HiddenActiveTabIsNeverTheActiveList)
{
    openForm(QStringLiteral("JobTitle"));
    FileMaintForm->close();
    setSettings({{"JT", "0"}});
    FileMaintForm->show();
    FileMaintForm->FormActivate();
    EXPECT_TRUE(visibleTabs().contains(FileMaintForm->ActiveListName)) << FileMaintForm->ActiveListName.toStdString();
}

TEST_F(FileMaintTest, TitleClickSortsOnlyByColumnsWithAnIndexAndLastsUntilActivation)
{
    addEmployee(QStringLiteral("E1"), QStringLiteral("ZED"));
    addEmployee(QStringLiteral("E2"), QStringLiteral("ADAM"));
    addEmployee(QStringLiteral("E3"), QStringLiteral("MIKE"));
    openForm(QStringLiteral("Empl"));
    ui::DataGrid* grid = FileMaintForm->GridOf(QStringLiteral("Empl"));
    EmplDM->Empl.first();
    EXPECT_EQ(column(grid, QStringLiteral("Employee Name")), QStringList({"ZED", "ADAM", "MIKE"}));

    clickTitle(grid, QStringLiteral("Employee Name"));
    EmplDM->Empl.first();
    EXPECT_EQ(column(grid, QStringLiteral("Employee Name")), QStringList({"ADAM", "MIKE", "ZED"}));

    // (A title without an index of its name: WorkClassShiftTitleLeavesTheOrder;
    // every default column of this grid has one.)

    FileMaintForm->FormActivate();
    EmplDM->Empl.first();
    EXPECT_EQ(column(grid, QStringLiteral("Employee ID")), QStringList({"E1", "E2", "E3"}));
}

TEST_F(FileMaintTest, WorkClassShiftTitleLeavesTheOrder)
{
    addRow(WCDM->WC, {{"Work Class ID", "B"}, {"Description", "ZZ"}, {"Work Class Type", "W"}, {"Shift", "1"}});
    addRow(WCDM->WC, {{"Work Class ID", "A"}, {"Description", "YY"}, {"Work Class Type", "W"}, {"Shift", "2"}});
    openForm(QStringLiteral("WC"));
    ui::DataGrid* grid = FileMaintForm->GridOf(QStringLiteral("WC"));
    clickTitle(grid, QStringLiteral("Description"));
    clickTitle(grid, QStringLiteral("Shift"));
    WCDM->WC.first();
    EXPECT_EQ(column(grid, QStringLiteral("Work Class ID")), QStringList({"A", "B"}));
    EXPECT_EQ(WCDM->WC.indexName().toUpper(), QStringLiteral("DESCRIPTION"));
}

TEST_F(FileMaintTest, PasswordHashIsNeverAColumnNorOffered)
{
    addEmployee(QStringLiteral("E1"), QStringLiteral("ANN"),
                QVariantMap{{QStringLiteral("Employee Password"), TPasswordForm::HashPassword(QStringLiteral("pw"))}});
    openForm(QStringLiteral("Empl"));
    ui::DataGrid* grid = FileMaintForm->GridOf(QStringLiteral("Empl"));
    EXPECT_EQ(grid->model()->columnOfField(QStringLiteral("Employee Password")), -1);

    QStringList offered;
    withDialog([] { FileMaintForm->EmplGridIButtonClick(); },
               [&](QWidget* dialog) {
                   QListWidget* list = ColumnSelectionForm->Controls()->ListBox;
                   for (int i = 0; i < list->count(); ++i) offered << list->item(i)->text();
                   ColumnSelectionForm->AllButtonClick();
                   static_cast<QDialog*>(dialog)->accept();
               });
    EXPECT_TRUE(offered.contains(QStringLiteral("Employee Name")));
    EXPECT_FALSE(offered.contains(QStringLiteral("Employee Password")));
    EXPECT_EQ(grid->model()->columnOfField(QStringLiteral("Employee Password")), -1);
}

TEST_F(FileMaintTest, DeleteRunsTheListChecksThroughTheForm)
{
    setSettings({{"USL", "0"}, {"SL", "STATIC"}});
    addDept(QStringLiteral("INTRX"));
    addDept(QStringLiteral("INEMPL"));
    addDept(QStringLiteral("FREE"));
    addDept(QStringLiteral("KEPT"));
    addRow(LocDM->Loc, {{"Location ID", "STATIC"}, {"Description", "FRONT"}});
    addEmployee(QStringLiteral("E1"), QStringLiteral("ANN"), {{"Default Department", "INEMPL"}});
    {
        engine::Table trx(DM->DB);
        trx.setTableName(QStringLiteral("Trx"));
        trx.open();
        addRow(trx, {{"Employee ID", "E2"}, {"In Time", engine::toDays(QDateTime::currentDateTime())},
                     {"Department", "INTRX"}});
        trx.close();
    }

    struct Case {
        const char* tab;
        const char* id;
        int answer;
        const char* message;  // the refusal shown after Yes; none: deleted or kept silently
        bool deleted;
    };
    const Case cases[] = {
        {"Dept", "INTRX", ui::IDYES, "0008 - ", false},
        {"Dept", "INEMPL", ui::IDYES, "0009 - ", false},
        {"Loc", "STATIC", ui::IDYES, "0010 - ", false},
        {"Dept", "KEPT", ui::IDNO, nullptr, false},
        {"Dept", "FREE", ui::IDYES, nullptr, true},
    };
    openForm();
    for (const Case& c : cases) {
        const QString tab = QString::fromLatin1(c.tab);
        selectTab(tab);
        engine::Table& table = tab == QLatin1String("Dept") ? DeptDM->Dept : LocDM->Loc;
        const QString key = tab == QLatin1String("Dept") ? QStringLiteral("Department ID") : QStringLiteral("Location ID");
        ASSERT_TRUE(table.locate(key, {QString::fromLatin1(c.id)}));
        m_responder.expectMessage(kConfirm, c.answer, 0x114u);
        if (c.message) m_responder.expectMessage(QString::fromLatin1(c.message), ui::IDOK);
        FileMaintForm->Controls()->DeleteButton->click();
        m_responder.verifyAndClear();
        engine::Table check(DM->DB);
        check.setTableName(table.tableName());
        check.open();
        EXPECT_EQ(!check.locate(key, {QString::fromLatin1(c.id)}), c.deleted) << c.id;
        check.close();
    }
}

TEST_F(FileMaintTest, DeleteOnAnEmptyListAsksAndDoesNothing)
{
    openForm(QStringLiteral("Dept"));
    m_responder.expectMessage(kConfirm, ui::IDYES);
    FileMaintForm->Controls()->DeleteButton->click();
    m_responder.verifyAndClear();
    EXPECT_TRUE(DeptDM->Dept.isEmpty());
}

TEST_F(FileMaintTest, ColumnChoiceSurvivesARestartThroughTheUsersIniFile)
{
    addEmployee(QStringLiteral("E1"), QStringLiteral("ANN"), {{"SSN", "123-45-6789"}});
    openForm(QStringLiteral("Empl"));
    ui::DataGrid* grid = FileMaintForm->GridOf(QStringLiteral("Empl"));
    const QStringList before = columnTitles(grid);
    ASSERT_EQ(before.mid(0, 3), QStringList({"Employee ID", "Employee Name", "SSN"}));

    withDialog([] { FileMaintForm->EmplGridIButtonClick(); },
               [&](QWidget*) {
                   QListWidget* list = ColumnSelectionForm->Controls()->ListBox;
                   // "Employee Name" dragged onto "Employee ID" comes first; SSN unticked.
                   list->setCurrentRow(1);
                   ColumnSelectionForm->ListBoxClick();
                   ColumnSelectionForm->ListBoxDragDrop(1, list->visualItemRect(list->item(0)).center());
                   list->item(2)->setCheckState(Qt::Unchecked);
                   // Cancel applies the changes as OK does.
                   ColumnSelectionForm->Controls()->CancelButton->click();
               });
    QStringList expected = before;
    expected.swapItemsAt(0, 1);
    expected.removeAll(QStringLiteral("SSN"));
    EXPECT_EQ(columnTitles(grid), expected);
    FileMaintForm->close();
    const QString userFile = SettingsForm->GetUserIniFileName();
    ini::IniFile file(userFile);
    ASSERT_TRUE(file.load()) << userFile.toStdString();
    EXPECT_TRUE(file.hasKey(QStringLiteral("EmplGrid"), QStringLiteral("Count")));
    EXPECT_TRUE(file.hasKey(QStringLiteral("WCGrid"), QStringLiteral("Count")));

    restart();
    openForm(QStringLiteral("Empl"));
    EXPECT_EQ(columnTitles(FileMaintForm->GridOf(QStringLiteral("Empl"))), expected);
    // The field objects themselves carry the choice, for every screen bound to them.
    EXPECT_FALSE(EmplDM->Empl.fieldByName(QStringLiteral("SSN")).visible);
}

TEST_F(FileMaintTest, ColumnChooserDragPlacesTheEntryAtTheTarget)
{
    openForm(QStringLiteral("Dept"));
    withDialog([] { FileMaintForm->DeptGridIButtonClick(); },
               [&](QWidget*) {
                   QListWidget* list = ColumnSelectionForm->Controls()->ListBox;
                   ASSERT_GE(list->count(), 4);
                   auto texts = [list] {
                       QStringList t;
                       for (int i = 0; i < list->count(); ++i) t << list->item(i)->text();
                       return t;
                   };
                   const QStringList start = texts();
                   list->setCurrentRow(0);
                   ColumnSelectionForm->ListBoxClick();
                   ColumnSelectionForm->ListBoxDragDrop(0, list->visualItemRect(list->item(2)).center());
                   QStringList third = start;
                   third.move(0, 2);
                   EXPECT_EQ(texts(), third);
                   // Below the last entry: the end.
                   const QRect last = list->visualItemRect(list->item(list->count() - 1));
                   ColumnSelectionForm->ListBoxDragDrop(0, QPoint(last.center().x(), last.bottom() + 3));
                   QStringList end = third;
                   end.move(0, end.size() - 1);
                   EXPECT_EQ(texts(), end);
                   ColumnSelectionForm->ClearAllClick();
                   ColumnSelectionForm->Controls()->OKButton->click();
               });
    EXPECT_EQ(FileMaintForm->GridOf(QStringLiteral("Dept"))->model()->columnCount(), 0);
}

TEST_F(FileMaintTest, RowsOfAnotherWorkstationShowAfterATabChange)
{
    openForm(QStringLiteral("Dept"));
    ui::DataGrid* grid = FileMaintForm->GridOf(QStringLiteral("Dept"));
    EXPECT_EQ(grid->model()->rowCount(), 0);
    {
        engine::Database other;
        other.setDirectory(dataPath());
        other.open();
        engine::Table dept(other);
        dept.setTableName(QStringLiteral("Dept"));
        dept.open();
        addRow(dept, {{"Department ID", "NEW"}, {"Description", "FROM ELSEWHERE"}});
        dept.close();
    }
    selectTab(QStringLiteral("WC"));
    selectTab(QStringLiteral("Dept"));
    EXPECT_EQ(column(grid, QStringLiteral("Department ID")), QStringList({"NEW"}));
}

TEST_F(FileMaintTest, HoveredTabShowsTheLongPartOfItsHintInTheStatusBar)
{
    openForm();
    QTabWidget* tabs = FileMaintForm->Controls()->PageControl1;
    QStatusBar* status = FileMaintForm->Controls()->StatusBar1;
    QTabBar* bar = tabs->tabBar();
    const auto hover = [bar](const QPoint& at) {
        QMouseEvent move(QEvent::MouseMove, QPointF(at), bar->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(bar, &move);
    };
    const struct {
        const char* tab;
        const char* tooltip;
        const char* status;
    } cases[] = {
        {"Empl", "Employee List", "List of employees currently in the system."},
        {"Dept", "Department List", "List of departments currently in the system."},
        {"Loc", "Location List", "List of locations currently in the system."},
        {"WC", "Work Class List", "List of work classes currently in the system."},
        {"JobTitle", "Job Title List", "List of Job Titles currently in the system."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tab);
        const int index = tabs->indexOf(tabs->findChild<QWidget*>(QString::fromLatin1(c.tab)));
        ASSERT_GE(index, 0);
        EXPECT_EQ(tabs->tabToolTip(index), QString::fromLatin1(c.tooltip));
        hover(bar->tabRect(index).center());
        EXPECT_EQ(status->currentMessage(), QString::fromLatin1(c.status));
    }
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(bar, &leave);
    EXPECT_EQ(status->currentMessage(), QString());

    // With hints off, a tab puts nothing in the status bar.
    setSettings({{"SH", "0"}});
    FileMaintForm->FormActivate();
    hover(bar->tabRect(tabs->indexOf(tabs->findChild<QWidget*>(QStringLiteral("WC")))).center());
    EXPECT_EQ(status->currentMessage(), QString());
    EXPECT_EQ(tabs->tabToolTip(0), QString());
}

namespace {

// A table file spoilt under the running program: every refresh fails, for good.
void spoil(const QString& file)
{
    QFile data(file);
    ASSERT_TRUE(data.open(QIODevice::ReadWrite));
    const qint64 size = data.size();
    data.seek(0);
    data.write(QByteArray(size, 'x'));
}

// Emptied under the running program: the file is there, its table is not.
void empty(const QString& file)
{
    QFile data(file);
    ASSERT_TRUE(data.open(QIODevice::ReadWrite));
    ASSERT_TRUE(data.resize(0));
}

// Tables that fail at every refresh from some moment on, each with its own message.
struct RefreshFailureCase {
    const char* name;
    QStringList spoilt;
    QStringList emptied;
};

class RefreshFailureTest : public ListFormsTest, public ::testing::WithParamInterface<RefreshFailureCase> {};

}  // namespace

// A failure that lasts is shown once per request of the user, not again each
// time a message box closing activates the form, however many tables fail and
// with whatever messages; Close still works.
TEST_P(RefreshFailureTest, ALastingRefreshFailureIsShownOncePerRequest)
{
    const RefreshFailureCase& c = GetParam();
    openForm(QStringLiteral("Dept"));
    for (const QString& file : c.spoilt) spoil(dataPath() + QLatin1Char('/') + file);
    for (const QString& file : c.emptied) empty(dataPath() + QLatin1Char('/') + file);
    const auto expectFailures = [&] {
        for (qsizetype i = 0; i < c.spoilt.size() + c.emptied.size(); ++i)
            m_responder.expectMessage(QRegularExpression(QStringLiteral(".")), ui::IDOK);
    };
    expectFailures();
    selectTab(QStringLiteral("Loc"));  // the user's request
    m_responder.verifyAndClear();
    for (int i = 0; i < 5; ++i) {
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(FileMaintForm, &activate);  // as each closing box does
    }
    m_responder.verifyAndClear();  // nothing more shown
    expectFailures();
    selectTab(QStringLiteral("Dept"));  // a new request tells again
    m_responder.verifyAndClear();
    FileMaintForm->Controls()->CloseButton->click();
    EXPECT_FALSE(FileMaintForm->isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    FileMaintTest, RefreshFailureTest,
    ::testing::Values(RefreshFailureCase{"OneSpoiltTable", {QStringLiteral("DEPT.DAT")}, {}},
                      RefreshFailureCase{"TwoTablesFailingDifferently", {QStringLiteral("DEPT.DAT")},
                                         {QStringLiteral("WC.DAT")}}),
    [](const ::testing::TestParamInfo<RefreshFailureCase>& info) { return std::string(info.param.name); });

namespace {

// The real message boxes, each answered with Enter as soon as it shows and followed,
// once it has closed, by the activation of the window under it, as a window manager
// gives it back; the activation arrives when the event loop next runs, wherever
// that is (inside the next box, say).
class BoxesClosedUnderAWindowManager {
public:
    explicit BoxesClosedUnderAWindowManager(QWidget* window) : m_window(window)
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) return;
            texts << box->text();
            QTest::keyClick(box, Qt::Key_Return);
            m_window->activateWindow();
        });
        m_timer.start();
    }

    // Runs the event loop until no box has shown for a good many turns of it (or
    // far more boxes than any request may show).
    void settle()
    {
        for (int quiet = 0; quiet < 200 && texts.size() < 40; ++quiet) {
            const qsizetype before = texts.size();
            QCoreApplication::processEvents();
            if (texts.size() != before) quiet = 0;
        }
    }

    QStringList texts;

private:
    qctest::RealDialogs m_real;
    QWidget* m_window;
    QTimer m_timer;
};

}  // namespace

// The same with the real boxes, each one closing giving the form back its activation.
// Opening the form and each click on a tab are one request each: each failing table
// is told once, the activations after each box tell nothing more, the next click
// tells again, and Close closes without a box.
TEST_F(FileMaintTest, TwoFailingTablesAreToldOncePerClickWhileEachClosingBoxActivatesTheForm)
{
    spoil(dataPath() + QStringLiteral("/DEPT.DAT"));
    empty(dataPath() + QStringLiteral("/WC.DAT"));
    BoxesClosedUnderAWindowManager boxes(FileMaintForm);
    FileMaintForm->show();  // the opening is the first request
    FileMaintForm->activateWindow();
    boxes.settle();
    EXPECT_EQ(boxes.texts.size(), 2) << boxes.texts.join(QStringLiteral("\n")).toStdString();
    QTabBar* bar = FileMaintForm->Controls()->PageControl1->tabBar();
    const auto click = [&](const char* tab) {
        QTabWidget* tabs = FileMaintForm->Controls()->PageControl1;
        const int index = tabs->indexOf(tabs->findChild<QWidget*>(QString::fromLatin1(tab)));
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    };
    for (const char* tab : {"Loc", "Empl", "Dept"}) {
        SCOPED_TRACE(tab);
        boxes.texts.clear();
        click(tab);
        boxes.settle();
        EXPECT_EQ(boxes.texts.size(), 2) << boxes.texts.join(QStringLiteral("\n")).toStdString();
        EXPECT_EQ(FileMaintForm->ActiveListName, QString::fromLatin1(tab));
    }
    boxes.texts.clear();
    FileMaintForm->Controls()->CloseButton->click();
    boxes.settle();
    EXPECT_TRUE(boxes.texts.isEmpty());
    EXPECT_FALSE(FileMaintForm->isVisible());
}

// The keys that go from list to list pass over the lists the settings hide, as the
// mouse can only: Ctrl+Tab landing on a hidden list showed that list's failures and
// then, when the closing box gave the form back its activation, moved to the first
// list as a new request and showed every failure again.
TEST_F(FileMaintTest, KeysFromListToListSkipHiddenListsAndTellEachFailureOnce)
{
    setSettings({{"UD", "0"}, {"UL", "0"}, {"JT", "0"}});
    spoil(dataPath() + QStringLiteral("/DEPT.DAT"));
    empty(dataPath() + QStringLiteral("/WC.DAT"));
    BoxesClosedUnderAWindowManager boxes(FileMaintForm);
    FileMaintForm->show();
    FileMaintForm->activateWindow();
    boxes.settle();
    ASSERT_EQ(FileMaintForm->ActiveListName, QStringLiteral("Empl"));
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* list;
        qsizetype boxes;  // each failing table once, or none where the list stays
    };
    const Step steps[] = {
        {Qt::Key_Tab, Qt::ControlModifier, "WC", 2},
        {Qt::Key_Tab, Qt::ControlModifier, "Empl", 2},
        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, "WC", 2},
        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, "Empl", 2},
        {Qt::Key_A, Qt::AltModifier, "Empl", 0},  // the hidden Departments' letter
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.list);
        boxes.texts.clear();
        QWidget* focus = FileMaintForm->focusWidget();
        QTest::keyClick(focus ? focus : FileMaintForm->Controls()->PageControl1, step.key, step.modifiers);
        boxes.settle();
        EXPECT_EQ(FileMaintForm->ActiveListName, QString::fromLatin1(step.list));
        EXPECT_EQ(boxes.texts.size(), step.boxes) << boxes.texts.join(QStringLiteral("\n")).toStdString();
    }
}

// A user without a layout of his own sees each grid's default columns: these
// and no others, in this order, with their titles.
TEST_F(FileMaintTest, GridsShowTheirDefaultColumnsUntilTheUserHasALayout)
{
    const struct {
        const char* list;
        QStringList titles;
    } grids[] = {
        {"Empl",
         {"Employee ID", "Employee Name", "SSN", "Pay Period", "Default Location", "Default Department",
          "Default Work Class", "Date Last Updated", "User ID", "Workstation ID", "Dept OR?", "OR Loc?", "OR W/C?",
          "Employee Dormant", "Clock In Time", "Clock Out Time", "Limit Hours"}},
        {"Dept",
         {"Department ID", "Description", "Department Dormant", "Date Last Updated", "User ID", "Workstation ID"}},
        {"Loc", {"Location ID", "Description"}},
        {"WC",
         {"Work Class ID", "Description", "Work Class Type", "Work Class Dormant", "Workstation ID", "User ID",
          "Date Last Updated", "Shift", "Earnings Code", "Rate Code", "User Field 1", "User Field 2"}},
        {"JobTitle",
         {"Job Title ID", "Job Title", "Job Description", "Job Title Dormant", "Workstation ID", "User ID",
          "Date Last Updated"}},
    };
    ASSERT_FALSE(QFileInfo::exists(SettingsForm->GetUserIniFileName()));
    openForm();
    for (const auto& g : grids) {
        selectTab(QString::fromLatin1(g.list));
        EXPECT_EQ(columnTitles(FileMaintForm->GridOf(QString::fromLatin1(g.list))), g.titles) << g.list;
    }
}

// At the default widths no title is cut, nor an SSN or a date.
TEST_F(FileMaintTest, DefaultWidthsShowWholeTitlesSsnsAndDates)
{
    addEmployee(QStringLiteral("E1"), QStringLiteral("ANN"), {{"SSN", "888-88-8888"}});
    openForm(QStringLiteral("Empl"));
    ui::DataGrid* grid = FileMaintForm->GridOf(QStringLiteral("Empl"));
    QTableView* view = grid->view();
    QFont bold = view->horizontalHeader()->font();
    bold.setBold(true);
    const QFontMetrics titles(bold);
    const QFontMetrics cells(view->font());
    ASSERT_GT(grid->model()->rowCount(), 0);
    for (int c = 0; c < grid->model()->columnCount(); ++c) {
        const QString title = grid->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        EXPECT_GT(view->columnWidth(c), titles.horizontalAdvance(title)) << title.toStdString();
        const QString text = grid->model()->index(0, c).data().toString();
        EXPECT_GT(view->columnWidth(c), cells.horizontalAdvance(text)) << title.toStdString() << ": " << text.toStdString();
    }
    const int date = grid->model()->columnOfField(QStringLiteral("Date Last Updated"));
    ASSERT_GE(date, 0);
    EXPECT_FALSE(grid->model()->index(0, date).data().toString().isEmpty()) << "stamped on post";
}
