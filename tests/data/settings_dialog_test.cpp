/*
 * Drives the settings dialog the way a user does, with QTest clicks and keys, over a newly created
 * database. Each message box or prompt the dialog raises must match an expectation on m_responder,
 * which also gives the answer. Settings are checked in the shared QVNE.ini under kSection, either
 * through IniFile or through a fresh TSettingsForm load, and the raw bytes of that file are
 * compared to show that nothing was written. The fixture points the password and data-path globals
 * at its own forms and records the help contexts in place of showing help.
 */
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QHostAddress>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QUdpSocket>

#include "data/DataPathUnit.h"
#include "data/PWUnit.h"
#include "data_fixture.h"
#include "platform/ui/message_box.h"
#include "support/chrony_server.h"
#include "support/modal_dialog_driver.h"
#include "support/widget_geometry.h"

namespace {

// How long open() waits for the dialog to become the active window.
constexpr int kWaitMs = 10000;
// The button and icon flags the responder checks: a Yes/No question, and an OK box with a stop
// icon for data errors.
constexpr unsigned kQuestion = ui::MB_YESNO | ui::MB_ICONQUESTION;
constexpr unsigned kDataError = ui::MB_OK | ui::MB_ICONSTOP;

const QString kMakePermanent = QStringLiteral("Make Changes Permanent");
const QString kExitWithoutSaving = QStringLiteral("Exit Without Saving Changes?");
const QString kSection = QStringLiteral("Quorvane");

// The settings dialog over a new database, with the password gate and the
// data-folder dialog beside it, as the program makes them.
class SettingsDialogTest : public DataModulesTest {
protected:
    // The globals and the help hook are set before the database is created and loaded, so the
    // dialog finds them whenever it uses them.
    void SetUp() override
    {
        DataModulesTest::SetUp();
        PasswordForm = &m_password;
        DataPathForm = &m_dataPath;
        m_previousHelp = TSettingsForm::ShowHelpContext;
        TSettingsForm::ShowHelpContext = [this](int context) { m_helpContexts << context; };
        createDatabase();
        loadAndOpen();
    }

    // The dialog is hidden first, so nothing it does while closing runs after the globals and the
    // help hook have been restored.
    void TearDown() override
    {
        SettingsForm->hide();
        TSettingsForm::ShowHelpContext = m_previousHelp;
        PasswordForm = nullptr;
        DataPathForm = nullptr;
        DataModulesTest::TearDown();
    }

    // A shared setting as the next opening finds it.
    void writeShared(const char* key, const QString& value)
    {
        // Loads the file before writing, so the other keys already stored stay in place.
        ini::IniFile file(dataPath() + QStringLiteral("QVNE.ini"));
        file.load();
        file.writeString(kSection, QString::fromLatin1(key), value);
        file.save();
    }
    QString readShared(const char* key)
    {
        ini::IniFile file(dataPath() + QStringLiteral("QVNE.ini"));
        file.load();
        return file.readString(kSection, QString::fromLatin1(key));
    }
    // Gives an empty array when the file does not exist, so a comparison before and after also
    // covers a file that was never created.
    QByteArray sharedFile() const { return m_folder.exists(QStringLiteral("QVNE.ini")) ? m_folder.read(QStringLiteral("QVNE.ini")) : QByteArray(); }

    // Opens the dialog as the clock screen does (it reloads the settings) and
    // makes it the active window.
    void open(int tab = -1)
    {
        // A negative tab leaves the current tab as it is, and one test relies on that to see the
        // tab that was showing when the dialog last closed.
        if (tab >= 0) child<QTabWidget>("PageControl1")->setCurrentIndex(tab);
        SettingsForm->show();
        SettingsForm->activateWindow();
        // A failed ASSERT here ends only this helper; gtest still marks the test as failed.
        ASSERT_TRUE(QTest::qWaitForWindowActive(SettingsForm, kWaitMs));
    }
    void showTab(QWidget* page) { child<QTabWidget>("PageControl1")->setCurrentWidget(page); }

    template <class T>
    T* child(const char* name) const
    {
        // A missing widget is recorded as a failure but null is still returned, so the calling
        // line can go on and crash.
        T* widget = SettingsForm->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QCheckBox* box(const char* name) const { return child<QCheckBox>(name); }
    QLineEdit* edit(const char* name) const { return child<QLineEdit>(name); }
    QComboBox* location() const { return child<QComboBox>("Location"); }
    QComboBox* rounding() const { return child<QComboBox>("RoundingCombo"); }
    QWidget* focused() const { return QApplication::focusWidget(); }

    // Brings the tab of a control to the front.
    void reveal(QWidget* control)
    {
        // Shows the tab that holds the control, so the click or key lands on a visible widget.
        QTabWidget* tabs = child<QTabWidget>("PageControl1");
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->widget(i)->isAncestorOf(control)) tabs->setCurrentIndex(i);
    }
    // Sets a box as a user's click does.
    void setBox(const char* name, bool on)
    {
        QCheckBox* b = box(name);
        // Does nothing when the box is already in the wanted state, because a click would toggle
        // it back.
        if (b->isChecked() == on) return;
        // A click on a disabled box would change nothing, so the dependent boxes must have their
        // parent ticked first.
        ASSERT_TRUE(b->isEnabled()) << name;
        reveal(b);
        // Clicks near the left edge, where the check indicator is, at half the box's height.
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(4, b->height() / 2));
        ASSERT_EQ(b->isChecked(), on) << name;
    }
    // Types a text into an edit, replacing what it holds, as a user does.
    void type(QWidget* target, const QString& text)
    {
        reveal(target);
        target->setFocus(Qt::TabFocusReason);
        // Ctrl+A and Delete clear what the control holds; the text is then typed key by key, so
        // the control's own key handling (such as upper-casing) runs on every character.
        QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(target, Qt::Key_Delete);
        QTest::keyClicks(target, text);
    }
    // Backtab is sent with Shift, as the key arrives from a keyboard.
    void tab(bool back = false) { QTest::keyClick(focused(), back ? Qt::Key_Backtab : Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier); }

    void clickOk() { QTest::mouseClick(child<QPushButton>("OKButton"), Qt::LeftButton); }
    void okAndAnswer(int answer)
    {
        // The question comes whatever the answer is: the dialog closes as Accepted after Yes and
        // after No alike, and only Yes stores anything.
        m_responder.expectMessage(kMakePermanent, answer, kQuestion);
        clickOk();
        EXPECT_FALSE(SettingsForm->isVisible());
        EXPECT_EQ(SettingsForm->result(), QDialog::Accepted);
    }

    // The settings as a fresh load from the shared file gives them.
    TSettingsRecord reloaded()
    {
        // A separate form loads the shared file. It is returned as a TSettingsRecord, so only the
        // record's values outlive the temporary form.
        TSettingsForm fresh;
        EXPECT_TRUE(fresh.LoadSettings());
        return fresh;
    }

    void addLocation(const QString& id, const QString& description, bool dormant = false)
    {
        engine::Table& loc = LocDM->Loc;
        // Posted through LocDM, so the dialog's location list and its checks see the new row.
        loc.append();
        loc.fieldByName(QStringLiteral("Location ID")).setValue(id);
        loc.fieldByName(QStringLiteral("Description")).setValue(description);
        loc.fieldByName(QStringLiteral("Location Dormant")).setValue(dormant);
        loc.post();
    }

    TPasswordForm m_password;
    TDataPathForm m_dataPath;
    std::function<void(int)> m_previousHelp;
    QList<int> m_helpContexts;
};

// Every box with its member and key.
struct BoxCase {
    const char* control;
    // A pointer to the record member, read back through r.*c.member.
    bool TSettingsRecord::*member;
    const char* key;
};
// Each row links a box in the dialog to its record member and its key in the shared file.
const BoxCase kBoxes[] = {
    {"UseDepartments", &TSettingsRecord::UseDepartments, "UD"},
    {"UseLocations", &TSettingsRecord::UseLocations, "UL"},
    {"UseStaticLocation", &TSettingsRecord::UseStaticLocation, "USL"},
    {"TrxLogging", &TSettingsRecord::TrxLogging, "TL"},
    {"MemosOnEntries", &TSettingsRecord::MemosOnEntries, "MO"},
    {"MemoLookup", &TSettingsRecord::MemoLookup, "ML"},
    {"DisableEmployeeLookup", &TSettingsRecord::DisableEmployeeLookup, "DL"},
    {"MinimizeToTray", &TSettingsRecord::MinimizeToTray, "MT"},
    {"MinimizeOnStartup", &TSettingsRecord::MinimizeOnStartup, "MS"},
    {"ConfirmInOut", &TSettingsRecord::ConfirmInOut, "CIO"},
    {"ShowHints", &TSettingsRecord::ShowHints, "SH"},
    {"ShadeLines", &TSettingsRecord::ShadeLines, "SR"},
    {"JobTitles", &TSettingsRecord::JobTitles, "JT"},
    {"UsePassword", &TSettingsRecord::UsePassword, "UPW"},
    {"OverrideLoc", &TSettingsRecord::OverrideLoc, "OL"},
    {"Printing", &TSettingsRecord::Printing, "PR"},
    {"OverrideDept", &TSettingsRecord::OverrideDept, "OD"},
    {"Archive", &TSettingsRecord::Archive, "AR"},
    {"MaintainLists", &TSettingsRecord::MaintainLists, "MA"},
    {"OverrideWorkClass", &TSettingsRecord::OverrideWorkClass, "OW"},
    {"OverrideTime", &TSettingsRecord::OverrideTime, "OT"},
    {"EditTime", &TSettingsRecord::EditTime, "ET"},
    {"Utilities", &TSettingsRecord::Utilities, "UT"},
    {"EmployeeInOut", &TSettingsRecord::EmployeeInOut, "EIO"},
    {"ViewTime", &TSettingsRecord::ViewTime, "VT"},
    {"Hrs100ths", &TSettingsRecord::Hrs100ths, "H1"},
    {"UseServerTime", &TSettingsRecord::UseServerTime, "ST"},
};

TEST_F(SettingsDialogTest, EveryControlIsSavedToItsKeyWithOkAndYes)
{
    addLocation(QStringLiteral("L1"), QStringLiteral("NORTH"));
    // First every box ticked and stored, then every box unticked and stored, each pass checked
    // against a fresh load.
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "every box ticked" : "every box unticked");
        open();
        // The boxes that others depend on first.
        for (const char* first : {"UseLocations", "MemosOnEntries", "UsePassword"}) setBox(first, on);
        for (const auto& c : kBoxes) {
            // A ticked static location also needs a location, so "l1" is typed and stored as L1;
            // when unticked, the location is left empty.
            if (c.member == &TSettingsRecord::UseStaticLocation && on) {
                setBox(c.control, true);
                type(location(), QStringLiteral("l1"));
                continue;
            }
            setBox(c.control, on);
        }
        // The hidden box is written back as it was loaded.
        box("FullTextMemos")->setChecked(on);
        if (on) {
            // With passwords in use, OK refuses an empty supervisor password when none is stored,
            // so the ticked pass types one twice.
            type(edit("SVPass1"), QStringLiteral("Sup3r"));
            type(edit("SVPass2"), QStringLiteral("Sup3r"));
        }
        // The ampersand, semicolon and quotes check that the text comes back whole from the file;
        // the unticked pass empties it.
        type(edit("OrganizationName"), on ? QStringLiteral("Acme & Sons; \"Tools\"") : QString());
        // Set without entering it: entering and leaving the name tests the server.
        if (on) edit("TimeServerName")->setText(QStringLiteral("time.example:123"));
        // 730, 120 and index 5 come back as the TLD, EM and RS keys below; the unticked pass
        // stores 0 for each.
        child<QSpinBox>("DaysLogHistory")->setValue(on ? 730 : 0);
        child<QSpinBox>("PWTimeout")->setValue(on ? 120 : 0);
        rounding()->setCurrentIndex(on ? 5 : 0);
        okAndAnswer(ui::IDYES);

        const TSettingsRecord r = reloaded();
        for (const auto& c : kBoxes) {
            EXPECT_EQ(r.*c.member, on) << c.control;
            EXPECT_EQ(readShared(c.key), on ? QStringLiteral("1") : QStringLiteral("0")) << c.key;
        }
        EXPECT_EQ(r.FullTextMemos, on);
        EXPECT_EQ(readShared("FTM"), on ? QStringLiteral("1") : QStringLiteral("0"));
        EXPECT_EQ(r.StaticLocation, on ? QStringLiteral("L1") : QString());
        EXPECT_EQ(r.OrganizationName, on ? QStringLiteral("Acme & Sons; \"Tools\"") : QString());
        // The name is set only in the ticked pass, and the unticked pass still reads it back.
        EXPECT_EQ(r.TimeServerName, QStringLiteral("time.example:123")) << "kept while server time is off";
        EXPECT_EQ(readShared("TLD"), on ? QStringLiteral("730") : QStringLiteral("0"));
        EXPECT_EQ(readShared("EM"), on ? QStringLiteral("120") : QStringLiteral("0"));
        EXPECT_EQ(readShared("RS"), on ? QStringLiteral("5") : QStringLiteral("0"));
        EXPECT_EQ(r.DataPath, dataPath());
    }
}

TEST_F(SettingsDialogTest, NoCancelEscapeAndTheCloseBoxStoreNothing)
{
    // Stored off, so ticking it is a change, and the file bytes are taken after this write.
    writeShared("UD", QStringLiteral("0"));
    const QByteArray before = sharedFile();
    const auto changeSomething = [&] {
        showTab(child<QWidget>("FeaturesTab"));
        setBox("UseDepartments", true);
        type(edit("OrganizationName"), QStringLiteral("CHANGED"));
    };

    open();
    changeSomething();
    // Answering No still closes the dialog, yet the file bytes stay the same and the member stays
    // off.
    okAndAnswer(ui::IDNO);
    EXPECT_EQ(sharedFile(), before);
    EXPECT_FALSE(SettingsForm->UseDepartments) << "No copies nothing into the members";

    open();
    EXPECT_FALSE(box("UseDepartments")->isChecked()) << "the next opening shows the stored values";
    changeSomething();
    // MB_DEFBUTTON2 makes No the default answer of the exit question.
    m_responder.expectMessage(kExitWithoutSaving, ui::IDNO, kQuestion | ui::MB_DEFBUTTON2);
    QTest::mouseClick(child<QPushButton>("CancelButton"), Qt::LeftButton);
    EXPECT_TRUE(SettingsForm->isVisible()) << "No keeps the dialog";
    m_responder.expectMessage(kExitWithoutSaving, ui::IDNO, kQuestion | ui::MB_DEFBUTTON2);
    // Escape asks the same question as the Cancel button; No again keeps the dialog open.
    QTest::keyClick(focused(), Qt::Key_Escape);
    EXPECT_TRUE(SettingsForm->isVisible());
    m_responder.expectMessage(kExitWithoutSaving, ui::IDYES, kQuestion | ui::MB_DEFBUTTON2);
    QTest::keyClick(focused(), Qt::Key_Escape);
    EXPECT_FALSE(SettingsForm->isVisible());
    EXPECT_EQ(SettingsForm->result(), QDialog::Rejected);
    EXPECT_EQ(sharedFile(), before);

    open();
    changeSomething();
    // Closing the window asks nothing, and pending() at the end shows no expected message was left
    // unused.
    SettingsForm->close();  // the close box: no question
    EXPECT_FALSE(SettingsForm->isVisible());
    EXPECT_EQ(SettingsForm->result(), QDialog::Rejected);
    EXPECT_EQ(sharedFile(), before);
    EXPECT_EQ(m_responder.pending(), 0u);
}

TEST_F(SettingsDialogTest, EnterPressesOk)
{
    open();
    m_responder.expectMessage(kMakePermanent, ui::IDYES, kQuestion);
    type(edit("OrganizationName"), QStringLiteral("ENTERED"));
    // Return in a plain edit presses OK, which raises the question that was set up before typing.
    QTest::keyClick(edit("OrganizationName"), Qt::Key_Return);
    EXPECT_FALSE(SettingsForm->isVisible());
    EXPECT_EQ(readShared("ON"), QStringLiteral("ENTERED"));
}

TEST_F(SettingsDialogTest, TheBoxesEnableWhatDependsOnThem)
{
    // Locations off and memos on with the lookup on; the log history and the time server name
    // start disabled because their boxes are off in the new database.
    writeShared("UL", QStringLiteral("0"));
    writeShared("MO", QStringLiteral("1"));
    writeShared("ML", QStringLiteral("1"));
    open();
    showTab(child<QWidget>("FeaturesTab"));
    EXPECT_FALSE(box("UseStaticLocation")->isEnabled()) << "locations off: no static location";
    EXPECT_FALSE(location()->isEnabled());
    EXPECT_FALSE(child<QSpinBox>("DaysLogHistory")->isEnabled());
    EXPECT_FALSE(edit("TimeServerName")->isEnabled());

    struct Step {
        const char* click;
        bool on;
        std::vector<std::pair<const char*, bool>> enabled;
    };
    // Each step clicks one box, then checks the enabled state of the controls that depend on it.
    const Step steps[] = {
        {"UseLocations", true, {{"UseStaticLocation", true}, {"Location", false}}},
        {"UseStaticLocation", true, {{"Location", true}}},
        {"UseStaticLocation", false, {{"Location", false}}},
        {"UseStaticLocation", true, {{"Location", true}}},
        {"UseLocations", false, {{"UseStaticLocation", false}, {"Location", false}}},
        {"MemosOnEntries", false, {{"MemoLookup", false}}},
        {"MemosOnEntries", true, {{"MemoLookup", true}}},
        {"TrxLogging", true, {{"DaysLogHistory", true}}},
        {"TrxLogging", false, {{"DaysLogHistory", false}}},
        {"UseServerTime", true, {{"TimeServerName", true}}},
        {"UseServerTime", false, {{"TimeServerName", false}}},
    };
    // A location text is given, so the test can show that unticking locations empties it again.
    location()->setEditText(QStringLiteral("L9"));
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.click) + (step.on ? " ticked" : " unticked"));
        if (QString::fromLatin1(step.click) == QStringLiteral("UseServerTime")) showTab(child<QWidget>("TimeSettings"));
        // Gives the location a text again before each tick of the static box, so the location that
        // the tick moves on to is not left empty.
        if (QString::fromLatin1(step.click) == QStringLiteral("UseStaticLocation") && step.on)
            location()->setEditText(QStringLiteral("L9"));
        setBox(step.click, step.on);
        for (const auto& [name, on] : step.enabled) EXPECT_EQ(child<QWidget>(name)->isEnabled(), on) << name;
    }
    // The earlier steps end with locations unticked and memos on, and these checks show what that
    // left behind.
    EXPECT_FALSE(box("UseStaticLocation")->isChecked()) << "unticking locations unticks the static location";
    EXPECT_TRUE(location()->currentText().isEmpty()) << "and empties it";
    EXPECT_FALSE(box("MemoLookup")->isChecked()) << "a disabled memo lookup is unticked";
}

// Memo lookup stored on while memos are not allowed: the dialog opens with it
// unticked as well as disabled, and saves it off.
TEST_F(SettingsDialogTest, MemoLookupWithoutMemosOpensUntickedAndIsSavedOff)
{
    writeShared("MO", QStringLiteral("0"));
    writeShared("ML", QStringLiteral("1"));
    open();
    showTab(child<QWidget>("FeaturesTab"));
    EXPECT_FALSE(box("MemoLookup")->isEnabled());
    EXPECT_FALSE(box("MemoLookup")->isChecked());
    okAndAnswer(ui::IDYES);
    // Saved off even though it was stored on, and the member follows.
    EXPECT_EQ(readShared("ML"), QStringLiteral("0"));
    EXPECT_FALSE(SettingsForm->MemoLookup);
}

TEST_F(SettingsDialogTest, TheStaticLocationMustBeChosenUnlessItsBoxIsLeftFor)
{
    addLocation(QStringLiteral("L1"), QStringLiteral("NORTH"));
    // LX is on file but dormant, so it must not be offered.
    addLocation(QStringLiteral("LX"), QStringLiteral("OLD"), true);
    writeShared("UL", QStringLiteral("1"));
    writeShared("USL", QStringLiteral("1"));
    open();
    showTab(child<QWidget>("FeaturesTab"));
    QStringList offered;
    for (int i = 0; i < location()->count(); ++i) offered << location()->itemText(i);
    EXPECT_EQ(offered, QStringList({QStringLiteral("L1")})) << "dormant locations are not offered";

    // Leaving the ticked box moves on to the location, whichever way the user went.
    box("UseStaticLocation")->setFocus(Qt::TabFocusReason);
    // The focus goes back from the box, yet lands on the location.
    tab(true);
    EXPECT_EQ(focused(), location());

    // An empty location cannot be left ...
    m_responder.expectMessage(QStringLiteral("Location must be selected to use a static location"), ui::IDOK, 0);
    tab();
    EXPECT_EQ(focused(), location());
    // ... except towards its box, which can then be unticked.
    box("UseStaticLocation")->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(m_responder.pending(), 0u);

    // Ctrl+F opens the list.
    location()->setFocus(Qt::TabFocusReason);
    // Ctrl+F opens the drop-down list of the location.
    QTest::keyClick(location(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(location()->view()->isVisible());
    location()->hidePopup();
    EXPECT_EQ(m_responder.pending(), 0u);

    // Typed in lower case, stored in upper case.
    type(location(), QStringLiteral("l1"));
    // The lower-case text typed is shown upper-cased, and the location can then be left without a
    // message.
    EXPECT_EQ(location()->currentText(), QStringLiteral("L1"));
    tab();
    EXPECT_NE(focused(), location());
    EXPECT_EQ(m_responder.pending(), 0u);
}

TEST_F(SettingsDialogTest, RoundingTakesOnlyTheListedTextsAndOutlastsCancel)
{
    struct Case {
        const char* stored;
        const char* shown;
    };
    // 9 and -1 lie outside the list and show as No Rounding; 8 is the last entry, 60 Minutes.
    for (const Case& c : {Case{"9", "No Rounding"}, Case{"-1", "No Rounding"}, Case{"8", "60 Minutes"}}) {
        SCOPED_TRACE(c.stored);
        writeShared("RS", QString::fromLatin1(c.stored));
        // Tab 3 holds the rounding list.
        open(3);
        EXPECT_EQ(rounding()->currentText(), QString::fromLatin1(c.shown));
        rounding()->setFocus(Qt::TabFocusReason);
        tab();
        // Entering and leaving sets the index: 8 stays 8, and both out-of-range values, whose text
        // starts with '9' or '-', become 0.
        EXPECT_EQ(SettingsForm->RoundingIndex, c.stored[0] == '8' ? 8 : 0) << "entering and leaving";
        okAndAnswer(ui::IDYES);
        EXPECT_EQ(readShared("RS"), QString::number(c.stored[0] == '8' ? 8 : 0));
    }

    writeShared("RS", QStringLiteral("5"));
    open(3);
    // The open list shows up to ten entries.
    EXPECT_EQ(rounding()->maxVisibleItems(), 10);
    type(rounding(), QStringLiteral("7 Minutes"));
    tab();
    // A text that is not one of the entries is taken as index 0, and "30 Minutes" gives index 7.
    EXPECT_EQ(SettingsForm->RoundingIndex, 0) << "a typed text is no rounding";
    type(rounding(), QStringLiteral("30 Minutes"));
    tab();
    EXPECT_EQ(SettingsForm->RoundingIndex, 7);
    m_responder.expectMessage(kExitWithoutSaving, ui::IDYES);
    QTest::keyClick(focused(), Qt::Key_Escape);
    // Cancel keeps the new index in memory, while the file still holds 5.
    EXPECT_EQ(SettingsForm->RoundingIndex, 7) << "in effect until the next load";
    EXPECT_EQ(readShared("RS"), QStringLiteral("5"));
}

TEST_F(SettingsDialogTest, ASupervisorPasswordIsStoredOnlyAsAHashAndNeverShown)
{
    const QString first = QStringLiteral("N1ght0wl");
    const QString second = QStringLiteral("D4ylight");

    // Set: passwords ticked here, the password typed twice; with none stored,
    // empty boxes are refused.
    open(2);
    // Ticking the box moves the focus to the first password box.
    setBox("UsePassword", true);
    EXPECT_EQ(focused(), edit("SVPass1")) << "ticking passwords asks for one";
    // OK with both boxes empty and no hash stored is refused with a data error, and the dialog
    // stays open.
    m_responder.expectMessage(
        QStringLiteral("Supervisor password required if passwords are used. Please try again."), ui::IDOK,
        kDataError);
    clickOk();
    EXPECT_TRUE(SettingsForm->isVisible());
    EXPECT_EQ(focused(), edit("SVPass1"));
    type(edit("SVPass1"), first);
    type(edit("SVPass2"), first);
    okAndAnswer(ui::IDYES);
    // Stored as an argon2id hash string, and the plain password appears nowhere in the file bytes.
    const QString hash = readShared("SV");
    EXPECT_TRUE(hash.startsWith(QStringLiteral("$argon2id$"))) << hash.toStdString();
    EXPECT_FALSE(sharedFile().contains(first.toUtf8()));
    EXPECT_TRUE(TPasswordForm::CheckPassword(first, hash));

    // The gate takes the new password.
    m_responder.expectText(first);
    EXPECT_EQ(PasswordForm->RequireSupervisor(QStringLiteral("Settings")), 1);

    // Kept: the boxes open empty, and empty boxes keep the password.
    open(2);
    EXPECT_TRUE(edit("SVPass1")->text().isEmpty());
    EXPECT_TRUE(edit("SVPass2")->text().isEmpty());
    EXPECT_EQ(edit("SVPass1")->echoMode(), QLineEdit::Password);
    // Opening the dialog ends no validation already made; typing a password does (checked below).
    EXPECT_TRUE(PasswordForm->SupervisorValidated) << "opening the dialog ends no validation";
    okAndAnswer(ui::IDYES);
    EXPECT_EQ(readShared("SV"), hash);

    // Mismatch, then changed.
    open(2);
    type(edit("SVPass1"), second);
    EXPECT_FALSE(PasswordForm->SupervisorValidated) << "typing a password ends the validation";
    // The same password in lower case does not match, so OK shows the mismatch error under the
    // caption "Data Error" and the focus goes back to the first box.
    type(edit("SVPass2"), second.toLower());
    m_responder.expectMessage(QStringLiteral("Supervisor passwords mismatch.  Please try again."), ui::IDOK,
                              kDataError);
    clickOk();
    EXPECT_EQ(m_responder.shown().back().caption, QStringLiteral("Data Error"));
    EXPECT_TRUE(SettingsForm->isVisible());
    EXPECT_EQ(focused(), edit("SVPass1"));
    type(edit("SVPass2"), second);
    // No leaves the old hash in the file, but the in-memory digest already checks the new
    // password.
    okAndAnswer(ui::IDNO);
    EXPECT_EQ(readShared("SV"), hash) << "No writes nothing";
    EXPECT_TRUE(TPasswordForm::CheckPassword(second, SettingsForm->SupervisorDigest))
        << "the new password is in effect until the next load";
    EXPECT_TRUE(edit("SVPass1")->text().isEmpty()) << "the boxes are emptied when the dialog closes";
    // The boxes are emptied without undo history, so the password cannot be brought back by an
    // undo.
    EXPECT_FALSE(edit("SVPass1")->isUndoAvailable());

    // Turned off: the eleven boxes go off at once, as OK stores them, and cannot
    // be ticked; the hash stays.
    const char* const passwordBoxes[] = {"OverrideTime", "EmployeeInOut", "ViewTime",    "EditTime",
                                         "OverrideDept", "OverrideLoc",   "OverrideWorkClass", "Printing",
                                         "Archive",      "MaintainLists", "Utilities"};
    // All eleven keys are stored on first, so the dialog opens with the boxes ticked.
    for (const char* key : {"OT", "EIO", "VT", "ET", "OD", "OL", "OW", "PR", "AR", "MA", "UT"})
        writeShared(key, QStringLiteral("1"));
    open(2);
    // Unticking passwords unticks and disables the eleven boxes at once.
    setBox("UsePassword", false);
    for (const char* name : passwordBoxes) {
        EXPECT_FALSE(box(name)->isChecked()) << name;
        EXPECT_FALSE(box(name)->isEnabled()) << name;
    }
    okAndAnswer(ui::IDYES);
    // OK stores UPW and all eleven keys as 0 and leaves the hash in place.
    for (const char* key : {"UPW", "OT", "EIO", "VT", "ET", "OD", "OL", "OW", "PR", "AR", "MA", "UT"})
        EXPECT_EQ(readShared(key), QStringLiteral("0")) << key;
    EXPECT_EQ(readShared("SV"), hash);
    open(2);
    for (const char* name : passwordBoxes) EXPECT_FALSE(box(name)->isChecked()) << name << ": as stored";

    // Ticked again with the boxes left empty: the stored password is kept, as
    // the tab's help says.
    setBox("UsePassword", true);
    EXPECT_TRUE(edit("SVPass1")->text().isEmpty());
    setBox("MaintainLists", true);
    okAndAnswer(ui::IDYES);
    EXPECT_EQ(readShared("UPW"), QStringLiteral("1"));
    EXPECT_EQ(readShared("MA"), QStringLiteral("1"));
    EXPECT_EQ(readShared("SV"), hash);
    // After the reset the gate asks again, and the first password still opens it.
    PasswordForm->ResetPasswords();
    m_responder.expectText(first);
    EXPECT_EQ(PasswordForm->RequireSupervisor(QStringLiteral("Settings")), 1);
}

// A static location must be a location on file and not dormant: any other is
// refused where it is typed and at OK, and nothing is stored.
TEST_F(SettingsDialogTest, AStaticLocationNotOnFileOrDormantIsRefused)
{
    addLocation(QStringLiteral("L1"), QStringLiteral("NORTH"));
    addLocation(QStringLiteral("LX"), QStringLiteral("OLD"), true);
    writeShared("UL", QStringLiteral("1"));
    const QString notOnFile =
        QStringLiteral("Location \"NOWHERE\" is not on file.  Please choose one from the list (Ctrl+F).");
    const QString dormant = QStringLiteral("Location \"LX\" is dormant.  Please choose one from the list (Ctrl+F).");
    open(1);
    setBox("UseStaticLocation", true);
    // A location that is not on file is refused when the location is left, and the focus stays on
    // it.
    type(location(), QStringLiteral("nowhere"));
    m_responder.expectMessage(notOnFile, ui::IDOK, 0);
    tab();
    m_responder.verifyAndClear();
    EXPECT_EQ(focused(), location());

    // The same two refusals come at OK, for a location not on file and for the dormant one, and
    // the dialog stays open with the focus on the location.
    for (const auto& [typed, message] : {std::pair{QStringLiteral("nowhere"), notOnFile},
                                         std::pair{QStringLiteral("lx"), dormant}}) {
        SCOPED_TRACE(typed.toStdString());
        type(location(), typed);
        m_responder.expectMessage(message, ui::IDOK, 0);
        clickOk();
        m_responder.verifyAndClear();
        EXPECT_TRUE(SettingsForm->isVisible());
        EXPECT_EQ(focused(), location());
    }
    // Only UL was written, so both keys are still absent after the refused OKs.
    EXPECT_EQ(readShared("USL"), QString()) << "nothing stored";
    EXPECT_EQ(readShared("SL"), QString());

    type(location(), QStringLiteral("l1"));
    okAndAnswer(ui::IDYES);
    EXPECT_EQ(readShared("USL"), QStringLiteral("1"));
    EXPECT_EQ(readShared("SL"), QStringLiteral("L1"));
}

TEST_F(SettingsDialogTest, TheTimeServerTestLightsGreenOrRed)
{
    // Joins the names of the shown lights without the 6-letter "Status" prefix, so "StatusGreen"
    // gives "Green"; isHidden reads the widget's own flag, whichever tab is in front.
    const auto lit = [&] {
        QString lights;
        for (const char* name : {"StatusGreen", "StatusYellow", "StatusRed"})
            if (!child<QWidget>(name)->isHidden()) lights += QString::fromLatin1(name).mid(6);
        return lights;
    };
    open(3);
    EXPECT_EQ(lit(), QString()) << "no light before a test";
    QPushButton* test = child<QPushButton>("TestButton");

    // An empty name: red, without asking the network.
    QTest::mouseClick(test, Qt::LeftButton);
    EXPECT_EQ(lit(), QStringLiteral("Red"));

    // A local time server for the test, which reports any start-up failure through error().
    qctest::ChronyServer chrony;
    ASSERT_TRUE(chrony.error().isEmpty()) << chrony.error().toStdString();
    // Ticked so the name edit is enabled and can be typed into.
    setBox("UseServerTime", true);
    type(edit("TimeServerName"), chrony.address());
    QTest::mouseClick(test, Qt::LeftButton);
    EXPECT_EQ(lit(), QStringLiteral("Green"));

    // A port where nothing answers: red once the query gives up. How long that
    // takes is the time client's (its own tests).
    QUdpSocket silent;
    ASSERT_TRUE(silent.bind(QHostAddress::LocalHost, 0));
    type(edit("TimeServerName"), QStringLiteral("127.0.0.1:%1").arg(silent.localPort()));
    // Leaving the name moves the focus to the test button, and the failed test has already lit
    // red.
    tab();  // leaving the name tests it once
    ASSERT_EQ(focused(), test);
    EXPECT_EQ(lit(), QStringLiteral("Red"));
    test->setFocus();
    // Space on the button tests again, with the same result.
    QTest::keyClick(test, Qt::Key_Space);
    EXPECT_EQ(lit(), QStringLiteral("Red"));

    // Leaving the name tests it too; the lights stay to the next opening.
    type(edit("TimeServerName"), chrony.address());
    tab();
    EXPECT_EQ(lit(), QStringLiteral("Green"));
    // The lights survive closing and reopening, and the box ticked before was never stored,
    // because the close box stores nothing.
    SettingsForm->close();
    open(3);
    EXPECT_EQ(lit(), QStringLiteral("Green"));
    EXPECT_FALSE(SettingsForm->UseServerTime) << "the test changes no setting";
}

TEST_F(SettingsDialogTest, FontButtonsTakeThePickedFontAtOnceAndThePrinterOffersFixedPitchOnly)
{
    open(0);
    // A copy of the preset printer font, to show that cancelling the font dialog keeps it.
    const TFont preset = *SettingsForm->PrinterFont;
    QFont courier(QStringLiteral("Liberation Mono"), 11);
    courier.setBold(true);

    // expectFont with no font cancels the font dialog; its second argument is true for the printer
    // button and false for the field and caption buttons.
    m_responder.expectFont(std::nullopt, true);
    QTest::mouseClick(child<QPushButton>("PrinterFontButton"), Qt::LeftButton);
    EXPECT_EQ(SettingsForm->PrinterFont, preset) << "cancel keeps the preset font";

    m_responder.expectFont(courier, true);
    QTest::mouseClick(child<QPushButton>("PrinterFontButton"), Qt::LeftButton);
    ASSERT_TRUE(SettingsForm->PrinterFont);
    EXPECT_EQ(SettingsForm->PrinterFont->Name, QStringLiteral("Liberation Mono"));
    EXPECT_EQ(SettingsForm->PrinterFont->Size, 11);
    EXPECT_TRUE(SettingsForm->PrinterFont->Bold);
    // The button shows itself in the font just picked.
    EXPECT_EQ(child<QPushButton>("PrinterFontButton")->font().family(), QStringLiteral("Liberation Mono"));

    QFont sans(QStringLiteral("Liberation Sans"), 14);
    m_responder.expectFont(sans, false);
    QTest::mouseClick(child<QPushButton>("FieldFontButton"), Qt::LeftButton);
    EXPECT_EQ(SettingsForm->FieldFont->Name, QStringLiteral("Liberation Sans"));
    EXPECT_EQ(SettingsForm->PrinterFont->Name, QStringLiteral("Liberation Mono")) << "each font keeps its own";
    m_responder.expectFont(std::nullopt, false);
    // The caption font dialog is cancelled.
    QTest::mouseClick(child<QPushButton>("CaptionFontButton"), Qt::LeftButton);

    // Picked fonts outlast a cancel; the shared file gets them with OK and Yes.
    m_responder.expectMessage(kExitWithoutSaving, ui::IDYES);
    QTest::mouseClick(child<QPushButton>("CancelButton"), Qt::LeftButton);
    EXPECT_EQ(SettingsForm->FieldFont->Name, QStringLiteral("Liberation Sans"));
    // Cancel keeps the picked field font in memory but writes no FF key.
    EXPECT_TRUE(readShared("FF").isEmpty());

    // The entry controls show the field font once the dialog is open.
    writeShared("FF", TSettingsForm::FontToString(*SettingsForm->FieldFont));
    open(0);
    // Every entry control takes the 14-point field font, and a check box does not.
    for (const char* name : {"OrganizationName", "DataPath", "SVPass1", "TimeServerName", "DaysLogHistory", "Location",
                             "RoundingCombo"})
        EXPECT_EQ(child<QWidget>(name)->font().pointSize(), 14) << name;
    EXPECT_NE(child<QWidget>("UseDepartments")->font().pointSize(), 14);
}

TEST_F(SettingsDialogTest, HintsAndHelpFollowTheTabs)
{
    writeShared("SH", QStringLiteral("0"));
    open(0);
    // With hints off, this box still has its tooltip, while the static location box and the OK
    // button have none.
    EXPECT_FALSE(box("UseDepartments")->toolTip().isEmpty()) << "an always hint ignores the setting";
    EXPECT_TRUE(box("UseStaticLocation")->toolTip().isEmpty());
    EXPECT_TRUE(child<QPushButton>("OKButton")->toolTip().isEmpty());
    SettingsForm->close();

    writeShared("SH", QStringLiteral("1"));
    open(0);
    EXPECT_EQ(box("UseStaticLocation")->toolTip(), QStringLiteral("Static Location"));
    EXPECT_EQ(box("UseStaticLocation")->statusTip(),
              QStringLiteral("Select if you want to assign a static location to this Quorvane installation"));
    for (const char* button : {"OKButton", "CancelButton", "HelpButton"})
        EXPECT_TRUE(child<QPushButton>(button)->toolTip().isEmpty()) << button;
    EXPECT_EQ(child<QPushButton>("OKButton")->statusTip(), QStringLiteral("Save settings and exit."));

    QTabWidget* tabs = child<QTabWidget>("PageControl1");
    // Each tab has an icon, and Help on each tab sends that tab's help context, one per tab in
    // order: 10610 to 10640.
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        EXPECT_FALSE(tabs->tabIcon(i).isNull());
        QTest::mouseClick(child<QPushButton>("HelpButton"), Qt::LeftButton);
    }
    EXPECT_EQ(m_helpContexts, QList<int>({10610, 10620, 10630, 10640}));
    EXPECT_EQ(location()->property("helpContext").toInt(), 100190);

    // The dialog opens on the tab shown when it last closed.
    SettingsForm->close();
    open();
    EXPECT_EQ(tabs->currentWidget(), child<QWidget>("TimeSettings"));
}

// At the size the dialog opens with, on a 1280 by 1024 screen, every tab shows every
// control without scrolling, and the dialog is wholly on the screen.
TEST_F(SettingsDialogTest, EveryTabShowsEveryControlAtTheDefaultSize)
{
    open();
    // The check depends on the test screen being 1280 by 1024.
    ASSERT_EQ(SettingsForm->screen()->geometry().size(), QSize(1280, 1024));
    EXPECT_TRUE(qctest::onItsScreen(SettingsForm)) << SettingsForm->width() << "x" << SettingsForm->height();
    auto* tabs = child<QTabWidget>("PageControl1");
    for (int tab = 0; tab < tabs->count(); ++tab) {
        tabs->setCurrentIndex(tab);
        // Processes pending events so the new tab is laid out before its controls are measured.
        QCoreApplication::processEvents();
        SCOPED_TRACE(tabs->tabText(tab).toStdString());
        const QStringList cut = qctest::controlsOutOfSight(tabs->widget(tab));
        EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
    }
}

TEST_F(SettingsDialogTest, TheDataPathIsCheckedWhenTheOrganizationNameIsLeft)
{
    open(0);
    // The path edit is disabled for the user, so the test sets its text directly.
    EXPECT_FALSE(edit("DataPath")->isEnabled());
    EXPECT_EQ(edit("DataPath")->text(), dataPath());

    const QString missing = dataPath() + QStringLiteral("new/deeper");
    edit("DataPath")->setText(missing);
    // Leaving the organization name checks the path; answering No creates nothing, but a trailing
    // slash is still added.
    m_responder.expectMessage(QStringLiteral("0019 - Specified data path doesn't exist.  Do you want to create the "
                                             "specified folder now?"),
                              ui::IDNO, ui::MB_YESNO | ui::MB_ICONSTOP);
    edit("OrganizationName")->setFocus(Qt::TabFocusReason);
    tab();
    EXPECT_EQ(edit("DataPath")->text(), missing + u'/') << "a trailing slash is added";
    EXPECT_FALSE(QFileInfo::exists(missing));

    m_responder.expectMessage(QStringLiteral("0019"), ui::IDYES);
    edit("OrganizationName")->setFocus(Qt::TabFocusReason);
    tab();
    // Yes creates the folder together with each missing folder above it.
    EXPECT_TRUE(QFileInfo(missing).isDir()) << "made with every missing folder above it";

    // A file in the way stops the folder whoever runs the test.
    m_folder.write(QStringLiteral("afile"), "x");
    edit("DataPath")->setText(dataPath() + QStringLiteral("afile/sub/"));
    m_responder.expectMessage(QStringLiteral("0019"), ui::IDYES);
    // Yes cannot create a folder under a file, so the 0020 error follows under the caption "System
    // Message".
    m_responder.expectMessage(QStringLiteral("0020 - Could not create folder."), ui::IDOK, kDataError);
    edit("OrganizationName")->setFocus(Qt::TabFocusReason);
    tab();
    EXPECT_EQ(m_responder.shown().back().caption, QStringLiteral("System Message"));

    // An empty path becomes the application's folder, with a trailing slash.
    edit("DataPath")->setText(QString());
    edit("OrganizationName")->setFocus(Qt::TabFocusReason);
    tab();
    EXPECT_EQ(edit("DataPath")->text(), QCoreApplication::applicationDirPath() + u'/');
    SettingsForm->close();
}

TEST_F(SettingsDialogTest, ANewDataFolderIsTakenAtOnceAndGetsTheSettings)
{
    const QString folder = dataPath() + QStringLiteral("second/");
    open(0);
    std::unique_ptr<qctest::ModalDialogDriver> pathDialog;
    // Handles the data-path dialog when it opens modally: it checks that the dialog starts from
    // the current folder, types the new folder and presses its OK.
    pathDialog = std::make_unique<qctest::ModalDialogDriver>([&](QWidget* dialog) {
        EXPECT_EQ(dialog, &m_dataPath);
        auto* path = dialog->findChild<QLineEdit*>(QStringLiteral("PathName"));
        EXPECT_EQ(path->text(), dataPath()) << "the dialog starts from the folder shown";
        path->setText(folder);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("OKButton")), Qt::LeftButton);
    });
    // The new folder gets a database, and the dialog confirms it with this message.
    m_responder.expectMessage(QStringLiteral("Database created successfully."), ui::IDOK);
    QTest::mouseClick(child<QToolButton>("SelectDataPathButton"), Qt::LeftButton);
    ASSERT_TRUE(pathDialog->done());
    EXPECT_EQ(edit("DataPath")->text(), folder);
    // Both the edit and the in-memory setting follow the new folder before OK is pressed.
    EXPECT_EQ(SettingsForm->DataPath, folder) << "the run follows the workstation file at once";

    type(edit("OrganizationName"), QStringLiteral("SECOND SITE"));
    okAndAnswer(ui::IDYES);
    // OK writes the settings into the new folder's file; the old folder's file keeps its own name.
    ini::IniFile moved(folder + QStringLiteral("QVNE.ini"));
    ASSERT_TRUE(moved.load());
    EXPECT_EQ(moved.readString(kSection, QStringLiteral("ON")), QStringLiteral("SECOND SITE"));
    EXPECT_NE(readShared("ON"), QStringLiteral("SECOND SITE")) << "the old folder's settings stay as they were";
}

TEST_F(SettingsDialogTest, TheMemoListIsEmptiedWhateverTheDialogsAnswer)
{
    MemoDM->AddMemo(QStringLiteral("LUNCH"));
    open(1);
    // Yes empties the list, and a second message confirms it.
    m_responder.expectMessage(QStringLiteral("Delete previously saved memos from lookup list?"), ui::IDYES);
    m_responder.expectMessage(QStringLiteral("Memo lookup list has been emptied."), ui::IDOK);
    QTest::mouseClick(child<QPushButton>("ResetMemoButton"), Qt::LeftButton);
    m_responder.expectMessage(kExitWithoutSaving, ui::IDYES);
    // Cancelling the dialog afterwards does not bring the memos back, so the table is read again
    // and found empty.
    QTest::mouseClick(child<QPushButton>("CancelButton"), Qt::LeftButton);
    MemoDM->Memo.refresh();
    MemoDM->Memo.first();
    EXPECT_TRUE(MemoDM->Memo.eof());
}

TEST_F(SettingsDialogTest, AFailedWriteNamesTheFileAndClosesTheDialog)
{
    open(0);
    type(edit("OrganizationName"), QStringLiteral("KEPT IN MEMORY"));
    // The settings file cannot be replaced: a folder stands in its place.
    QFile::remove(dataPath() + QStringLiteral("QVNE.ini"));
    // A folder with a child in it stands where the file was, so the settings file cannot be
    // written there.
    ASSERT_TRUE(QDir().mkpath(dataPath() + QStringLiteral("QVNE.ini/x")));
    m_responder.expectMessage(kMakePermanent, ui::IDYES);
    // Any error message that names QVNE.ini, shown with OK and a stop icon.
    m_responder.expectMessage(QRegularExpression(QStringLiteral("QVNE\\.ini")), ui::IDOK,
                              ui::MB_OK | ui::MB_ICONSTOP);
    clickOk();
    // The dialog closes even though the write failed, and the in-memory value keeps what was
    // typed.
    EXPECT_FALSE(SettingsForm->isVisible());
    EXPECT_EQ(SettingsForm->OrganizationName, QStringLiteral("KEPT IN MEMORY"));
}

}  // namespace
