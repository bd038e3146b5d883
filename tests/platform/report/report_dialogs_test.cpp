// The real report prompt and preview windows, driven as a user would.

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QTest>

#include "platform/report/report.h"
#include "platform/ui/prompts.h"
#include "support/modal_dialog_driver.h"
#include "support/real_dialogs.h"
#include "support/widget_geometry.h"

namespace {

QPushButton* buttonNamed(QWidget* dialog, const QString& text) {
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->text().remove(QLatin1Char('&')) == text) return b;
    return nullptr;
}

struct PromptCase {
    const char* press;  // a button's text, or "Enter" / "Escape"
    ui::ReportDestination expected;
};

class RealReportPromptTest : public ::testing::TestWithParam<PromptCase> {};

TEST_P(RealReportPromptTest, AnswersWithTheChosenDestination) {
    const PromptCase c = GetParam();
    qctest::RealDialogs real;
    qctest::ModalDialogDriver driver([&](QWidget* dialog) {
        ASSERT_NE(qobject_cast<QMessageBox*>(dialog), nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Quorvane Professional: Hours Worked"));
        EXPECT_NE(buttonNamed(dialog, QStringLiteral("Preview")), nullptr);
        EXPECT_NE(buttonNamed(dialog, QStringLiteral("Printer")), nullptr);
        const QString press = QString::fromLatin1(c.press);
        if (press == QLatin1String("Enter"))
            QTest::keyClick(dialog, Qt::Key_Return);
        else if (press == QLatin1String("Escape"))
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            QTest::mouseClick(buttonNamed(dialog, press), Qt::LeftButton);
    });
    EXPECT_EQ(ui::chooseReportDestination(QStringLiteral("Quorvane Professional: Hours Worked")),
              c.expected);
    EXPECT_TRUE(driver.done());
}

INSTANTIATE_TEST_SUITE_P(Buttons, RealReportPromptTest,
                         ::testing::Values(PromptCase{"Preview", ui::ReportDestination::Preview},
                                           PromptCase{"Printer", ui::ReportDestination::Printer},
                                           PromptCase{"Cancel", ui::ReportDestination::Cancel},
                                           PromptCase{"Enter", ui::ReportDestination::Preview},
                                           PromptCase{"Escape", ui::ReportDestination::Cancel}));

// The preview window is titled by the report and shows the pages of one pass.
TEST(RealReportPreviewTest, ShowsThePagesOfTheReport) {
    report::Report r;
    r.description = QStringLiteral("Quorvane Professional: Employee Listing");
    r.pageHeader.height = 20;
    r.pageHeader.addLabel(QStringLiteral("Title"), 0, 0, 300, 14, QStringLiteral("LISTING"));
    int passes = 0;
    r.passStart = [&] { ++passes; };

    qctest::RealDialogs real;
    int shownPages = 0;
    qctest::ModalDialogDriver driver([&](QWidget* dialog) {
        ASSERT_NE(qobject_cast<QPrintPreviewDialog*>(dialog), nullptr);
        EXPECT_EQ(dialog->windowTitle(), r.description);
        if (auto* preview = dialog->findChild<QPrintPreviewWidget*>())
            shownPages = preview->pageCount();
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(r.page.layout());
    ui::showReportPreview(r.description, printer, [&](QPrinter& target) { r.paint(target); });
    EXPECT_TRUE(driver.done());
    EXPECT_GE(passes, 1);
    EXPECT_EQ(shownPages, 1);
}

// The preview opens with the page's width across the window, large enough to read a
// line, and wholly on a 1280 by 1024 screen.
TEST(RealReportPreviewTest, OpensAtTheWidthOfThePage) {
    report::Report r;
    r.description = QStringLiteral("Quorvane Professional: Hours Worked");
    r.pageHeader.height = 20;
    r.pageHeader.addLabel(QStringLiteral("Title"), 0, 0, 300, 14, QStringLiteral("HOURS WORKED"));

    qctest::RealDialogs real;
    QPrintPreviewWidget::ZoomMode mode = QPrintPreviewWidget::CustomZoom;
    qreal zoom = 0;
    bool onScreen = false;
    qctest::ModalDialogDriver driver([&](QWidget* dialog) {
        auto* preview = dialog->findChild<QPrintPreviewWidget*>();
        ASSERT_NE(preview, nullptr);
        ASSERT_EQ(dialog->screen()->geometry().size(), QSize(1280, 1024));
        mode = preview->zoomMode();
        zoom = preview->zoomFactor();
        onScreen = qctest::onItsScreen(dialog);
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(r.page.layout());
    ui::showReportPreview(r.description, printer, [&](QPrinter& target) { r.paint(target); });
    EXPECT_TRUE(driver.done());
    EXPECT_EQ(mode, QPrintPreviewWidget::FitToWidth);
    // At nine tenths of the page's own size the report's 8-point lines stand 9 pixels high.
    EXPECT_GE(zoom, 0.9);
    EXPECT_TRUE(onScreen);
}

}  // namespace
