#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QWidget>

#include "platform/ui/message_box.h"
#include "support/modal_dialog_driver.h"
#include "support/real_dialogs.h"

namespace {

// A driver whose action fails before closing the dialog reports it and closes
// the dialog, so the test goes on instead of hanging.
TEST(ModalDialogDriver, DialogLeftOpenFailsInsteadOfHanging) {
    qctest::RealDialogs real;
    int code = 0;
    EXPECT_NONFATAL_FAILURE(
        {
            qctest::ModalDialogDriver driver([](QWidget*) {});
            code = ui::showMessageBox(QStringLiteral("Left open"), QStringLiteral("Stuck"),
                                      ui::MB_YESNO);
        },
        "the dialog \"Stuck\" was left open");
    EXPECT_EQ(code, ui::IDNO);
}

}  // namespace
