/*
 * Maps help context numbers to HTML pages in one configured folder and opens them. A number
 * becomes "<number>.html", a missing page falls back to index.html, and when neither is found a
 * message box says that help is not installed. The folder and the opener are function-local
 * statics shared by every call.
 */
#include "platform/ui/help_router.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QVariant>
#include <QWidget>

#include "platform/ui/message_box.h"

namespace ui {

namespace {

QString& folderSetting()
{
    static QString folder;
    return folder;
}

ShellOpener& openerSetting()
{
    static ShellOpener opener;
    return opener;
}

const QString kContentsPage = QStringLiteral("index.html");

// Empty when no folder is set or the name is not a regular file there; otherwise the absolute
// path.
QString pagePath(const QString& name)
{
    const QString folder = folderSetting();
    if (folder.isEmpty()) return {};
    const QFileInfo page(QDir(folder).filePath(name));
    return page.isFile() ? page.absoluteFilePath() : QString();
}

bool openPage(const QString& name, QWidget* parent)
{
    QString path = pagePath(name);
    if (path.isEmpty()) path = pagePath(kContentsPage);
    if (path.isEmpty()) {
        showMessageBox(helpNotInstalledMessage(), QStringLiteral("Help"), MB_OK | MB_ICONINFORMATION, parent);
        return false;
    }
    return shellOpen(QUrl::fromLocalFile(path));
}

}  // namespace

void setHelpFolder(const QString& folder)
{
    folderSetting() = folder;
}

QString helpFolder()
{
    return folderSetting();
}

bool showHelpContext(int context, QWidget* parent)
{
    // Zero and negative numbers have no page of their own and go to the contents.
    if (context <= 0) return showHelpContents(parent);
    return openPage(QString::number(context) + QStringLiteral(".html"), parent);
}

bool showHelpContents(QWidget* parent)
{
    return openPage(kContentsPage, parent);
}

int helpContextOf(const QWidget* widget)
{
    // Stops at the enclosing window, so a dialog never takes its owner's context; a value that is
    // not a number, or is not positive, counts as unset.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        bool ok = false;
        const int context = w->property("helpContext").toInt(&ok);
        if (ok && context > 0) return context;
        if (w->isWindow()) break;
    }
    return 0;
}

ShellOpener setShellOpener(ShellOpener opener)
{
    ShellOpener previous = std::move(openerSetting());
    openerSetting() = std::move(opener);
    return previous;
}

bool shellOpen(const QUrl& url)
{
    // An empty opener tests false here, which is what puts QDesktopServices back in charge.
    if (const ShellOpener& opener = openerSetting()) return opener(url);
    return QDesktopServices::openUrl(url);
}

QString helpNotInstalledMessage()
{
    return QStringLiteral("The help for this program is not installed on this computer.");
}

}  // namespace ui
