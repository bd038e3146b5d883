// Starts the real program on a virtual X server, waits for its main window,
// takes a screenshot and closes the window the way a user does.

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include "x11_display.h"
#include "xvfb_server.h"

namespace {

const QString kTitle = QStringLiteral("Quorvane Professional");
constexpr int kWindowTimeoutMs = 20000;
constexpr int kExitTimeoutMs = 10000;

// Share of the rectangle's pixels that differ from the given colour.
double shareDifferentFrom(const QImage& image, const QRect& rect, QRgb colour) {
    const QRect area = rect.intersected(image.rect());
    if (area.isEmpty()) return 0.0;
    qint64 different = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.pixel(x, y) != colour) ++different;
        }
    }
    return static_cast<double>(different) / (static_cast<double>(area.width()) * area.height());
}

int distinctColours(const QImage& image, int enough) {
    QSet<QRgb> colours;
    for (int y = 0; y < image.height() && colours.size() < enough; ++y) {
        for (int x = 0; x < image.width() && colours.size() < enough; ++x) {
            colours.insert(image.pixel(x, y));
        }
    }
    return static_cast<int>(colours.size());
}

QProcessEnvironment programEnvironment(const QString& display, const QString& home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/.local/state"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/.runtime"));
    return env;
}

TEST(ProgramWindow, OpensShowsItsWindowAndExitsWhenTheUserClosesIt) {
    XvfbServer xvfb(QStringLiteral(QC_XVFB_EXECUTABLE));
    QString error;
    ASSERT_TRUE(xvfb.start(&error)) << error.toStdString();
    X11Display x(xvfb.display());
    ASSERT_TRUE(x.isOpen()) << "cannot connect to " << xvfb.display().toStdString();
    const QImage emptyScreen = x.grabScreen();
    ASSERT_FALSE(emptyScreen.isNull());
    const QRgb background = emptyScreen.pixel(0, 0);

    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/qc-app-home-XXXXXX"));
    ASSERT_TRUE(home.isValid());
    QDir().mkpath(home.filePath(QStringLiteral(".runtime")));
    QFile::setPermissions(home.filePath(QStringLiteral(".runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcess program;
    program.setProcessEnvironment(programEnvironment(xvfb.display(), home.path()));
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.setWorkingDirectory(home.path());
    program.start(QStringLiteral(QC_PROGRAM), {});
    ASSERT_TRUE(program.waitForStarted(5000)) << program.errorString().toStdString();

    // Wait until the window is on screen and has painted itself over the
    // black root.
    X11Display::WindowId window = 0;
    QRect frame;
    QImage screen;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        ASSERT_EQ(program.state(), QProcess::Running)
            << "the program ended before showing its window, exit code " << program.exitCode();
        window = x.findViewableWindow(kTitle);
        if (window) {
            frame = x.geometry(window);
            screen = x.grabScreen();
            if (shareDifferentFrom(screen, frame, background) > 0.9) break;
        }
        ASSERT_LT(clock.elapsed(), kWindowTimeoutMs) << (window ? "the window never painted itself"
                                                                : "no window titled \"Quorvane "
                                                                  "Professional\" appeared");
        program.waitForFinished(100);
    }
    EXPECT_GE(frame.width(), 200);
    EXPECT_GE(frame.height(), 100);

    // The screenshot, written and read back as a PNG.
    const QString png = QStringLiteral(QC_SCREENSHOT_PATH);
    QFile::remove(png);
    ASSERT_TRUE(screen.save(png, "PNG")) << png.toStdString();
    EXPECT_GT(QFileInfo(png).size(), 0);
    const QImage saved(png);
    ASSERT_FALSE(saved.isNull()) << png.toStdString();
    EXPECT_EQ(saved.size(), screen.size());
    EXPECT_GE(distinctColours(saved, 2), 2) << "the screenshot is a single flat colour";
    EXPECT_GT(shareDifferentFrom(saved, frame, background), 0.9);

    // Close it as a user does: the window manager's close request.
    ASSERT_TRUE(x.acceptsDeleteWindow(window));
    x.sendDeleteWindow(window);
    ASSERT_TRUE(program.waitForFinished(kExitTimeoutMs))
        << "the program did not exit within " << kExitTimeoutMs << " ms of closing its window";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(x.findViewableWindow(kTitle), 0u);
}

}  // namespace
