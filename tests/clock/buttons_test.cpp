// The clock screen's buttons: the supervisor gates, the dialogs they open and
// what follows them, and the small buttons of the top row.

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>

#include "clock_fixture.h"
#include "support/modal_dialog_driver.h"

namespace {

// SetUp stores this password's hash as the supervisor digest, so only this exact text passes the
// prompt.
const QString kSupervisor = QStringLiteral("boss");

// One gated button: its object name, the dialog slot it opens, the settings flag that gates it (a
// pointer to member) and the word that ends the prompt's caption.
struct GateCase {
    const char* button;
    TClockDialog dialog;
    bool TSettingsRecord::*gate;
    const char* action;
};

// Each row becomes one test instance named after its button; the Settings button is gated by
// UsePassword.
const GateCase kGates[] = {
    {"ReportButton", TClockDialog::Reports, &TSettingsRecord::Printing, "Reports"},
    {"MaintainListsButton", TClockDialog::MaintainLists, &TSettingsRecord::MaintainLists, "List Maintenance"},
    {"SettingsButton", TClockDialog::Settings, &TSettingsRecord::UsePassword, "Settings"},
    {"EditButton", TClockDialog::Edit, &TSettingsRecord::EditTime, "Editing"},
    {"UtilityButton", TClockDialog::Utility, &TSettingsRecord::Utilities, "Utilities"},
};

class SupervisorButtonTest : public ClockScreenTest, public ::testing::WithParamInterface<GateCase> {
protected:
    void SetUp() override
    {
        ClockScreenTest::SetUp();
        m_main->Dialogs[GetParam().dialog] = &m_dialog;
        createDatabase();
        ASSERT_TRUE(start());
        SettingsForm->SupervisorDigest = TPasswordForm::HashPassword(kSupervisor);
    }

    void click()
    {
        // The focus is on the button, as it is after a click on it; leaving the
        // employee ID towards a supervisor button prepares no entry.
        child<QWidget>(GetParam().button)->setFocus(Qt::MouseFocusReason);
        child<QPushButton>(GetParam().button)->click();
    }

    StandInDialog m_dialog;
};

TEST_P(SupervisorButtonTest, WithTheGateOffTheDialogOpensWithoutAPassword)
{
    // The pointer to member writes this row's own flag, leaving the other gates as they are.
    SettingsForm->*GetParam().gate = false;
    ASSERT_TRUE(child<QPushButton>(GetParam().button)->isEnabled());
    click();
    EXPECT_EQ(m_dialog.Shown, 1);
    EXPECT_EQ(focused(), child<QComboBox>("EmployeeID"));
}

TEST_P(SupervisorButtonTest, WithTheGateOnOnlyTheSupervisorPasswordOpensTheDialog)
{
    SettingsForm->*GetParam().gate = true;
    const QString caption = QStringLiteral("Supervisor Password Required for ") + QLatin1String(GetParam().action);

    // Three clicks in turn, cancelled, wrong and right; only the last one opens the dialog and
    // sends the focus back to the employee ID.
    m_responder.expectText(std::nullopt, QStringLiteral("Supervisor"));
    click();
    EXPECT_EQ(m_dialog.Shown, 0) << "a cancelled prompt ends the click";
    EXPECT_NE(focused(), child<QComboBox>("EmployeeID"));

    m_responder.expectText(QStringLiteral("wrong"), QStringLiteral("Supervisor"))
        .expectMessage(QStringLiteral("Incorrect Password"), ui::IDOK);
    click();
    EXPECT_EQ(m_dialog.Shown, 0);

    m_responder.expectText(kSupervisor, QStringLiteral("Supervisor"));
    click();
    EXPECT_EQ(m_dialog.Shown, 1);
    EXPECT_EQ(focused(), child<QComboBox>("EmployeeID"));
    ASSERT_FALSE(m_responder.shown().empty());
    // The last prompt's caption names the action, e.g. "Supervisor Password Required for Editing"
    // for the Edit button.
    EXPECT_EQ(m_responder.shown().back().caption, caption);
}

// The name generator makes each instance's name its button, e.g.
// Buttons/SupervisorButtonTest.WithTheGateOffTheDialogOpensWithoutAPassword/EditButton.
INSTANTIATE_TEST_SUITE_P(Buttons, SupervisorButtonTest, ::testing::ValuesIn(kGates),
                         [](const auto& info) { return std::string(info.param.button); });

using ButtonTest = ClockScreenTest;

// Only Edit has a dialog here: the six buttons that need a missing dialog are disabled, while Edit
// and the buttons that open no registered dialog stay enabled.
TEST_F(ButtonTest, AButtonWhoseDialogIsNotThereIsDisabled)
{
    StandInDialog edit;
    m_main->Dialogs[TClockDialog::Edit] = &edit;
    createDatabase();
    ASSERT_TRUE(start());
    for (const char* name : {"ReportButton", "MaintainListsButton", "SettingsButton", "UtilityButton",
                             "ViewTimeButton", "ChangePasswordButton"})
        EXPECT_FALSE(child<QWidget>(name)->isEnabled()) << name;
    for (const char* name : {"EditButton", "ExitButton", "HelpButton", "CancelPasswordsButton", "AboutButton",
                             "WebsiteButton"})
        EXPECT_TRUE(child<QWidget>(name)->isEnabled()) << name;
}

TEST_F(ButtonTest, AfterTheUtilitiesTheTablesAreOpenAgain)
{
    StandInDialog utilities;
    utilities.WhileShown = [] { DM->CloseAllTables(); };  // as the utilities do while they work
    m_main->Dialogs[TClockDialog::Utility] = &utilities;
    createDatabase();
    ASSERT_TRUE(start());
    child<QPushButton>("UtilityButton")->click();
    ASSERT_EQ(utilities.Shown, 1);
    EXPECT_TRUE(tablesOpen());
}

TEST_F(ButtonTest, AfterTheSettingsDialogTheScreenFollowsTheNewSettings)
{
    StandInDialog settings;
    // The settings change while the dialog is shown; after it returns, the department panel
    // appears and the memo panel goes.
    settings.WhileShown = [] {
        SettingsForm->UseDepartments = true;
        SettingsForm->MemosOnEntries = false;
    };
    m_main->Dialogs[TClockDialog::Settings] = &settings;
    createDatabase();
    ASSERT_TRUE(start());
    ASSERT_FALSE(child<QWidget>("DeptPanel")->isVisible());
    child<QPushButton>("SettingsButton")->click();
    EXPECT_TRUE(child<QWidget>("DeptPanel")->isVisible());
    EXPECT_FALSE(child<QWidget>("MemoPanel")->isVisible());
}

TEST_F(ButtonTest, ViewTimeNeedsAnEmployeeOnFileAndHisPasswordWhenTheSettingsSaySo)
{
    StandInDialog view;
    m_main->Dialogs[TClockDialog::ViewTime] = &view;
    createDatabase();
    ASSERT_TRUE(start());
    addEmployee(QStringLiteral("E7"), QStringLiteral("JANE ROE"), QStringLiteral("B"),
                TPasswordForm::HashPassword(QStringLiteral("jane")));
    auto* id = child<QComboBox>("EmployeeID");
    auto* button = child<QToolButton>("ViewTimeButton");

    // An ID not on file shows nothing, puts the reason in the status bar and returns the focus to
    // the ID box.
    id->setEditText(QStringLiteral("E8"));
    button->click();
    EXPECT_EQ(view.Shown, 0);
    EXPECT_EQ(m_main->statusBar()->currentMessage(), QStringLiteral("Invalid Employee ID Selected."));
    EXPECT_EQ(focused(), id);

    SettingsForm->ViewTime = true;
    id->setEditText(QStringLiteral("E7"));
    // Name and pay period are filled even though the password is refused, so the lookup comes
    // before the prompt.
    m_responder.expectText(std::nullopt);
    button->click();
    EXPECT_EQ(view.Shown, 0) << "a refused employee password ends the click";
    EXPECT_EQ(child<QLineEdit>("EmployeeName")->text(), QStringLiteral("JANE ROE"));
    EXPECT_EQ(child<QLineEdit>("PayPeriod")->text(), QStringLiteral("Biweeky"));

    m_responder.expectText(QStringLiteral("jane"));
    button->click();
    EXPECT_EQ(view.Shown, 1);

    // With ViewTime off no text is queued, and the dialog still opens.
    SettingsForm->ViewTime = false;
    button->click();
    EXPECT_EQ(view.Shown, 2) << "no password asked";
}

TEST_F(ButtonTest, AboutShowsTheProgramTitleAndVersion)
{
    createDatabase();
    ASSERT_TRUE(start());
    QString info;
    // The driver acts on the modal About dialog while it is open: it reads the label and closes it
    // with its button.
    qctest::ModalDialogDriver driver([&](QWidget* dialog) {
        ASSERT_EQ(dialog, AboutForm);
        info = dialog->findChild<QLabel*>(QStringLiteral("ProgramInfo"))->text();
        dialog->findChild<QPushButton*>(QStringLiteral("CloseButton"))->click();
    });
    // The focus is moved away first, so the check below shows that closing About sends it back to
    // the employee ID.
    child<QWidget>("CancelPasswordsButton")->setFocus();
    child<QToolButton>("AboutButton")->click();
    EXPECT_TRUE(driver.done());
    EXPECT_EQ(info, QStringLiteral("Quorvane Professional Version 3.00"));
    EXPECT_EQ(focused(), child<QComboBox>("EmployeeID"));
}

TEST_F(ButtonTest, CancelPasswordsForgetsTheSupervisor)
{
    createDatabase();
    ASSERT_TRUE(start());
    SettingsForm->SupervisorDigest = TPasswordForm::HashPassword(kSupervisor);
    m_responder.expectText(kSupervisor);
    // 1 means accepted; the second call has no answer queued and still returns 1, so the password
    // was remembered.
    ASSERT_EQ(PasswordForm->RequireSupervisor(QStringLiteral("Editing")), 1);
    EXPECT_EQ(PasswordForm->RequireSupervisor(QStringLiteral("Editing")), 1) << "remembered";

    child<QToolButton>("CancelPasswordsButton")->click();
    // After Cancel Passwords the prompt shows again; the cancelled answer gives 2.
    m_responder.expectText(std::nullopt);
    EXPECT_EQ(PasswordForm->RequireSupervisor(QStringLiteral("Editing")), 2) << "asked again";
}

TEST_F(ButtonTest, HelpAndWebsiteOpenTheirPages)
{
    createDatabase();
    ASSERT_TRUE(start());

    // The help folder does not exist yet, so Help shows the not-installed message and opens
    // nothing.
    ui::setHelpFolder(m_programFolder.path() + QStringLiteral("/help"));
    m_responder.expectMessage(ui::helpNotInstalledMessage(), ui::IDOK);
    child<QToolButton>("HelpButton")->click();
    EXPECT_TRUE(m_opened.isEmpty());

    // Once index.html exists, Help opens it and Website opens the maker's address, recorded in
    // m_opened in click order.
    ASSERT_TRUE(QDir().mkpath(ui::helpFolder()));
    QFile contents(ui::helpFolder() + QStringLiteral("/index.html"));
    ASSERT_TRUE(contents.open(QIODevice::WriteOnly));
    contents.close();
    child<QToolButton>("HelpButton")->click();
    child<QToolButton>("WebsiteButton")->click();
    EXPECT_EQ(m_opened, (QList<QUrl>{QUrl::fromLocalFile(ui::helpFolder() + QStringLiteral("/index.html")),
                                     QUrl(TAboutForm::MakerWebAddress)}));
}

TEST_F(ButtonTest, F1OpensTheHelpOfTheControlWithTheFocus)
{
    createDatabase();
    ASSERT_TRUE(start());
    ui::setHelpFolder(m_programFolder.path());
    // Empty pages named as the expectation below; F1 opens the page of the control that has the
    // focus, Exit first, then the employee ID.
    for (const char* page : {"100050.html", "10140.html"}) {
        QFile file(m_programFolder.filePath(QString::fromLatin1(page)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QTest::keyClick(child<QPushButton>("ExitButton"), Qt::Key_F1);
    QTest::keyClick(child<QComboBox>("EmployeeID"), Qt::Key_F1);
    EXPECT_EQ(m_opened, (QList<QUrl>{QUrl::fromLocalFile(m_programFolder.filePath(QStringLiteral("100050.html"))),
                                     QUrl::fromLocalFile(m_programFolder.filePath(QStringLiteral("10140.html")))}));
}

}  // namespace
