/*
 * Tests the text, folder, file and printer prompts. A parameterised test opens the real
 * QInputDialog through textPrompt, types into it and accepts or cancels it. Another test installs
 * a ScriptedResponder and checks that each prompt, called in script order, returns the scripted
 * answer and passes on the caller's caption and start path.
 */
#include <gtest/gtest.h>

#include <QInputDialog>
#include <QLineEdit>
#include <QPrinter>
#include <QTest>

#include "platform/ui/prompts.h"
#include "support/modal_dialog_driver.h"
#include "support/real_dialogs.h"
#include "support/scripted_responder.h"

namespace {

// Returns the first QLineEdit child of the dialog, or nullptr when the dialog is null or has no
// such child.
QLineEdit* lineEditOf(QWidget* dialog) {
    return dialog ? dialog->findChild<QLineEdit*>() : nullptr;
}

struct TextPromptCase {
    ui::EchoMode echo;
    bool accept;
};

class RealTextPromptTest : public ::testing::TestWithParam<TextPromptCase> {};

TEST_P(RealTextPromptTest, TypedTextComesBackUnlessCancelled) {
    const TextPromptCase c = GetParam();
    qctest::RealDialogs real;
    // The driver checks the dialog's title, echo mode and the start text "old". It then replaces
    // that text and presses Return to accept or Escape to cancel.
    qctest::ModalDialogDriver driver([&](QWidget* dialog) {
        ASSERT_NE(qobject_cast<QInputDialog*>(dialog), nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Maintenance"));
        QLineEdit* edit = lineEditOf(dialog);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->echoMode(),
                  c.echo == ui::EchoMode::Password ? QLineEdit::Password : QLineEdit::Normal);
        EXPECT_EQ(edit->text(), QStringLiteral("old"));
        // Selecting everything first makes the typed text replace "old" instead of being inserted
        // beside it.
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("s3cret"));
        QTest::keyClick(edit, c.accept ? Qt::Key_Return : Qt::Key_Escape);
    });

    const std::optional<QString> answer = ui::textPrompt(
        QStringLiteral("Maintenance"), QStringLiteral("Password:"), c.echo, QStringLiteral("old"));

    EXPECT_TRUE(driver.done());
    if (c.accept) {
        EXPECT_EQ(answer, QStringLiteral("s3cret"));
    } else {
        // A cancelled prompt returns an empty optional, not an empty string.
        EXPECT_EQ(answer, std::nullopt);
    }
}

INSTANTIATE_TEST_SUITE_P(Echo, RealTextPromptTest,
                         ::testing::Values(TextPromptCase{ui::EchoMode::Normal, true},
                                           TextPromptCase{ui::EchoMode::Password, true},
                                           TextPromptCase{ui::EchoMode::Password, false}));

// Every prompt goes to the installed responder, which sees the caller's caption
// and start path and whose answer comes back unchanged.
TEST(PromptResponder, EveryPromptIsAnsweredByTheResponder) {
    qctest::ScriptedResponder responder;
    // The entries are queued in the order the prompts are called below.
    // expectOpenFile(std::nullopt) scripts a cancelled pick, and the printer entry answers true
    // and sets an output file on the given printer.
    responder.expectText(QStringLiteral("1234"), QStringLiteral("Password"))
        .expectFolder(QStringLiteral("/srv/clock"))
        .expectOpenFile(std::nullopt)
        .expectSaveFile(QStringLiteral("/tmp/out.txt"))
        .expectPrinter(true, [](QPrinter& printer) {
            printer.setOutputFileName(QStringLiteral("/tmp/report.pdf"));
        });

    EXPECT_EQ(
        ui::textPrompt(QStringLiteral("Gate"), QStringLiteral("Password:"), ui::EchoMode::Password),
        QStringLiteral("1234"));
    EXPECT_EQ(ui::pickFolder(QStringLiteral("Data folder"), QStringLiteral("/home")),
              QStringLiteral("/srv/clock"));
    EXPECT_EQ(ui::pickOpenFile(QStringLiteral("Restore"), QStringLiteral("/a"),
                               QStringLiteral("ZIP files (*.zip)")),
              std::nullopt);
    EXPECT_EQ(ui::pickSaveFile(QStringLiteral("Export"), QStringLiteral("/b"), QString()),
              QStringLiteral("/tmp/out.txt"));
    QPrinter printer;
    // pickPrinter returns the scripted true and leaves the printer as the scripted callback
    // changed it.
    EXPECT_TRUE(ui::pickPrinter(printer, QStringLiteral("Print")));
    EXPECT_EQ(printer.outputFileName(), QStringLiteral("/tmp/report.pdf"));
    // QPrinter switches to PdfFormat when its output file name ends in .pdf, and this check
    // depends on that.
    EXPECT_EQ(printer.outputFormat(), QPrinter::PdfFormat);

    // Five prompts leave five records. Index 1 is the folder pick and index 3 the save pick, and
    // each keeps its start path in text.
    ASSERT_EQ(responder.shown().size(), 5u);
    EXPECT_EQ(responder.shown()[1].caption, QStringLiteral("Data folder"));
    EXPECT_EQ(responder.shown()[1].text, QStringLiteral("/home"));
    EXPECT_EQ(responder.shown()[3].text, QStringLiteral("/b"));
}

}  // namespace
