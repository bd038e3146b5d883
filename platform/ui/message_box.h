#pragma once

#include <QMessageBox>
#include <QString>
#include <vector>

class QWidget;

namespace ui {

// Message box flags, with the values the Windows API gives them so that callers
// can write the same combinations (MB_YESNO | MB_ICONSTOP | MB_DEFBUTTON2 = 0x114).
inline constexpr unsigned MB_OK = 0x0;
inline constexpr unsigned MB_OKCANCEL = 0x1;
inline constexpr unsigned MB_ABORTRETRYIGNORE = 0x2;
inline constexpr unsigned MB_YESNOCANCEL = 0x3;
inline constexpr unsigned MB_YESNO = 0x4;
inline constexpr unsigned MB_RETRYCANCEL = 0x5;
inline constexpr unsigned MB_TYPEMASK = 0xF;

inline constexpr unsigned MB_ICONSTOP = 0x10;
inline constexpr unsigned MB_ICONERROR = MB_ICONSTOP;
inline constexpr unsigned MB_ICONHAND = MB_ICONSTOP;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONEXCLAMATION = 0x30;
inline constexpr unsigned MB_ICONWARNING = MB_ICONEXCLAMATION;
inline constexpr unsigned MB_ICONINFORMATION = 0x40;
inline constexpr unsigned MB_ICONASTERISK = MB_ICONINFORMATION;
inline constexpr unsigned MB_ICONMASK = 0xF0;

inline constexpr unsigned MB_DEFBUTTON1 = 0x000;
inline constexpr unsigned MB_DEFBUTTON2 = 0x100;
inline constexpr unsigned MB_DEFBUTTON3 = 0x200;
inline constexpr unsigned MB_DEFMASK = 0xF00;

// Codes of the pressed button, as returned by showMessageBox().
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// What a message box with the given flags looks like and how it answers.
struct MessageBoxLayout {
    std::vector<int> buttons;  // button codes, left to right
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int defaultButton = IDOK;  // pressed by Enter
    int escapeButton = IDOK;   // returned for Escape or closing the window
};

// Pure mapping of the flags: buttons from the low nibble (unknown values give a
// single OK), icon from the second nibble, default button from the third (a
// default beyond the last button falls back to the first). Escape and closing
// give Cancel when there is one, else No, else Abort, else OK. Other bits
// (modality, foreground) are ignored.
MessageBoxLayout messageBoxLayout(unsigned flags);

// Human-readable name of a button code ("Yes", "Cancel" ...), for diagnostics.
QString buttonCodeName(int code);

// Shows a modal message box built from the flags and returns the code of the
// pressed button. With a responder installed (see responder.h) the responder
// answers and no widget is shown.
int showMessageBox(const QString& text, const QString& caption, unsigned flags,
                   QWidget* parent = nullptr);

// The application's display of an error nobody handled: the message under the
// application's name, stop icon, OK, over the active window. Never throws.
void showErrorMessage(const QString& text);

}  // namespace ui
