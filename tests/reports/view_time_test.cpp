/*
 * Tests the employee list form of the report selection's view, driving each modal dialog through a
 * ModalDialogDriver callback that runs while exec() blocks. SetUp builds the list and the
 * per-employee time form, assigns them to the global form pointers, and adds three employees, one
 * of them dormant. One test ticks Exclude Dormant and closes the list three ways, checking that
 * the filter on the shared employee table lasts only while the list is open. The other opens one
 * employee's time from the list and reads back the lines, pay period and date panel that the
 * selection's period gives.
 */
#include <QKeyEvent>

#include "platform/ui/row_grid.h"
#include "print_sel_fixture.h"
#include "reports/ViewEmployeeTimeUnit.h"
#include "reports/ViewTimeUnit.h"
#include "ui_ViewEmployeeTimeUnit.h"
#include "ui_ViewTimeUnit.h"

namespace {

// The employee list of the report selection's VIEW, over the shared employee table.
class ViewTimeTest : public PrintSelTest {
protected:
    void SetUp() override {
        PrintSelTest::SetUp();
        m_employeeTime = std::make_unique<TViewEmployeeTimeForm>();
        ViewEmployeeTimeForm = m_employeeTime.get();
        m_list = std::make_unique<TViewTimeForm>();
        ViewTimeForm = m_list.get();
        // Only E2 has Employee Dormant set, so excluding dormant employees should leave E1 and E3.
        addEmployee(QStringLiteral("E1"), QStringLiteral("ANN SMITH"),
                    {{"Pay Period", QStringLiteral("W")}});
        addEmployee(QStringLiteral("E2"), QStringLiteral("BOB JONES"),
                    {{"Pay Period", QStringLiteral("B")}, {"Employee Dormant", true}});
        addEmployee(QStringLiteral("E3"), QStringLiteral("CY YOUNG"),
                    {{"Pay Period", QStringLiteral("M")}});
    }

    // Both forms are reset in the reverse order of creation, and before the base fixture's own
    // teardown runs.
    void TearDown() override {
        m_list.reset();
        m_employeeTime.reset();
        PrintSelTest::TearDown();
    }

    // Walks the shared table from first to eof, so the IDs reflect whatever filter is applied at
    // that moment; the cursor is left at eof.
    static QStringList employeeIDs() {
        QStringList ids;
        engine::Table& empl = EmplDM->Empl;
        for (empl.first(); !empl.eof(); empl.next())
            ids << empl.fieldByName(QStringLiteral("Employee ID")).asString();
        return ids;
    }

    std::unique_ptr<TViewEmployeeTimeForm> m_employeeTime;
    std::unique_ptr<TViewTimeForm> m_list;
};

TEST_F(ViewTimeTest, ExcludingDormantEmployeesEndsWithTheListHoweverItCloses) {
    const std::pair<const char*, std::function<void(TViewTimeForm&)>> ways[] = {
        {"Close button", [](TViewTimeForm& f) { f.Controls()->CloseButton->click(); }},
        {"Esc",
         [](TViewTimeForm& f) { QTest::keyClick(f.Controls()->EmplGrid->view(), Qt::Key_Escape); }},
        {"close box", [](TViewTimeForm& f) { f.close(); }},
    };
    // The same form is executed once per way of closing it. The EXPECT_FALSE at the start of each
    // pass requires the box to come back unticked after every earlier close.
    for (const auto& [name, closeIt] : ways) {
        SCOPED_TRACE(name);
        QStringList shown;
        qctest::ModalDialogDriver driver([&](QWidget*) {
            EXPECT_FALSE(m_list->Controls()->ExcludeDormant->isChecked());
            m_list->Controls()->ExcludeDormant->click();
            shown = employeeIDs();
            closeIt(*m_list);
        });
        m_list->exec();
        EXPECT_TRUE(driver.done());
        EXPECT_EQ(shown, QStringList({"E1", "E3"}));
        // Once exec returns, no filter may remain, so all three IDs, E2 included, are listed
        // again.
        EXPECT_TRUE(EmplDM->Empl.filter().isEmpty());
        EXPECT_EQ(employeeIDs(), QStringList({"E1", "E2", "E3"}));
    }
}

TEST_F(ViewTimeTest, SelectingAnEmployeeShowsHisTimeForTheSelectionsPeriod) {
    setSettings({{"RS", "0"}, {"H1", "1"}});
    // Of these three lines, only the first is E3's and inside the chosen period; the second falls
    // after it and the third belongs to E1.
    addTrx({"IN RANGE", "E3", at(2, 1, 8, 0), at(2, 1, 9, 0)}, true);
    addTrx({"TOO LATE", "E3", at(4, 1, 8, 0), at(4, 1, 9, 0)}, true);
    addTrx({"OTHER", "E1", at(2, 1, 8, 0), at(2, 1, 9, 0)}, true);
    c()->History->setChecked(true);
    // The period runs from January 1, 00:01 to March 31, 23:30, so the April line falls outside
    // it.
    choosePeriod(at(1, 1, 0, 1), at(3, 31, 23, 30));

    QStringList memos;
    QString payPeriod;
    bool datesVisible = false;
    qctest::ModalDialogDriver list([&](QWidget*) {
        // The Select button is expected to open the time of the shared table's current row, so the
        // cursor is moved to E3 first.
        ASSERT_TRUE(EmplDM->LocateEmpl(QStringLiteral("Employee ID"), QStringLiteral("E3")));
        // A nested driver handles the second modal dialog, which Select opens while the list's
        // callback is still running.
        qctest::ModalDialogDriver view([&](QWidget*) {
            const ui::RowGridModel* model = m_employeeTime->Controls()->TrxGrid->model();
            const int memo = model->columnOfField(QStringLiteral("Memo"));
            for (int r = 0; r < model->rowCount(); ++r)
                memos << model->index(r, memo).data().toString();
            payPeriod = m_employeeTime->Controls()->PayPeriod->text();
            datesVisible = m_employeeTime->Controls()->DatePanel->isVisible();
            m_employeeTime->Controls()->CloseButton->click();
        });
        m_list->Controls()->SelectButton->click();
        EXPECT_TRUE(view.done());
        m_list->Controls()->CloseButton->click();
    });
    m_list->exec();
    EXPECT_TRUE(list.done());
    EXPECT_EQ(memos, QStringList({"IN RANGE"}));
    // E3 was added with pay period "M", which the view shows as "Monthly".
    EXPECT_EQ(payPeriod, QStringLiteral("Monthly"));
    EXPECT_TRUE(datesVisible);
}

}  // namespace
