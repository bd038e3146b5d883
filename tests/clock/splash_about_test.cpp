// The splash and the about box.

#include <QEnterEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "clock_fixture.h"
#include "support/modal_dialog_driver.h"

namespace {

class SplashTest : public ::testing::Test {
protected:
    TSplashForm m_splash;
};

TEST_F(SplashTest, FadesFromOpaqueByTwoAStepAndClosesAtTheTickAfterZero)
{
    // Showing sets the value to fully opaque and starts both timers.
    m_splash.show();
    EXPECT_EQ(m_splash.AlphaBlendValue, 255);
    EXPECT_TRUE(m_splash.Timer->isActive());
    EXPECT_TRUE(m_splash.AlphaTimer->isActive());
    // Both timers are stopped so the test drives every fade tick by hand, independent of timing.
    m_splash.Timer->stop();
    m_splash.AlphaTimer->stop();

    QList<int> values;
    // The limit of 1000 ends the loop if the splash never closes.
    while (m_splash.isVisible() && values.size() < 1000) {
        values << m_splash.AlphaBlendValue;
        m_splash.AlphaTimerTimer();
    }
    // 255, 253 ... 3, 1, then 0, and the tick that finds 0 closes.
    ASSERT_EQ(values.size(), 129);
    EXPECT_EQ(values.mid(0, 3), (QList<int>{255, 253, 251}));
    EXPECT_EQ(values.mid(125), (QList<int>{5, 3, 1, 0}));
    EXPECT_FALSE(m_splash.isVisible());
}

TEST_F(SplashTest, EveryShowingStartsOpaqueAndTheTimersStopWithTheSplash)
{
    // A closing timer of 0 ms against a fade of 60 s means the closing timer fires first.
    m_splash.Timer->setInterval(0);
    m_splash.AlphaTimer->setInterval(60'000);
    // exec blocks until the closing timer shuts the splash.
    m_splash.exec();
    EXPECT_EQ(m_splash.AlphaBlendValue, 255) << "closed by the timer before any fading";
    EXPECT_FALSE(m_splash.Timer->isActive());
    EXPECT_FALSE(m_splash.AlphaTimer->isActive());

    // Shown again after a fade to nothing: opaque again.
    m_splash.AlphaBlendValue = 0;
    m_splash.setWindowOpacity(0.0);
    m_splash.show();
    EXPECT_EQ(m_splash.AlphaBlendValue, 255);
    EXPECT_DOUBLE_EQ(m_splash.windowOpacity(), 1.0);
    m_splash.close();
}

// The fade's 129 ticks of 1 ms are timed to end well inside the closing timer's
// 1500 ms, and a real showing fades and closes by itself. Which of the two closes
// it on a busy machine is the machine's business, so nothing here is timed.
TEST_F(SplashTest, TheFadeIsTimedToCloseTheSplashBeforeItsTimer)
{
    EXPECT_EQ(m_splash.Timer->interval(), 1500);
    EXPECT_EQ(m_splash.AlphaTimer->interval(), 1);
    // 129 ticks of 1 ms is 129 ms, well under the 1500 ms of the closing timer.
    EXPECT_LT(129 * m_splash.AlphaTimer->interval(), m_splash.Timer->interval());
    m_splash.exec();
    EXPECT_FALSE(m_splash.isVisible());
    EXPECT_LT(m_splash.AlphaBlendValue, 255) << "it faded while it was shown";
}

class AboutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The stub records each URL and reports success. The opener it replaces is kept and put
        // back in TearDown, so later tests get the usual one.
        m_previous = ui::setShellOpener([this](const QUrl& url) {
            m_opened << url;
            return true;
        });
    }
    void TearDown() override { ui::setShellOpener(m_previous); }

    QList<QUrl> m_opened;
    ui::ShellOpener m_previous;
    TAboutForm m_about;
};

TEST_F(AboutTest, TheWebAddressTurnsBlueUnderThePointerAndOpensThePageWithoutClosing)
{
    int result = -1;
    qctest::ModalDialogDriver driver([&](QWidget* dialog) {
        auto* url = dialog->findChild<QLabel*>(QStringLiteral("URLLabel"));
        const QColor own = url->palette().color(QPalette::WindowText);
        ASSERT_NE(own, QColor(Qt::blue));
        // Enter and leave events are sent directly, since no real pointer moves over the label.
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QCoreApplication::sendEvent(url, &enter);
        EXPECT_EQ(url->palette().color(QPalette::WindowText), QColor(Qt::blue));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(url, &leave);
        EXPECT_EQ(url->palette().color(QPalette::WindowText), own);

        QTest::mouseClick(url, Qt::LeftButton);
        EXPECT_TRUE(dialog->isVisible()) << "the box stays open";
        EXPECT_EQ(m_opened, QList<QUrl>{QUrl(TAboutForm::MakerWebAddress)});
        dialog->findChild<QPushButton*>(QStringLiteral("CloseButton"))->click();
    });
    result = m_about.exec();
    EXPECT_TRUE(driver.done());
    // The Close button ends the box as rejected.
    EXPECT_EQ(result, QDialog::Rejected);
}

TEST_F(AboutTest, TechSupportOpensTheSupportPageAndClosesTheBox)
{
    qctest::ModalDialogDriver driver([&](QWidget* dialog) {
        dialog->findChild<QPushButton*>(QStringLiteral("SupportButton"))->click();
    });
    // The support button ends the box as accepted after opening its page.
    EXPECT_EQ(m_about.exec(), QDialog::Accepted);
    EXPECT_EQ(m_opened, QList<QUrl>{QUrl(TAboutForm::SupportWebAddress)});
    EXPECT_EQ(m_about.windowTitle(), QStringLiteral("Quorvane"));
    EXPECT_TRUE(m_about.windowFlags() & Qt::FramelessWindowHint);
}

}  // namespace
