/*
 * Checks the message box layer in two ways. A table-driven test feeds flag words to
 * messageBoxLayout and compares the buttons, icon, default and escape button it returns. Further
 * tests show the real QMessageBox through showMessageBox: a ModalDialogDriver callback checks the
 * box and then answers it with Enter, Escape, a window close or a mouse click, and the returned ID
 * code is compared with the expected one. The last test installs a ScriptedResponder and checks
 * that showMessageBox answers from its script without creating any QMessageBox widget.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "platform/ui/message_box.h"
#include "support/modal_dialog_driver.h"
#include "support/real_dialogs.h"
#include "support/scripted_responder.h"

using namespace ui;

namespace {

// One row of the layout table: the flags passed in, and the exact button codes, icon, default code
// and escape code that messageBoxLayout must give for them.
struct LayoutCase {
    unsigned flags;
    std::vector<int> buttons;
    QMessageBox::Icon icon;
    int defaultButton;
    int escapeButton;
};

// Names a failing parameter by its flags in hex, such as "flags 0x114", instead of the byte dump
// gtest prints for a struct it cannot print.
void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << "flags 0x" << std::hex << c.flags;
}

class MessageBoxLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(MessageBoxLayoutTest, FlagsGiveButtonsIconDefaultAndEscape) {
    const LayoutCase& c = GetParam();
    const MessageBoxLayout layout = messageBoxLayout(c.flags);
    // The buttons vector is compared as a whole, so both the codes and their left-to-right order
    // must match.
    EXPECT_EQ(layout.buttons, c.buttons);
    EXPECT_EQ(layout.icon, c.icon);
    EXPECT_EQ(layout.defaultButton, c.defaultButton);
    EXPECT_EQ(layout.escapeButton, c.escapeButton);
}

// Example row: 0x114 must give Yes then No, the Critical icon, and No as both default and escape.
// The responder test sends the same value and expects MB_YESNO | MB_ICONSTOP | MB_DEFBUTTON2.
INSTANTIATE_TEST_SUITE_P(
    Flags, MessageBoxLayoutTest,
    ::testing::Values(
        LayoutCase{0x000, {IDOK}, QMessageBox::NoIcon, IDOK, IDOK},
        LayoutCase{0x040, {IDOK}, QMessageBox::Information, IDOK, IDOK},
        LayoutCase{0x030, {IDOK}, QMessageBox::Warning, IDOK, IDOK},
        LayoutCase{0x010, {IDOK}, QMessageBox::Critical, IDOK, IDOK},
        LayoutCase{0x001, {IDOK, IDCANCEL}, QMessageBox::NoIcon, IDOK, IDCANCEL},
        LayoutCase{0x121, {IDOK, IDCANCEL}, QMessageBox::Question, IDCANCEL, IDCANCEL},
        LayoutCase{0x024, {IDYES, IDNO}, QMessageBox::Question, IDYES, IDNO},
        LayoutCase{0x114, {IDYES, IDNO}, QMessageBox::Critical, IDNO, IDNO},
        LayoutCase{0x023, {IDYES, IDNO, IDCANCEL}, QMessageBox::Question, IDYES, IDCANCEL},
        LayoutCase{0x133, {IDYES, IDNO, IDCANCEL}, QMessageBox::Warning, IDNO, IDCANCEL},
        LayoutCase{0x233, {IDYES, IDNO, IDCANCEL}, QMessageBox::Warning, IDCANCEL, IDCANCEL},
        LayoutCase{0x002, {IDABORT, IDRETRY, IDIGNORE}, QMessageBox::NoIcon, IDABORT, IDABORT},
        LayoutCase{0x105, {IDRETRY, IDCANCEL}, QMessageBox::NoIcon, IDCANCEL, IDCANCEL},
        // A default beyond the last button falls back to the first.
        LayoutCase{0x200, {IDOK}, QMessageBox::NoIcon, IDOK, IDOK},
        LayoutCase{0x224, {IDYES, IDNO}, QMessageBox::Question, IDYES, IDNO},
        // Modality and other high bits change nothing; unknown kinds are a plain OK.
        LayoutCase{0x1000 | 0x2000 | 0x124, {IDYES, IDNO}, QMessageBox::Question, IDNO, IDNO},
        LayoutCase{0x00F, {IDOK}, QMessageBox::NoIcon, IDOK, IDOK}));

// The real box, driven by the keyboard and by closing its window.
enum class UserAction { Enter, Escape, CloseWindow };

// One real-box case: the flags, the one thing the driver does to the box, and the ID code
// showMessageBox must return for it.
struct RealBoxCase {
    unsigned flags;
    UserAction action;
    int expected;
};

void PrintTo(const RealBoxCase& c, std::ostream* os) {
    // Indexed by the underlying value of UserAction, so this array must stay in the enum's order:
    // Enter, Escape, CloseWindow.
    static const char* names[] = {"Enter", "Escape", "close"};
    *os << "flags 0x" << std::hex << c.flags << " " << names[static_cast<int>(c.action)];
}

class RealMessageBoxTest : public ::testing::TestWithParam<RealBoxCase> {};

TEST_P(RealMessageBoxTest, ReturnsTheCodeOfWhatTheUserDid) {
    const RealBoxCase& c = GetParam();
    const MessageBoxLayout layout = messageBoxLayout(c.flags);
    qctest::RealDialogs real;

    QStringList shownButtons;
    // The callback gets the shown dialog. It first checks that the box was built from the same
    // layout and only then acts, so a wrong icon or button count fails even when the returned code
    // happens to be right. An ASSERT in here only leaves the lambda.
    qctest::ModalDialogDriver driver([&](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Caption"));
        EXPECT_EQ(box->text(), QStringLiteral("Delete the punch?"));
        EXPECT_EQ(box->icon(), layout.icon);
        // Only the number of buttons is checked here; which codes they carry is covered by the
        // table test above.
        EXPECT_EQ(box->buttons().size(), static_cast<qsizetype>(layout.buttons.size()));
        switch (c.action) {
            case UserAction::Enter:
                QTest::keyClick(box, Qt::Key_Return);
                break;
            case UserAction::Escape:
                QTest::keyClick(box, Qt::Key_Escape);
                break;
            // Closing the window has its own expected codes in the table below: IDCANCEL for
            // MB_OKCANCEL and IDNO for MB_YESNO.
            case UserAction::CloseWindow:
                box->close();
                break;
        }
    });

    const int code =
        showMessageBox(QStringLiteral("Delete the punch?"), QStringLiteral("Caption"), c.flags);
    // done() is checked only after showMessageBox has returned, alongside the code check.
    EXPECT_TRUE(driver.done());
    // buttonCodeName puts the name of a wrong code into the failure message.
    EXPECT_EQ(code, c.expected) << "got " << buttonCodeName(code).toStdString();
}

// Enter gives the default button and Escape the escape button. For example, MB_OK with Escape
// still gives IDOK, and MB_YESNO without a default flag gives IDYES on Enter but IDNO on Escape.
INSTANTIATE_TEST_SUITE_P(
    Keys, RealMessageBoxTest,
    ::testing::Values(RealBoxCase{MB_OK | MB_ICONINFORMATION, UserAction::Enter, IDOK},
                      RealBoxCase{MB_OK, UserAction::Escape, IDOK},
                      RealBoxCase{MB_OKCANCEL, UserAction::Enter, IDOK},
                      RealBoxCase{MB_OKCANCEL | MB_DEFBUTTON2, UserAction::Enter, IDCANCEL},
                      RealBoxCase{MB_OKCANCEL, UserAction::CloseWindow, IDCANCEL},
                      RealBoxCase{MB_YESNO | MB_ICONQUESTION, UserAction::Enter, IDYES},
                      RealBoxCase{MB_YESNO | MB_ICONSTOP | MB_DEFBUTTON2, UserAction::Enter, IDNO},
                      RealBoxCase{MB_YESNO, UserAction::Escape, IDNO},
                      RealBoxCase{MB_YESNO, UserAction::CloseWindow, IDNO},
                      RealBoxCase{MB_YESNOCANCEL | MB_DEFBUTTON2, UserAction::Enter, IDNO},
                      RealBoxCase{MB_YESNOCANCEL | MB_DEFBUTTON3, UserAction::Enter, IDCANCEL},
                      RealBoxCase{MB_YESNOCANCEL, UserAction::Escape, IDCANCEL}));

TEST(RealMessageBox, ClickingEachButtonReturnsItsCode) {
    qctest::RealDialogs real;
    // Each wanted code gets its own driver and its own modal box, one after the other.
    for (int wanted : {IDYES, IDNO, IDCANCEL}) {
        qctest::ModalDialogDriver driver([&](QWidget* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            ASSERT_NE(box, nullptr);
            for (QAbstractButton* button : box->buttons()) {
                const QMessageBox::StandardButton which = box->standardButton(button);
                // Maps the wanted ID code to its QMessageBox standard button. Only that button is
                // clicked; the other buttons are passed over.
                const bool isWanted = (wanted == IDYES && which == QMessageBox::Yes) ||
                                      (wanted == IDNO && which == QMessageBox::No) ||
                                      (wanted == IDCANCEL && which == QMessageBox::Cancel);
                if (isWanted) QTest::mouseClick(button, Qt::LeftButton);
            }
        });
        // The caption is left empty because only the returned code matters here.
        EXPECT_EQ(showMessageBox(QStringLiteral("Save?"), QString(), MB_YESNOCANCEL), wanted);
        EXPECT_TRUE(driver.done());
    }
}

// A responder answers instead of a widget, and gets the flags unchanged.
TEST(MessageBoxResponder, AnswersWithoutShowingAWidget) {
    // With a responder alive, the script entry holds the text "Delete", the answer IDNO and the
    // flags the responder expects to receive.
    qctest::ScriptedResponder responder;
    responder.expectMessage(QStringLiteral("Delete"), IDNO, MB_YESNO | MB_ICONSTOP | MB_DEFBUTTON2);

    // The flags are given as the raw value 0x114, while the script above expects them as the named
    // MB_ constants.
    const int code =
        showMessageBox(QStringLiteral("Delete the punch?"), QStringLiteral("Confirm"), 0x114);

    EXPECT_EQ(code, IDNO);
    // No modal widget may be active and no top-level QMessageBox may exist, so the answer cannot
    // have come from a real box.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    for (QWidget* w : QApplication::topLevelWidgets()) {
        EXPECT_EQ(qobject_cast<QMessageBox*>(w), nullptr) << "a message box widget was created";
    }
    // Exactly one message is recorded, and it carries the caller's caption.
    ASSERT_EQ(responder.shown().size(), 1u);
    EXPECT_EQ(responder.shown()[0].caption, QStringLiteral("Confirm"));
}

}  // namespace
