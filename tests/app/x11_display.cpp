/*
 * Wraps a raw Xlib connection for the window tests. It can find a viewable window by title, read
 * its place on the screen, grab the whole screen as a QImage, send keys and the close request, and
 * read the clipboard. The constructor installs an error handler that swallows X errors before it
 * opens the display, so requests on vanished windows simply fail. findViewableWindow, grabScreen
 * and clipboardText return empty results when there is no connection, while the other methods
 * expect the display to be open. The window search walks the tree recursively, reading each title
 * from the UTF-8 property first and falling back to the older name.
 */
#include "x11_display.h"

#include <poll.h>

#include <algorithm>

#include <QByteArray>
#include <QElapsedTimer>
#include <QImage>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// Windows may vanish between two requests; Xlib's default handler would end
// the test program on the resulting BadWindow.
int ignoreXErrors(Display*, XErrorEvent*) {
    return 0;
}

// Counts the zero bits below the lowest set bit: 0xFF00 gives 8, and a zero mask gives 0.
int shiftOf(unsigned long mask) {
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

}  // namespace

X11Display::X11Display(const QString& name) {
    // The handler is process-wide in Xlib, so it covers every connection, not just this one.
    XSetErrorHandler(ignoreXErrors);
    m_display = XOpenDisplay(name.toLocal8Bit().constData());
}

X11Display::~X11Display() {
    if (m_display) XCloseDisplay(m_display);
}

QString X11Display::titleOf(WindowId window) {
    Atom netWmName = XInternAtom(m_display, "_NET_WM_NAME", False);
    Atom utf8 = XInternAtom(m_display, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    QString title;
    // Asks for up to 1024 32-bit units (4096 bytes) of _NET_WM_NAME as UTF8_STRING. count is the
    // number of 8-bit items actually returned.
    if (XGetWindowProperty(m_display, window, netWmName, 0, 1024, False, utf8, &type, &format,
                           &count, &after, &data) == Success &&
        data) {
        if (type == utf8 && format == 8) {
            title = QString::fromUtf8(reinterpret_cast<const char*>(data),
                                      static_cast<qsizetype>(count));
        }
        // Xlib allocated the buffer, so it is freed even when the type or format did not match.
        XFree(data);
    }
    // Windows without a UTF-8 name fall back to WM_NAME, decoded in the local encoding.
    if (title.isEmpty()) {
        char* name = nullptr;
        if (XFetchName(m_display, window, &name) && name) {
            title = QString::fromLocal8Bit(name);
            XFree(name);
        }
    }
    return title;
}

X11Display::WindowId X11Display::findIn(WindowId parent, const QString& title, int depth) {
    Window root = 0;
    Window parentOfParent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // A failed query, as on a window that has just vanished, reports nothing found for this
    // branch.
    if (!XQueryTree(m_display, parent, &root, &parentOfParent, &children, &count)) return 0;
    WindowId found = 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(m_display, children[i], &attributes)) continue;
        // An unmapped window is skipped together with its whole subtree, since the search never
        // recurses into it.
        if (attributes.map_state != IsViewable) continue;
        if (titleOf(children[i]) == title) {
            found = children[i];
        } else if (depth < 3) {
            found = findIn(children[i], title, depth + 1);
        }
    }
    if (children) XFree(children);
    return found;
}

X11Display::WindowId X11Display::findViewableWindow(const QString& title) {
    if (!m_display) return 0;
    return findIn(DefaultRootWindow(m_display), title, 0);
}

QRect X11Display::geometry(WindowId window) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(m_display, window, &attributes)) return {};
    int x = 0;
    int y = 0;
    Window child = 0;
    // Translating the window's origin to root coordinates gives its screen position. The size
    // comes from the attributes and excludes the border.
    XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), 0, 0, &x, &y, &child);
    return QRect(x, y, attributes.width, attributes.height);
}

bool X11Display::acceptsDeleteWindow(WindowId window) {
    Atom deleteWindow = XInternAtom(m_display, "WM_DELETE_WINDOW", False);
    Atom* protocols = nullptr;
    int count = 0;
    bool found = false;
    if (XGetWMProtocols(m_display, window, &protocols, &count)) {
        // Once set, found stays true while the loop goes through the rest of the listed protocols.
        for (int i = 0; i < count; ++i) found = found || protocols[i] == deleteWindow;
        XFree(protocols);
    }
    return found;
}

void X11Display::sendDeleteWindow(WindowId window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    // WM_DELETE_WINDOW in the first data slot is the ICCCM form of the request to close a window.
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask, the event goes to the client that created the window.
    XSendEvent(m_display, window, False, NoEventMask, &event);
    XFlush(m_display);
}

QImage X11Display::grabScreen() {
    if (!m_display) return {};
    const int screen = DefaultScreen(m_display);
    const int width = DisplayWidth(m_display, screen);
    const int height = DisplayHeight(m_display, screen);
    XImage* image =
        XGetImage(m_display, DefaultRootWindow(m_display), 0, 0, static_cast<unsigned>(width),
                  static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image) return {};

    const unsigned long redMask = image->red_mask;
    const unsigned long greenMask = image->green_mask;
    const unsigned long blueMask = image->blue_mask;
    // Each channel is scaled from its mask's range to 0..255. With mask 0xF800 (shift 11, max 31),
    // a value of 31 gives 255 and 16 gives 131.
    const int redShift = shiftOf(redMask);
    const int greenShift = shiftOf(greenMask);
    const int blueShift = shiftOf(blueMask);
    auto channel = [](unsigned long pixel, unsigned long mask, int shift) {
        const unsigned long max = mask >> shift;
        // A zero mask yields 0 instead of dividing by zero.
        return max ? static_cast<int>(((pixel & mask) >> shift) * 255 / max) : 0;
    };

    QImage result(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // Reading through XGetPixel handles whatever depth and byte order the server's image
            // uses.
            const unsigned long pixel = XGetPixel(image, x, y);
            line[x] = qRgb(channel(pixel, redMask, redShift), channel(pixel, greenMask, greenShift),
                           channel(pixel, blueMask, blueShift));
        }
    }
    XDestroyImage(image);
    return result;
}

void X11Display::setInputFocus(WindowId window) {
    // RevertToParent moves the focus to the parent if this window goes away.
    XSetInputFocus(m_display, window, RevertToParent, CurrentTime);
    XFlush(m_display);
}

void X11Display::sendKey(WindowId window, const char* keyName, unsigned int modifiers) {
    XEvent event{};
    event.xkey.display = m_display;
    event.xkey.window = window;
    event.xkey.root = DefaultRootWindow(m_display);
    event.xkey.subwindow = None;
    event.xkey.time = CurrentTime;
    event.xkey.x = event.xkey.y = event.xkey.x_root = event.xkey.y_root = 1;
    event.xkey.same_screen = True;
    event.xkey.state = modifiers;
    // The key is named by its keysym string, such as "Return" or "a", and the keycode comes from
    // the server's current keymap.
    event.xkey.keycode = XKeysymToKeycode(m_display, XStringToKeysym(keyName));
    event.type = KeyPress;
    // Press and release are sent as synthetic events straight to the window, with modifiers given
    // as state bits instead of separate modifier presses.
    XSendEvent(m_display, window, True, KeyPressMask, &event);
    event.type = KeyRelease;
    XSendEvent(m_display, window, True, KeyReleaseMask, &event);
    XFlush(m_display);
}

void X11Display::typeText(WindowId window, const QString& text) {
    for (const QChar c : text) {
        // Each character is sent as the keysym named by itself, which works for letters and
        // digits, and capitals add Shift: "q7z" sends q, 7 and z with no modifier.
        const QByteArray name(1, c.toLatin1());
        sendKey(window, name.constData(), c.isUpper() ? kShift : 0);
    }
}

QString X11Display::clipboardText(int timeoutMs) {
    if (!m_display) return {};
    const Window requestor =
        XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(m_display, "CLIPBOARD", False);
    const Atom utf8 = XInternAtom(m_display, "UTF8_STRING", False);
    const Atom property = XInternAtom(m_display, "QC_CLIPBOARD", False);
    // Asks the clipboard owner to store its text as UTF-8 in the QC_CLIPBOARD property of that
    // window, and the answer arrives as SelectionNotify.
    XConvertSelection(m_display, clipboard, utf8, property, requestor, CurrentTime);
    XFlush(m_display);

    QString text;
    bool answered = false;
    QElapsedTimer clock;
    clock.start();
    while (!answered && clock.elapsed() < timeoutMs) {
        XEvent event;
        if (XCheckTypedWindowEvent(m_display, requestor, SelectionNotify, &event)) {
            answered = true;
            // Property None means there is no owner or the owner refused, so the text stays empty.
            if (event.xselection.property == None) break;
            Atom type = 0;
            int format = 0;
            unsigned long count = 0;
            unsigned long after = 0;
            unsigned char* data = nullptr;
            // The property is deleted as it is read, and 65536 units allow up to 262144 bytes.
            if (XGetWindowProperty(m_display, requestor, property, 0, 65536, True, AnyPropertyType, &type,
                                   &format, &count, &after, &data) == Success &&
                data) {
                if (format == 8)
                    text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(count));
                XFree(data);
            }
            break;
        }
        // Wait for the server to say something, at most until the time is up.
        pollfd p{ConnectionNumber(m_display), POLLIN, 0};
        // This waits for the remaining time with a 1 ms floor: with a 500 ms timeout and 499 ms
        // elapsed, it waits 1 ms.
        poll(&p, 1, static_cast<int>(std::max<qint64>(1, timeoutMs - clock.elapsed())));
    }
    XDestroyWindow(m_display, requestor);
    XFlush(m_display);
    return text;
}
