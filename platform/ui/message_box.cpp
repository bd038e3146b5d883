/*
 * Builds message boxes from Windows-style MB_ flag combinations. messageBoxLayout decodes the
 * flags into buttons, icon, default and escape button. showMessageBox either passes the raw flags
 * to an installed responder or shows a QMessageBox laid out from that decoding, then maps the
 * pressed Qt button back to its ID code. showErrorMessage wraps it for errors nobody handled.
 */
#include "platform/ui/message_box.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <algorithm>

#include "platform/ui/responder.h"

namespace ui {

namespace {

// Button kinds 6 to 15 fall to the default and give a single OK.
std::vector<int> buttonsFor(unsigned type) {
    switch (type) {
        case MB_OKCANCEL:
            return {IDOK, IDCANCEL};
        case MB_ABORTRETRYIGNORE:
            return {IDABORT, IDRETRY, IDIGNORE};
        case MB_YESNOCANCEL:
            return {IDYES, IDNO, IDCANCEL};
        case MB_YESNO:
            return {IDYES, IDNO};
        case MB_RETRYCANCEL:
            return {IDRETRY, IDCANCEL};
        case MB_OK:
        default:
            return {IDOK};
    }
}

// Only the four exact icon values map; 0x50 and up give no icon.
QMessageBox::Icon iconFor(unsigned icon) {
    switch (icon) {
        case MB_ICONSTOP:
            return QMessageBox::Critical;
        case MB_ICONQUESTION:
            return QMessageBox::Question;
        case MB_ICONEXCLAMATION:
            return QMessageBox::Warning;
        case MB_ICONINFORMATION:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

QMessageBox::StandardButton standardButtonFor(int code) {
    switch (code) {
        case IDOK:
            return QMessageBox::Ok;
        case IDCANCEL:
            return QMessageBox::Cancel;
        case IDABORT:
            return QMessageBox::Abort;
        case IDRETRY:
            return QMessageBox::Retry;
        case IDIGNORE:
            return QMessageBox::Ignore;
        case IDYES:
            return QMessageBox::Yes;
        case IDNO:
            return QMessageBox::No;
        default:
            return QMessageBox::NoButton;
    }
}

bool has(const std::vector<int>& buttons, int code) {
    return std::find(buttons.begin(), buttons.end(), code) != buttons.end();
}

}  // namespace

MessageBoxLayout messageBoxLayout(unsigned flags) {
    MessageBoxLayout layout;
    layout.buttons = buttonsFor(flags & MB_TYPEMASK);
    layout.icon = iconFor(flags & MB_ICONMASK);

    // The third nibble is an index. MB_DEFBUTTON2 (0x100) gives 1, so MB_YESNO | MB_DEFBUTTON2
    // makes No the default. MB_DEFBUTTON3 on MB_OK gives 2, past the only button, so OK stays the
    // default.
    const std::size_t defaultIndex = (flags & MB_DEFMASK) >> 8;
    layout.defaultButton = defaultIndex < layout.buttons.size() ? layout.buttons[defaultIndex]
                                                                : layout.buttons.front();

    // Cancel is checked first, so MB_YESNOCANCEL escapes to Cancel rather than No, and
    // MB_ABORTRETRYIGNORE escapes to Abort.
    if (has(layout.buttons, IDCANCEL)) {
        layout.escapeButton = IDCANCEL;
    } else if (has(layout.buttons, IDNO)) {
        layout.escapeButton = IDNO;
    } else if (has(layout.buttons, IDABORT)) {
        layout.escapeButton = IDABORT;
    } else {
        layout.escapeButton = IDOK;
    }
    return layout;
}

QString buttonCodeName(int code) {
    switch (code) {
        case IDOK:
            return QStringLiteral("OK");
        case IDCANCEL:
            return QStringLiteral("Cancel");
        case IDABORT:
            return QStringLiteral("Abort");
        case IDRETRY:
            return QStringLiteral("Retry");
        case IDIGNORE:
            return QStringLiteral("Ignore");
        case IDYES:
            return QStringLiteral("Yes");
        case IDNO:
            return QStringLiteral("No");
        default:
            return QStringLiteral("button %1").arg(code);
    }
}

int showMessageBox(const QString& text, const QString& caption, unsigned flags, QWidget* parent) {
    // A responder gets the flags unchanged, and its answer is returned directly.
    if (Responder* r = responder()) return r->messageBox(text, caption, flags);

    const MessageBoxLayout layout = messageBoxLayout(flags);
    QMessageBox box(layout.icon, caption, text, QMessageBox::NoButton, parent);

    // Each Qt button is paired with its code, because clickedButton() gives back the widget and
    // the code is looked up from it afterwards.
    std::vector<std::pair<QAbstractButton*, int>> buttons;
    for (int code : layout.buttons) {
        QPushButton* button = box.addButton(standardButtonFor(code));
        buttons.emplace_back(button, code);
        if (code == layout.defaultButton) box.setDefaultButton(button);
        if (code == layout.escapeButton) box.setEscapeButton(button);
    }

    box.exec();

    QAbstractButton* clicked = box.clickedButton();
    for (const auto& [button, code] : buttons) {
        if (button == clicked) return code;
    }
    // When no listed button was clicked, as when the window is closed, the escape code is
    // returned.
    return layout.escapeButton;
}

void showErrorMessage(const QString& text)
{
    // The box must not itself end the program: anything it throws is dropped.
    try {
        showMessageBox(text, QCoreApplication::applicationName(), MB_OK | MB_ICONSTOP, QApplication::activeWindow());
    } catch (...) {
    }
}

}  // namespace ui
