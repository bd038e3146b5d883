#pragma once

#include <QImage>
#include <QRect>
#include <QString>

struct _XDisplay;

// A plain Xlib connection for looking at and acting on another program's
// windows the way a window manager or a user would.
class X11Display {
public:
    using WindowId = unsigned long;

    explicit X11Display(const QString& name);
    ~X11Display();
    X11Display(const X11Display&) = delete;
    X11Display& operator=(const X11Display&) = delete;

    bool isOpen() const { return m_display != nullptr; }

    // A viewable window with exactly this title (_NET_WM_NAME, else WM_NAME),
    // searched from the root down; 0 when there is none.
    WindowId findViewableWindow(const QString& title);
    // Position and size in screen coordinates.
    QRect geometry(WindowId window);
    // Whether the window takes part in WM_DELETE_WINDOW (closes on request).
    bool acceptsDeleteWindow(WindowId window);
    // What a window manager sends when the user clicks the close button.
    void sendDeleteWindow(WindowId window);
    // The whole screen as it is now.
    QImage grabScreen();

    // Gives the window the keyboard focus, as a window manager does when the
    // user clicks into it.
    void setInputFocus(WindowId window);
    // Modifier keys held with a key (the X server's masks).
    static constexpr unsigned int kShift = 1u << 0;
    static constexpr unsigned int kControl = 1u << 2;
    static constexpr unsigned int kAlt = 1u << 3;
    // A key press and release on the window, as the server delivers them to the
    // window with the focus. keyName is the X name of the key ("a", "Return",
    // "F1" ...).
    void sendKey(WindowId window, const char* keyName, unsigned int modifiers = 0);
    // Types plain text (letters and digits) key by key.
    void typeText(WindowId window, const QString& text);
    // The text of the clipboard (the CLIPBOARD selection) as its owner hands it
    // out; empty when nobody owns it or no answer came within the time.
    QString clipboardText(int timeoutMs);

private:
    WindowId findIn(WindowId parent, const QString& title, int depth);
    QString titleOf(WindowId window);

    _XDisplay* m_display = nullptr;
};
