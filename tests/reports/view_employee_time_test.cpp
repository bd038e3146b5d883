/*
 * Drives the employee time view end to end. Each test seeds employees and transactions, opens the
 * view modally through ShowCurrentPeriod or ShowPeriod, and acts on it from a ModalDialogDriver
 * callback that runs inside the view's own event loop. The callback snapshots the grid into a
 * Shown record before clicking Close, so every assertion works on what was on screen while the
 * window was up. Printing goes through the scripted responder, which answers the report prompt
 * with the printer and points the printer at a PDF in a scratch folder; the PDF's text is then
 * read back line by line.
 */
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPrinter>
#include <QTableView>
#include <QTemporaryDir>

#include "platform/engine/day_count.h"
#include "platform/report/pdf_reader.h"
#include "platform/report/shade.h"
#include "platform/ui/filter_dialog.h"
#include "platform/ui/message_box.h"
#include "platform/ui/row_grid.h"
#include "print_sel_fixture.h"
#include "reports/ViewEmployeeTimePrintUnit.h"
#include "reports/ViewEmployeeTimeUnit.h"
#include "reports/ViewTimeUnit.h"
#include "ui_ViewEmployeeTimeUnit.h"
#include "ui_ViewTimeUnit.h"

namespace {

// The view over a temporary data folder, shown modally as its callers show it; what it
// displayed is noted from inside its own event loop.
class ViewEmployeeTimeTest : public PrintSelTest {
protected:
    // What one showing displayed: the In Time, Out Time, Elapsed and Memo columns as text, one
    // entry per row in the view's current order, the Elapsed footer, and the state of the rounding
    // box and the date panel.
    struct Shown {
        QStringList in, out, elapsed, memos;
        QString footer;
        bool boxVisible = false;
        bool boxChecked = false;
        bool datesVisible = false;
    };

    // Installs the view and its print form under the globals the report code reaches them by, and
    // seeds E1 and E2 with Pay Period W; E2's rows exist only to prove they never appear in E1's
    // view.
    void SetUp() override {
        PrintSelTest::SetUp();
        m_view = std::make_unique<TViewEmployeeTimeForm>();
        ViewEmployeeTimeForm = m_view.get();
        m_print = std::make_unique<TViewEmployeeTimePrintForm>();
        ViewEmployeeTimePrintForm = m_print.get();
        // Every PDF is printed into this folder, so a folder that could not be made stops the test
        // before any print.
        ASSERT_TRUE(m_scratch.isValid());
        addEmployee(QStringLiteral("E1"), QStringLiteral("ANN SMITH"),
                    {{"Pay Period", QStringLiteral("W")}});
        addEmployee(QStringLiteral("E2"), QStringLiteral("BOB JONES"),
                    {{"Pay Period", QStringLiteral("W")}});
    }

    // The print form is released before the view, the reverse of setup, and only then the base
    // fixture.
    void TearDown() override {
        m_print.reset();
        m_view.reset();
        PrintSelTest::TearDown();
    }

    Ui::TViewEmployeeTimeForm* v() const { return m_view->Controls(); }

    // Reads the grid through its model and finds each column by field name rather than position,
    // so a resized or moved column does not change what is noted.
    Shown note() const {
        Shown shown;
        const ui::RowGridModel* model = v()->TrxGrid->model();
        const auto column = [&](const char* field, QStringList& into) {
            const int c = model->columnOfField(QString::fromLatin1(field));
            for (int r = 0; r < model->rowCount(); ++r)
                into << model->index(r, c).data().toString();
        };
        column("In Time", shown.in);
        column("Out Time", shown.out);
        column("Elapsed", shown.elapsed);
        column("Memo", shown.memos);
        // The footer is the grid's own Elapsed total text, so tests check the total exactly as
        // displayed, after rounding and filtering.
        shown.footer = v()->TrxGrid->footerText(QStringLiteral("Elapsed"));
        shown.boxVisible = v()->RoundedTimesCheckbox->isVisible();
        shown.boxChecked = v()->RoundedTimesCheckbox->isChecked();
        shown.datesVisible = v()->DatePanel->isVisible();
        return shown;
    }

    // Shows the current view of an employee; `act` runs inside it before it is closed.
    Shown showCurrent(const QString& id, const std::function<void()>& act = {}) {
        Shown shown;
        // The callback runs once the modal view is up: act first, then the snapshot, then Close,
        // which ends the modal loop so the call below can return.
        qctest::ModalDialogDriver driver([&](QWidget*) {
            if (act) act();
            shown = note();
            v()->CloseButton->click();
        });
        // The name and pay period code passed are always ANN SMITH and W, whatever id is shown.
        m_view->ShowCurrentPeriod(id, QStringLiteral("ANN SMITH"), QStringLiteral("W"));
        // done() reports whether the callback ran, which fails the test if the view never showed
        // modally.
        EXPECT_TRUE(driver.done());
        return shown;
    }

    // Like showCurrent, but for the history showing over start to end, the mode whose date panel
    // is visible.
    Shown showHistory(const QString& id, const QDateTime& start, const QDateTime& end,
                      const std::function<void()>& act = {}) {
        Shown shown;
        qctest::ModalDialogDriver driver([&](QWidget*) {
            if (act) act();
            shown = note();
            v()->CloseButton->click();
        });
        m_view->ShowPeriod(id, true, QStringLiteral("ANN SMITH"), QStringLiteral("W"), start, end);
        EXPECT_TRUE(driver.done());
        return shown;
    }

    // Clicks 5 pixels into the column's title at half the header's height; sectionViewportPosition
    // accounts for horizontal scrolling.
    void clickTitle(const QString& field) const {
        QHeaderView* header = v()->TrxGrid->view()->horizontalHeader();
        const int c = v()->TrxGrid->model()->columnOfField(field);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(c) + 5, header->height() / 2));
    }

    // Filters on one field through the dialog, as a user does: the field, the value, OK.
    void filterBy(const QString& field, const QString& value) const {
        // The dialog must list the field exactly once, matched exactly; the value is typed key by
        // key so the dialog receives it as user input.
        qctest::ModalDialogDriver driver([&](QWidget* dialog) {
            auto* fields = dialog->findChild<QListWidget*>(QStringLiteral("FieldList"));
            const auto found = fields->findItems(field, Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1);
            fields->setCurrentItem(found.first());
            QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("ValueEdit")), value);
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        v()->FilterButton->click();
        EXPECT_TRUE(driver.done());
    }

    // The view's Print, sent through the prompt to the printer as a PDF file; the
    // printed lines with their words squeezed to single blanks.
    QStringList printFromView() {
        // Each print gets its own file, view1.pdf, view2.pdf and so on, so a test that prints
        // several times never reads an older PDF; m_lastPdf keeps the newest for tests that
        // inspect the page image.
        const QString path = m_scratch.filePath(QStringLiteral("view%1.pdf").arg(++m_prints));
        m_lastPdf = path;
        // The prompt is answered with Printer and the printer dialog accepted with its output sent
        // to the PDF; verifyAndClear fails the test if either was not asked.
        m_responder.expectReportPrompt(ui::ReportDestination::Printer)
            .expectPrinter(true, [path](QPrinter& printer) {
                printer.setOutputFormat(QPrinter::PdfFormat);
                printer.setOutputFileName(path);
            });
        v()->PrintButton->click();
        m_responder.verifyAndClear();
        QStringList lines;
        // Lines are simplified here, so lineWith below can match text whose runs of blanks are
        // already squeezed.
        for (const QString& page : reporttest::pdfPages(path))
            for (const QString& line : reporttest::pageLines(page)) lines << line.simplified();
        return lines;
    }

    // Returns the first line containing text, or an empty string when none does; tests use isEmpty
    // on the result to say a word never printed.
    static QString lineWith(const QStringList& lines, const QString& text) {
        for (const QString& line : lines)
            if (line.contains(text)) return line;
        return {};
    }

    std::unique_ptr<TViewEmployeeTimeForm> m_view;
    std::unique_ptr<TViewEmployeeTimePrintForm> m_print;
    QTemporaryDir m_scratch;
    // Counts prints across the whole test; it names both the PDFs and the page images made from
    // them.
    int m_prints = 0;
    QString m_lastPdf;
};

// DAY runs 08:05 to 16:53, 8 h 48 min or 8.80 hours; rounded it shows 08:00a to 05:00p, 9.00. OPEN
// has no out time and a stored Elapsed of 0.25 days, six hours.
TEST_F(ViewEmployeeTimeTest, RoundingRewritesTheViewsCopyOnly) {
    addTrx({"DAY", "E1", at(3, 2, 8, 5), at(3, 2, 16, 53)});
    addTrx({"OPEN", "E1", at(3, 3, 8, 5), std::nullopt, {{"Elapsed", 0.25}}});
    addTrx({"OTHER", "E2", at(3, 2, 7, 0), at(3, 2, 9, 0)});
    struct Case {
        const char* rounding;
        const char* hundredths;
        bool tick;  // the box as the user leaves it
        QStringList in, out, elapsed;
        QString footer;
    };
    // Ticked, the open row shows 0.00 and the footer 9.00; with H1 0 the same values show as hours
    // and minutes, 9:00 and :00. Unticked, the stored values show, and 8.80 plus the open row's
    // 6.00 gives the 14.80 footer.
    const Case cases[] = {
        {"5",
         "1",
         true,
         {"03/02/2026 (Mon) 08:00a", "03/03/2026 (Tue) 08:00a"},
         {"03/02/2026 05:00p", "CLOCKED IN"},
         {"9.00", "0.00"},
         "9.00"},
        {"5", "0", true, {}, {}, {"9:00", ":00"}, "9:00"},
        // Unticked: the stored times, the open row's stored elapsed summed unchanged.
        {"5",
         "1",
         false,
         {"03/02/2026 (Mon) 08:05a", "03/03/2026 (Tue) 08:05a"},
         {"03/02/2026 04:53p", "CLOCKED IN"},
         {"8.80", "6.00"},
         "14.80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("rounding %1, hundredths %2, ticked %3")
                         .arg(c.rounding, c.hundredths)
                         .arg(c.tick)
                         .toStdString());
        // Settings are set before each showing, so each case runs with its own RS and H1 values.
        setSettings({{"RS", c.rounding}, {"H1", c.hundredths}});
        // The first two cases rely on the box already being ticked; the unticked case comes last
        // because the box keeps its state into the next showing.
        const Shown shown = showCurrent(QStringLiteral("E1"), [&] {
            if (!c.tick) v()->RoundedTimesCheckbox->click();
        });
        EXPECT_TRUE(shown.boxVisible);
        EXPECT_EQ(shown.memos, QStringList({"DAY", "OPEN"}));
        // An empty expectation skips that column; the hours-and-minutes case checks only the
        // elapsed column and the footer.
        if (!c.in.isEmpty()) {
            EXPECT_EQ(shown.in, c.in);
        }
        if (!c.out.isEmpty()) {
            EXPECT_EQ(shown.out, c.out);
        }
        EXPECT_EQ(shown.elapsed, c.elapsed);
        EXPECT_EQ(shown.footer, c.footer);
    }
    // The stored row is read back unchanged.
    ASSERT_TRUE(TrxDM->Trx.locate({QStringLiteral("Memo")}, {QStringLiteral("DAY")}));
    EXPECT_EQ(engine::fromDays(TrxDM->Trx.fieldByName(QStringLiteral("In Time")).asFloat()),
              at(3, 2, 8, 5));
    EXPECT_NEAR(TrxDM->Trx.fieldByName(QStringLiteral("Elapsed")).asFloat() * 24, 8.8, 1e-6);

    // No rounding: the box is hidden and the stored times are shown.
    setSettings({{"RS", "0"}, {"H1", "1"}});
    // RS 0 hides the box, and the stored 8.80 and 6.00 show.
    const Shown plain = showCurrent(QStringLiteral("E1"));
    EXPECT_FALSE(plain.boxVisible);
    EXPECT_EQ(plain.elapsed, QStringList({"8.80", "6.00"}));
}

// The employee list of the selection's VIEW opens the view with the rounding box as
// the last showing left it; the rows, the total and the printout follow the box.
TEST_F(ViewEmployeeTimeTest, OpenedFromTheSelectionItFollowsATickedRoundingBox) {
    // The first showing leaves the box ticked; the view is then opened a second way, from the
    // selection's VIEW type through its employee list, to check that route keeps the same box
    // state.
    setSettings({{"RS", "5"}, {"H1", "1"}});
    addTrx({"DAY", "E1", at(3, 2, 8, 5), at(3, 2, 16, 53)});
    showCurrent(QStringLiteral("E1"));  // leaves the box ticked
    ASSERT_TRUE(v()->RoundedTimesCheckbox->isChecked());

    // The employee list lives on the stack and is published through ViewTimeForm; the global is
    // set back to null before the list goes out of scope.
    TViewTimeForm list;
    ViewTimeForm = &list;
    m_form->RealView = true;
    openDialog();
    chooseType(TPrintSelForm::View);
    c()->ReportType->setFocus(Qt::BacktabFocusReason);
    Shown shown;
    QStringList printed;
    // Two nested drivers: the outer runs in the employee list, makes E1 current and clicks Select;
    // the inner runs in the view that Select opens, snapshots and prints it, then closes it so the
    // outer can close the list.
    qctest::ModalDialogDriver listDriver([&](QWidget*) {
        ASSERT_TRUE(EmplDM->LocateEmpl(QStringLiteral("Employee ID"), QStringLiteral("E1")));
        qctest::ModalDialogDriver viewDriver([&](QWidget*) {
            shown = note();
            printed = printFromView();
            v()->CloseButton->click();
        });
        QTest::mouseClick(list.Controls()->SelectButton, Qt::LeftButton);
        EXPECT_TRUE(viewDriver.done());
        list.Controls()->CloseButton->click();
    });
    // Return on the report type opens the modal list, so the outer driver must already be set up.
    QTest::keyClick(c()->ReportType, Qt::Key_Return);
    EXPECT_TRUE(listDriver.done());
    ViewTimeForm = nullptr;

    EXPECT_TRUE(shown.boxChecked);
    EXPECT_EQ(shown.in, QStringList({"03/02/2026 (Mon) 08:00a"}));
    EXPECT_EQ(shown.out, QStringList({"03/02/2026 05:00p"}));
    EXPECT_EQ(shown.elapsed, QStringList({"9.00"}));
    EXPECT_EQ(shown.footer, QStringLiteral("9.00"));
    // The printed line carries the same rounded 08:00a, 05:00p and 9.00 that the grid shows.
    EXPECT_EQ(lineWith(printed, QStringLiteral("DAY")),
              QStringLiteral("03/02/26 (Mon) 08:00a 03/02/26 05:00p 9.00 WC D1 DAY"));
    EXPECT_TRUE(
        lineWith(printed, QStringLiteral("ROUNDING:")).endsWith(QLatin1String("ROUNDING: 15 MINS")));
}

// An id with no rows gives an empty grid, a 0.00 footer and, in the current mode, a hidden date
// panel.
TEST_F(ViewEmployeeTimeTest, EmptyViewShowsAZeroFooter) {
    setSettings({{"RS", "0"}, {"H1", "1"}});
    const Shown shown = showCurrent(QStringLiteral("NOBODY"));
    EXPECT_TRUE(shown.memos.isEmpty());
    EXPECT_EQ(shown.footer, QStringLiteral("0.00"));
    EXPECT_FALSE(shown.datesVisible);
}

// The footer of a long view does not drift: a hundred thousand four-hour lines show
// 400,000 hours to the minute, where a plain running sum shows "399999:59".
TEST_F(ViewEmployeeTimeTest, TheFooterOfAHundredThousandFourHourLinesIsRightToTheMinute) {
    // With H1 0 the footer shows hours and minutes. Each line is four hours, one sixth of a day, a
    // fraction a double cannot hold exactly, so summing day fractions 100000 times can land short
    // of 400000:00.
    setSettings({{"RS", "0"}, {"H1", "0"}});
    InsertFourHourLines(QStringLiteral("E1"), 100000, engine::toDays(at(3, 2, 8, 0)),
                        QStringLiteral(""), QStringLiteral(""), QStringLiteral(""));
    QString footer;
    qctest::ModalDialogDriver driver([&](QWidget*) {
        footer = v()->TrxGrid->footerText(QStringLiteral("Elapsed"));
        v()->CloseButton->click();
    });
    m_view->ShowCurrentPeriod(QStringLiteral("E1"), QStringLiteral("ANN SMITH"),
                              QStringLiteral("W"));
    EXPECT_TRUE(driver.done());
    EXPECT_EQ(footer, QStringLiteral("400000:00"));
}

// History bounds count in whole minutes. With start 00:01 and end 23:30, a row starting at
// 00:01:00 and one ending at 23:30:59 are kept, and rows starting at 00:00:59 or ending at
// 23:31:00 are not. CURRENT, added without true, stays out. The footer 5.50 is FIRST's 2 hours
// plus LAST's 3.5.
TEST_F(ViewEmployeeTimeTest, HistoryKeepsToTheMinutesOfItsBounds) {
    setSettings({{"RS", "0"}, {"H1", "1"}});
    addTrx({"BEFORE", "E1", at(1, 1, 0, 0, 59), at(1, 1, 1, 0)}, true);
    addTrx({"FIRST", "E1", at(1, 1, 0, 1, 0), at(1, 1, 2, 1)}, true);
    addTrx({"LAST", "E1", at(3, 31, 20, 0, 59), at(3, 31, 23, 30, 59)}, true);
    addTrx({"AFTER", "E1", at(3, 31, 21, 0), at(3, 31, 23, 31, 0)}, true);
    addTrx({"CURRENT", "E1", at(2, 1, 8, 0), at(2, 1, 9, 0)});

    const Shown shown = showHistory(QStringLiteral("E1"), at(1, 1, 0, 1), at(3, 31, 23, 30));
    EXPECT_TRUE(shown.datesVisible);
    EXPECT_EQ(shown.memos, QStringList({"FIRST", "LAST"}));
    EXPECT_EQ(shown.footer, QStringLiteral("5.50"));

    // A new start takes effect when the focus leaves the panel.
    const Shown moved = showHistory(QStringLiteral("E1"), at(1, 1, 0, 1), at(3, 31, 23, 30), [&] {
        // Setting the date alone does not change the list; only when focus moves to the rounding
        // box does FIRST, from January, drop out.
        v()->StartingDatePicker->setFocus(Qt::TabFocusReason);
        v()->StartingDatePicker->setDateTime(at(2, 1, 0, 0));
        EXPECT_EQ(note().memos, QStringList({"FIRST", "LAST"}));
        v()->RoundedTimesCheckbox->setFocus(Qt::TabFocusReason);
    });
    EXPECT_EQ(moved.memos, QStringList({"LAST"}));

    // A start typed counts as typed; a text that names no date changes nothing.
    const struct {
        const char* keys;
        QStringList memos;
    } typed[] = {{"02/01/26 12:00 A", {"LAST"}}, {"02/31/26", {"FIRST", "LAST"}}};
    for (const auto& c : typed) {
        SCOPED_TRACE(c.keys);
        // A case expecting both memos is the refused text: 02/31/26 names no date, so the message
        // is expected and answered OK, and the list stays as it was.
        const bool refused = c.memos.size() == 2;
        const Shown after = showHistory(QStringLiteral("E1"), at(1, 1, 0, 1), at(3, 31, 23, 30), [&] {
            v()->StartingDatePicker->setFocus(Qt::TabFocusReason);
            QTest::keyClicks(v()->StartingDatePicker, QString::fromLatin1(c.keys));
            if (refused) m_responder.expectMessage(QStringLiteral("is not a valid date and time."), ui::IDOK);
            v()->RoundedTimesCheckbox->setFocus(Qt::TabFocusReason);
        });
        EXPECT_EQ(after.memos, c.memos);
    }
    // Shown again, the view shows its own dates, not the text typed the time before.
    const Shown again = showHistory(QStringLiteral("E1"), at(1, 1, 0, 1), at(3, 31, 23, 30), [&] {
        // The picker shows the bounds passed in, not the text refused in the earlier showing.
        EXPECT_EQ(v()->StartingDatePicker->text(), QStringLiteral("01/01/26 12:01AM"));
    });
    EXPECT_EQ(again.memos, QStringList({"FIRST", "LAST"}));
}

// LONG is 9 hours and SHORT 1, so a click on the Elapsed title swaps them from the default time
// order, and OrderColumn records the field clicked.
TEST_F(ViewEmployeeTimeTest, TitleClickOrdersByThatColumn) {
    setSettings({{"RS", "0"}, {"H1", "1"}});
    addTrx({"LONG", "E1", at(3, 2, 8, 0), at(3, 2, 17, 0)});
    addTrx({"SHORT", "E1", at(3, 3, 8, 0), at(3, 3, 9, 0)});
    QStringList afterClick;
    const Shown shown = showCurrent(QStringLiteral("E1"), [&] {
        EXPECT_EQ(note().memos, QStringList({"LONG", "SHORT"}));
        clickTitle(QStringLiteral("Elapsed"));
        afterClick = note().memos;
    });
    EXPECT_EQ(afterClick, QStringList({"SHORT", "LONG"}));
    EXPECT_EQ(m_view->OrderColumn, QStringLiteral("Elapsed"));
    // Each showing starts in time order again.
    EXPECT_EQ(showCurrent(QStringLiteral("E1")).memos, QStringList({"LONG", "SHORT"}));
}

// Each id contains quotes or the pattern characters % and _, and each must be taken literally,
// matching no employee, so nothing shows.
TEST_F(ViewEmployeeTimeTest, EmployeeIDIsAValueNeverSQL) {
    setSettings({{"RS", "0"}, {"H1", "1"}});
    addTrx({"MINE", "E1", at(3, 2, 8, 0), at(3, 2, 9, 0)});
    addTrx({"THEIRS", "E2", at(3, 2, 8, 0), at(3, 2, 9, 0)});
    for (const char* id : {"E1\" OR \"1\"=\"1", "E1' OR '1'='1", "%", "E_"}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(showCurrent(QString::fromLatin1(id)).memos.isEmpty());
    }
    // An OrderColumn that names no field leaves the query ordered by In Time.
    m_view->OrderColumn = QStringLiteral("Memo\"; DROP TABLE \"TRX");
    m_view->BuildQuery();
    EXPECT_TRUE(m_view->TrxQry.sql().endsWith(QStringLiteral("ORDER BY \"In Time\"")));
}

// Each filter value contains quotes, pattern characters or the words or and null; whatever the
// filter keeps, E2's THEIRS must never appear.
TEST_F(ViewEmployeeTimeTest, FilterKeepsToTheEmployeeAndItsTotalsFollowIt) {
    setSettings({{"RS", "5"}, {"H1", "1"}});
    addTrx({"MINE", "E1", at(3, 2, 8, 5), at(3, 2, 16, 53)});
    addTrx({"MORE", "E1", at(3, 3, 8, 0), at(3, 3, 9, 0)});
    addTrx({"THEIRS", "E2", at(3, 2, 8, 0), at(3, 2, 9, 0)});
    for (const char* value : {"THEIRS' OR 'a'='a", "THEIRS\" or \"1\"=\"1", "or", "%", "null",
                              "MINE or THEIRS", "THEIRS or %"}) {
        SCOPED_TRACE(value);
        const Shown shown = showCurrent(QStringLiteral("E1"), [&] {
            filterBy(QStringLiteral("Memo"), QString::fromUtf8(value));
        });
        EXPECT_FALSE(shown.memos.contains(QStringLiteral("THEIRS")));
    }

    QStringList filtered, afterTitle;
    QString filteredFooter;
    bool labelWhileFiltered = false, labelAfterTitle = true;
    // Filtering on MI keeps only MINE, and the footer follows the filter: 08:05 to 16:53 rounded
    // to 08:00 to 17:00 gives 9.00. A title click then clears the filter and its label, putting
    // MORE (1 hour) before MINE.
    const Shown shown = showCurrent(QStringLiteral("E1"), [&] {
        filterBy(QStringLiteral("Memo"), QStringLiteral("MI"));
        filtered = note().memos;
        filteredFooter = note().footer;
        labelWhileFiltered = v()->FilteredViewLabel->isVisible();
        clickTitle(QStringLiteral("Elapsed"));
        afterTitle = note().memos;
        labelAfterTitle = v()->FilteredViewLabel->isVisible();
    });
    EXPECT_EQ(filtered, QStringList({"MINE"}));
    EXPECT_EQ(filteredFooter, QStringLiteral("9.00")) << "the filtered row, rounded";
    EXPECT_TRUE(labelWhileFiltered);
    EXPECT_EQ(afterTitle, QStringList({"MORE", "MINE"})) << "a title click drops the filter";
    EXPECT_FALSE(labelAfterTitle);
}

// Codes are single uppercase letters matched exactly: lowercase w, the whole word Weekly, an empty
// code and the unknown X all give All.
TEST_F(ViewEmployeeTimeTest, PayPeriodNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"D", "Daily"},   {"W", "Weekly"},    {"B", "Biweekly"}, {"S", "Semimonthly"},
        {"M", "Monthly"}, {"Q", "Quarterly"}, {"A", "Annual"},   {"O", "Other"},
        {"X", "All"},     {"", "All"},        {"w", "All"},      {"Weekly", "All"}};
    for (const auto& [code, name] : cases)
        EXPECT_EQ(TViewEmployeeTimeForm::GetPayPeriodName(QString::fromLatin1(code)),
                  QString::fromLatin1(name))
            << code;
    addTrx({"ROW", "E1", at(3, 2, 8, 0), at(3, 2, 9, 0)});
    QString shown;
    // ShowCurrentPeriod passes W, so the label reads Weekly.
    showCurrent(QStringLiteral("E1"), [&] { shown = v()->PayPeriod->text(); });
    EXPECT_EQ(shown, QStringLiteral("Weekly"));
}

// The user ini file is removed first, so its presence shows the showing itself wrote it; a Memo
// column widened to 400 pixels must be read back by a newly made view as the same width in
// characters.
TEST_F(ViewEmployeeTimeTest, LayoutSurvivesARestart) {
    setSettings({{"RS", "0"}, {"H1", "1"}});
    const QString file = SettingsForm->GetUserIniFileName();
    QFile::remove(file);
    showCurrent(QStringLiteral("E1"), [&] {
        QHeaderView* header = v()->TrxGrid->view()->horizontalHeader();
        header->resizeSection(v()->TrxGrid->model()->columnOfField(QStringLiteral("Memo")), 400);
    });
    ASSERT_TRUE(QFileInfo::exists(file));
    const int memoWidth = v()->TrxGrid->columnWidthChars(QStringLiteral("Memo"));
    EXPECT_NE(memoWidth, 35);

    // A new form replaces the old, so the width can only come from the saved file.
    m_view = std::make_unique<TViewEmployeeTimeForm>();
    int widthAfter = 0;
    showCurrent(QStringLiteral("E1"),
                [&] { widthAfter = v()->TrxGrid->columnWidthChars(QStringLiteral("Memo")); });
    EXPECT_EQ(widthAfter, memoWidth);
}

// Each case sets the box, a filter and an order, prints, and compares each detail line with the
// view.
TEST_F(ViewEmployeeTimeTest, PrintoutIsTheViewAsShown) {
    addTrx(
        {"DAY",
         "E1",
         at(3, 2, 8, 5),
         at(3, 2, 16, 53),
         {{"Location", QStringLiteral("NORTHSIDE")}, {"Department", QStringLiteral("SHIPDEPT")}}});
    addTrx({"OPEN", "E1", at(3, 3, 8, 5), std::nullopt, {{"Elapsed", 0.25}}});
    addTrx({"SHORT", "E1", at(3, 4, 8, 0), at(3, 4, 9, 0)});
    addTrx({"THEIRS", "E2", at(3, 2, 7, 0), at(3, 2, 9, 0)});
    struct Case {
        const char* useDepartments;
        bool rounded;            // the box as the user leaves it
        const char* filterMemo;  // empty: no filter
        bool orderByElapsed;
        QStringList lines;  // the detail lines, in the view's order
        const char* rounding;
    };
    const Case cases[] = {
        {"1",
         true,
         "",
         true,
         {"03/04/26 (Wed) 08:00a 03/04/26 09:00a 1.00 WC D1 SHORT",
          "03/03/26 (Tue) 08:00a 0.00 WC D1 OPEN",
          "03/02/26 (Mon) 08:00a 03/02/26 05:00p 9.00 WC SHIPDEPT DAY"},
         "ROUNDING: 15 MINS"},
        {"0",
         false,
         "O",
         false,
         {"03/03/26 (Tue) 08:05a 6.00 WC OPEN",
          "03/04/26 (Wed) 08:00a 03/04/26 09:00a 1.00 WC SHORT"},
         "ROUNDING: NONE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rounding);
        // RS stays 5 in both cases, so only the box decides whether the printout is rounded; UD
        // decides whether the Department column prints.
        setSettings({{"RS", "5"}, {"H1", "1"}, {"UD", c.useDepartments}, {"ON", "ACME WIDGETS"}});
        QStringList printed, shownBefore, shownAfter;
        const Shown shown = showCurrent(QStringLiteral("E1"), [&] {
            if (!c.rounded) v()->RoundedTimesCheckbox->click();
            if (*c.filterMemo) filterBy(QStringLiteral("Memo"), QString::fromLatin1(c.filterMemo));
            if (c.orderByElapsed) clickTitle(QStringLiteral("Elapsed"));
            shownBefore = note().memos;
            printed = printFromView();
            shownAfter = note().memos;
        });
        // Printing must not reorder or refilter the grid.
        EXPECT_EQ(shownAfter, shownBefore) << "printing leaves the view as it was";

        // Detail lines are looked up by memo in the view's order, so the expected list checks the
        // view's order too: ordered by Elapsed it is SHORT, OPEN, DAY, following stored elapsed of
        // 1, 6 and 8.8 hours even though OPEN shows 0.00 rounded. The filter O keeps OPEN and
        // SHORT.
        QStringList details;
        for (const QString& memo : shown.memos) details << lineWith(printed, memo);
        EXPECT_EQ(details, c.lines);
        EXPECT_EQ(lineWith(printed, QStringLiteral("Employee Total")),
                  QStringLiteral("Employee Total ") + shown.footer);
        EXPECT_TRUE(
            lineWith(printed, QStringLiteral("ROUNDING:")).endsWith(QLatin1String(c.rounding)));
        EXPECT_FALSE(
            lineWith(printed, QStringLiteral("Employee Current Period Hours Worked")).isEmpty());
        EXPECT_TRUE(lineWith(printed, QStringLiteral("Employee: "))
                        .startsWith(QStringLiteral("Employee: E1 - ANN SMITH")));
        EXPECT_TRUE(lineWith(printed, QStringLiteral("GROUP BY:"))
                        .startsWith(QStringLiteral("GROUP BY: DATE")));
        const bool departments = *c.useDepartments == '1';
        EXPECT_EQ(lineWith(printed, QStringLiteral("Start Time")),
                  departments
                      ? QStringLiteral("Start Time Stop Time Elapsed Work Class Department Memo")
                      : QStringLiteral("Start Time Stop Time Elapsed Work Class Memo"));
        // None of these may print: the location column and its NORTHSIDE value, E2's row, the
        // CLOCKED IN text the grid uses for open rows, and an override-codes section.
        for (const char* never :
             {"Location", "NORTHSIDE", "CLOCKED IN", "THEIRS", "Override Codes"})
            EXPECT_TRUE(lineWith(printed, QLatin1String(never)).isEmpty()) << never;
    }
}

// With no rows, the printout still carries its column headings, a 0.00 total and, since RS is 0,
// ROUNDING: NONE.
TEST_F(ViewEmployeeTimeTest, EmptyViewPrintsItsHeadingsAndAZeroTotal) {
    setSettings({{"RS", "0"}, {"H1", "1"}, {"UD", "1"}});
    QStringList printed;
    showCurrent(QStringLiteral("NOBODY"), [&] { printed = printFromView(); });
    EXPECT_EQ(lineWith(printed, QStringLiteral("Start Time")),
              QStringLiteral("Start Time Stop Time Elapsed Work Class Department Memo"));
    EXPECT_EQ(lineWith(printed, QStringLiteral("Employee Total")),
              QStringLiteral("Employee Total 0.00"));
    EXPECT_TRUE(
        lineWith(printed, QStringLiteral("ROUNDING:")).endsWith(QLatin1String("ROUNDING: NONE")));
}

// Every second line is shaded when the setting is on, none when it is off; the lines
// are found by their memos.
TEST_F(ViewEmployeeTimeTest, PrintoutShadesEveryOtherLineByTheSetting) {
    // LINE2 to LINE5 are four one-hour lines on successive days, printed in that order.
    for (int day = 2; day <= 5; ++day)
        addTrx({QStringLiteral("LINE%1").arg(day), "E1", at(3, day, 8, 0), at(3, day, 9, 0)});
    // The expected grey is the red channel of the light shade, compared with each sampled pixel's
    // grey value.
    const int light = report::shadeColour(report::Shade::Light).red();
    for (const char* shadeLines : {"1", "0"}) {
        SCOPED_TRACE(shadeLines);
        setSettings({{"RS", "0"}, {"H1", "1"}, {"SR", shadeLines}});
        showCurrent(QStringLiteral("E1"), [&] { printFromView(); });
        // 72 dots an inch: one dot a point, as pdftotext places words.
        const QImage image = reporttest::pdfPageImage(
            m_lastPdf, 1, 72, m_scratch.filePath(QStringLiteral("page%1").arg(m_prints)));
        int line = 0;
        for (const reporttest::Word& word : reporttest::pdfWords(m_lastPdf)) {
            if (!word.text.startsWith(QLatin1String("LINE"))) continue;
            ++line;
            // Samples the page 6 points left of each memo word at the word's vertical middle, off
            // the text but inside the line's band; with SR 1 the second and fourth lines must be
            // within 3 of the light shade, and every other line white.
            const int grey =
                qGray(image.pixel(int(word.xMin) - 6, int((word.yMin + word.yMax) / 2)));
            if (*shadeLines == '1' && line % 2 == 0)
                EXPECT_NEAR(grey, light, 3) << word.text.toStdString();
            else
                EXPECT_EQ(grey, 255) << word.text.toStdString();
        }
        EXPECT_EQ(line, 4);
    }
    // ShadeLines stays false because the test only changed the stored setting.
    EXPECT_FALSE(SettingsForm->ShadeLines) << "the setting is only read";
}

}  // namespace

// The printout of a view whose every value is as wide as its field allows keeps every
// word clear of the others and inside the margins.
TEST_F(ViewEmployeeTimeTest, ThePrintoutOfTheWidestValuesStaysLegible) {
    // The name alternates W and M to 35 characters, the id is its first 12, and the organisation
    // is 127 W's; every other wide field reuses the id. Four rows start in months 1, 4, 7 and 10,
    // and a fifth is left open.
    QString id, name, text12;
    for (int i = 0; i < 35; ++i) name += QLatin1Char(i % 2 ? 'M' : 'W');
    id = name.left(12);
    const QByteArray organisation = QString(127, QLatin1Char('W')).toLatin1();
    setSettings({{"RS", "5"}, {"H1", "0"}, {"UD", "1"}, {"ON", organisation.constData()}});
    addEmployee(id, name, {{"Pay Period", QStringLiteral("W")}});
    const QVariantMap wide{{"Work Class", id}, {"Department", id}, {"Location", id}};
    for (int month = 1; month <= 10; month += 3)
        addTrx({name, id, at(month, 10, 10, 10), at(month + 2, 28, 22, 59), wide});
    addTrx({name, id, at(12, 28, 10, 58), std::nullopt, wide});
    // The driver prints from inside the view, then closes it; every PDF word must then lie apart
    // from the others and inside a letter portrait page.
    qctest::ModalDialogDriver driver([&](QWidget*) {
        printFromView();
        v()->CloseButton->click();
    });
    m_view->ShowCurrentPeriod(id, name, QStringLiteral("W"));
    EXPECT_TRUE(driver.done());
    reporttest::expectWordsApartAndInside(reporttest::pdfWords(m_lastPdf),
                                          reporttest::kLetterPortrait);
}

// Print takes the dates the panel shows, the focus still in it (Alt+P); the printout
// is titled by its mode and names the period it covers.
TEST_F(ViewEmployeeTimeTest, PrintUsesTheDatesShownAndNamesItsPeriod) {
    // JANUARY and FEBRUARY are added with true and CURRENT without it. An ending of January 20
    // 23:30 is typed, and Alt+P is pressed with focus still in the picker; only JANUARY may print.
    setSettings({{"RS", "0"}, {"H1", "1"}});
    addTrx({"JANUARY", "E1", at(1, 12, 8, 0), at(1, 12, 16, 0)}, true);
    addTrx({"FEBRUARY", "E1", at(2, 2, 8, 0), at(2, 2, 12, 0)}, true);
    addTrx({"CURRENT", "E1", at(3, 2, 8, 0), at(3, 2, 9, 0)});

    QStringList printed;
    Shown shown = showHistory(QStringLiteral("E1"), at(1, 1, 0, 1), at(3, 31, 23, 30), [&] {
        EXPECT_EQ(v()->DatePanelLabel->text(), QStringLiteral("Starting & Ending Dates"));
        m_view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_view.get()));
        QDateTimeEdit* ending = v()->EndingDatePicker;
        ending->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(ending, QStringLiteral("01/20/26 11:30 P"));
        m_responder.expectReportPrompt(ui::ReportDestination::Printer)
            .expectPrinter(true, [this](QPrinter& printer) {
                printer.setOutputFormat(QPrinter::PdfFormat);
                printer.setOutputFileName(m_scratch.filePath(QStringLiteral("typed.pdf")));
            });
        // Alt+P triggers the Print button's mnemonic; the responder's pending count reaching zero
        // shows both prompts were answered.
        QTest::keyClick(ending, Qt::Key_P, Qt::AltModifier);
        // The mnemonic clicks the button as the click's animation ends.
        EXPECT_TRUE(QTest::qWaitFor([&] { return m_responder.pending() == 0; }));
        m_responder.verifyAndClear();
        for (const QString& page : reporttest::pdfPages(m_scratch.filePath(QStringLiteral("typed.pdf"))))
            for (const QString& line : reporttest::pageLines(page)) printed << line.simplified();
    });
    EXPECT_EQ(shown.memos, QStringList({"JANUARY"}));
    EXPECT_FALSE(lineWith(printed, QStringLiteral("JANUARY")).isEmpty());
    EXPECT_TRUE(lineWith(printed, QStringLiteral("FEBRUARY")).isEmpty());
    EXPECT_FALSE(lineWith(printed, QStringLiteral("Employee Current Period Hours Worked")).isEmpty());
    // The period line names both bounds with weekdays, using the typed ending rather than the one
    // passed in.
    EXPECT_EQ(lineWith(printed, QStringLiteral("Period:")),
              QStringLiteral("Period: 01/01/26 (Thu) 12:01a - 01/20/26 (Tue) 11:30p"));

    // An ending that names no date is told, and nothing is printed.
    shown = showHistory(QStringLiteral("E1"), at(1, 1, 0, 1), at(3, 31, 23, 30), [&] {
        // An ending that names no date raises the message and prints nothing; focus stays in the
        // picker, and Escape then leaves the view.
        m_view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_view.get()));
        QDateTimeEdit* ending = v()->EndingDatePicker;
        ending->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(ending, QStringLiteral("02/31/26"));
        m_responder.expectMessage(QStringLiteral("is not a valid date and time."), ui::IDOK);
        QTest::keyClick(ending, Qt::Key_P, Qt::AltModifier);
        // The mnemonic clicks the button as the click's animation ends.
        EXPECT_TRUE(QTest::qWaitFor([&] { return m_responder.pending() == 0; }));
        m_responder.verifyAndClear();
        EXPECT_EQ(QApplication::focusWidget(), ending);
        QTest::keyClick(ending, Qt::Key_Escape);
    });

    printed.clear();
    // The current mode's printout has the same title but names its period as time not yet
    // archived, and includes CURRENT.
    showCurrent(QStringLiteral("E1"), [&] { printed = printFromView(); });
    EXPECT_FALSE(lineWith(printed, QStringLiteral("Employee Current Period Hours Worked")).isEmpty());
    EXPECT_EQ(lineWith(printed, QStringLiteral("Period:")),
              QStringLiteral("Period: Current (all time not yet archived)"));
    EXPECT_FALSE(lineWith(printed, QStringLiteral("CURRENT")).isEmpty());
}
