// Starts the real program on a virtual X server of the test's own, on a data
// folder prepared as an installation has it: the workstation file "QVNE.ini"
// beside the program pointing at a database made by the creation script. The
// program reads its workstation file from its own folder, so each test runs a
// copy of the program placed in a temporary folder of its own.

#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include "data/DatabaseScript.h"
#include "data/SettingsUnit.h"
#include "platform/engine/database.h"
#include "platform/engine/table.h"
#include "platform/ini/ini_file.h"
#include "support/qt_printers.h"
#include "x11_display.h"
#include "xvfb_server.h"

namespace {

const QString kTitle = QStringLiteral("Quorvane Professional");
const QString kSplashTitle = QStringLiteral("Quorvane");
constexpr int kWindowTimeoutMs = 20000;
constexpr int kExitTimeoutMs = 10000;
constexpr int kSplashGraceMs = 5000;
const QRgb kSplashColour = qRgb(0x80, 0x80, 0x00);  // the splash's olive panel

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
    env.remove(QStringLiteral("SESSION_MANAGER"));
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

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        ASSERT_TRUE(m_xvfb.start(&error)) << error.toStdString();
        m_x = std::make_unique<X11Display>(m_xvfb.display());
        ASSERT_TRUE(m_x->isOpen()) << "cannot connect to " << m_xvfb.display().toStdString();
        const QImage emptyScreen = m_x->grabScreen();
        ASSERT_FALSE(emptyScreen.isNull());
        m_background = emptyScreen.pixel(0, 0);

        ASSERT_TRUE(m_home.isValid());
        QDir().mkpath(m_home.filePath(QStringLiteral(".runtime")));
        QFile::setPermissions(m_home.filePath(QStringLiteral(".runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        // The program's folder: the program and its workstation file.
        ASSERT_TRUE(m_programFolder.isValid());
        m_program = m_programFolder.filePath(QStringLiteral("quorvane"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(QC_PROGRAM), m_program));
        ASSERT_TRUE(QFile::setPermissions(m_program, QFile::ReadOwner | QFile::WriteOwner |
                                                         QFile::ExeOwner));
        const QString workstationFile = m_programFolder.filePath(QStringLiteral("QVNE.ini"));

        // The database, made by the creation script with the workstation's table
        // password.
        ASSERT_TRUE(m_dataFolder.isValid());
        const QString dataPath = m_dataFolder.path() + u'/';
        TSettingsForm::SetWorkstationFileName(workstationFile);
        engine::Database db;
        db.setDirectory(dataPath);
        db.open();
        RunDatabaseCreationScript(db, TSettingsForm::TablePassword());
        db.close();
        TSettingsForm::SetWorkstationFileName(QString());
        ini::IniFile workstation(workstationFile);
        workstation.writeString(QStringLiteral("QVNE"), QStringLiteral("DP"), dataPath);
        workstation.save();
    }

    void TearDown() override {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(kExitTimeoutMs);
        }
    }

    // Starts the program and waits until its clock screen is on the screen,
    // painted, and the splash is gone.
    void launch() {
        m_process.setProcessEnvironment(programEnvironment(m_xvfb.display(), m_home.path()));
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_process.setWorkingDirectory(m_home.path());
        m_process.start(m_program, {});
        ASSERT_TRUE(m_process.waitForStarted(5000)) << m_process.errorString().toStdString();

        QElapsedTimer clock;
        clock.start();
        QElapsedTimer sinceWindow;
        bool splashSeen = false;
        for (;;) {
            ASSERT_EQ(m_process.state(), QProcess::Running)
                << "the program ended before showing its window, exit code " << m_process.exitCode();
            m_window = m_x->findViewableWindow(kTitle);
            if (m_window && !sinceWindow.isValid()) sinceWindow.start();
            const bool splash = m_x->findViewableWindow(kSplashTitle) != 0;
            splashSeen = splashSeen || splash;
            // The splash follows the window at once; should it have come and gone
            // between two looks, the window stands alone for long enough.
            const bool splashDone = !splash && (splashSeen || sinceWindow.elapsed() > kSplashGraceMs);
            if (m_window && splashDone) {
                m_frame = m_x->geometry(m_window);
                m_screen = m_x->grabScreen();
                // Painted over the black root, and over what the splash left.
                if (shareDifferentFrom(m_screen, m_frame, m_background) > 0.9 &&
                    shareDifferentFrom(m_screen, m_frame, kSplashColour) == 1.0)
                    break;
            }
            ASSERT_LT(clock.elapsed(), kWindowTimeoutMs)
                << (m_window ? "the window never painted itself, or the splash stayed"
                             : "no window titled \"Quorvane Professional\" appeared");
            m_process.waitForFinished(50);
        }
    }

    void expectEndsWithZero() {
        ASSERT_TRUE(m_process.waitForFinished(kExitTimeoutMs))
            << "the program did not end within " << kExitTimeoutMs << " ms";
        EXPECT_EQ(m_process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(m_process.exitCode(), 0);
    }

    XvfbServer m_xvfb{QStringLiteral(QC_XVFB_EXECUTABLE)};
    std::unique_ptr<X11Display> m_x;
    QRgb m_background = 0;
    QTemporaryDir m_home{QDir::tempPath() + QStringLiteral("/qc-app-home-XXXXXX")};
    QTemporaryDir m_programFolder{QDir::tempPath() + QStringLiteral("/qc-app-program-XXXXXX")};
    QTemporaryDir m_dataFolder{QDir::tempPath() + QStringLiteral("/qc-app-data-XXXXXX")};
    QString m_program;
    QProcess m_process;
    X11Display::WindowId m_window = 0;
    QRect m_frame;
    QImage m_screen;
};

TEST_F(ProgramTest, ShowsTheClockScreenReadyForAnEmployeeIDAndExitEndsIt) {
    launch();
    if (HasFatalFailure()) return;
    EXPECT_GE(m_frame.width(), 400);
    EXPECT_GE(m_frame.height(), 300);

    // The screenshot, written and read back as a PNG.
    const QString png = QStringLiteral(QC_SCREENSHOT_PATH);
    QFile::remove(png);
    ASSERT_TRUE(m_screen.save(png, "PNG")) << png.toStdString();
    const QImage saved(png);
    ASSERT_FALSE(saved.isNull()) << png.toStdString();
    EXPECT_GE(distinctColours(saved, 2), 2) << "the screenshot is a single flat colour";

    // Typing goes into the employee ID, which takes it in capitals: what is
    // typed, selected and copied comes back upper-cased from the clipboard.
    m_x->setInputFocus(m_window);
    m_x->typeText(m_window, QStringLiteral("q7z"));
    m_x->sendKey(m_window, "a", X11Display::kControl);
    m_x->sendKey(m_window, "c", X11Display::kControl);
    QString copied;
    QElapsedTimer clock;
    clock.start();
    while (copied.isEmpty() && clock.elapsed() < kExitTimeoutMs) copied = m_x->clipboardText(500);
    EXPECT_EQ(copied, QStringLiteral("Q7Z"));

    // Alt+X is the Exit button's key.
    m_x->sendKey(m_window, "x", X11Display::kAlt);
    expectEndsWithZero();
    EXPECT_EQ(m_x->findViewableWindow(kTitle), 0u);
}

TEST_F(ProgramTest, TheCloseBoxEndsTheProgram) {
    launch();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(m_x->acceptsDeleteWindow(m_window));
    m_x->sendDeleteWindow(m_window);
    expectEndsWithZero();
}

TEST_F(ProgramTest, TheEndOfTheSessionEndsTheProgramAtOnceWithZero) {
    launch();
    if (HasFatalFailure()) return;
    ASSERT_EQ(::kill(static_cast<pid_t>(m_process.processId()), SIGTERM), 0);
    expectEndsWithZero();
}

// An employee clocks in at the real program with the keyboard alone: his ID,
// Enter to leave it, Enter to press IN. The row is in the data folder.
TEST_F(ProgramTest, AnEmployeeClocksInWithTheKeyboard) {
    {
        TSettingsForm::SetWorkstationFileName(m_programFolder.filePath(QStringLiteral("QVNE.ini")));
        const QByteArray password = TSettingsForm::TablePassword().toUtf8();
        TSettingsForm::SetWorkstationFileName(QString());
        engine::Database db;
        db.setDirectory(m_dataFolder.path() + u'/');
        db.addPassword(password);
        db.open();
        const auto add = [&](const char* tableName, std::vector<std::pair<const char*, QVariant>> values) {
            engine::Table table(db);
            table.setTableName(QString::fromLatin1(tableName));
            table.open();
            table.append();
            for (const auto& [field, value] : values) table.fieldByName(QString::fromLatin1(field)).setValue(value);
            table.post();
        };
        add("Wc", {{"Work Class ID", QStringLiteral("WC1")}, {"Description", QStringLiteral("ASSEMBLY")},
                   {"Work Class Type", QStringLiteral("R")}});
        add("Dept", {{"Department ID", QStringLiteral("D1")}, {"Description", QStringLiteral("SHOP")}});
        add("Loc", {{"Location ID", QStringLiteral("L1")}, {"Description", QStringLiteral("NORTH")}});
        add("EMPL", {{"Employee ID", QStringLiteral("E7")}, {"Employee Name", QStringLiteral("ANN")},
                     {"Pay Period", QStringLiteral("W")}, {"Default Work Class", QStringLiteral("WC1")},
                     {"Default Department", QStringLiteral("D1")}, {"Default Location", QStringLiteral("L1")}});
    }
    launch();
    if (HasFatalFailure()) return;

    // The entry is prepared, and the focus on the In/Out button, once its red
    // caption shows.
    const auto redPixels = [&] {
        const QImage window = m_x->grabScreen().copy(m_frame);
        int count = 0;
        for (int y = 0; y < window.height(); ++y)
            for (int x = 0; x < window.width(); ++x) {
                const QRgb p = window.pixel(x, y);
                if (qRed(p) > 180 && qGreen(p) < 80 && qBlue(p) < 80) ++count;
            }
        return count;
    };
    const int idleRed = redPixels();

    m_x->setInputFocus(m_window);
    m_x->typeText(m_window, QStringLiteral("e7"));
    m_x->sendKey(m_window, "Return");
    QElapsedTimer clock;
    clock.start();
    while (redPixels() < idleRed + 40) {
        ASSERT_LT(clock.elapsed(), kWindowTimeoutMs) << "the entry was never prepared";
        m_process.waitForFinished(50);
    }
    m_x->sendKey(m_window, "Return");

    engine::Database db;
    db.setDirectory(m_dataFolder.path() + u'/');
    db.open();
    engine::Table trx(db);
    trx.setTableName(QStringLiteral("Trx"));
    trx.open();
    clock.restart();
    while (!trx.locate(QStringLiteral("Employee ID;Trx Open"), {QStringLiteral("E7"), true})) {
        ASSERT_LT(clock.elapsed(), kWindowTimeoutMs) << "no open row was stored for E7";
        m_process.waitForFinished(50);
    }
    EXPECT_EQ(trx.fieldByName(QStringLiteral("Work Class")).asString(), QStringLiteral("WC1"));
    EXPECT_EQ(trx.fieldByName(QStringLiteral("Source")).asString(), QStringLiteral("C"));
    EXPECT_EQ(trx.fieldByName(QStringLiteral("Out Time")).asFloat(), 0.0);
    trx.close();
    db.close();

    m_x->sendKey(m_window, "x", X11Display::kAlt);
    expectEndsWithZero();
}

}  // namespace
