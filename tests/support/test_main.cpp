// Entry point of every test program: isolates the home folder, starts a
// QApplication (headless on a 1280 by 1024 screen unless QT_QPA_PLATFORM says
// otherwise) and answers any dialog no test expected with a failure instead of a
// window that waits forever.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>

#include "isolated_home.h"
#include "scripted_responder.h"

int main(int argc, char** argv) {
    qctest::IsolatedHome home;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" QC_TEST_SCREEN);

    ::testing::InitGoogleMock(&argc, argv);
    QApplication app(argc, argv);

    qctest::ScriptedResponder strict;
    return RUN_ALL_TESTS();
}
