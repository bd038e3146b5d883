// The employee's own password change: through the real dialog, keyboard first.

#include <QAbstractItemView>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>

#include "clock/ChangePasswordUnit.h"
#include "clock_fixture.h"
#include "support/engine_peer_driver.h"
#include "support/modal_dialog_driver.h"
#include "support/real_dialogs.h"

namespace {

// The responder compares message texts verbatim, spacing included.
const QString kIncorrect = QStringLiteral("Password incorrect for employee.  Please try again.");
const QString kMustMatch = QStringLiteral("New passwords must match.  Please try again.");
const QString kSame = QStringLiteral("New password and old password cannot be the same. Please try again.");
const QString kBlank = QStringLiteral("Password cannot be blank.  Please try again.");
const QString kChanged = QStringLiteral("Password was changed successfully.");
const QString kNotSaved = QStringLiteral("Could not save password; password not changed.  Please try again.");
const QString kUnknown = QStringLiteral("Employee ID not found.  Please try again.");
const QString kTooLong = QStringLiteral("Password cannot be longer than 10 characters.  Please try again.");
// A100's current password; mixed case so a lower-case try checks that the comparison keeps case.
const QString kCurrent = QStringLiteral("Secret1");

class ChangePasswordTest : public ClockScreenTest {
protected:
    void SetUp() override
    {
        ClockScreenTest::SetUp();
        // The global points at this fixture's form; TearDown resets it before the form is
        // destroyed.
        ChangePasswordForm = &m_form;
        createDatabase();
        ASSERT_TRUE(start());
        // A100 has a password, B200 is given none and Z900 is dormant; the tests below rely on
        // each.
        addWorker({.id = QStringLiteral("A100"), .name = QStringLiteral("ANN"),
                   .passwordHash = TPasswordForm::HashPassword(kCurrent)});
        addWorker({.id = QStringLiteral("B200"), .name = QStringLiteral("BEN")});
        addWorker({.id = QStringLiteral("Z900"), .name = QStringLiteral("ZED"), .dormant = true});
    }
    void TearDown() override
    {
        // Closing first leaves the clock screen active before the base fixture tears down.
        close();
        ChangePasswordForm = nullptr;
        ClockScreenTest::TearDown();
    }

    // The dialog shown and active, as the clock screen's button leaves it.
    void open()
    {
        m_form.show();
        m_form.activateWindow();
        // Key clicks reach the dialog only once it is the active window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_form, kWaitMs));
    }
    // As when the dialog ends: the clock screen is the active window again.
    void close()
    {
        m_form.hide();
        m_main->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(m_main.get(), kWaitMs));
    }
    template <class T>
    T* part(const char* name)
    {
        // A missing part fails the test with its name and yields null.
        T* widget = m_form.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QComboBox* idBox() { return part<QComboBox>("EmployeeID"); }
    QLineEdit* oldBox() { return part<QLineEdit>("OldPassword"); }
    QLineEdit* newBox() { return part<QLineEdit>("NewPassword"); }
    QLineEdit* confirmBox() { return part<QLineEdit>("ConfirmPassword"); }
    QWidget* focus() { return QApplication::focusWidget(); }

    // Types the ID and leaves the box with Tab, as an employee does.
    void typeID(const QString& id)
    {
        // Typing then tabbing out is what triggers the lookup when the box is left, as an
        // employee's keys would.
        idBox()->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(idBox(), id);
        QTest::keyClick(focus(), Qt::Key_Tab);
    }
    void typeInto(QLineEdit* box, const QString& text)
    {
        box->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(box, text);
    }
    void fill(const QString& oldText, const QString& newText, const QString& confirmation)
    {
        typeInto(oldBox(), oldText);
        typeInto(newBox(), newText);
        typeInto(confirmBox(), confirmation);
    }
    // Space on the focused OK button presses it, as a keyboard user does.
    void pressOK() { QTest::keyClick(part<QPushButton>("OKButton"), Qt::Key_Space); }

    // The clock's employee prompt for the stored hash, the password typed key by
    // key and confirmed with Enter; a refusal's message is closed with Enter.
    int typedAtEmployeePrompt(const QString& hash, const QString& typed)
    {
        qctest::RealDialogs real;
        std::unique_ptr<qctest::ModalDialogDriver> messageDriver;
        qctest::ModalDialogDriver driver([&](QWidget* prompt) {
            auto* edit = prompt->findChild<QLineEdit*>(QStringLiteral("PWEdit"));
            QTest::keyClicks(edit, typed);
            // The message driver is created inside the prompt's handler, before Return, so it is
            // in place when a refusal's message opens modally from that Return.
            messageDriver = std::make_unique<qctest::ModalDialogDriver>(
                [](QWidget* box) { QTest::keyClick(box, Qt::Key_Return); });
            QTest::keyClick(edit, Qt::Key_Return);
        });
        // Each call starts with no employee password accepted, so the prompt is always shown.
        PasswordForm->ResetPasswords();
        // 1 means accepted and 2 refused, as the tests read it.
        const int result = PasswordForm->RequireEmployee(hash);
        EXPECT_TRUE(driver.done());
        return result;
    }

    QString storedHash(const QString& id)
    {
        // FindEmployee moves the table to the row, and the field is read from there.
        EXPECT_TRUE(EmplDM->FindEmployee(id));
        return EmplDM->Empl.fieldByName(QStringLiteral("Employee Password")).asString();
    }

    TChangePasswordForm m_form;
};

// One refused change: the three texts typed, the message expected, and which fields the refusal
// empties.
struct Refusal {
    const char* name;
    QString oldText, newText, confirmation;
    QString message;
    bool oldEmptied, newEmptied;
};

TEST_F(ChangePasswordTest, EachFailingCheckShowsItsMessageEmptiesItsFieldsAndStoresNothing)
{
    const Refusal cases[] = {
        {"wrong current", QStringLiteral("nope"), QStringLiteral("Fresh1"), QStringLiteral("Fresh1"), kIncorrect,
         true, false},
        {"current in other case", QStringLiteral("secret1"), QStringLiteral("Fresh1"), QStringLiteral("Fresh1"),
         kIncorrect, true, false},
        {"master password as current", QStringLiteral("TRGM58"), QStringLiteral("Fresh1"), QStringLiteral("Fresh1"),
         kIncorrect, true, false},
        {"confirmation differs", kCurrent, QStringLiteral("Fresh1"), QStringLiteral("fresh1"), kMustMatch, false, true},
        {"new equals current", kCurrent, kCurrent, kCurrent, kSame, false, true},
        {"new blank", kCurrent, QString(), QString(), kBlank, false, true},
    };
    // Every refusal must leave this hash unchanged.
    const QString before = storedHash(QStringLiteral("A100"));
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        typeID(QStringLiteral("A100"));
        // Leaving a known ID with Tab goes on to the current password.
        EXPECT_EQ(focus(), oldBox());
        fill(c.oldText, c.newText, c.confirmation);
        m_responder.expectMessage(c.message, ui::IDOK);
        pressOK();
        m_responder.verifyAndClear();
        EXPECT_TRUE(m_form.isVisible()) << "a refusal keeps the dialog open";
        // A field must be empty when the refusal emptied it or it was typed empty; for
        // "confirmation differs" new and confirmation are emptied and the focus lands on new.
        EXPECT_EQ(oldBox()->text().isEmpty(), c.oldEmptied || c.oldText.isEmpty());
        EXPECT_EQ(newBox()->text().isEmpty(), c.newEmptied || c.newText.isEmpty());
        EXPECT_EQ(confirmBox()->text().isEmpty(), c.newEmptied || c.confirmation.isEmpty());
        EXPECT_EQ(focus(), c.oldEmptied ? oldBox() : newBox());
        close();
        EXPECT_EQ(storedHash(QStringLiteral("A100")), before);
    }
}

TEST_F(ChangePasswordTest, ChangedPasswordOpensTheEmployeeGateAndTheOldOneNoLonger)
{
    EmplDM->FindEmployee(QStringLiteral("A100"));
    // Kept to show that a successful change updates the row's last-updated stamp.
    const QVariant stampBefore = EmplDM->Empl.fieldByName(QStringLiteral("Date Last Updated")).value();
    open();
    typeID(QStringLiteral("A100"));
    // Ten characters pass, since kTooLong refuses only longer passwords.
    fill(kCurrent, QStringLiteral("0123456789"), QStringLiteral("0123456789"));  // ten characters, the most
    m_responder.expectMessage(kChanged, ui::IDOK);
    pressOK();
    m_responder.verifyAndClear();
    EXPECT_FALSE(m_form.isVisible());
    EXPECT_TRUE(oldBox()->text().isEmpty() && newBox()->text().isEmpty() && confirmBox()->text().isEmpty());

    const QString hash = storedHash(QStringLiteral("A100"));
    // The plain text must not appear in the stored value.
    EXPECT_FALSE(hash.contains(QStringLiteral("0123456789"))) << "stored hashed";
    EXPECT_NE(EmplDM->Empl.fieldByName(QStringLiteral("Date Last Updated")).value(), stampBefore);
    m_responder.expectText(QStringLiteral("0123456789"));
    EXPECT_EQ(PasswordForm->RequireEmployee(hash), 1);
    // The old password is now refused: the message shows and the prompt returns 2.
    m_responder.expectText(kCurrent).expectMessage(QStringLiteral("Incorrect Password"), ui::IDOK);
    EXPECT_EQ(PasswordForm->RequireEmployee(hash), 2);
}

// A password longer than ten characters is refused, not cut: the prompts take the
// whole text typed. One set longer elsewhere before is taken whole as the current
// password, and every password reported as changed opens the prompt typed in full.
TEST_F(ChangePasswordTest, ALongerPasswordIsRefusedAndOneSetLongerBeforeCanBeChanged)
{
    // Forty characters, well past the ten allowed.
    const QString forty = QStringLiteral("abcdefghij").repeated(4);
    const QString before = storedHash(QStringLiteral("A100"));
    open();
    typeID(QStringLiteral("A100"));
    fill(kCurrent, forty, forty);
    m_responder.expectMessage(kTooLong, ui::IDOK);
    pressOK();
    m_responder.verifyAndClear();
    EXPECT_TRUE(m_form.isVisible());
    EXPECT_TRUE(newBox()->text().isEmpty() && confirmBox()->text().isEmpty());
    EXPECT_EQ(focus(), newBox());
    close();
    EXPECT_EQ(storedHash(QStringLiteral("A100")), before);

    // Fifteen characters, longer than the dialog allows, stored directly through its hash.
    const QString fifteen = QStringLiteral("fifteen-chars-1");
    addWorker({.id = QStringLiteral("L300"), .name = QStringLiteral("LEA"),
               .passwordHash = TPasswordForm::HashPassword(fifteen)});
    open();
    typeID(QStringLiteral("L300"));
    fill(fifteen, QStringLiteral("Short-1"), QStringLiteral("Short-1"));
    m_responder.expectMessage(kChanged, ui::IDOK);
    pressOK();
    m_responder.verifyAndClear();
    const QString hash = storedHash(QStringLiteral("L300"));
    // The new password opens the prompt and the old fifteen-character one no longer does.
    EXPECT_EQ(typedAtEmployeePrompt(hash, QStringLiteral("Short-1")), 1);
    EXPECT_EQ(typedAtEmployeePrompt(hash, fifteen), 2);
}

TEST_F(ChangePasswordTest, FirstPasswordIsSetWithTheCurrentOneEmpty)
{
    open();
    typeID(QStringLiteral("B200"));
    m_responder.expectMessage(kSame, ui::IDOK);
    pressOK();  // all three empty: the same-password check comes first
    m_responder.verifyAndClear();

    // B200 has no password, so an empty current password passes and the first one is set.
    fill(QString(), QStringLiteral("First1"), QStringLiteral("First1"));
    m_responder.expectMessage(kChanged, ui::IDOK);
    pressOK();
    m_responder.verifyAndClear();
    EXPECT_TRUE(TPasswordForm::MatchesPasswordHash(QStringLiteral("First1"), storedHash(QStringLiteral("B200"))));
}

TEST_F(ChangePasswordTest, DormantEmployeeIsNotOfferedButFoundWhenTyped)
{
    open();
    idBox()->setFocus(Qt::TabFocusReason);
    QStringList offered;
    // The offered list lacks the dormant employee.
    for (int i = 0; i < idBox()->count(); ++i) offered << idBox()->itemText(i);
    EXPECT_TRUE(offered.contains(QStringLiteral("A100")));
    EXPECT_FALSE(offered.contains(QStringLiteral("Z900")));
    QTest::keyClick(idBox(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(idBox()->view()->isVisible()) << "Ctrl+F opens the list";
    EXPECT_TRUE(idBox()->currentText().isEmpty()) << "and types nothing";
    idBox()->hidePopup();

    // Lower case typed becomes upper case, and the dormant ID is still looked up.
    typeID(QStringLiteral("z900"));
    EXPECT_EQ(idBox()->currentText(), QStringLiteral("Z900")) << "upper-cased as typed";
    EXPECT_EQ(focus(), oldBox()) << "found in the full table";
    fill(QString(), QStringLiteral("Zed1"), QStringLiteral("Zed1"));
    m_responder.expectMessage(kChanged, ui::IDOK);
    pressOK();
    EXPECT_TRUE(TPasswordForm::MatchesPasswordHash(QStringLiteral("Zed1"), storedHash(QStringLiteral("Z900"))));
}

TEST_F(ChangePasswordTest, UnknownIDStaysInTheBoxAndOKWritesNoRow)
{
    const QString a = storedHash(QStringLiteral("A100"));
    const QString b = storedHash(QStringLiteral("B200"));
    open();
    typeID(QStringLiteral("Q1"));
    // The focus may sit on the combo box or on its line edit.
    EXPECT_TRUE(focus() == idBox() || focus() == idBox()->lineEdit()) << "no message, back to the ID";
    // A password for an unknown ID is refused with kUnknown, and neither stored hash changes.
    fill(QString(), QStringLiteral("Hijack1"), QStringLiteral("Hijack1"));
    m_responder.expectMessage(kUnknown, ui::IDOK);
    pressOK();
    m_responder.verifyAndClear();
    EXPECT_TRUE(m_form.isVisible());
    EXPECT_EQ(storedHash(QStringLiteral("A100")), a);
    EXPECT_EQ(storedHash(QStringLiteral("B200")), b);
}

// A password typed after an unknown ID must not join it in clear: the ID comes
// back selected, with the reason in the status bar, and whatever is typed next
// replaces it.
TEST_F(ChangePasswordTest, AnUnknownIDComesBackSelectedAndSaidToBeNotOnFile)
{
    const QString notOnFile = QStringLiteral("Employee ID not on file.");
    QStatusBar* statusBar = part<QStatusBar>("StatusBar1");
    open();
    ASSERT_EQ(focus(), idBox());
    // Q1 is not on file, so the Tab keeps the focus in the ID box and the status bar says why.
    QTest::keyClicks(idBox(), QStringLiteral("Q1"));
    QTest::keyClick(idBox(), Qt::Key_Tab);
    QApplication::processEvents();
    ASSERT_EQ(focus(), idBox());
    EXPECT_EQ(statusBar->currentMessage(), notOnFile);
    // The selected Q1 is replaced by the typing, so the box holds exactly A100 and the status
    // message is cleared.
    QTest::keyClicks(idBox(), QStringLiteral("A100"));
    QTest::keyClick(idBox(), Qt::Key_Tab);
    EXPECT_EQ(focus(), oldBox());
    EXPECT_EQ(statusBar->currentMessage(), QString());

    // OK for an ID typed over without a lookup: the ID comes back selected too.
    idBox()->setFocus(Qt::TabFocusReason);
    // No lookup runs for Q2, since the mouse goes straight to OK.
    QTest::keyClicks(idBox(), QStringLiteral("Q2"));
    m_responder.expectMessage(kUnknown, ui::IDOK);
    QTest::mouseClick(part<QPushButton>("OKButton"), Qt::LeftButton);
    m_responder.verifyAndClear();
    // Lets queued focus and selection changes finish before the checks.
    QApplication::processEvents();
    ASSERT_EQ(focus(), idBox());
    // B200 replaces the selected Q2, leaving exactly B200 in the box.
    QTest::keyClicks(idBox(), QStringLiteral("B200"));
    QTest::keyClick(idBox(), Qt::Key_Tab);
    EXPECT_EQ(idBox()->currentText(), QStringLiteral("B200"));
    EXPECT_EQ(focus(), oldBox());
}

TEST_F(ChangePasswordTest, OKFromAnIDTypedOverActsOnTheEmployeeShown)
{
    open();
    typeID(QStringLiteral("A100"));
    fill(QString(), QStringLiteral("Ben2"), QStringLiteral("Ben2"));
    // Back to the ID, typed over, then straight to OK with the mouse: the box
    // is left towards OK, so no lookup has happened for the ID shown.
    idBox()->setFocus(Qt::TabFocusReason);
    // Selecting all makes the typing replace A100 rather than join it.
    idBox()->lineEdit()->selectAll();
    QTest::keyClicks(idBox(), QStringLiteral("B200"));
    m_responder.expectMessage(kChanged, ui::IDOK);
    QTest::mouseClick(part<QPushButton>("OKButton"), Qt::LeftButton);
    m_responder.verifyAndClear();
    // The change lands on B200, the ID shown, and A100 keeps its password.
    EXPECT_TRUE(TPasswordForm::MatchesPasswordHash(QStringLiteral("Ben2"), storedHash(QStringLiteral("B200"))));
    EXPECT_TRUE(TPasswordForm::MatchesPasswordHash(kCurrent, storedHash(QStringLiteral("A100"))));
}

TEST_F(ChangePasswordTest, ChangeByAnotherWorkstationSinceTheLookupIsNotOverwritten)
{
    const QString before = storedHash(QStringLiteral("A100"));
    open();
    typeID(QStringLiteral("A100"));
    {
        // A second connection edits A100's row after the dialog's lookup; it closes at the end of
        // the block.
        qctest::EnginePeer peer(dataPath(), TSettingsForm::TablePassword());
        peer.ok({QStringLiteral("open EMPL"), QStringLiteral("locate Employee ID=A100"), QStringLiteral("edit"),
                 QStringLiteral("set Employee Name=ANNA"), QStringLiteral("post")});
    }
    fill(kCurrent, QStringLiteral("Fresh1"), QStringLiteral("Fresh1"));
    m_responder.expectMessage(kNotSaved, ui::IDOK);
    // The change is refused with kNotSaved, the dialog closes and no edit stays pending.
    pressOK();
    m_responder.verifyAndClear();
    EXPECT_FALSE(m_form.isVisible());
    EXPECT_FALSE(EmplDM->Empl.isEditing()) << "nothing left pending";

    // Refreshed so the table shows the other connection's name change.
    EmplDM->Empl.refresh();
    EXPECT_EQ(storedHash(QStringLiteral("A100")), before);
    EXPECT_EQ(EmplDM->Empl.fieldByName(QStringLiteral("Employee Name")).asString(), QStringLiteral("ANNA"));
    // A later post of the table stores nothing of the refused change.
    EmplDM->Empl.edit();
    EmplDM->Empl.fieldByName(QStringLiteral("Employee Name")).setValue(QStringLiteral("ANN"));
    EmplDM->Empl.post();
    EXPECT_EQ(storedHash(QStringLiteral("A100")), before);
}

TEST_F(ChangePasswordTest, ClockScreenButtonOpensItWithoutASupervisorPrompt)
{
    // The real dialog of this slot is the fixture's form, since the global points to it.
    EXPECT_EQ(m_main->RealDialogOf(TClockDialog::ChangePassword), &m_form);
    m_main->Dialogs[TClockDialog::ChangePassword] = m_main->RealDialogOf(TClockDialog::ChangePassword);
    // A supervisor password is set, yet no text is queued: the button must open the dialog without
    // asking for it.
    SettingsForm->SupervisorDigest = TPasswordForm::HashPassword(QStringLiteral("Boss-1"));
    qctest::ModalDialogDriver driver([&](QWidget* dialog) {
        EXPECT_EQ(dialog, &m_form);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Change Your Password"));
        EXPECT_TRUE(idBox()->currentText().isEmpty());
        part<QPushButton>("CancelButton")->click();
    });
    // The driver cancels the dialog after checking its title and that the ID box starts empty.
    m_main->ChangePasswordButtonClick();
    EXPECT_TRUE(driver.done());
}

}  // namespace
