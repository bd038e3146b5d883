#pragma once

#include <QString>
#include <QUrl>
#include <functional>

class QWidget;

namespace ui {

// The program's help: a folder of HTML pages, one per help context number
// ("10140.html") and "index.html" for the contents. Every help request of the
// program names its context number and comes through here; the router knows
// nothing of what the numbers stand for.
//
// A request for a number without a page of its own shows the contents; when no
// help is installed at all, a short message says so (through the message-box
// responder, see message_box.h).

// The folder of the pages; empty: no help installed.
void setHelpFolder(const QString& folder);
QString helpFolder();

// The page of a context number, or the contents when there is none; false (after
// the message) when no help is installed or the page could not be opened.
bool showHelpContext(int context, QWidget* parent = nullptr);
// The contents page.
bool showHelpContents(QWidget* parent = nullptr);

// The help context of a widget: its own "helpContext" property, else that of the
// nearest parent that has one; 0 when none has.
int helpContextOf(const QWidget* widget);

// Opens a web address or a local file the way the desktop opens it (the browser
// for pages). Tests install their own opener, which gets every address instead;
// setShellOpener returns the one installed before, and an empty function puts
// the desktop's back.
using ShellOpener = std::function<bool(const QUrl& url)>;
ShellOpener setShellOpener(ShellOpener opener);
bool shellOpen(const QUrl& url);

// The text of the message shown when no help is installed.
QString helpNotInstalledMessage();

}  // namespace ui
