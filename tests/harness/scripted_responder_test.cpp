/*
 * Exercises ScriptedResponder, which while alive answers message boxes, text prompts and font,
 * folder and file pickers from a queue of expectations taken in order, recording each dialog shown
 * with its answer and flags. A dialog that does not match the head of the queue reports a nonfatal
 * failure, leaves the queue unchanged and gets the answer a user backing out would give.
 * Expectations still queued when the responder is destroyed fail. Responders nest, each putting
 * back the one before it. EXPECT_NONFATAL_FAILURE from gtest-spi captures those failures, so each
 * test can check both the failure text and the returned answer.
 */
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "platform/ui/message_box.h"
#include "platform/ui/prompts.h"
#include "support/scripted_responder.h"

using namespace ui;
using qctest::ScriptedResponder;

namespace {

TEST(ScriptedResponder, AnswersInOrderAndRecordsWhatWasShown) {
    ScriptedResponder r;
    // An expectation matches by contained text, by regular expression or by a gmock matcher;
    // chaining works because each call returns the responder.
    r.expectMessage(QStringLiteral("Clock in"), IDYES)
        .expectMessage(QRegularExpression(QStringLiteral("^Employee \\d+ not found$")), IDOK)
        .expectMessage(::testing::Truly([](const QString& s) { return s.endsWith('?'); }), IDCANCEL,
                       MB_YESNOCANCEL | MB_ICONQUESTION);

    // This expectation names no flags, so an MB_YESNO box is accepted.
    EXPECT_EQ(showMessageBox(QStringLiteral("Clock in now?"), QString(), MB_YESNO), IDYES);
    EXPECT_EQ(showMessageBox(QStringLiteral("Employee 17 not found"), QString(), MB_OK), IDOK);
    // The raw flags must equal the ones the third expectation named, otherwise this call would
    // fail instead of returning IDCANCEL.
    EXPECT_EQ(showMessageBox(QStringLiteral("Save changes?"), QString(), 0x23), IDCANCEL);

    EXPECT_EQ(r.pending(), 0u);
    EXPECT_EQ(r.messages(),
              QStringList({QStringLiteral("Clock in now?"), QStringLiteral("Employee 17 not found"),
                           QStringLiteral("Save changes?")}));
    // The record keeps the answer as the button's text.
    EXPECT_EQ(r.shown()[2].answer, QStringLiteral("Cancel"));
}

// A box nobody expected fails the test, names the box, and gets the answer a
// user backing out would give.
struct UnexpectedCase {
    unsigned flags;
    // The answer an unexpected box with these flags is expected to get.
    int safeAnswer;
};

// Lets gtest name each parameter by its flags in hex.
void PrintTo(const UnexpectedCase& c, std::ostream* os) {
    *os << "flags 0x" << std::hex << c.flags;
}

class UnexpectedMessageTest : public ::testing::TestWithParam<UnexpectedCase> {};

TEST_P(UnexpectedMessageTest, FailsAndBacksOut) {
    ScriptedResponder r;
    int code = 0;
    EXPECT_NONFATAL_FAILURE(code = showMessageBox(QStringLiteral("Archive the year?"),
                                                  QStringLiteral("Archive"), GetParam().flags),
                            "Unexpected message box \"Archive\": \"Archive the year?\"");
    EXPECT_EQ(code, GetParam().safeAnswer);
    ASSERT_EQ(r.shown().size(), 1u);
    EXPECT_FALSE(r.shown()[0].expected);
}

// A box with only OK gets OK, one with Cancel gets Cancel, and a Yes/No box gets No.
INSTANTIATE_TEST_SUITE_P(Flags, UnexpectedMessageTest,
                         ::testing::Values(UnexpectedCase{MB_OK, IDOK},
                                           UnexpectedCase{MB_OKCANCEL, IDCANCEL},
                                           UnexpectedCase{MB_YESNO | MB_ICONQUESTION, IDNO},
                                           UnexpectedCase{MB_YESNOCANCEL, IDCANCEL}));

TEST(ScriptedResponder, TheTestMainFailsABoxWhenNoResponderWasSetUp) {
    int code = 0;
    EXPECT_NONFATAL_FAILURE(code = showMessageBox(QStringLiteral("Stray"), QString(), MB_YESNO),
                            "Stray");
    EXPECT_EQ(code, IDNO);
}

// A dialog that is not the next one queued fails and leaves the expectation
// queued; the expected dialog can still come after it.
TEST(ScriptedResponder, WrongDialogDoesNotConsumeTheExpectation) {
    ScriptedResponder r;
    // The first box below lacks "Delete", and the second has the text but not these flags, so
    // neither consumes the expectation.
    r.expectMessage(QStringLiteral("Delete"), IDYES, MB_YESNO | MB_ICONSTOP | MB_DEFBUTTON2);

    EXPECT_NONFATAL_FAILURE(showMessageBox(QStringLiteral("Print?"), QString(), 0x114),
                            "expected next: message box containing \"Delete\"");
    EXPECT_NONFATAL_FAILURE(showMessageBox(QStringLiteral("Delete it?"), QString(), MB_YESNO),
                            "with flags 0x114");
    std::optional<QString> text;
    // An unexpected text prompt returns no text and also leaves the message expectation queued.
    EXPECT_NONFATAL_FAILURE(text = textPrompt(QStringLiteral("Gate"), QStringLiteral("Password:")),
                            "Unexpected text prompt");
    EXPECT_EQ(text, std::nullopt);
    EXPECT_EQ(r.pending(), 1u);

    EXPECT_EQ(showMessageBox(QStringLiteral("Delete it?"), QString(), 0x114), IDYES);
    EXPECT_EQ(r.pending(), 0u);
}

TEST(ScriptedResponder, AnswerThatIsNotAButtonOfTheBoxFails) {
    ScriptedResponder r;
    r.expectMessage(QStringLiteral("Done"), IDYES);
    int code = 0;
    // The scripted Yes is no button of an MB_OK box, so the call fails and returns the box's own
    // answer, OK.
    EXPECT_NONFATAL_FAILURE(code = showMessageBox(QStringLiteral("Done."), QString(), MB_OK),
                            "Scripted answer Yes is not a button");
    EXPECT_EQ(code, IDOK);
}

TEST(ScriptedResponder, FontChoicesAreAnsweredAndTheirFixedPitchOptionChecked) {
    ScriptedResponder r;
    const QFont mono(QStringLiteral("Liberation Mono"), 10);
    // The second expectation, with no font, answers the next picker as cancelled.
    r.expectFont(mono, true).expectFont(std::nullopt);
    const std::optional<QFont> picked =
        pickFont(QStringLiteral("Font"), QFont(QStringLiteral("Liberation Sans"), 8), true);
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->family(), mono.family());
    EXPECT_EQ(r.shown().back().flags, 1u) << "fixed pitch only, as shown";
    EXPECT_FALSE(pickFont(QStringLiteral("Font"), mono, false)) << "cancelled";

    r.expectFont(mono, true);
    std::optional<QFont> wrong;
    // The expectation asked for fixed-pitch fonts only, but this call offers all fonts, so it
    // fails.
    EXPECT_NONFATAL_FAILURE(wrong = pickFont(QStringLiteral("Font"), mono, false),
                            "offered all fonts, expected fixed-pitch fonts only");
}

TEST(ScriptedResponder, ExpectationsNeverShownFailWhenTheResponderGoes) {
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedResponder r;
            r.expectFolder(QStringLiteral("/data"));
        },
        "Expected folder picker was never shown");
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedResponder r;
            r.expectMessage(QStringLiteral("Backup finished"), IDOK);
        },
        "message box containing \"Backup finished\" was never shown");
}

TEST(ScriptedResponder, NestsAndPutsBackThePreviousResponder) {
    // Records whichever responder was current before this test, so the end can confirm it is
    // restored.
    Responder* before = responder();
    {
        ScriptedResponder outer;
        EXPECT_EQ(responder(), &outer);
        {
            ScriptedResponder inner;
            EXPECT_EQ(responder(), &inner);
            inner.expectSaveFile(QStringLiteral("/tmp/x.txt"));
            EXPECT_EQ(pickSaveFile(QString(), QString(), QString()), QStringLiteral("/tmp/x.txt"));
        }
        EXPECT_EQ(responder(), &outer);
        // The inner responder's dialog is recorded only by the inner one.
        EXPECT_TRUE(outer.shown().empty());
    }
    EXPECT_EQ(responder(), before);
}

}  // namespace
