// The real report prompt and preview windows, driven as a user would.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QTest>

#include "platform/report/preview_dialog.h"
#include "platform/report/report.h"
#include "platform/report/row_store.h"
#include "platform/ui/prompts.h"
#include "support/modal_dialog_driver.h"
#include "support/real_dialogs.h"
#include "support/scripted_responder.h"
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

// Runs events until `done` holds (a few seconds at most).
bool waitFor(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 20000) QCoreApplication::processEvents();
    return done();
}

// A report of lines half an inch high, 19 to a page under the title.
struct LinesReport {
    report::Report r{QStringLiteral("Lines")};
    explicit LinesReport(int lines) {
        r.description = QStringLiteral("Quorvane Professional: Employee Listing");
        engine::ResultStore rows =
            report::rowStore({{QStringLiteral("N"), engine::FieldType::Integer}});
        for (int i = 1; i <= lines; ++i) rows.appendRow({i});
        r.setRows(std::move(rows));
        r.pageHeader.height = 20;
        r.pageHeader.addLabel(QStringLiteral("Title"), 0, 0, 300, 14, QStringLiteral("LISTING"));
        r.detail.height = 48;
        r.detail.addLabel(QStringLiteral("N"), 0, 0, 300, 14).source = [this] {
            return r.fieldText(QStringLiteral("N"));
        };
    }
};

// A run's preview is a modal window titled by the report; Esc ends the count of its
// pages, and Esc again closes it.
TEST(RealReportPreviewTest, ARunShowsItsPreviewAndEscapeClosesIt) {
    LinesReport lines(200);
    qctest::RealDialogs real;
    qctest::ModalDialogDriver driver([&](QWidget* dialog) {
        ASSERT_NE(qobject_cast<report::PreviewDialog*>(dialog), nullptr);
        EXPECT_EQ(dialog->windowTitle(), lines.r.description);
        for (int i = 0; i < 2 && dialog->isVisible(); ++i) QTest::keyClick(dialog, Qt::Key_Escape);
        EXPECT_FALSE(dialog->isVisible());
    });
    EXPECT_EQ(lines.r.runPreview(), report::RunOutcome::Previewed);
    EXPECT_TRUE(driver.done());
}

// The preview shows its first page, counts the pages behind it and draws each page
// the user turns to, never one past the last.
TEST(RealReportPreviewTest, ShowsThePagesAsTheUserTurnsToThem) {
    LinesReport lines(200);
    int passes = 0;
    lines.r.passStart = [&] { ++passes; };
    QPrinter printer(QPrinter::HighResolution);
    report::PreviewDialog preview(lines.r, printer);
    preview.show();
    ASSERT_TRUE(waitFor([&] { return preview.pagesCounted() && !preview.passRunning(); }));
    EXPECT_EQ(preview.pagesLaidOut(), 11);
    EXPECT_EQ(preview.currentPage(), 1);
    const QImage first = preview.shownPage();
    EXPECT_FALSE(first.isNull());
    QTest::keyClick(&preview, Qt::Key_PageDown);
    ASSERT_TRUE(waitFor([&] { return !preview.passRunning() && preview.shownPage() != first; }));
    EXPECT_EQ(preview.currentPage(), 2);
    const QImage second = preview.shownPage();
    preview.showPage(99);
    EXPECT_EQ(preview.currentPage(), 11) << "no page past the last";
    ASSERT_TRUE(waitFor([&] { return !preview.passRunning() && preview.shownPage() != second; }));
    EXPECT_GE(passes, 3) << "each page drawn when shown";
}

// Esc while the pages are counted ends the count, not the preview; a page beyond
// those counted is still reached.
TEST(RealReportPreviewTest, EscapeStopsTheCountAndPagesAreStillReached) {
    LinesReport lines(2000);
    QPrinter printer(QPrinter::HighResolution);
    report::PreviewDialog preview(lines.r, printer);
    lines.r.detail.beforePrint = [&] {
        if (lines.r.currentRow() == 300)
            QCoreApplication::postEvent(
                &preview, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    };
    preview.show();
    ASSERT_TRUE(waitFor([&] { return !preview.passRunning() && preview.pagesLaidOut() > 0; }));
    EXPECT_TRUE(preview.isVisible());
    EXPECT_FALSE(preview.pagesCounted());
    EXPECT_LT(preview.pagesLaidOut(), 100);
    lines.r.detail.beforePrint = {};
    preview.showPage(60);
    ASSERT_TRUE(waitFor([&] { return !preview.passRunning() && preview.pagesLaidOut() >= 60; }));
    EXPECT_EQ(preview.currentPage(), 60);
    EXPECT_FALSE(preview.pagesCounted());
    QTest::keyClick(&preview, Qt::Key_Escape);
    EXPECT_FALSE(preview.isVisible());
}

// After Esc has stopped the count, a page number beyond the pages laid out typed
// into the page box, and then ">|", count on to the page asked for with the same
// progress and Stop; Esc on the way stops there and leaves the page shown as it was.
TEST(RealReportPreviewTest, AfterTheCountIsStoppedATypedPageAndTheLastPageCountOnToThem) {
    LinesReport lines(2000);  // 106 pages
    QPrinter printer(QPrinter::HighResolution);
    report::PreviewDialog preview(lines.r, printer);
    auto* pageBox = preview.findChild<QSpinBox*>();
    QPushButton* stop = buttonNamed(&preview, QStringLiteral("Stop"));
    QToolButton* last = nullptr;
    for (QToolButton* button : preview.findChildren<QToolButton*>())
        if (button->text() == QStringLiteral(">|")) last = button;
    ASSERT_TRUE(pageBox && stop && last);
    // Esc at a row, and whether Stop showed while the pass went past another.
    int escapeAt = 300, watchAt = -1;
    bool stopShown = false;
    int passes = 0;
    lines.r.passStart = [&] { ++passes; };
    lines.r.detail.beforePrint = [&] {
        const int row = lines.r.currentRow();
        if (row == watchAt) stopShown = stop->isVisible();
        if (row == escapeAt)
            QCoreApplication::postEvent(
                &preview, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    };
    preview.show();
    ASSERT_TRUE(waitFor([&] { return !preview.passRunning() && preview.pagesLaidOut() > 0; }));
    ASSERT_FALSE(preview.pagesCounted());
    ASSERT_LT(preview.pagesLaidOut(), 90);
    EXPECT_FALSE(stop->isVisible());

    // Page 90, typed.
    escapeAt = -1;
    watchAt = 1500;
    const QImage first = preview.shownPage();
    pageBox->setFocus();
    pageBox->selectAll();
    QTest::keyClicks(pageBox, QStringLiteral("90"));
    QTest::keyClick(pageBox, Qt::Key_Return);
    EXPECT_EQ(pageBox->value(), 90) << "a page above those counted is accepted";
    ASSERT_TRUE(waitFor([&] { return !preview.passRunning() && preview.shownPage() != first; }));
    EXPECT_EQ(preview.currentPage(), 90);
    EXPECT_TRUE(stopShown) << "the way to the page shows its Stop";
    EXPECT_NE(preview.shownPage(), first);
    EXPECT_FALSE(preview.pagesCounted());
    const QImage ninetieth = preview.shownPage();

    // The last page: on the way, Esc stops and page 90 stays.
    stopShown = false;
    watchAt = 1900;
    escapeAt = 1950;
    const int passesBefore = passes;
    QTest::mouseClick(last, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return passes > passesBefore && !preview.passRunning(); }));
    EXPECT_TRUE(stopShown);
    EXPECT_TRUE(preview.isVisible()) << "Esc stopped the way, not the preview";
    EXPECT_EQ(preview.currentPage(), 90);
    EXPECT_EQ(pageBox->value(), 90);
    EXPECT_EQ(preview.shownPage(), ninetieth);
    EXPECT_FALSE(preview.pagesCounted());

    // ">|" again, to the end.
    escapeAt = -1;
    QTest::mouseClick(last, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !preview.passRunning() && preview.currentPage() == 106; }));
    ASSERT_TRUE(waitFor([&] { return !preview.passRunning() && preview.shownPage() != ninetieth; }));
    EXPECT_TRUE(preview.pagesCounted());
    EXPECT_EQ(preview.pagesLaidOut(), 106);
    EXPECT_EQ(pageBox->value(), 106);
    EXPECT_EQ(pageBox->maximum(), 106);
    QTest::keyClick(&preview, Qt::Key_Escape);
    EXPECT_FALSE(preview.isVisible());
}

// Print pressed while the pages are counted, the page shown already drawn: once the
// printer is chosen (here: cancelled) the count goes on to the last page.
TEST(RealReportPreviewTest, PrintWhileThePagesAreCountedLetsTheCountGoOn) {
    LinesReport lines(2000);
    qctest::ScriptedResponder responder;
    responder.expectPrinter(false);
    QPrinter printer(QPrinter::HighResolution);
    report::PreviewDialog preview(lines.r, printer);
    QPushButton* print = buttonNamed(&preview, QStringLiteral("Print..."));
    ASSERT_NE(print, nullptr);
    bool pressed = false;
    lines.r.detail.beforePrint = [&] {
        if (pressed || lines.r.currentRow() != 300) return;
        pressed = true;
        QMetaObject::invokeMethod(print, "click", Qt::QueuedConnection);
    };
    preview.show();
    ASSERT_TRUE(waitFor([&] { return preview.pagesCounted() && !preview.passRunning(); }))
        << "the count stopped at " << preview.pagesLaidOut() << " pages";
    EXPECT_EQ(preview.pagesLaidOut(), 106);
    EXPECT_EQ(preview.currentPage(), 1);
}

// The preview opens with the page's width across the window, large enough to read a
// line, and wholly on a 1280 by 1024 screen.
TEST(RealReportPreviewTest, OpensAtTheWidthOfThePage) {
    LinesReport lines(40);
    lines.r.description = QStringLiteral("Quorvane Professional: Hours Worked");

    qctest::RealDialogs real;
    double zoom = 0;
    int shownWidth = 0, room = 0;
    bool onScreen = false;
    qctest::ModalDialogDriver driver([&](QWidget* dialog) {
        auto* preview = qobject_cast<report::PreviewDialog*>(dialog);
        ASSERT_NE(preview, nullptr);
        ASSERT_EQ(dialog->screen()->geometry().size(), QSize(1280, 1024));
        zoom = preview->zoomFactor();
        shownWidth = preview->shownPageWidth();
        room = preview->pageRoom();
        onScreen = qctest::onItsScreen(dialog);
        for (int i = 0; i < 2 && dialog->isVisible(); ++i) QTest::keyClick(dialog, Qt::Key_Escape);
    });
    EXPECT_EQ(lines.r.runPreview(), report::RunOutcome::Previewed);
    EXPECT_TRUE(driver.done());
    // The page's width across the window: all of it in sight, little room left beside it.
    EXPECT_LE(shownWidth, room);
    EXPECT_GE(shownWidth, room * 9 / 10);
    // At nine tenths of the page's own size the report's 8-point lines stand 9 pixels high.
    EXPECT_GE(zoom, 0.9);
    EXPECT_TRUE(onScreen);
}

}  // namespace
