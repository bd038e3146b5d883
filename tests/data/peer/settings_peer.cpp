// Another workstation on the same data folder that changes the shared settings
// through the program's own settings dialog, in a process of its own. One step per
// line on stdin, one answer line per step:
//
//   supervisor-password TEXT   opens the settings dialog (which loads the shared
//                              file), ticks passwords in use, types TEXT into both
//                              supervisor password boxes and presses OK; the
//                              question whether to make it permanent is answered
//                              Yes. "ok" once the dialog has closed.
//   passwords-on TEXT BOX...   the same, and ticks each box named (such as
//                              MaintainLists or EmployeeInOut) with a click.
//   passwords-off              opens the dialog, unticks passwords in use with a
//                              click, presses OK and answers Yes.
//
// usage: settings_peer FOLDER

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <iostream>

#include "data/DMUnit.h"
#include "data/LocDMUnit.h"
#include "data/SettingsUnit.h"
#include "platform/ini/ini_file.h"
#include "support/default_answers.h"
#include "support/peer_main.h"

namespace {

class Peer {
public:
    Peer()
    {
        SettingsForm = &m_settings;
        LocDM = &m_loc;
        DM = &m_dm;
        ui::setResponder(&m_answers);  // Yes to the question, the default button
    }

    QString run(const QString& step)
    {
        const QString command = step.section(' ', 0, 0);
        const QString argument = step.section(' ', 1);
        if (command == QLatin1String("supervisor-password") || command == QLatin1String("passwords-on")) {
            const QStringList words = argument.split(' ', Qt::SkipEmptyParts);
            open();
            setBox(QStringLiteral("UsePassword"), true);
            for (const QString& name : words.mid(1)) setBox(name, true);
            for (const char* box : {"SVPass1", "SVPass2"}) {
                auto* edit = m_settings.findChild<QLineEdit*>(QString::fromLatin1(box));
                edit->setFocus(Qt::TabFocusReason);
                QTest::keyClicks(edit, words.value(0));
            }
            return pressOK();
        }
        if (command == QLatin1String("passwords-off")) {
            open();
            setBox(QStringLiteral("UsePassword"), false);
            return pressOK();
        }
        return QStringLiteral("error 0 unknown step ") + step;
    }

private:
    void open()
    {
        m_settings.show();
        QCoreApplication::processEvents();
    }
    void setBox(const QString& name, bool on)
    {
        auto* box = m_settings.findChild<QCheckBox*>(name);
        if (box->isChecked() != on) QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
    }
    QString pressOK()
    {
        QTest::mouseClick(m_settings.findChild<QPushButton*>(QStringLiteral("OKButton")), Qt::LeftButton);
        QCoreApplication::processEvents();
        return m_settings.isVisible() ? QStringLiteral("error 0 the dialog stayed open") : QStringLiteral("ok");
    }

    qctest::DefaultAnswers m_answers;
    TSettingsForm m_settings;
    TLocDM m_loc;
    TDM m_dm;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: settings_peer FOLDER\n";
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString folder = QString::fromLocal8Bit(argv[1]);
    if (!folder.endsWith('/')) folder += '/';
    // The workstation's own file lies outside the data folder, as beside the program.
    QTemporaryDir programFolder;
    TSettingsForm::SetWorkstationFileName(programFolder.filePath(QStringLiteral("QVNE.ini")));
    ini::IniFile workstation(TSettingsForm::WorkstationFileName());
    workstation.writeString(QStringLiteral("QVNE"), QStringLiteral("DP"), folder);
    workstation.save();
    Peer peer;
    return qctest::runPeerLoop(peer);
}
