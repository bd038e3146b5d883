// The exception display of the application and the end of the session.

#include <gtest/gtest.h>
#include <signal.h>

#include <QSessionManager>
#include <stdexcept>

#include "clock/ApplicationUnit.h"
#include "clock/MainForm.h"
#include "platform/ui/message_box.h"
#include "support/qt_printers.h"
#include "support/scripted_responder.h"

namespace {

TEST(ExceptionDisplay, AnEscapingExceptionIsShownAndTheDeliveryGoesOn)
{
    qctest::ScriptedResponder responder;
    responder.expectMessage(QStringLiteral("Disk full"), ui::IDOK, ui::MB_OK | ui::MB_ICONSTOP);
    EXPECT_FALSE(TApplication::Deliver([]() -> bool { throw std::runtime_error("Disk full"); }));
    ASSERT_EQ(responder.shown().size(), 1u);
    EXPECT_EQ(responder.shown()[0].caption, QCoreApplication::applicationName());

    // One of no standard type has nothing to say.
    responder.expectMessage(::testing::Eq(QString()), ui::IDOK);
    EXPECT_FALSE(TApplication::Deliver([]() -> bool { throw 42; }));

    // A delivery that throws nothing answers for itself, and nothing is shown.
    EXPECT_TRUE(TApplication::Deliver([] { return true; }));
    EXPECT_FALSE(TApplication::Deliver([] { return false; }));
    EXPECT_EQ(responder.shown().size(), 2u);
}

// The end of the session ends the program at once with exit code 0, whatever it
// is doing: the process is gone before anything else runs.
using SessionEndDeathTest = ::testing::Test;

TEST_F(SessionEndDeathTest, SignalsOfTheSessionsEndExitWithZero)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int signal : {SIGTERM, SIGHUP}) {
        EXPECT_EXIT(
            {
                TMain::InstallSessionEndHandlers();
                ::raise(signal);
                std::abort();  // not reached
            },
            ::testing::ExitedWithCode(0), "")
            << signal;
    }
}

}  // namespace
