// The password gate: supervisor, employee and master passwords at each prompt,
// the remembered supervisor validation and its timeout on a test clock, the
// messages, and the prompt form itself. Prompts are answered by the scripted
// responder; the real form is driven where its own behaviour is the point.
// The master password used here is a test's own, set in the workstation file.

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QtTest/QTest>
#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

#include "data/PWUnit.h"
#include "data_fixture.h"
#include "platform/ui/message_box.h"
#include "support/help_capture.h"
#include "support/modal_dialog_driver.h"
#include "support/peer_workstation.h"
#include "support/real_dialogs.h"
#include "support/test_clock.h"

namespace {

// The work of one slow hash: its memory and its passes over it.
struct HashCost {
    // Filled from the m= field of the stored hash string, a memory size in KiB: 65536 there is 64
    // MiB.
    unsigned long long memoryKiB = 0;
    // Filled from the t= field, the number of passes over that memory.
    unsigned long long passes = 0;
};
// What a workstation can afford to spend on one stored hash.
constexpr HashCost kAffordable{1024 * 1024, 16};
// Only the wrapper below appends to this, and it is never cleared on its own. A test that reads it
// clears it first so that only its own checks are counted.
std::vector<HashCost> g_hashed;  // every stored hash handed to the hashing, by its cost

}  // namespace

// Every verification of the gate passes here first (the test program is linked
// with --wrap): the cost is noted, and a stored hash beyond what can be afforded is
// refused without being run, so that a gate that lets one through fails the test
// instead of tying it up.
extern "C" int __real_crypto_pwhash_str_verify(const char* hash, const char* password,
                                               unsigned long long length);
// Any string this pattern cannot read, such as "0" or a "$2y$" hash, is handed on to the real
// verification unrecorded.
extern "C" int __wrap_crypto_pwhash_str_verify(const char* hash, const char* password,
                                               unsigned long long length) {
    HashCost cost;
    // %*[id] skips the variant letters, so "$argon2id$v=19$m=65536,t=2,p=1$..." yields memoryKiB
    // 65536 and passes 2. Only when both numbers are read is the cost noted and checked.
    if (std::sscanf(hash, "$argon2%*[id]$v=%*u$m=%llu,t=%llu,", &cost.memoryKiB, &cost.passes) == 2) {
        g_hashed.push_back(cost);
        // The cost is recorded before the refusal, so a gate that hands over m=99999999 (past
        // 1048576) gets -1 at once and still leaves a trace the test can fail on.
        if (cost.memoryKiB > kAffordable.memoryKiB || cost.passes > kAffordable.passes) return -1;
    }
    return __real_crypto_pwhash_str_verify(hash, password, length);
}

namespace {

using ::testing::Eq;

// Each password is hashed through hashOf before it is stored, so these clear texts are only ever
// typed at a prompt or passed to CheckPassword.
const QString kSupervisor = QStringLiteral("Boss-2026");
const QString kEmployee = QStringLiteral("emp 7");
const QString kMaster = QStringLiteral("TSTM42");
// The refusal message, which the scripted responder is told to expect and answer with OK after any
// wrong entry.
const QString kIncorrect = QStringLiteral("Incorrect Password.  Please Try Again");
// Shown instead of a prompt when the employee's stored hash is empty or blank.
const QString kNoEmployeePassword = QStringLiteral(
    "An employee password is required, and this employee doesn't have a password on file.  Please "
    "establish a "
    "password for the employee before proceeding.");
const QString kSupervisorLabel = QStringLiteral("Enter Supervisor Password:");
const QString kEmployeeLabel = QStringLiteral("Enter Password:");
// Milliseconds, the unit of both the test clock and the timer interval. It is qint64 so that
// day-long products such as forty days (3,456,000,000 ms) do not overflow int.
constexpr qint64 kMinute = 60'000;

// Hashing is slow on purpose: each password is hashed once for the whole run.
const QString& hashOf(const QString& password) {
    // Function-local and static, so the cache lasts across every test in the run. References into
    // a std::map stay valid as more entries are added.
    static std::map<QString, QString> hashes;
    auto it = hashes.find(password);
    if (it == hashes.end())
        it = hashes.emplace(password, TPasswordForm::HashPassword(password)).first;
    return it->second;
}

class PasswordTest : public DataModulesTest {
protected:
    // The fixture's state is a master and a supervisor password both set, a timeout of 0 (a
    // validation lasts until reset), and hints on. Tests change these settings before calling a
    // gate.
    void SetUp() override {
        DataModulesTest::SetUp();
        // The gates are reached through the global PasswordForm, pointed at this test's own form
        // so each test starts with no validation.
        PasswordForm = m_form.get();
        setMaster(hashOf(kMaster));
        SettingsForm->SupervisorDigest = hashOf(kSupervisor);
        SettingsForm->PWTimeout = 0;
        SettingsForm->ShowHints = true;
    }

    // An empty hash here turns the master password off, as
    // TheMasterPasswordComesFromTheWorkstationFile shows.
    void setMaster(const QString& hash) { writeWorkstation(QStringLiteral("MP"), hash); }

    // A supervisor gate answered with the text, or closed without OK (nullopt);
    // `refused` expects the message of a wrong password after the prompt.
    int supervisorGate(std::optional<QString> typed, bool refused = false,
                       const QString& action = QStringLiteral("Settings")) {
        m_responder.expectText(std::move(typed), kSupervisorLabel);
        // Queued after the text, because the refusal message comes only once the prompt has been
        // answered.
        if (refused) m_responder.expectMessage(Eq(kIncorrect), ui::IDOK, 0u);
        // The gates answer 1 for granted and 2 for refused.
        return PasswordForm->RequireSupervisor(action);
    }
    int employeeGate(std::optional<QString> typed, bool refused = false) {
        m_responder.expectText(std::move(typed), kEmployeeLabel);
        if (refused) m_responder.expectMessage(Eq(kIncorrect), ui::IDOK, 0u);
        // The employee gate is always checked against kEmployee's hash, so the typed text decides
        // the outcome.
        return PasswordForm->RequireEmployee(hashOf(kEmployee));
    }

    // Whether a supervisor validation stands, as the next caller finds it: a gate
    // that passes without asking (any prompt would be an unexpected dialog), or
    // one that asks (closed here without OK).
    void expectValidated(const char* why = "") {
        // Nothing is queued on the responder, so a prompt here would be an unexpected dialog.
        EXPECT_EQ(PasswordForm->RequireSupervisor(QStringLiteral("Reports")), 1) << why;
    }
    void expectNotValidated(const char* why = "") {
        m_responder.expectText(std::nullopt, kSupervisorLabel);
        EXPECT_EQ(PasswordForm->RequireSupervisor(QStringLiteral("Reports")), 2) << why;
        // Zero left pending means the queued prompt was consumed, proving the gate did ask rather
        // than pass.
        EXPECT_EQ(m_responder.pending(), 0u) << why << ": the gate did not ask";
    }

    // Starts at a fixed instant and moves only when a test advances it, so timeouts are reached to
    // the millisecond.
    qctest::ManualClock m_clock{QDateTime(QDate(2026, 3, 2), QTime(15, 0), Qt::UTC)};
    std::unique_ptr<TPasswordForm> m_form = std::make_unique<TPasswordForm>();
};

// The employee gate at the end has nothing queued, so passing it shows the supervisor's validation
// also opens employee gates.
TEST_F(PasswordTest, TheSupervisorPromptAsksOnceAndIsRememberedByBothGates) {
    EXPECT_EQ(supervisorGate(kSupervisor, false, QStringLiteral("Utilities")), 1);
    ASSERT_FALSE(m_responder.shown().empty());
    // The caption names the action passed to RequireSupervisor.
    EXPECT_EQ(m_responder.shown().back().caption,
              QStringLiteral("Supervisor Password Required for Utilities"));
    EXPECT_EQ(m_responder.shown().back().text, kSupervisorLabel);
    expectValidated();
    EXPECT_EQ(PasswordForm->RequireEmployee(hashOf(kEmployee)), 1)
        << "no prompt while the supervisor is validated";
}

TEST_F(PasswordTest, EachPasswordAtEachPrompt) {
    enum class Gate { Supervisor, Employee };
    struct Case {
        const char* name;
        Gate gate;
        std::optional<QString> typed;
        int expected;
        bool validates;
        bool incorrectMessage;
    };
    // The rules held by this table: the master password validates at the supervisor prompt but
    // only grants at the employee prompt. The supervisor's password validates at either prompt.
    // Matching is case-sensitive, and an empty entry is wrong while a supervisor password is set.
    // A closed prompt is refused without any message.
    const Case cases[] = {
        {"supervisor's at supervisor prompt", Gate::Supervisor, kSupervisor, 1, true, false},
        {"master at supervisor prompt", Gate::Supervisor, kMaster, 1, true, false},
        {"employee's at supervisor prompt", Gate::Supervisor, kEmployee, 2, false, true},
        {"wrong at supervisor prompt", Gate::Supervisor, QStringLiteral("guess"), 2, false, true},
        {"supervisor's in other case", Gate::Supervisor, kSupervisor.toLower(), 2, false, true},
        {"master in other case", Gate::Supervisor, kMaster.toLower(), 2, false, true},
        {"empty at supervisor prompt", Gate::Supervisor, QString(), 2, false, true},
        {"supervisor prompt closed", Gate::Supervisor, std::nullopt, 2, false, false},
        {"own at employee prompt", Gate::Employee, kEmployee, 1, false, false},
        {"supervisor's at employee prompt", Gate::Employee, kSupervisor, 1, true, false},
        {"master at employee prompt", Gate::Employee, kMaster, 1, false, false},
        {"wrong at employee prompt", Gate::Employee, QStringLiteral("emp 8"), 2, false, true},
        {"empty at employee prompt", Gate::Employee, QString(), 2, false, true},
        {"employee prompt closed", Gate::Employee, std::nullopt, 2, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case must start with no standing validation, or an earlier granted case would let
        // this gate pass without its prompt.
        PasswordForm->ResetPasswords();
        const int result = c.gate == Gate::Supervisor ? supervisorGate(c.typed, c.incorrectMessage)
                                                      : employeeGate(c.typed, c.incorrectMessage);
        EXPECT_EQ(result, c.expected);
        // Drops anything a case left queued so it cannot answer a later case's dialog.
        m_responder.verifyAndClear();
        if (c.validates) {
            expectValidated(c.name);
        } else {
            expectNotValidated(c.name);
        }
    }
}

TEST_F(PasswordTest, AnEmployeePasswordIsNeverRemembered) {
    // Each call queues its own prompt, so a second grant needs a second prompt.
    EXPECT_EQ(employeeGate(kEmployee), 1);
    EXPECT_EQ(employeeGate(kEmployee), 1) << "asked again";
    // The gate asks again straight after a grant, and closing that prompt refuses.
    EXPECT_EQ(employeeGate(std::nullopt), 2) << "closed right after a granted prompt";
}

TEST_F(PasswordTest, AnEmployeeWithoutAPasswordIsRefusedWithoutAPrompt) {
    // A stored value of only spaces counts as no password, the same as an empty one.
    for (const QString& stored : {QString(), QStringLiteral("   ")}) {
        m_responder.expectMessage(Eq(kNoEmployeePassword), ui::IDOK, 0u);
        // Only a message is queued, no text, so a prompt here would fail the test.
        EXPECT_EQ(PasswordForm->RequireEmployee(stored), 2);
    }
    // Also while the supervisor is validated: the employee has no password to check.
    EXPECT_EQ(supervisorGate(kSupervisor), 1);
    m_responder.expectMessage(Eq(kNoEmployeePassword), ui::IDOK, 0u);
    EXPECT_EQ(PasswordForm->RequireEmployee(QString()), 2);
}

// With the supervisor digest cleared, the empty entry is accepted as the supervisor's at either
// prompt and validates. Any other entry is refused.
TEST_F(PasswordTest, WithoutASupervisorPasswordTheEmptyEntryIsTheSupervisors) {
    SettingsForm->SupervisorDigest.clear();
    EXPECT_EQ(supervisorGate(QString()), 1);
    expectValidated();

    PasswordForm->ResetPasswords();
    EXPECT_EQ(employeeGate(QString()), 1);
    expectValidated("the empty entry at an employee prompt validates the supervisor");

    PasswordForm->ResetPasswords();
    EXPECT_EQ(supervisorGate(QStringLiteral("anything"), true), 2);
}

// The digest is read at each check rather than captured, so after a change the old password is
// refused and the new one opens.
TEST_F(PasswordTest, TheSupervisorPasswordIsReadAsTheSettingsStandAtOK) {
    EXPECT_EQ(supervisorGate(kSupervisor), 1);
    PasswordForm->ResetPasswords();
    SettingsForm->SupervisorDigest = hashOf(QStringLiteral("new one"));
    EXPECT_EQ(supervisorGate(kSupervisor, true), 2);
    EXPECT_EQ(supervisorGate(QStringLiteral("new one")), 1);
}

// In each case: a validation made at the supervisor prompt stands up to the last millisecond of
// PWTimeout minutes and ends on the next. The timer interval equals that span, and 0 means no
// timer at all.
TEST_F(PasswordTest, AValidationLastsTheTimeoutOnTheClock) {
    struct Case {
        qint32 setting;
        qint64 lastsMinutes;  // 0: until reset
    };
    // A damaged file's timeout is held to the dialog's longest, 120 minutes.
    const Case cases[] = {{5, 5}, {1, 1}, {120, 120}, {100'000, 120}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "PWTimeout " << c.setting);
        PasswordForm->ResetPasswords();
        SettingsForm->PWTimeout = c.setting;
        EXPECT_EQ(supervisorGate(kSupervisor), 1);
        // A timeout of 0 starts no timer, and the validation outlasts any clock advance until
        // ResetPasswords.
        if (c.lastsMinutes == 0) {
            EXPECT_FALSE(PasswordForm->PasswordTimer->isActive());
            m_clock.advanceMSecs(40 * 24 * 60 * kMinute);
            expectValidated("forty days later");
            PasswordForm->ResetPasswords();
            expectNotValidated("after the reset");
            continue;
        }
        EXPECT_TRUE(PasswordForm->PasswordTimer->isActive());
        // For example, 5 minutes is an interval of 300000 ms, and 100000 is held to 120 minutes,
        // 7200000 ms.
        EXPECT_EQ(PasswordForm->PasswordTimer->interval(), c.lastsMinutes * kMinute);
        m_clock.advanceMSecs(c.lastsMinutes * kMinute - 1);
        expectValidated("a millisecond before the time is up");
        // While the validation stands, the employee gate also passes without a prompt.
        EXPECT_EQ(PasswordForm->RequireEmployee(hashOf(kEmployee)), 1);
        // This single millisecond ends the validation, with the timer stopped.
        m_clock.advanceMSecs(1);
        expectNotValidated("when the time is up");
        EXPECT_FALSE(PasswordForm->PasswordTimer->isActive());
    }
}

TEST_F(PasswordTest, TheTimerEndsTheValidationToo) {
    SettingsForm->PWTimeout = 5;
    EXPECT_EQ(supervisorGate(kSupervisor), 1);
    // Calling the timer's slot directly ends the validation just as a clock expiry does.
    PasswordForm->PasswordTimerTimer();  // as the timer fires
    expectNotValidated();
}

TEST_F(PasswordTest, TheMasterPasswordComesFromTheWorkstationFile) {
    // An empty MP key turns the master off, so the test's master text is refused.
    setMaster(QString());  // turned off
    EXPECT_EQ(supervisorGate(kMaster, true), 2);

    setMaster(hashOf(QStringLiteral("OTHR99")));
    EXPECT_EQ(supervisorGate(QStringLiteral("OTHR99")), 1);

    // Without the key, the built-in master password's hash: never a clear text.
    ini::IniFile file(TSettingsForm::WorkstationFileName());
    file.load();
    file.eraseKey(QStringLiteral("QVNE"), QStringLiteral("MP"));
    file.save();
    const QString builtIn = TPasswordForm::MasterPasswordHash();
    // Only the prefix is checked, the variant and cost fields, which keep it within the wrapper's
    // affordable limits.
    EXPECT_TRUE(builtIn.startsWith(QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1$")))
        << builtIn.toStdString();
    // CheckPassword compares against the hash it is given and nothing else. Even with the built-in
    // master in force, the master text does not match the supervisor's hash.
    EXPECT_FALSE(TPasswordForm::CheckPassword(kMaster, hashOf(kSupervisor)));
}

TEST_F(PasswordTest, HashesAreSaltedSlowAndVerifiable) {
    // With the master off, only the hash given is in play.
    setMaster(QString());
    const QString password = QStringLiteral("Zeiß Øre 12");
    const QString first = TPasswordForm::HashPassword(password);
    const QString second = TPasswordForm::HashPassword(password);
    EXPECT_NE(first, second) << "a fresh salt each time";
    for (const QString& hash : {first, second}) {
        EXPECT_TRUE(hash.startsWith(QStringLiteral("$argon2id$"))) << hash.toStdString();
        // Under 128 characters.
        EXPECT_LT(hash.size(), 128) << "fits the employee table's password field";
        EXPECT_FALSE(hash.contains(password));
        EXPECT_TRUE(TPasswordForm::CheckPassword(password, hash));
        // Differs from the password only in "ß" versus "ss", so no case or Unicode folding is
        // applied before hashing.
        EXPECT_FALSE(TPasswordForm::CheckPassword(QStringLiteral("Zeiss Øre 12"), hash));
        EXPECT_FALSE(TPasswordForm::CheckPassword(QString(), hash));
    }
    // An empty hash means no password set. It accepts only the empty entry, and any text is
    // refused.
    EXPECT_TRUE(TPasswordForm::CheckPassword(QString(), QString())) << "no password set";
    EXPECT_FALSE(TPasswordForm::CheckPassword(QStringLiteral("x"), QString()));
}

TEST_F(PasswordTest, ADamagedStoredHashLetsNobodyIn) {
    setMaster(QString());
    const QString good = hashOf(kSupervisor);
    QString flipped = good;
    // Changes the third-to-last character of the encoded tag. The choice between 'A' and 'B'
    // guarantees the character really differs.
    flipped[flipped.size() - 3] = flipped[flipped.size() - 3] == 'A' ? 'B' : 'A';
    // Damaged past any use: refused before any hashing.
    const QString costly[] = {
        QString(good).replace(QStringLiteral("m=65536"),
                              QStringLiteral("m=99999999")),  // would take gigabytes
        QString(good).replace(QStringLiteral("t=2"),
                              QStringLiteral("t=999")),  // would take minutes
    };
    // The cases run from over-costly parameters through junk, truncated, tag-altered and
    // non-argon2 strings to the clear password and a long run of '$'. No entry may match either
    // the right password or the empty one.
    const QString damaged[] = {
        costly[0],
        costly[1],
        QStringLiteral("0"),
        QStringLiteral("-123456789"),
        QStringLiteral("$argon2id$"),
        good.left(good.size() - 10),
        flipped,
        QStringLiteral("$2y$10$abcdefghijklmnopqrstuuJ8F1Sx3gO3CdwBk6jOF4E7dOvAkYvW"),
        kSupervisor,  // the password itself is not its hash
        QString(300, QChar('$')),
    };
    for (const QString& hash : damaged) {
        SCOPED_TRACE(hash.toStdString());
        // Cleared per hash so the checks below see only this hash's calls.
        g_hashed.clear();
        EXPECT_FALSE(TPasswordForm::CheckPassword(kSupervisor, hash));
        EXPECT_FALSE(TPasswordForm::CheckPassword(QString(), hash));
        // Any hash that did reach the hashing must have stayed within the affordable cost.
        for (const HashCost& cost : g_hashed) {
            EXPECT_LE(cost.memoryKiB, kAffordable.memoryKiB);
            EXPECT_LE(cost.passes, kAffordable.passes);
        }
        // For the two over-costly hashes the gate itself must decline before calling verification
        // at all.
        if (std::find(std::begin(costly), std::end(costly), hash) != std::end(costly)) {
            EXPECT_TRUE(g_hashed.empty()) << "refused before any hashing";
        }
    }
    g_hashed.clear();
    EXPECT_TRUE(TPasswordForm::CheckPassword(kSupervisor, good));
    // Exactly one recorded call for one check of a sound hash shows the --wrap link is in effect.
    EXPECT_EQ(g_hashed.size(), 1u) << "the wrapper sees the gate's hashing";
}

// The real prompt, driven as a user would.
class PasswordFormTest : public PasswordTest {
protected:
    // Controls are found by object name.
    static QLineEdit* edit(QWidget* dialog) {
        return dialog->findChild<QLineEdit*>(QStringLiteral("PWEdit"));
    }
    static QPushButton* button(QWidget* dialog, const char* name) {
        return dialog->findChild<QPushButton*>(QString::fromLatin1(name));
    }

    qctest::RealDialogs m_realDialogs;
};

TEST_F(PasswordFormTest, TypedAndConfirmed) {
    QString caption, label, tip;
    bool masked = false;
    // The callback runs while the modal prompt is open. Its findings are saved into locals and
    // checked after the gate returns.
    qctest::ModalDialogDriver driver([&](QWidget* dialog) {
        caption = dialog->windowTitle();
        label = dialog->findChild<QLabel*>(QStringLiteral("PWLabel"))->text();
        masked = edit(dialog)->echoMode() == QLineEdit::Password;
        tip = edit(dialog)->toolTip();
        EXPECT_EQ(dialog->focusWidget(), edit(dialog)) << "typing goes to the password";
        QTest::keyClicks(edit(dialog), kEmployee);
        QTest::mouseClick(button(dialog, "OKButton"), Qt::LeftButton);
    });
    EXPECT_EQ(PasswordForm->RequireEmployee(hashOf(kEmployee)), 1);
    // done() confirms the callback ran, so the empty captured values below cannot pass by default.
    EXPECT_TRUE(driver.done());
    EXPECT_EQ(caption, QStringLiteral("Password Required for Access"));
    EXPECT_EQ(label, kEmployeeLabel);
    EXPECT_TRUE(masked);
    EXPECT_EQ(tip, QStringLiteral("Password"));
    // Looked up on the form after it has closed, the field must be empty.
    EXPECT_TRUE(PasswordForm->findChild<QLineEdit*>(QStringLiteral("PWEdit"))->text().isEmpty())
        << "the typed password is not kept";
}

TEST_F(PasswordFormTest, ClosedWithoutOKIsRefused) {
    struct Case {
        const char* name;
        std::function<void(QWidget*)> close;
    };
    const Case cases[] = {
        {"close box", [](QWidget* d) { d->close(); }},
        {"Esc", [](QWidget* d) { QTest::keyClick(d, Qt::Key_Escape); }},
        {"Cancel",
         [](QWidget* d) { QTest::mouseClick(button(d, "CancelButton"), Qt::LeftButton); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Right after a prompt that answered 1, with the right password typed.
        {
            qctest::ModalDialogDriver granted([](QWidget* d) {
                QTest::keyClicks(edit(d), kEmployee);
                QTest::keyClick(edit(d), Qt::Key_Return);
            });
            EXPECT_EQ(PasswordForm->RequireEmployee(hashOf(kEmployee)), 1);
        }
        qctest::ModalDialogDriver driver([&](QWidget* d) {
            // The right password from the granted prompt just before is no longer in the field
            // when the prompt reopens.
            EXPECT_TRUE(edit(d)->text().isEmpty()) << "the last entry is gone";
            QTest::keyClicks(edit(d), kEmployee);
            c.close(d);
        });
        // Even with the right password typed, each way of closing without OK refuses.
        EXPECT_EQ(PasswordForm->RequireEmployee(hashOf(kEmployee)), 2);
        EXPECT_TRUE(driver.done());
    }
}

TEST_F(PasswordFormTest, HintsFollowTheSetting) {
    // With hints off, both the tooltip and the status tip are empty.
    SettingsForm->ShowHints = false;
    QString tip, statusTip;
    qctest::ModalDialogDriver driver([&](QWidget* d) {
        tip = edit(d)->toolTip();
        statusTip = button(d, "OKButton")->statusTip();
        d->close();
    });
    EXPECT_EQ(PasswordForm->RequireSupervisor(QStringLiteral("Settings")), 2);
    EXPECT_TRUE(tip.isEmpty());
    EXPECT_TRUE(statusTip.isEmpty());

    SettingsForm->ShowHints = true;
    QString status;
    qctest::ModalDialogDriver again([&](QWidget* d) {
        statusTip = button(d, "OKButton")->statusTip();
        // The hover is stood in for by sending the status-tip event to the button. The status bar
        // named StatusBar1 must then show the same text.
        QStatusTipEvent hover(button(d, "OKButton")->statusTip());
        QApplication::sendEvent(button(d, "OKButton"), &hover);
        status = d->findChild<QStatusBar*>(QStringLiteral("StatusBar1"))->currentMessage();
        d->close();
    });
    EXPECT_EQ(PasswordForm->RequireSupervisor(QStringLiteral("Settings")), 2);
    EXPECT_EQ(statusTip, QStringLiteral("Apply password and continue."));
    EXPECT_EQ(status, statusTip) << "the long part of a hint shows in the status bar";
}

TEST_F(PasswordFormTest, FontsFollowTheSettings) {
    // The label must take the caption font's size 13 and italic, and the entry the field font's
    // size 15 and bold.
    TFont caption{QStringLiteral("Liberation Serif"), 0, 0, 0, 0, false, true};
    caption.SetSize(13);
    TFont field{QStringLiteral("Liberation Mono"), 0, 0, 2, 0, true, false};
    field.SetSize(15);
    SettingsForm->CaptionFont = caption;
    SettingsForm->FieldFont = field;
    QFont labelFont, editFont;
    qctest::ModalDialogDriver driver([&](QWidget* d) {
        labelFont = d->findChild<QLabel*>(QStringLiteral("PWLabel"))->font();
        editFont = edit(d)->font();
        d->close();
    });
    EXPECT_EQ(PasswordForm->RequireSupervisor(QStringLiteral("Settings")), 2);
    EXPECT_EQ(labelFont.pointSize(), 13);
    EXPECT_TRUE(labelFont.italic());
    EXPECT_EQ(editFont.pointSize(), 15) << "the entry takes the field font";
    EXPECT_TRUE(editFont.bold());
}

TEST_F(PasswordFormTest, HelpOpensItsContext) {
    // Through the program's own help router, as every other Help.
    qctest::HelpCapture help({21050});
    qctest::ModalDialogDriver driver([&](QWidget* d) {
        QTest::mouseClick(button(d, "HelpButton"), Qt::LeftButton);
        d->close();
    });
    EXPECT_EQ(PasswordForm->RequireSupervisor(QStringLiteral("Settings")), 2);
    // Help goes to the page named after the context number, 21050.html.
    EXPECT_EQ(help.openedPages(), QStringList{QStringLiteral("21050.html")});
}

// Two workstations on one data folder: a supervisor password saved on the other
// one counts here at the next prompt, without a restart; one set here and not
// saved counts here until a newer one is saved.
TEST_F(PasswordFormTest, APasswordSavedOnAnotherWorkstationCountsHereAtTheNextPrompt) {
    const QString first = QStringLiteral("First-1");
    const QString second = QStringLiteral("Second-2");
    const QString unsaved = QStringLiteral("Here-3");
    // The database must exist before the peer process opens the same data folder.
    createDatabase();
    qctest::PeerWorkstation other(QStringLiteral(SETTINGS_PEER), dataPath());
    // The peer answers "ok" only once its settings dialog has closed, so the shared file is
    // written before this side reads it.
    ASSERT_EQ(other.step(QStringLiteral("supervisor-password ") + first), QStringLiteral("ok"));
    // Loaded once here. Later changes from the peer reach this side only through the prompt
    // itself.
    ASSERT_TRUE(SettingsForm->LoadSettings());

    // The password typed at the real prompt and confirmed with Enter; a refusal's
    // message is closed with Enter too.
    const auto typedAtPrompt = [&](const QString& typed) {
        QString message;
        std::unique_ptr<qctest::ModalDialogDriver> messageDriver;
        qctest::ModalDialogDriver driver([&](QWidget* d) {
            QTest::keyClicks(edit(d), typed);
            // Set up inside the prompt's callback, before Return is pressed, so it is already
            // waiting when the refusal message box opens. It reads the message text and dismisses
            // the box with Return.
            messageDriver = std::make_unique<qctest::ModalDialogDriver>([&](QWidget* box) {
                if (auto* m = qobject_cast<QMessageBox*>(box)) message = m->text();
                QTest::keyClick(box, Qt::Key_Return);
            });
            QTest::keyClick(edit(d), Qt::Key_Return);
        });
        // Reset each time so a standing validation does not skip the prompt.
        PasswordForm->ResetPasswords();
        const int result = PasswordForm->RequireSupervisor(QStringLiteral("Settings"));
        EXPECT_TRUE(driver.done());
        // A grant shows no message, and a refusal shows exactly the wrong-password one.
        EXPECT_EQ(message, result == 1 ? QString() : kIncorrect) << typed.toStdString();
        return result;
    };
    EXPECT_EQ(typedAtPrompt(first), 1);

    // The peer saves a newer password, and there is no LoadSettings call on this side.
    ASSERT_EQ(other.step(QStringLiteral("supervisor-password ") + second), QStringLiteral("ok"));
    EXPECT_EQ(typedAtPrompt(first), 2) << "the old password no longer opens";
    EXPECT_EQ(typedAtPrompt(second), 1) << "the new one opens at once";

    // As the settings dialog leaves it when its change is not made permanent.
    SettingsForm->SupervisorDigest = hashOf(unsaved);
    EXPECT_EQ(typedAtPrompt(unsaved), 1);
    // The unsaved digest set here replaces the saved one, so the peer's last saved password is
    // refused.
    EXPECT_EQ(typedAtPrompt(second), 2);
    // A fresh save on the peer outranks the unsaved digest here, so first opens again while
    // unsaved no longer does.
    ASSERT_EQ(other.step(QStringLiteral("supervisor-password ") + first), QStringLiteral("ok"));
    EXPECT_EQ(typedAtPrompt(unsaved), 2) << "the newer save counts";
    EXPECT_EQ(typedAtPrompt(first), 1);
}

}  // namespace
