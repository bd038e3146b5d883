/*
 * Tests help routing. The fixture swaps the process-wide shell opener for one that records URLs
 * and points the help folder at a temporary directory, then restores both in TearDown. Pages are
 * files named after a help number; showHelpContext opens that page, or index.html when it has
 * none, and a missing folder or missing pages bring up the not-installed message. helpContextOf
 * takes a widget's help number from itself or its nearest owner.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWidget>

#include "platform/ui/help_router.h"
#include "platform/ui/message_box.h"
#include "support/qt_printers.h"
#include "support/scripted_responder.h"

namespace {

class HelpRouterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        // setShellOpener returns the opener it replaces, which TearDown puts back.
        m_previousOpener = ui::setShellOpener([this](const QUrl& url) {
            m_opened << url;
            return true;
        });
        m_previousFolder = ui::helpFolder();
        ui::setHelpFolder(m_folder.path());
    }
    void TearDown() override
    {
        ui::setShellOpener(m_previousOpener);
        ui::setHelpFolder(m_previousFolder);
    }

    // Writes a stub page, which is all the router needs to count a page as installed.
    void install(const QString& page)
    {
        QFile file(m_folder.filePath(page));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<html></html>");
    }
    QUrl page(const QString& name) const { return QUrl::fromLocalFile(m_folder.filePath(name)); }

    qctest::ScriptedResponder m_responder;
    QTemporaryDir m_folder;
    QList<QUrl> m_opened;
    ui::ShellOpener m_previousOpener;
    QString m_previousFolder;
};

TEST_F(HelpRouterTest, WithoutHelpInstalledEveryRequestSaysSo)
{
    m_responder.expectMessage(ui::helpNotInstalledMessage(), ui::IDOK, ui::MB_OK | ui::MB_ICONINFORMATION);
    // The first request also checks the message's button and icon flags; the later ones check only
    // the text and answer.
    EXPECT_FALSE(ui::showHelpContext(10140));
    m_responder.expectMessage(ui::helpNotInstalledMessage(), ui::IDOK);
    EXPECT_FALSE(ui::showHelpContents());

    // With no folder set, an index.html in the old folder must not count as installed help.
    ui::setHelpFolder(QString());
    install(QStringLiteral("index.html"));
    m_responder.expectMessage(ui::helpNotInstalledMessage(), ui::IDOK);
    EXPECT_FALSE(ui::showHelpContext(10140)) << "no folder set: no help, whatever lies around";
    EXPECT_TRUE(m_opened.isEmpty());
}

TEST_F(HelpRouterTest, EachNumberOpensItsPageAndOneWithoutAPageTheContents)
{
    install(QStringLiteral("index.html"));
    install(QStringLiteral("100050.html"));
    EXPECT_TRUE(ui::showHelpContext(100050));
    // 21050 has no page and 0 names none, so both fall back to index.html.
    EXPECT_TRUE(ui::showHelpContext(21050));
    EXPECT_TRUE(ui::showHelpContext(0));
    EXPECT_TRUE(ui::showHelpContents());
    EXPECT_EQ(m_opened, (QList<QUrl>{page(QStringLiteral("100050.html")), page(QStringLiteral("index.html")),
                                     page(QStringLiteral("index.html")), page(QStringLiteral("index.html"))}));
}

TEST_F(HelpRouterTest, AControlTakesTheHelpNumberOfItsNearestOwner)
{
    QWidget window;
    window.setProperty("helpContext", 10140);
    QWidget group(&window);
    QPushButton own(&group);
    own.setProperty("helpContext", 100050);
    QPushButton plain(&group);
    EXPECT_EQ(ui::helpContextOf(&own), 100050);
    EXPECT_EQ(ui::helpContextOf(&plain), 10140);
    EXPECT_EQ(ui::helpContextOf(nullptr), 0);

    // A widget with the Qt::Dialog flag is a window of its own, so it does not take the window's
    // number.
    QWidget dialog(&window, Qt::Dialog);  // a window of its own does not take its owner's number
    EXPECT_EQ(ui::helpContextOf(&dialog), 0);
}

}  // namespace
