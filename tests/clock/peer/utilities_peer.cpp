// Another workstation running the program's own data modules and utilities dialog
// on the test's data folder, in a process of its own. One step per line on stdin,
// one answer line per step:
//
//   utilities   shows the utilities dialog; "ok held" when it took the maintenance
//               lock and stays open, "ok refused" when it said why and closed
//   close       closes the dialog (which gives the lock back)
//   open        opens every table shared, as the clock screen does; "ok" or "error"
//   tables      "ok open" or "ok closed": the transaction table's state
//   lock        "ok held" or "ok free": whether a live workstation holds the lock
//   last        "ok " and the text of the last message box shown
//   create      makes a new database in the folder as the data-folder dialog does;
//               "ok" or "error " and the reason
//   backup ARCHIVE
//               backs the folder up through the open dialog; "ok " and the last message
//   restore ARCHIVE K
//               restores the archive through the open dialog, answering Yes to its
//               questions, and kills this process (SIGKILL) at the K-th step of the
//               replacement of the files; "ok " and the last message when it lived
//
// Every other message box is answered with its default button.
//
// usage: utilities_peer FOLDER

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <iostream>

#include <signal.h>
#include <unistd.h>

#include "clock/UtilitiesUnit.h"
#include "data/DMUnit.h"
#include "data/DataPathUnit.h"
#include "data/DeptDMUnit.h"
#include "data/EmplDMUnit.h"
#include "data/JobDMUnit.h"
#include "data/LocDMUnit.h"
#include "data/MemoDMUnit.h"
#include "data/SettingsUnit.h"
#include "data/TrxDMUnit.h"
#include "data/TrxHistDMUnit.h"
#include "data/TrxLogDMUnit.h"
#include "data/WCDMUnit.h"
#include "platform/os/folder_replacement.h"
#include "platform/ui/message_box.h"
#include "platform/ui/responder.h"
#include "support/default_answers.h"
#include "support/peer_main.h"

namespace {

QString g_folder;

// The default buttons, or Yes to every question while asked to; remembers the last text.
class Answers : public qctest::DefaultAnswers {
public:
    int messageBox(const QString& text, const QString& caption, unsigned flags) override
    {
        const int answer = DefaultAnswers::messageBox(text, caption, flags);
        last = text;
        return yes && (flags & ui::MB_TYPEMASK) == ui::MB_YESNO ? ui::IDYES : answer;
    }
    bool yes = false;
    QString last;
};

class Peer {
public:
    explicit Peer(engine::Database&)
    {
        SettingsForm = &m_settings;
        TrxDM = &m_trx;
        TrxHistDM = &m_trxHist;
        EmplDM = &m_empl;
        DeptDM = &m_dept;
        MemoDM = &m_memo;
        LocDM = &m_loc;
        DM = &m_dm;
        WCDM = &m_wc;
        TrxLogDM = &m_trxLog;
        JobDM = &m_job;
        UtilitiesForm = &m_utilities;
        SettingsForm->DataPath = g_folder;
        ui::setResponder(&m_answers);
    }

    QString run(const QString& step)
    {
        if (step == QLatin1String("utilities")) {
            m_utilities.show();
            for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();  // a refused dialog closes itself
            return m_utilities.isVisible() && m_utilities.HoldsLock() ? QStringLiteral("ok held")
                                                                      : QStringLiteral("ok refused");
        }
        if (step == QLatin1String("close")) {
            m_utilities.reject();
            return QStringLiteral("ok");
        }
        if (step == QLatin1String("open")) return DM->OpenAllTables() ? QStringLiteral("ok") : QStringLiteral("error");
        if (step == QLatin1String("tables"))
            return TrxDM->Trx.isActive() ? QStringLiteral("ok open") : QStringLiteral("ok closed");
        if (step == QLatin1String("lock"))
            return DM->LockFileExists() ? QStringLiteral("ok held") : QStringLiteral("ok free");
        if (step.startsWith(QLatin1String("restore "))) return restore(step.section(' ', 1, 1), step.section(' ', 2, 2).toInt());
        if (step == QLatin1String("last")) return QStringLiteral("ok ") + m_answers.last;
        if (step == QLatin1String("create")) {
            QString error;
            return TDataPathForm::CreateDatabaseIn(g_folder, TSettingsForm::TablePassword(), &error)
                       ? QStringLiteral("ok")
                       : QStringLiteral("error ") + error;
        }
        if (step.startsWith(QLatin1String("backup "))) return backup(step.section(' ', 1, 1));
        return QStringLiteral("error 0 unknown step ") + step;
    }

private:
    QString restore(const QString& archivePath, int killAt)
    {
        int steps = 0;
        os::FolderReplacement::setStepHook([&](const QString&) {
            if (++steps == killAt) ::kill(::getpid(), SIGKILL);
        });
        m_answers.yes = true;
        m_utilities.findChild<QRadioButton*>(QStringLiteral("RestoreRadioButton"))->click();
        m_utilities.findChild<QLineEdit*>(QStringLiteral("PathName"))->setText(archivePath);
        m_utilities.findChild<QPushButton*>(QStringLiteral("BeginButton"))->click();
        m_answers.yes = false;
        os::FolderReplacement::setStepHook({});
        return QStringLiteral("ok ") + m_answers.last;
    }

    QString backup(const QString& archivePath)
    {
        m_utilities.findChild<QRadioButton*>(QStringLiteral("BackupRadioButton"))->click();
        m_utilities.findChild<QLineEdit*>(QStringLiteral("PathName"))->setText(archivePath);
        m_utilities.findChild<QPushButton*>(QStringLiteral("BeginButton"))->click();
        return QStringLiteral("ok ") + m_answers.last;
    }

    Answers m_answers;
    TSettingsForm m_settings;
    TTrxDM m_trx;
    TTrxHistDM m_trxHist;
    TEmplDM m_empl;
    TDeptDM m_dept;
    TMemoDM m_memo;
    TLocDM m_loc;
    TDM m_dm;
    TWCDM m_wc;
    TTrxLogDM m_trxLog;
    TJobDM m_job;
    TUtilitiesForm m_utilities;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: utilities_peer FOLDER\n";
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The workstation's own file lies outside the data folder, as beside the program.
    QTemporaryDir programFolder;
    TSettingsForm::SetWorkstationFileName(programFolder.filePath(QStringLiteral("QVNE.ini")));
    g_folder = QString::fromLocal8Bit(argv[1]);
    if (!g_folder.endsWith('/')) g_folder += '/';
    return qctest::runPeerProgram<Peer>("utilities_peer", g_folder, {});
}
