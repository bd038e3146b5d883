#pragma once

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QTemporaryDir>
#include <QUrl>
#include <initializer_list>

#include "platform/ui/help_router.h"

namespace qctest {

// The program's own help router with a help folder holding a page for each of
// the given contexts, and an opener that notes what would be opened instead of
// starting a browser. Puts the previous folder and opener back when it ends.
class HelpCapture {
public:
    explicit HelpCapture(std::initializer_list<int> contexts)
    {
        for (int context : contexts) {
            QFile page(m_folder.filePath(QStringLiteral("%1.html").arg(context)));
            if (page.open(QIODevice::WriteOnly)) page.write("<html></html>");
        }
        m_previousFolder = ui::helpFolder();
        ui::setHelpFolder(m_folder.path());
        m_previousOpener = ui::setShellOpener([this](const QUrl& url) {
            m_opened << url;
            return true;
        });
    }
    ~HelpCapture()
    {
        ui::setShellOpener(m_previousOpener);
        ui::setHelpFolder(m_previousFolder);
    }
    HelpCapture(const HelpCapture&) = delete;
    HelpCapture& operator=(const HelpCapture&) = delete;

    // The file names of the pages opened, in order ("21050.html").
    QStringList openedPages() const
    {
        QStringList names;
        for (const QUrl& url : m_opened) names << QFileInfo(url.toLocalFile()).fileName();
        return names;
    }

private:
    QTemporaryDir m_folder;
    QString m_previousFolder;
    ui::ShellOpener m_previousOpener;
    QList<QUrl> m_opened;
};

}  // namespace qctest
