/*
 * Tests the add and change dialogs for locations, departments, work classes, job titles and
 * employees. Each test opens the list form on a tab and calls withDialog with two parts: an action
 * that opens the modal edit dialog, and a callback that types into the inputs and presses OK or
 * Cancel. Afterwards stored() reads the row back through a separate table. Messages the dialogs
 * raise go to m_responder; its expectations are set before the action and checked by
 * verifyAndClear. An EnginePeer acts as a second workstation that deletes or changes the row while
 * a dialog is open.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTimeEdit>

#include "data/PWUnit.h"
#include "support/engine_peer_driver.h"
#include "list_forms_fixture.h"
#include "platform/ui/message_box.h"
#include "ui_DeptEditUnit.h"
#include "ui_EmplEditUnit.h"
#include "ui_JobEditUnit.h"
#include "ui_LocEditUnit.h"
#include "ui_WorkClassEditUnit.h"

namespace {

// The start of the 0011 and 0012 message texts; a test that expects one of these errors matches on
// this text.
const QString k0011 = QStringLiteral("0011 - ");
const QString k0012 = QStringLiteral("0012 - ");

// Reads a field through a second table on the same database, opened, located by key and closed
// here. The value is the one stored, not the buffer of the table the dialog edits. A key that is
// not found gives the string "<missing>".
QVariant stored(engine::Table& table, const QString& key, const QString& id, const QString& field)
{
    engine::Table check(table.database());
    check.setTableName(table.tableName());
    check.open();
    QVariant value;
    if (check.locate(key, {id}))
        value = check.fieldByName(field).value();
    else
        value = QStringLiteral("<missing>");
    check.close();
    return value;
}

// QTest::keyClicks sends real key events, so input handling such as upper-casing acts as it does
// for a user.
void type(QWidget* edit, const QString& text)
{
    QTest::keyClicks(edit, text);
}

}  // namespace

using EditDialogsTest = ListFormsTest;

TEST_F(EditDialogsTest, DuplicateLocationShows0012AndKeepsWhatWasTyped)
{
    addRow(LocDM->Loc, {{"Location ID", "MAIN"}, {"Description", "MAIN OFFICE"}});
    openForm(QStringLiteral("Loc"));
    // The duplicate ID makes the first OK raise the 0012 message, which the responder answers with
    // IDOK.
    m_responder.expectMessage(k0012, ui::IDOK);
    withDialog([] { FileMaintForm->Controls()->NewButton->click(); },
               [&](QWidget* dialog) {
                   auto* form = qobject_cast<TLocEditForm*>(dialog);
                   ASSERT_TRUE(form);
                   Ui::TLocEditInputs* in = form->Inputs();
                   EXPECT_EQ(form->windowTitle(), QStringLiteral("Locations (New)"));
                   EXPECT_TRUE(in->LocIDEdit->isEnabled());
                   EXPECT_EQ(form->focusWidget(), in->LocIDEdit);
                   // Typed in lower case; the check after the refused OK expects it in upper case.
                   type(in->LocIDEdit, QStringLiteral("main"));
                   type(in->wwDBEdit2, QStringLiteral("second office"));
                   form->OKButton()->click();
                   // Still open, the insert still pending, the typed values still there.
                   EXPECT_TRUE(form->isVisible());
                   EXPECT_EQ(LocDM->Loc.state(), engine::DataSet::State::Insert);
                   EXPECT_EQ(in->LocIDEdit->text(), QStringLiteral("MAIN"));
                   EXPECT_EQ(in->wwDBEdit2->text(), QStringLiteral("SECOND OFFICE"));
                   EXPECT_EQ(form->focusWidget(), in->LocIDEdit);
                   // Selecting everything lets "branch" replace MAIN instead of being added to it.
                   in->LocIDEdit->selectAll();
                   type(in->LocIDEdit, QStringLiteral("branch"));
                   form->OKButton()->click();
                   EXPECT_FALSE(form->isVisible());
               });
    m_responder.verifyAndClear();
    // The existing MAIN row keeps its description, and the second, accepted save is stored under
    // BRANCH.
    EXPECT_EQ(stored(LocDM->Loc, "Location ID", "MAIN", "Description").toString(), QStringLiteral("MAIN OFFICE"));
    EXPECT_EQ(stored(LocDM->Loc, "Location ID", "BRANCH", "Description").toString(),
              QStringLiteral("SECOND OFFICE"));
}

TEST_F(EditDialogsTest, RequiredFieldsAreRefusedWithTheDialogLeftOpen)
{
    // Each case gives the tab to open, a fill that leaves one required field empty, the message
    // expected and the table that must stay empty.
    struct Case {
        const char* tab;
        std::function<void(QWidget*)> fill;
        const char* message;
        engine::Table* table;
    };
    const Case cases[] = {
        {"Loc",
         [](QWidget* d) { type(qobject_cast<TLocEditForm*>(d)->Inputs()->wwDBEdit2, QStringLiteral("NO ID")); },
         "Field 'Location ID' must have a value", &LocDM->Loc},
        {"Dept",
         [](QWidget* d) { type(qobject_cast<TDeptEditForm*>(d)->Inputs()->DeptIDEdit, QStringLiteral("D1")); },
         "Field 'Description' must have a value", &DeptDM->Dept},
        {"WC",
         [](QWidget* d) {
             auto* in = qobject_cast<TWorkClassEditForm*>(d)->Inputs();
             type(in->WCIDEdit, QStringLiteral("W1"));
             type(in->wwDBEdit2, QStringLiteral("NO TYPE"));
         },
         "Field 'Work Class Type' must have a value", &WCDM->WC},
        {"Empl",
         [](QWidget* d) { type(qobject_cast<TEmplEditForm*>(d)->Inputs()->EmplIDEdit, QStringLiteral("E1")); },
         "Field 'Employee Name' must have a value", &EmplDM->Empl},
    };
    openForm();
    for (const Case& c : cases) {
        selectTab(QString::fromLatin1(c.tab));
        // A field the list module marks required is refused by the data set (the
        // application's error display); one only the schema requires by the
        // engine (a system message).
        const bool engineRefuses = QLatin1String(c.tab) == QLatin1String("WC");
        m_responder.expectMessage(QString::fromLatin1(c.message), ui::IDOK,
                                  engineRefuses ? ui::MB_OK : ui::MB_OK | ui::MB_ICONSTOP);
        // NewButtonClick is called directly rather than through a click on the button.
        withDialog([] { FileMaintForm->NewButtonClick(); },
                   [&](QWidget* dialog) {
                       c.fill(dialog);
                       // static_cast is used: every dialog opened here is treated as a
                       // TSimpleEditFormPrototype for its OK and Cancel buttons.
                       auto* form = static_cast<TSimpleEditFormPrototype*>(dialog);
                       form->OKButton()->click();
                       EXPECT_TRUE(form->isVisible()) << c.tab;
                       // The insert stays pending after the refusal; only Cancel ends it, as the
                       // check after the dialog shows.
                       EXPECT_TRUE(c.table->isEditing()) << c.tab;
                       form->CancelButton()->click();
                   });
        m_responder.verifyAndClear();
        EXPECT_FALSE(c.table->isEditing()) << c.tab;
        // The table must be empty, which shows the refused insert was not posted.
        EXPECT_TRUE(c.table->isEmpty()) << c.tab;
    }
}

TEST_F(EditDialogsTest, NewEmployeeGetsDefaultsStampsAndAHashedPassword)
{
    openForm(QStringLiteral("Empl"));
    withDialog([] { FileMaintForm->NewButtonClick(); },
               [&](QWidget* dialog) {
                   auto* form = qobject_cast<TEmplEditForm*>(dialog);
                   ASSERT_TRUE(form);
                   Ui::TEmplEditInputs* in = form->Inputs();
                   EXPECT_EQ(form->windowTitle(), QStringLiteral("Employees (New)"));
                   // The defaults of a new employee: the override-department box starts checked
                   // and wwCheckBox1 unchecked.
                   EXPECT_TRUE(in->CanOverrideDeptCheckbox->isChecked());
                   EXPECT_FALSE(in->wwCheckBox1->isChecked());
                   type(in->EmplIDEdit, QStringLiteral("e100"));
                   type(in->wwDBEdit2, QStringLiteral("doe, jane"));
                   // wwDBEdit4 takes the password; the checks below expect it stored as a hash
                   // that CheckPassword accepts.
                   type(in->wwDBEdit4, QStringLiteral("Secret1"));
                   // Choosing "Biweekly" is expected to store the code "B" in Pay Period.
                   in->wwDBComboBox4->setCurrentIndex(in->wwDBComboBox4->findText(QStringLiteral("Biweekly")));
                   form->OKButton()->click();
                   EXPECT_FALSE(form->isVisible());
               });
    ASSERT_TRUE(EmplDM->FindEmployee(QStringLiteral("E100")));
    auto value = [](const char* name) { return EmplDM->Empl.fieldByName(QString::fromLatin1(name)).value(); };
    EXPECT_EQ(value("Employee Name").toString(), QStringLiteral("DOE, JANE"));
    EXPECT_EQ(value("Pay Period").toString(), QStringLiteral("B"));
    // These flags must be stored as false, not left null, so each is first checked to be a valid
    // value.
    for (const char* flag : {"Employee Dormant", "Quorvane Bastide User", "Employee Exempt from OT"}) {
        ASSERT_TRUE(value(flag).isValid()) << flag;
        EXPECT_FALSE(value(flag).toBool()) << flag;
    }
    for (const char* flag : {"Can Override Dept", "Can Override Location", "Can Override Work Class"})
        EXPECT_TRUE(value(flag).toBool()) << flag;
    // The user and workstation stamps must equal what TDM returns.
    EXPECT_EQ(value("User ID").toString(), TDM::GetUserID());
    EXPECT_EQ(value("Workstation ID").toString(), TDM::GetWorkstationID());
    // fromDays turns the stored day count back into a date-time, which must lie within 120 seconds
    // of now.
    const QDateTime updated = engine::fromDays(value("Date Last Updated").toDouble());
    EXPECT_LE(std::abs(updated.secsTo(QDateTime::currentDateTime())), 120);
    // An empty SSN is stored empty, not as the mask's hyphens; no norms were set.
    EXPECT_FALSE(value("SSN").isValid());
    EXPECT_FALSE(value("Clock In Time").isValid());
    EXPECT_FALSE(value("Limit Hours").isValid());
    const QString hash = value("Employee Password").toString();
    EXPECT_NE(hash, QStringLiteral("Secret1"));
    // The stored value differs from the typed text but must verify against it with CheckPassword.
    EXPECT_TRUE(TPasswordForm::CheckPassword(QStringLiteral("Secret1"), hash));
}

TEST_F(EditDialogsTest, EmptyPasswordBoxKeepsThePasswordTypingReplacesIt)
{
    const QString original = TPasswordForm::HashPassword(QStringLiteral("old"));
    addEmployee(QStringLiteral("E1"), QStringLiteral("ANN"), {{"Employee Password", original}});
    openForm(QStringLiteral("Empl"));
    ASSERT_TRUE(EmplDM->FindEmployee(QStringLiteral("E1")));
    withDialog([] { FileMaintForm->EditButtonClick(); },
               [&](QWidget* dialog) {
                   auto* form = qobject_cast<TEmplEditForm*>(dialog);
                   Ui::TEmplEditInputs* in = form->Inputs();
                   EXPECT_EQ(form->windowTitle(), QStringLiteral("Employees (Edit)"));
                   // In edit mode the ID input is disabled and focus starts on OK.
                   EXPECT_FALSE(in->EmplIDEdit->isEnabled());
                   EXPECT_EQ(form->focusWidget(), form->OKButton());
                   // The password box opens empty, and leaving it empty keeps the stored hash, as
                   // the check after this dialog shows.
                   EXPECT_TRUE(in->wwDBEdit4->text().isEmpty());
                   in->wwDBEdit2->setText(QStringLiteral("ANN B"));
                   form->OKButton()->click();
               });
    EXPECT_EQ(stored(EmplDM->Empl, "Employee ID", "E1", "Employee Password").toString(), original);
    EXPECT_EQ(stored(EmplDM->Empl, "Employee ID", "E1", "Employee Name").toString(), QStringLiteral("ANN B"));

    withDialog([] { FileMaintForm->EditButtonClick(); },
               [&](QWidget* dialog) {
                   auto* form = qobject_cast<TEmplEditForm*>(dialog);
                   // Typing a new password replaces the hash; the old password must then no longer
                   // verify.
                   type(form->Inputs()->wwDBEdit4, QStringLiteral("new"));
                   form->OKButton()->click();
               });
    const QString replaced = stored(EmplDM->Empl, "Employee ID", "E1", "Employee Password").toString();
    EXPECT_TRUE(TPasswordForm::CheckPassword(QStringLiteral("new"), replaced));
    EXPECT_FALSE(TPasswordForm::CheckPassword(QStringLiteral("old"), replaced));

    // The rule of the employee's own password change: longer than ten characters
    // is refused with the dialog left open, never cut.
    withDialog([] { FileMaintForm->EditButtonClick(); },
               [&](QWidget* dialog) {
                   auto* form = qobject_cast<TEmplEditForm*>(dialog);
                   QLineEdit* password = form->Inputs()->wwDBEdit4;
                   // Eleven characters, one over the limit of ten.
                   type(password, QStringLiteral("0123456789A"));
                   m_responder.expectMessage(
                       QStringLiteral("Password cannot be longer than 10 characters.  Please try again."), ui::IDOK);
                   form->OKButton()->click();
                   m_responder.verifyAndClear();
                   EXPECT_TRUE(form->isVisible());
                   // After the refusal the password box is emptied and given focus.
                   EXPECT_TRUE(password->text().isEmpty());
                   EXPECT_EQ(form->focusWidget(), password);
                   type(password, QStringLiteral("0123456789"));
                   form->OKButton()->click();
               });
    const QString ten = stored(EmplDM->Empl, "Employee ID", "E1", "Employee Password").toString();
    // Exactly ten characters are accepted; this check uses MatchesPasswordHash rather than
    // CheckPassword.
    EXPECT_TRUE(TPasswordForm::MatchesPasswordHash(QStringLiteral("0123456789"), ten));
}

TEST_F(EditDialogsTest, CancelLeavesTheStoredRowUnchanged)
{
    addDept(QStringLiteral("D1"), QStringLiteral("SHOP"));
    openForm(QStringLiteral("Dept"));
    withDialog([] { FileMaintForm->EditButtonClick(); },
               [&](QWidget* dialog) {
                   auto* form = qobject_cast<TDeptEditForm*>(dialog);
                   form->Inputs()->wwDBEdit2->setText(QStringLiteral("CHANGED"));
                   form->CancelButton()->click();
               });
    // Cancel ended the edit, and the stored description is still SHOP.
    EXPECT_FALSE(DeptDM->Dept.isEditing());
    EXPECT_EQ(stored(DeptDM->Dept, "Department ID", "D1", "Description").toString(), QStringLiteral("SHOP"));
}

TEST_F(EditDialogsTest, LowerCaseIdsAreStoredUpperCase)
{
    // Each case types "north" as the ID and fills the other required inputs, so that OK succeeds.
    struct Case {
        const char* tab;
        std::function<void(QWidget*)> fill;
        engine::Table* table;
        const char* key;
    };
    const Case cases[] = {
        {"Loc",
         [](QWidget* d) {
             auto* in = qobject_cast<TLocEditForm*>(d)->Inputs();
             type(in->LocIDEdit, QStringLiteral("north"));
             type(in->wwDBEdit2, QStringLiteral("x"));
         },
         &LocDM->Loc, "Location ID"},
        {"Dept",
         [](QWidget* d) {
             auto* in = qobject_cast<TDeptEditForm*>(d)->Inputs();
             type(in->DeptIDEdit, QStringLiteral("north"));
             type(in->wwDBEdit2, QStringLiteral("x"));
         },
         &DeptDM->Dept, "Department ID"},
        {"WC",
         [](QWidget* d) {
             auto* in = qobject_cast<TWorkClassEditForm*>(d)->Inputs();
             type(in->WCIDEdit, QStringLiteral("north"));
             type(in->wwDBEdit2, QStringLiteral("x"));
             // A work class needs a type. "Non-Worked Hours" is stored as "N", as the last check
             // of the test shows.
             in->wwDBComboBox1->setCurrentIndex(in->wwDBComboBox1->findText(QStringLiteral("Non-Worked Hours")));
         },
         &WCDM->WC, "Work Class ID"},
        {"JobTitle",
         [](QWidget* d) {
             auto* in = qobject_cast<TJobTitleEditForm*>(d)->Inputs();
             type(in->JobTitleIDEdit, QStringLiteral("north"));
             type(in->wwDBEdit2, QStringLiteral("Clerk"));
         },
         &JobDM->Job, "Job Title ID"},
        {"Empl",
         [](QWidget* d) {
             auto* in = qobject_cast<TEmplEditForm*>(d)->Inputs();
             type(in->EmplIDEdit, QStringLiteral("north"));
             type(in->wwDBEdit2, QStringLiteral("x"));
         },
         &EmplDM->Empl, "Employee ID"},
    };
    openForm();
    for (const Case& c : cases) {
        selectTab(QString::fromLatin1(c.tab));
        withDialog([] { FileMaintForm->NewButtonClick(); },
                   [&](QWidget* dialog) {
                       c.fill(dialog);
                       static_cast<TSimpleEditFormPrototype*>(dialog)->OKButton()->click();
                   });
        // stored() locates by "NORTH" and reads the key itself, so "<missing>" here means the ID
        // was not stored in upper case.
        EXPECT_EQ(stored(*c.table, c.key, "NORTH", c.key).toString(), QStringLiteral("NORTH")) << c.tab;
    }
    EXPECT_EQ(stored(WCDM->WC, "Work Class ID", "NORTH", "Work Class Type").toString(), QStringLiteral("N"));
}

TEST_F(EditDialogsTest, EmployeeInputsFollowTheSettings)
{
    // The UD, UL, USL and JT setting values, and whether the department, location and job title
    // inputs must be enabled under them.
    struct Case {
        const char* departments;
        const char* locations;
        const char* staticLocation;
        const char* jobTitles;
        bool dept, loc, job;
    };
    // Example: in the second case UL is "1" but USL is also "1", and the location inputs must
    // still be disabled, along with departments and job titles.
    const Case cases[] = {
        {"1", "1", "0", "1", true, true, true},
        {"0", "1", "1", "0", false, false, false},
        {"1", "0", "0", "1", true, false, true},
    };
    openForm(QStringLiteral("Empl"));
    for (const Case& c : cases) {
        // The settings change between dialogs, and each new dialog must follow the values in force
        // when it opens.
        setSettings({{"UD", c.departments}, {"UL", c.locations}, {"USL", c.staticLocation}, {"JT", c.jobTitles}});
        withDialog([] { FileMaintForm->NewButtonClick(); },
                   [&](QWidget* dialog) {
                       Ui::TEmplEditInputs* in = qobject_cast<TEmplEditForm*>(dialog)->Inputs();
                       EXPECT_EQ(in->DeptLookupCombo->isEnabled(), c.dept);
                       EXPECT_EQ(in->CanOverrideDeptCheckbox->isEnabled(), c.dept);
                       EXPECT_EQ(in->LocationLookupCombo->isEnabled(), c.loc);
                       EXPECT_EQ(in->CanOverrideLocationCheckbox->isEnabled(), c.loc);
                       EXPECT_EQ(in->JobTitleLookupCombo->isEnabled(), c.job);
                       // wwDBLookupCombo2 stays enabled under every setting tried.
                       EXPECT_TRUE(in->wwDBLookupCombo2->isEnabled());
                       static_cast<TSimpleEditFormPrototype*>(dialog)->CancelButton()->click();
                   });
    }
}

TEST_F(EditDialogsTest, DormantDepartmentIsNotOfferedButAStoredOneStillShows)
{
    addDept(QStringLiteral("ACTIVE"));
    // OLD is a dormant department; DeptDormantFiltered is refreshed so the lookup sees both rows.
    addRow(DeptDM->Dept, {{"Department ID", "OLD"}, {"Description", "GONE"}, {"Department Dormant", true}});
    addEmployee(QStringLiteral("E1"), QStringLiteral("ANN"), {{"Default Department", "OLD"}});
    addEmployee(QStringLiteral("E2"), QStringLiteral("BOB"));
    DeptDM->DeptDormantFiltered.refresh();
    openForm(QStringLiteral("Empl"));
    ASSERT_TRUE(EmplDM->FindEmployee(QStringLiteral("E2")));
    withDialog([] { FileMaintForm->EditButtonClick(); },
               [&](QWidget* dialog) {
                   QComboBox* box = qobject_cast<TEmplEditForm*>(dialog)->Inputs()->DeptLookupCombo;
                   EXPECT_GE(box->findText(QStringLiteral("ACTIVE")), 0);
                   // E2 has no default department, and the dormant OLD is not among the choices.
                   EXPECT_LT(box->findText(QStringLiteral("OLD")), 0);
                   static_cast<TSimpleEditFormPrototype*>(dialog)->CancelButton()->click();
               });
    ASSERT_TRUE(EmplDM->FindEmployee(QStringLiteral("E1")));
    withDialog([] { FileMaintForm->EditButtonClick(); },
               [&](QWidget* dialog) {
                   QComboBox* box = qobject_cast<TEmplEditForm*>(dialog)->Inputs()->DeptLookupCombo;
                   // E1's stored OLD still shows although it is not offered, and OK keeps it.
                   EXPECT_EQ(box->currentText(), QStringLiteral("OLD"));
                   static_cast<TSimpleEditFormPrototype*>(dialog)->OKButton()->click();
               });
    EXPECT_EQ(stored(EmplDM->Empl, "Employee ID", "E1", "Default Department").toString(), QStringLiteral("OLD"));
}

TEST_F(EditDialogsTest, RowDeletedByAnotherWorkstationGives0011AndPostsNothingElsewhere)
{
    addEmployee(QStringLiteral("E1"), QStringLiteral("ANN"));
    addEmployee(QStringLiteral("E2"), QStringLiteral("BOB"));
    openForm(QStringLiteral("Empl"));
    ASSERT_TRUE(EmplDM->FindEmployee(QStringLiteral("E1")));
    // A second connection to the same data path with the table password, standing for another
    // workstation.
    qctest::EnginePeer peer(dataPath(), TSettingsForm::TablePassword());
    // Two messages are expected in order: the 0011 error, then one containing "another workstation
    // deleted it".
    m_responder.expectMessage(k0011, ui::IDOK);
    m_responder.expectMessage(QStringLiteral("another workstation deleted it"), ui::IDOK);
    withDialog([] { FileMaintForm->EditButtonClick(); },
               [&](QWidget* dialog) {
                   auto* form = qobject_cast<TEmplEditForm*>(dialog);
                   // The peer deletes E1 while the dialog is open and before OK is pressed.
                   peer.ok({QStringLiteral("open Empl"), QStringLiteral("locate Employee ID=E1"),
                            QStringLiteral("delete"), QStringLiteral("close")});
                   form->Inputs()->wwDBEdit2->setText(QStringLiteral("TYPED HERE"));
                   form->OKButton()->click();
                   EXPECT_TRUE(form->isVisible());
                   // After the deletion OK is disabled, so the second click below changes nothing.
                   EXPECT_FALSE(form->OKButton()->isEnabled());
                   form->OKButton()->click();  // nothing more happens
                   form->CancelButton()->click();
               });
    m_responder.verifyAndClear();
    EXPECT_EQ(stored(EmplDM->Empl, "Employee ID", "E2", "Employee Name").toString(), QStringLiteral("BOB"));
    EXPECT_EQ(stored(EmplDM->Empl, "Employee ID", "E1", "Employee Name").toString(), QStringLiteral("<missing>"));
    // Only E2 remains; the typed name was posted to no other row.
    EXPECT_EQ(EmplDM->Empl.recordCount(), 1);
}

TEST_F(EditDialogsTest, RowChangedByAnotherWorkstationGives0011ThenShowsTheStoredRow)
{
    addRow(WCDM->WC, {{"Work Class ID", "W1"}, {"Description", "FIRST"}, {"Work Class Type", "W"}});
    openForm(QStringLiteral("WC"));
    ASSERT_TRUE(WCDM->FindWorkClass(QStringLiteral("W1")));
    qctest::EnginePeer peer(dataPath(), TSettingsForm::TablePassword());
    m_responder.expectMessage(k0011, ui::IDOK);
    withDialog([] { FileMaintForm->EditButtonClick(); },
               [&](QWidget* dialog) {
                   auto* form = qobject_cast<TWorkClassEditForm*>(dialog);
                   // While the dialog is open, the peer sets the description to THEIRS and posts
                   // it.
                   peer.ok({QStringLiteral("open Wc"), QStringLiteral("locate Work Class ID=W1"),
                            QStringLiteral("edit"), QStringLiteral("set Description=THEIRS"), QStringLiteral("post"),
                            QStringLiteral("close")});
                   form->Inputs()->wwDBEdit2->setText(QStringLiteral("MINE"));
                   form->OKButton()->click();
                   EXPECT_TRUE(form->isVisible());
                   // After the 0011 message the dialog shows the stored THEIRS; a second OK then
                   // saves MINE AGAIN over it.
                   EXPECT_EQ(form->Inputs()->wwDBEdit2->text(), QStringLiteral("THEIRS"));
                   form->Inputs()->wwDBEdit2->setText(QStringLiteral("MINE AGAIN"));
                   form->OKButton()->click();
                   EXPECT_FALSE(form->isVisible());
               });
    m_responder.verifyAndClear();
    EXPECT_EQ(stored(WCDM->WC, "Work Class ID", "W1", "Description").toString(), QStringLiteral("MINE AGAIN"));
}

namespace {

// The controls that Tab visits from the focus the dialog opens with, in
// order, until it comes back round (names of the controls).
QStringList tabWalk(QWidget* dialog)
{
    QStringList names;
    QWidget* first = dialog->focusWidget();
    // Records the focused control's name and presses Tab on it. The walk stops when focus returns
    // to the first control, after 40 steps, or at once if nothing has focus.
    for (int i = 0; i < 40 && first; ++i) {
        QWidget* now = dialog->focusWidget();
        // The check skips i == 0 so the starting control is recorded before the loop can stop on
        // it.
        if (i > 0 && now == first) break;
        names << (now ? now->objectName() : QStringLiteral("<none>"));
        QTest::keyClick(now, Qt::Key_Tab);
    }
    return names;
}

}  // namespace

// Every input in the dialog's order, then the buttons for a new row; the buttons
// first when a row is changed (its ID cannot be).
TEST_F(EditDialogsTest, TabVisitsEveryInputInOrder)
{
    const QStringList buttons{QStringLiteral("OKButton"), QStringLiteral("CancelButton"), QStringLiteral("HelpButton")};
    const struct {
        const char* tab;
        QStringList inputs;
    } dialogs[] = {
        {"Loc", {"LocIDEdit", "wwDBEdit2", "wwCheckBox1"}},
        {"Dept", {"DeptIDEdit", "wwDBEdit2", "wwCheckBox1"}},
        {"WC",
         {"WCIDEdit", "wwDBEdit2", "wwDBComboBox1", "wwCheckBox1", "wwDBEdit1", "wwDBEdit3", "wwDBEdit4", "wwDBEdit5",
          "wwDBEdit6"}},
        {"JobTitle", {"JobTitleIDEdit", "wwDBEdit2", "JobDescriptionEdit", "wwCheckBox1"}},
        {"Empl",
         {"EmplIDEdit", "wwDBEdit2", "wwDBEdit3", "wwDBComboBox4", "wwDBEdit4", "DeptLookupCombo", "wwDBLookupCombo2",
          "LocationLookupCombo", "JobTitleLookupCombo", "wwDBDateTimePicker1", "wwDBDateTimePicker2",
          "wwDBSpinEdit1"}},
    };
    openForm();
    for (const auto& d : dialogs) {
        selectTab(QString::fromLatin1(d.tab));
        withDialog([] { FileMaintForm->NewButtonClick(); },
                   [&](QWidget* dialog) {
                       // For a new row: every input from the ID onwards, then OK, Cancel and Help.
                       EXPECT_EQ(tabWalk(dialog), d.inputs + buttons) << d.tab << " (New)";
                       static_cast<TSimpleEditFormPrototype*>(dialog)->CancelButton()->click();
                   });
    }
    // A row to change in each list.
    addRow(LocDM->Loc, {{"Location ID", "L1"}, {"Description", "NORTH"}});
    addDept(QStringLiteral("D1"));
    addRow(WCDM->WC, {{"Work Class ID", "W1"}, {"Description", "SHOP"}, {"Work Class Type", "W"}});
    addRow(JobDM->Job, {{"Job Title ID", "J1"}, {"Job Title", "CLERK"}});
    addEmployee(QStringLiteral("E1"), QStringLiteral("ANN"));
    for (const auto& d : dialogs) {
        selectTab(QString::fromLatin1(d.tab));
        // Called after each tab is selected and before Edit, once the rows have been added.
        FileMaintForm->FormActivate();
        withDialog([] { FileMaintForm->EditButtonClick(); },
                   [&](QWidget* dialog) {
                       // For a change: the buttons come first, then the inputs without the
                       // disabled ID; mid(1) drops the first name.
                       EXPECT_EQ(tabWalk(dialog), buttons + d.inputs.mid(1)) << d.tab << " (Edit)";
                       static_cast<TSimpleEditFormPrototype*>(dialog)->CancelButton()->click();
                   });
    }
}

// Pick-only lists offer their texts only; a new row shows no choice until one
// is made, and a stored code is shown and kept.
TEST_F(EditDialogsTest, PickOnlyListsOfferTheirTextsOnly)
{
    openForm(QStringLiteral("Empl"));
    withDialog([] { FileMaintForm->NewButtonClick(); },
               [&](QWidget* dialog) {
                   Ui::TEmplEditInputs* in = qobject_cast<TEmplEditForm*>(dialog)->Inputs();
                   QStringList texts;
                   // The pay period list must hold exactly these eight texts, in this order.
                   for (int i = 0; i < in->wwDBComboBox4->count(); ++i) texts << in->wwDBComboBox4->itemText(i);
                   EXPECT_EQ(texts, (QStringList{"Daily", "Weekly", "Biweekly", "Semi-monthly", "Monthly",
                                                 "Quarterly", "Annual", "Other"}));
                   type(in->EmplIDEdit, QStringLiteral("E1"));
                   type(in->wwDBEdit2, QStringLiteral("ANN"));
                   in->wwDBComboBox4->setFocus();
                   // End picks the last entry, "Other", which is stored as "O".
                   QTest::keyClick(in->wwDBComboBox4, Qt::Key_End);
                   static_cast<TSimpleEditFormPrototype*>(dialog)->OKButton()->click();
               });
    EXPECT_EQ(stored(EmplDM->Empl, "Employee ID", "E1", "Pay Period").toString(), QStringLiteral("O"));

    selectTab(QStringLiteral("WC"));
    withDialog([] { FileMaintForm->NewButtonClick(); },
               [&](QWidget* dialog) {
                   auto* box = qobject_cast<TWorkClassEditForm*>(dialog)->Inputs()->wwDBComboBox1;
                   // The work class type list has two entries, and a new row starts with no
                   // current index.
                   EXPECT_EQ(box->count(), 2);
                   EXPECT_EQ(box->currentIndex(), -1) << "no choice yet";
                   EXPECT_EQ(box->itemText(0), QStringLiteral("Worked Hours"));
                   EXPECT_EQ(box->itemText(1), QStringLiteral("Non-Worked Hours"));
                   static_cast<TSimpleEditFormPrototype*>(dialog)->CancelButton()->click();
               });
}

// The pick-only work class and location lists offer their entries alone, under their
// column titles; an employee without a default keeps none until one is chosen.
TEST_F(EditDialogsTest, PickOnlyListsOfferOnlyTheirEntriesAndKeepAnEmptyValue)
{
    addRow(WCDM->WC, {{"Work Class ID", "WC1"}, {"Description", "ASSEMBLY"}, {"Work Class Type", "W"}});
    addRow(LocDM->Loc, {{"Location ID", "L1"}, {"Description", "NORTH"}});
    addEmployee(QStringLiteral("E1"), QStringLiteral("ANN"));
    WCDM->WCDormantFiltered.refresh();
    LocDM->LocDormantFiltered.refresh();
    openForm(QStringLiteral("Empl"));
    ASSERT_TRUE(EmplDM->FindEmployee(QStringLiteral("E1")));
    withDialog([] { FileMaintForm->EditButtonClick(); },
               [&](QWidget* dialog) {
                   Ui::TEmplEditInputs* in = qobject_cast<TEmplEditForm*>(dialog)->Inputs();
                   const struct {
                       QComboBox* box;
                       QString entry;
                       QStringList titles;
                   } lists[] = {{in->wwDBLookupCombo2, QStringLiteral("WC1"), {"Work Class ID", "Description"}},
                                {in->LocationLookupCombo, QStringLiteral("L1"), {"Location ID", "Description"}}};
                   for (const auto& list : lists) {
                       SCOPED_TRACE(list.entry.toStdString());
                       // Exactly one entry: no empty row is added to the list.
                       ASSERT_EQ(list.box->count(), 1) << "no empty row";
                       EXPECT_EQ(list.box->itemText(0), list.entry);
                       // E1 has no default, so the current text stays empty even though the list
                       // has an entry.
                       EXPECT_EQ(list.box->currentText(), QString()) << "the empty value stays";
                       // The popup is a QTableView whose header is visible, and whose titles come
                       // from the model's header data.
                       auto* view = qobject_cast<QTableView*>(list.box->view());
                       ASSERT_NE(view, nullptr);
                       EXPECT_FALSE(view->horizontalHeader()->isHidden());
                       for (int c = 0; c < list.titles.size(); ++c)
                           EXPECT_EQ(list.box->model()->headerData(c, Qt::Horizontal).toString(), list.titles[c]);
                   }
                   static_cast<TSimpleEditFormPrototype*>(dialog)->OKButton()->click();
               });
    // OK without a choice leaves both defaults empty in the stored row.
    EXPECT_TRUE(stored(EmplDM->Empl, "Employee ID", "E1", "Default Work Class").toString().isEmpty());
    EXPECT_TRUE(stored(EmplDM->Empl, "Employee ID", "E1", "Default Location").toString().isEmpty());
}

// The refusal of an empty required field is the application's error display
// (the program's name as caption, stop icon), not a system message.
TEST_F(EditDialogsTest, AMissingRequiredValueIsShownAsTheApplicationsError)
{
    openForm(QStringLiteral("Loc"));
    // MB_OK | MB_ICONSTOP is the form the application's error display must use.
    m_responder.expectMessage(QStringLiteral("Field 'Location ID' must have a value"), ui::IDOK,
                              ui::MB_OK | ui::MB_ICONSTOP);
    withDialog([] { FileMaintForm->NewButtonClick(); },
               [&](QWidget* dialog) {
                   auto* form = static_cast<TSimpleEditFormPrototype*>(dialog);
                   type(qobject_cast<TLocEditForm*>(dialog)->Inputs()->wwDBEdit2, QStringLiteral("NO ID"));
                   form->OKButton()->click();
                   EXPECT_TRUE(form->isVisible());
                   form->CancelButton()->click();
               });
    m_responder.verifyAndClear();
    ASSERT_FALSE(m_responder.shown().empty());
    // The last message shown carries the application's name as its caption.
    EXPECT_EQ(m_responder.shown().back().caption, QCoreApplication::applicationName());
}

// A typed department or job title is stored as typed, never completed to a
// listed one that begins with it.
TEST_F(EditDialogsTest, TypedLookupValuesAreNotCompleted)
{
    // SHOP2 begins with SHOP, so a completion would turn the typed SHOP into SHOP2.
    addDept(QStringLiteral("SHOP2"));
    openForm(QStringLiteral("Empl"));
    withDialog([] { FileMaintForm->NewButtonClick(); },
               [&](QWidget* dialog) {
                   Ui::TEmplEditInputs* in = qobject_cast<TEmplEditForm*>(dialog)->Inputs();
                   type(in->EmplIDEdit, QStringLiteral("E1"));
                   type(in->wwDBEdit2, QStringLiteral("ANN"));
                   in->DeptLookupCombo->setFocus();
                   // Selecting everything lets the typed text replace whatever the combo shows.
                   in->DeptLookupCombo->lineEdit()->selectAll();
                   type(in->DeptLookupCombo, QStringLiteral("SHOP"));
                   // Tab leaves the combo, and its text must still be exactly SHOP.
                   QTest::keyClick(in->DeptLookupCombo, Qt::Key_Tab);
                   EXPECT_EQ(in->DeptLookupCombo->currentText(), QStringLiteral("SHOP"));
                   static_cast<TSimpleEditFormPrototype*>(dialog)->OKButton()->click();
               });
    EXPECT_EQ(stored(EmplDM->Empl, "Employee ID", "E1", "Default Department").toString(), QStringLiteral("SHOP"));
}

// An input entered with the mouse is left with Tab like any other.
TEST_F(EditDialogsTest, TabLeavesAnInputEnteredWithTheMouse)
{
    openForm(QStringLiteral("Empl"));
    withDialog([] { FileMaintForm->NewButtonClick(); },
               [&](QWidget* dialog) {
                   Ui::TEmplEditInputs* in = qobject_cast<TEmplEditForm*>(dialog)->Inputs();
                   // The click opens the popup, which is closed again so that focus can be checked
                   // on the combo.
                   QTest::mouseClick(in->wwDBLookupCombo2, Qt::LeftButton);
                   in->wwDBLookupCombo2->hidePopup();
                   ASSERT_EQ(dialog->focusWidget(), in->wwDBLookupCombo2);
                   QTest::keyClick(in->wwDBLookupCombo2, Qt::Key_Tab);
                   EXPECT_EQ(dialog->focusWidget(), in->LocationLookupCombo);
                   // After a mouse click into the time box, one Tab must reach the next time box,
                   // and Backtab must return to the first.
                   QTest::mouseClick(in->wwDBDateTimePicker1, Qt::LeftButton);
                   QTest::keyClick(dialog->focusWidget(), Qt::Key_Tab);
                   EXPECT_EQ(dialog->focusWidget(), in->wwDBDateTimePicker2) << "a time box is left at once";
                   QTest::keyClick(dialog->focusWidget(), Qt::Key_Backtab);
                   EXPECT_EQ(dialog->focusWidget(), in->wwDBDateTimePicker1);
                   static_cast<TSimpleEditFormPrototype*>(dialog)->CancelButton()->click();
               });
}
