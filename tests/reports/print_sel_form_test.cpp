// The report selection dialog as a supervisor uses it: the options of each type, the
// period buttons, the panel checks, the password gate and what OK runs.

#include <QAbstractItemView>
#include <QFontInfo>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QStatusTipEvent>

#include "platform/engine/day_count.h"
#include "platform/ui/date_time_picker.h"
#include "platform/ui/lookup_combo.h"
#include "platform/ui/message_box.h"
#include "print_sel_fixture.h"
#include "support/test_clock.h"
#include "ui_PrintSelUnit.h"

namespace {

const QString kSupervisor = QStringLiteral("boss-pass");

// How a type leaves an option box: "on" ticked and enabled, "off" unticked and
// disabled, "free" unticked and enabled, "R" and "S" on with rounding set up or
// shading on in the settings, else off.
struct TypeOptions {
    int type;
    const char* boxes[7];  // subtotal, page eject employee, page eject department, signature,
                           // rounding, shade, archive
    bool historyEnabled;
};

const TypeOptions kTypeOptions[] = {
    {0, {"on", "on", "off", "on", "R", "S", "off"}, false},
    {1, {"free", "free", "free", "off", "R", "S", "free"}, true},
    {2, {"off", "off", "off", "off", "R", "off", "off"}, true},
    {3, {"free", "free", "free", "off", "R", "S", "off"}, true},
    {4, {"off", "off", "off", "off", "off", "S", "off"}, false},
    {5, {"off", "off", "off", "off", "off", "S", "off"}, true},
    {6, {"off", "off", "off", "off", "off", "off", "off"}, true},
    {7, {"off", "off", "off", "off", "off", "off", "off"}, true},
};

QStringList itemsOf(const QComboBox* combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
    return items;
}

}  // namespace

class PrintSelOptionsTest : public PrintSelTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PrintSelOptionsTest, EachTypeSetsItsGroupingOptionBoxesAndHistory) {
    const bool listsAndLooks = GetParam();  // lists in use, rounding set up, shading on
    setSettings({{"UD", listsAndLooks ? "1" : "0"},
                 {"UL", listsAndLooks ? "1" : "0"},
                 {"RS", listsAndLooks ? "5" : "0"},
                 {"SR", listsAndLooks ? "1" : "0"}});
    openDialog();
    const QStringList byEmployee{"EMPLOYEE ID", "EMPLOYEE NAME"};
    const QStringList noDeptLoc =
        listsAndLooks ? QStringList{"EMPLOYEE ID (NO DEPT/LOC)", "EMPLOYEE NAME (NO DEPT/LOC)"}
                      : QStringList{};
    const QStringList groupItems[] = {byEmployee,
                                      byEmployee + QStringList{"MEMO"} + noDeptLoc,
                                      byEmployee + noDeptLoc,
                                      byEmployee + noDeptLoc,
                                      byEmployee,
                                      byEmployee,
                                      {},
                                      {}};
    for (const TypeOptions& expected : kTypeOptions) {
        SCOPED_TRACE(expected.type);
        chooseType(expected.type);
        EXPECT_EQ(itemsOf(c()->GroupBy), groupItems[expected.type]);
        EXPECT_EQ(c()->GroupBy->currentIndex(), groupItems[expected.type].isEmpty() ? -1 : 0);
        const QCheckBox* boxes[] = {c()->SubtotalByDay,         c()->PageEjectNewEmployee,
                                    c()->PageEjectOnDepartment, c()->SigLineCheckbox,
                                    c()->RoundingCheckbox,      c()->ShadeLines,
                                    c()->PurgeAfterPrinting};
        for (int i = 0; i < 7; ++i) {
            QString state = QString::fromLatin1(expected.boxes[i]);
            if (state == "R" || state == "S") state = listsAndLooks ? "on" : "off";
            EXPECT_EQ(boxes[i]->isChecked(), state == "on") << boxes[i]->objectName().toStdString();
            EXPECT_EQ(boxes[i]->isEnabled(), state != "off")
                << boxes[i]->objectName().toStdString();
        }
        EXPECT_EQ(c()->History->isEnabled(), expected.historyEnabled);
        const bool selection = expected.type != TPrintSelForm::View;
        for (QWidget* w :
             {static_cast<QWidget*>(c()->StartingEmpl), static_cast<QWidget*>(c()->PayPeriod),
              static_cast<QWidget*>(c()->EmplLabel), static_cast<QWidget*>(c()->PayPeriodLabel)})
            EXPECT_EQ(w->isEnabled(), selection) << w->objectName().toStdString();
        const bool legendAndGroup = selection && expected.type != TPrintSelForm::Export;
        EXPECT_EQ(c()->ReportLegend->isEnabled(), legendAndGroup);
        EXPECT_EQ(c()->GroupBy->isEnabled(), legendAndGroup);
        EXPECT_TRUE(c()->StartingPicker->isEnabled());
        EXPECT_TRUE(c()->CurrentPeriod->isEnabled());
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, PrintSelOptionsTest, ::testing::Bool(), [](const auto& info) {
    return info.param ? "ListsRoundingShading" : "NoneOfThem";
});

TEST_F(PrintSelTest, EnteringTheTypeFreesTheOptionsAndTheSetupLimitsThemAgain) {
    setSettings({{"RS", "3"}, {"SR", "0"}});
    openDialog();
    chooseType(TPrintSelForm::HoursWorkedSummary);
    ASSERT_FALSE(c()->SubtotalByDay->isEnabled());
    c()->ReportType->setFocus(Qt::TabFocusReason);  // entering, not yet leaving
    for (QCheckBox* box :
         {c()->SubtotalByDay, c()->PageEjectNewEmployee, c()->PageEjectOnDepartment,
          c()->SigLineCheckbox, c()->PurgeAfterPrinting}) {
        EXPECT_TRUE(box->isEnabled()) << box->objectName().toStdString();
        EXPECT_FALSE(box->isChecked()) << box->objectName().toStdString();
    }
    EXPECT_TRUE(c()->RoundingCheckbox->isChecked());
    EXPECT_FALSE(c()->ShadeLines->isEnabled());
    c()->PayPeriod->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(c()->SubtotalByDay->isEnabled());
}

TEST_F(PrintSelTest, SignatureLinesNeedAPageEjectPerEmployeeInTheCurrentPeriod) {
    openDialog();
    chooseType(TPrintSelForm::TimeSheets);
    ASSERT_TRUE(c()->SigLineCheckbox->isChecked());

    c()->PageEjectNewEmployee->click();  // off
    EXPECT_FALSE(c()->SigLineCheckbox->isEnabled());
    EXPECT_FALSE(c()->SigLineCheckbox->isChecked());
    c()->PageEjectNewEmployee->click();  // on again: offered, the tick is the user's
    EXPECT_TRUE(c()->SigLineCheckbox->isEnabled());
    EXPECT_FALSE(c()->SigLineCheckbox->isChecked());
    c()->SigLineCheckbox->click();

    // Time sheets of the history: the radio button stays ticked though disabled,
    // and the next click on the page eject takes the signature lines away.
    chooseType(TPrintSelForm::HoursWorked);
    c()->History->click();
    chooseType(TPrintSelForm::TimeSheets);
    EXPECT_TRUE(c()->History->isChecked());
    EXPECT_FALSE(c()->History->isEnabled());
    EXPECT_TRUE(c()->SigLineCheckbox->isChecked());
    c()->PageEjectNewEmployee->click();
    c()->PageEjectNewEmployee->click();
    EXPECT_FALSE(c()->SigLineCheckbox->isEnabled());
    EXPECT_FALSE(c()->SigLineCheckbox->isChecked());

    // Other types: the page eject leaves the signature box alone.
    chooseType(TPrintSelForm::HoursWorked);
    c()->PageEjectNewEmployee->click();
    EXPECT_FALSE(c()->SigLineCheckbox->isEnabled());
}

TEST_F(PrintSelTest, ThePeriodButtonsSetTheStart) {
    addEmployee(QStringLiteral("E1"), QStringLiteral("ONE"));
    addTrx({"first", "E1", at(11, 3, 7, 15), at(11, 3, 9, 0)});
    addTrx({"later", "E1", at(12, 3, 7, 15), at(12, 3, 9, 0)});
    openDialog();
    EXPECT_EQ(c()->StartingPicker->dateTime(), at(11, 3, 7, 15))
        << "showing starts at the earliest in time";
    c()->CutoffPicker->setDateTime(at(2, 10, 16, 0, 0, 2027));
    c()->History->click();
    EXPECT_EQ(c()->StartingPicker->dateTime(), at(1, 1, 0, 1, 0, 2027));
    c()->CurrentPeriod->click();
    EXPECT_EQ(c()->StartingPicker->dateTime(), at(11, 3, 7, 15));
}

TEST_F(PrintSelTest, ThePeriodTypedIntoThePickersIsThePeriodRun) {
    const struct {
        const char* start;  // typed into each picker from its first section
        const char* cutoff;
        QDateTime startValue;
        QDateTime cutoffValue;
    } cases[] = {
        {"11/30/2026 08:30P", "12/01/2026 11:30 P", at(11, 30, 20, 30), at(12, 1, 23, 30)},
        {"1/2/2026 7:05a", "010320260615PM", at(1, 2, 7, 5), at(1, 3, 18, 15)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        openDialog();
        chooseType(TPrintSelForm::HoursWorked);
        for (const auto& [picker, keys] : {std::pair{this->c()->StartingPicker, c.start},
                                           std::pair{this->c()->CutoffPicker, c.cutoff}}) {
            picker->setFocus(Qt::TabFocusReason);
            QTest::keyClick(picker, Qt::Key_Up);  // steps nothing
            QTest::keyClicks(picker, QString::fromLatin1(keys));
        }
        pressOK();
        EXPECT_EQ(this->c()->StartingPicker->dateTime(), c.startValue);
        EXPECT_EQ(this->c()->CutoffPicker->dateTime(), c.cutoffValue);
        EXPECT_EQ(lastRun().params.value(QStringLiteral("Start")).toDouble(),
                  engine::toDays(c.startValue));
    }
}

TEST_F(PrintSelTest, ArchivingIsOfferedOnlyForTheCurrentPeriodAndRunsAfterTheReport) {
    openDialog();
    chooseType(TPrintSelForm::HoursWorked);
    ASSERT_TRUE(c()->PurgeAfterPrinting->isEnabled());
    c()->PurgeAfterPrinting->click();
    c()->History->click();
    EXPECT_FALSE(c()->PurgeAfterPrinting->isChecked()) << "a history report never archives";
    EXPECT_FALSE(c()->PurgeAfterPrinting->isEnabled());
    c()->CurrentPeriod->click();
    EXPECT_TRUE(c()->PurgeAfterPrinting->isEnabled());
    c()->PurgeAfterPrinting->click();
    pressOK();
    EXPECT_EQ(m_form->Runs.size(), 1u);
    EXPECT_EQ(m_form->Archives, 1);

    // Until the archive is part of the program the box is never offered.
    m_form->Archive = false;
    openDialog();
    chooseType(TPrintSelForm::HoursWorked);
    EXPECT_FALSE(c()->PurgeAfterPrinting->isEnabled());
}

TEST_F(PrintSelTest, ShowingResetsThePeriodAndRangesAndKeepsTheChoices) {
    qctest::ManualClock clock(QDateTime(QDate(2026, 12, 14), QTime(18, 30), Qt::UTC));
    qctest::ScopedTimeZone zone("UTC");
    setSettings({{"UD", "1"}, {"UL", "0"}});
    openDialog();
    EXPECT_FALSE(c()->LocationPanel->isVisible());
    EXPECT_TRUE(c()->DeptPanel->isVisible());
    chooseType(TPrintSelForm::HoursWorked);
    c()->GroupBy->setCurrentIndex(2);
    choosePayPeriod(QStringLiteral("M"));
    c()->ReportLegend->setText(QStringLiteral("legend"));
    c()->SubtotalByDay->click();
    c()->History->click();
    c()->StartingEmpl->setEditText(QStringLiteral("A1"));
    c()->EndingDept->setEditText(QStringLiteral("D9"));
    m_form->reject();

    openDialog();
    EXPECT_TRUE(c()->CurrentPeriod->isChecked());
    EXPECT_EQ(c()->StartingPicker->dateTime(), engine::fromDays(0))
        << "no transactions: the empty date";
    EXPECT_EQ(c()->CutoffPicker->dateTime(), at(12, 14, 18, 30));
    EXPECT_EQ(c()->StartingEmpl->currentText(), QString());
    EXPECT_EQ(c()->EndingDept->currentText(), QString());
    EXPECT_EQ(m_form->ReportTypeIndex(), TPrintSelForm::HoursWorked);
    EXPECT_EQ(c()->GroupBy->currentText(), QStringLiteral("MEMO"));
    EXPECT_EQ(c()->PayPeriod->currentText(), QStringLiteral("M-Monthly"));
    EXPECT_EQ(c()->ReportLegend->text(), QStringLiteral("legend"));
    EXPECT_TRUE(c()->SubtotalByDay->isChecked());
    EXPECT_EQ(QApplication::focusWidget(), c()->ReportType);
}

// A panel left with a bad range: the controls by name, the message and where the
// focus goes.
struct PanelCase {
    const char* name;
    void (*setUp)(Ui::TPrintSelForm*);
    const char* inside;  // a control of the panel
    const char* after;   // the next control out of the panel
    const char* message;
    const char* focus;
};

const PanelCase kPanels[] = {
    {"Dates",
     [](Ui::TPrintSelForm* c) { c->CutoffPicker->setDateTime(c->StartingPicker->dateTime()); },
     "StartingPicker", "StartingEmpl", "Starting date/time must be before ending.", "CutoffPicker"},
    {"Employees", [](Ui::TPrintSelForm* c) { c->StartingEmpl->setEditText(QStringLiteral("B1")); },
     "EndingEmpl", "StartingDept", "Starting employee must be lower than ending.", "StartingEmpl"},
    {"Departments",
     [](Ui::TPrintSelForm* c) {
         c->StartingDept->setEditText(QStringLiteral("D2"));
         c->EndingDept->setEditText(QStringLiteral("D1"));
     },
     "EndingDept", "StartingLoc", "Starting department must be lower than ending.", "StartingDept"},
    {"Locations",
     [](Ui::TPrintSelForm* c) {
         c->StartingLoc->setEditText(QStringLiteral("B"));
         c->EndingLoc->setEditText(QStringLiteral("A"));
     },
     "StartingLoc", "SubtotalByDay", "Starting location must be lower than ending.", "StartingLoc"},
};

class PrintSelPanelTest : public PrintSelTest, public ::testing::WithParamInterface<PanelCase> {};

TEST_P(PrintSelPanelTest, LeavingAPanelWithABadRangeTellsAndReturnsButCancelPasses) {
    const PanelCase& p = GetParam();
    auto control = [&](const char* name) {
        return m_form->findChild<QWidget*>(QString::fromLatin1(name));
    };
    openDialog();
    chooseType(TPrintSelForm::HoursWorked);
    p.setUp(c());
    const QString start = c()->StartingEmpl->currentText();
    control(p.inside)->setFocus(Qt::TabFocusReason);

    m_responder.expectMessage(QString::fromLatin1(p.message), ui::IDOK);
    control(p.after)->setFocus(Qt::TabFocusReason);
    m_responder.verifyAndClear();
    EXPECT_EQ(QApplication::focusWidget(), control(p.focus));
    EXPECT_EQ(c()->StartingEmpl->currentText(), start) << "the values stay as typed";

    // A click on OK from the panel: the message, and no report.
    m_responder.expectMessage(QString::fromLatin1(p.message), ui::IDOK);
    QTest::mouseClick(c()->OKButton, Qt::LeftButton);
    m_responder.verifyAndClear();
    EXPECT_TRUE(m_form->Runs.empty());
    EXPECT_TRUE(m_form->isVisible());

    // Towards Cancel no check runs, and Cancel closes.
    control(p.inside)->setFocus(Qt::TabFocusReason);
    QTest::mouseClick(c()->CancelButton, Qt::LeftButton);
    EXPECT_FALSE(m_form->isVisible());
    EXPECT_TRUE(m_form->Runs.empty());
}

INSTANTIATE_TEST_SUITE_P(Panels, PrintSelPanelTest, ::testing::ValuesIn(kPanels),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrintSelTest, AStartingIDWithABlankEndingIsRefusedOnLeavingButLimitsOnlyFromBelow) {
    openDialog();
    chooseType(TPrintSelForm::HoursWorked);
    c()->StartingEmpl->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(c()->StartingEmpl, QStringLiteral("b2"));
    EXPECT_EQ(c()->StartingEmpl->currentText(), QStringLiteral("B2"))
        << "IDs are typed in upper case";
    m_responder.expectMessage(QStringLiteral("Starting employee must be lower than ending."),
                              ui::IDOK);
    QTest::keyClick(c()->EndingEmpl, Qt::Key_Tab);  // into the ending ID: still in the panel
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    m_responder.verifyAndClear();
    c()->OKButton->click();  // Enter on the default button
    ASSERT_EQ(m_form->Runs.size(), 1u);
    EXPECT_TRUE(lastRun().params.contains(QStringLiteral("StartingEmpl")));
    EXPECT_FALSE(lastRun().params.contains(QStringLiteral("EndingEmpl")));
}

TEST_F(PrintSelTest, ARefusedPasswordChangesNothingAndTheRightOneRunsTheReport) {
    SettingsForm->Printing = true;
    SettingsForm->SupervisorDigest = TPasswordForm::HashPassword(kSupervisor);
    openDialog();
    chooseType(TPrintSelForm::HoursWorked);
    c()->ReportLegend->setText(QStringLiteral("kept"));

    m_responder.expectText(QStringLiteral("wrong"), QStringLiteral("Supervisor"))
        .expectMessage(QStringLiteral("Incorrect Password"), ui::IDOK);
    pressOK();
    m_responder.verifyAndClear();
    EXPECT_TRUE(m_form->Runs.empty());
    EXPECT_TRUE(m_form->isVisible());
    EXPECT_TRUE(m_form->TitleText.isEmpty());
    EXPECT_EQ(c()->ReportLegend->text(), QStringLiteral("kept"));

    m_responder.expectText(kSupervisor, QStringLiteral("Supervisor"));
    pressOK();
    EXPECT_EQ(m_responder.shown().back().caption,
              QStringLiteral("Supervisor Password Required for Archiving"));
    EXPECT_EQ(m_form->Runs.size(), 1u);
}

TEST_F(PrintSelTest, ArchivingAfterPrintingAsksForTheSupervisorEvenWithPrintingFree) {
    SettingsForm->Printing = false;
    SettingsForm->Archive = true;
    SettingsForm->SupervisorDigest = TPasswordForm::HashPassword(kSupervisor);
    openDialog();
    chooseType(TPrintSelForm::HoursWorked);
    pressOK();
    EXPECT_EQ(m_form->Runs.size(), 1u) << "no archive, no password";

    openDialog();
    chooseType(TPrintSelForm::HoursWorked);
    c()->PurgeAfterPrinting->click();
    m_responder.expectText(std::nullopt, QStringLiteral("Supervisor"));
    pressOK();
    m_responder.verifyAndClear();
    EXPECT_EQ(m_form->Runs.size(), 1u);
    EXPECT_EQ(m_form->Archives, 0);
}

TEST_F(PrintSelTest, ViewShowsTheTimeViewAndKeepsTheDialogOpen) {
    openDialog();
    chooseType(TPrintSelForm::View);
    pressOK();
    EXPECT_EQ(m_form->Views, 1);
    EXPECT_TRUE(m_form->Runs.empty());
    EXPECT_TRUE(m_form->isVisible());
    EXPECT_TRUE(m_form->TitleText.isEmpty());
}

TEST_F(PrintSelTest, KeyboardTabOrderAndTheLookupKey) {
    addEmployee(QStringLiteral("E1"), QStringLiteral("ONE"));
    addDept(QStringLiteral("D1"));
    openDialog();
    chooseType(TPrintSelForm::HoursWorked);

    c()->ReportType->setFocus(Qt::TabFocusReason);
    // Tab steps through the sections of a picker before it leaves it.
    QStringList order{QStringLiteral("ReportType")};
    for (int i = 0; i < 40 && order.size() < 22; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        const QString name = QApplication::focusWidget()->objectName();
        if (name != order.last()) order << name;
    }
    const QStringList expected{"ReportType",
                               "GroupBy",
                               "PayPeriod",
                               "CurrentPeriod",
                               "StartingPicker",
                               "CutoffPicker",
                               "StartingEmpl",
                               "EndingEmpl",
                               "StartingDept",
                               "EndingDept",
                               "StartingLoc",
                               "EndingLoc",
                               "SubtotalByDay",
                               "PageEjectNewEmployee",
                               "PageEjectOnDepartment",
                               "ShadeLines",
                               "PurgeAfterPrinting",
                               "ReportLegend",
                               "OKButton",
                               "CancelButton",
                               "HelpButton",
                               "ReportType"};
    // The disabled signature and rounding boxes are no stops; a radio group is one stop.
    EXPECT_EQ(order, expected);

    c()->ReportType->setFocus(Qt::TabFocusReason);
    QTest::keyClick(c()->ReportType, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(c()->ReportType->view()->isVisible()) << "Ctrl+F opens the list";
    c()->ReportType->hidePopup();
    EXPECT_EQ(m_form->ReportTypeIndex(), TPrintSelForm::HoursWorked);

    c()->StartingEmpl->setFocus(Qt::TabFocusReason);
    QTest::keyClick(c()->StartingEmpl->lineEdit(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(c()->StartingEmpl->listView()->isVisible());
    EXPECT_EQ(c()->StartingEmpl->listView()->model()->index(0, 1).data().toString(),
              QStringLiteral("ONE"));
    c()->StartingEmpl->hidePopup();
    EXPECT_EQ(c()->StartingEmpl->currentText(), QString()) << "opening the list picks nothing";
}

TEST_F(PrintSelTest, HintsGoToTheStatusBar) {
    setSettings({{"SH", "1"}});
    openDialog();
    QStatusTipEvent tip(c()->ReportType->statusTip());
    QApplication::sendEvent(c()->ReportType, &tip);
    EXPECT_FALSE(c()->StatusBar->currentMessage().isEmpty());
    EXPECT_EQ(c()->StatusBar->currentMessage(), c()->ReportType->toolTip());
}

TEST_F(PrintSelTest, TheDialogIsCentredOnTheScreen) {
    openDialog();
    const QPoint offset =
        m_form->frameGeometry().center() - m_form->screen()->availableGeometry().center();
    EXPECT_LE(offset.manhattanLength(), 2);
    EXPECT_EQ(m_form->windowTitle(), QStringLiteral("Print"));
}

TEST_F(PrintSelTest, TheLegendIsTypedInAFixedPitchFace) {
    openDialog();
    EXPECT_TRUE(QFontInfo(c()->ReportLegend->font()).fixedPitch());
    EXPECT_FALSE(QFontInfo(c()->StartingEmpl->font()).fixedPitch());
}

TEST(PrintSelProgramTest, TypesWithoutTheirFormsStayDisabledAndTheExportIsOffered) {
    TPrintSelForm form;
    auto* model = qobject_cast<QStandardItemModel*>(form.Controls()->ReportType->model());
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->rowCount(), TPrintSelForm::ReportTypeCount);
    for (int type = 0; type < TPrintSelForm::ReportTypeCount; ++type)
        EXPECT_EQ(model->item(type)->isEnabled(), type == TPrintSelForm::Export) << type;
    EXPECT_EQ(form.Controls()->ReportType->currentIndex(), int(TPrintSelForm::Export));
    EXPECT_TRUE(form.HasAvailableReport()) << "the export opens the Reports button";
}
