// The clock screen's View Time with the real employee time view.

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "clock_fixture.h"
#include "platform/engine/day_count.h"
#include "platform/ui/row_grid.h"
#include "reports/ViewEmployeeTimeUnit.h"
#include "support/modal_dialog_driver.h"

namespace {

using ViewTimeTest = ClockScreenTest;

// Appends one posted, already-closed transaction for the given employee, so the view has a
// finished record to list; toDays counts in days, so 1.0 / 24 is one hour and the Out Time lands
// exactly one hour after In Time.
void addClosedTrx(const QString& id, const QString& memo) {
    engine::Table& trx = TrxDM->Trx;
    const double in = engine::toDays(QDateTime(QDate(2026, 3, 2), QTime(8, 0)));
    trx.append();
    trx.fieldByName(QStringLiteral("Employee ID")).setValue(id);
    trx.fieldByName(QStringLiteral("In Time")).setValue(in);
    trx.fieldByName(QStringLiteral("Out Time")).setValue(in + 1.0 / 24);
    trx.fieldByName(QStringLiteral("Elapsed")).setValue(1.0 / 24);
    trx.fieldByName(QStringLiteral("Trx Open")).setValue(false);
    trx.fieldByName(QStringLiteral("Memo")).setValue(memo);
    trx.post();
}

TEST_F(ViewTimeTest, ViewTimeAsksTheEmployeesPasswordAndShowsHisTimeOnly) {
    TViewEmployeeTimeForm view;
    // Registers the real view form as the dialog the clock screen opens for View Time, so the
    // driver below receives this object.
    m_main->Dialogs[TClockDialog::ViewTime] = &view;
    createDatabase();
    ASSERT_TRUE(start());
    addEmployee(QStringLiteral("E7"), QStringLiteral("JANE ROE"), QStringLiteral("B"),
                TPasswordForm::HashPassword(QStringLiteral("jane")));
    addEmployee(QStringLiteral("E8"), QStringLiteral("JOHN DOE"), QStringLiteral("W"),
                TPasswordForm::HashPassword(QStringLiteral("john")));
    addClosedTrx(QStringLiteral("E7"), QStringLiteral("JANES"));
    addClosedTrx(QStringLiteral("E8"), QStringLiteral("JOHNS"));
    // Turns on the View Time setting before the button is clicked.
    SettingsForm->ViewTime = true;
    child<QComboBox>("EmployeeID")->setEditText(QStringLiteral("E7"));

    QStringList memos;
    QString name, payPeriod;
    // Runs when the modal dialog opens: it copies every grid memo, the name and the pay period,
    // then clicks Close so the modal call returns.
    qctest::ModalDialogDriver driver([&](QWidget* dialog) {
        ASSERT_EQ(dialog, &view);
        const ui::RowGridModel* model =
            view.findChild<ui::RowGrid*>(QStringLiteral("TrxGrid"))->model();
        const int memo = model->columnOfField(QStringLiteral("Memo"));
        for (int r = 0; r < model->rowCount(); ++r)
            memos << model->index(r, memo).data().toString();
        name = view.findChild<QLineEdit*>(QStringLiteral("EmployeeName"))->text();
        payPeriod = view.findChild<QLineEdit*>(QStringLiteral("PayPeriod"))->text();
        view.findChild<QPushButton*>(QStringLiteral("CloseButton"))->click();
    });
    // Answers the password prompt with "jane", which matches the hash stored for E7.
    m_responder.expectText(QStringLiteral("jane"));
    child<QToolButton>("ViewTimeButton")->click();
    EXPECT_TRUE(driver.done());
    // Only E7's memo may appear; seeing "JOHNS" would mean E8's transaction leaked into the view.
    EXPECT_EQ(memos, QStringList({"JANES"}));
    EXPECT_EQ(name, QStringLiteral("JANE ROE"));
    // The pay period code "B" given to addEmployee is expected to show as "Biweekly".
    EXPECT_EQ(payPeriod, QStringLiteral("Biweekly"));
}

}  // namespace
