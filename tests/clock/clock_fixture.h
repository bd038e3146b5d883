#pragma once

#include <gtest/gtest.h>

#include <QDialog>
#include <QShowEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <map>
#include <memory>

#include "clock/AboutUnit.h"
#include "platform/ui/lookup_combo.h"
#include "clock/MainForm.h"
#include "clock/SplashUnit.h"
#include "data/DMUnit.h"
#include "data/DataPathUnit.h"
#include "data/DatabaseScript.h"
#include "data/DeptDMUnit.h"
#include "data/EmplDMUnit.h"
#include "data/JobDMUnit.h"
#include "data/LocDMUnit.h"
#include "data/MemoDMUnit.h"
#include "data/PWUnit.h"
#include "data/SettingsUnit.h"
#include "data/TrxDMUnit.h"
#include "data/TrxHistDMUnit.h"
#include "data/TrxLogDMUnit.h"
#include "data/WCDMUnit.h"
#include "platform/engine/database.h"
#include "platform/ini/ini_file.h"
#include "platform/ui/help_router.h"
#include "platform/ui/message_box.h"
#include "support/qt_printers.h"
#include "support/scripted_responder.h"
#include "support/temp_data_folder.h"

// The clock screen with stand-ins for the dialogs that its buttons open, and a
// notification area that the test says is there or not.
class TestMain : public TMain {
public:
    std::map<TClockDialog, QDialog*> Dialogs;
    bool TrayAvailable = false;
    // What the program's own clock screen opens.
    QDialog* RealDialogOf(TClockDialog which) const { return TMain::DialogOf(which); }

protected:
    QDialog* DialogOf(TClockDialog which) const override
    {
        const auto it = Dialogs.find(which);
        return it == Dialogs.end() ? nullptr : it->second;
    }
    bool IsTrayAvailable() const override { return TrayAvailable; }
};

// Stands in for a dialog of a button: notes what it finds when shown, runs the
// test's action and closes itself.
class StandInDialog : public QDialog {
public:
    int Shown = 0;
    bool TablesOpenWhenShown = false;
    bool TrayMenuEnabledWhenShown = false;
    std::function<void()> WhileShown;

protected:
    void showEvent(QShowEvent* event) override
    {
        QDialog::showEvent(event);
        ++Shown;
        TablesOpenWhenShown = TrxDM->Trx.isActive() && EmplDM->Empl.isActive() && JobDM->Job.isActive();
        TrayMenuEnabledWhenShown = Main->MenuExit->isEnabled();
        if (WhileShown) WhileShown();
        QMetaObject::invokeMethod(this, &QDialog::accept, Qt::QueuedConnection);
    }
};

// Every form and data module of the program, made in the program's order over a
// temporary data folder and workstation file. Every message box must be expected.
class ClockScreenTest : public ::testing::Test {
protected:
    static constexpr int kWaitMs = 10000;

    void SetUp() override
    {
        ASSERT_TRUE(m_programFolder.isValid());
        TSettingsForm::SetWorkstationFileName(m_programFolder.path() + QStringLiteral("/QVNE.ini"));
        m_previousOpener = ui::setShellOpener([this](const QUrl& url) {
            m_opened << url;
            return true;
        });
        Main = m_main.get();
        SettingsForm = &m_settings;
        TrxDM = &m_trx;
        TrxHistDM = &m_trxHist;
        EmplDM = &m_empl;
        DeptDM = &m_dept;
        MemoDM = &m_memo;
        LocDM = &m_loc;
        DM = &m_dm;
        WCDM = &m_wc;
        PasswordForm = &m_password;
        AboutForm = &m_about;
        DataPathForm = &m_dataPath;
        SplashForm = &m_splash;
        TrxLogDM = &m_trxLog;
        JobDM = &m_job;
        // The splash closes at the first turn of the event loop.
        SplashForm->Timer->setInterval(0);
    }

    void TearDown() override
    {
        m_main->hide();
        DM->CloseAllTables();
        DM->DB.close();
        ui::setShellOpener(m_previousOpener);
        TSettingsForm::SetWorkstationFileName(QString());
        Main = nullptr;
    }

    QString dataPath() const { return m_folder.path(); }

    // A new database in the data folder, and the workstation file pointing at it.
    void createDatabase()
    {
        engine::Database db;
        db.setDirectory(dataPath());
        db.open();
        RunDatabaseCreationScript(db, TSettingsForm::TablePassword());
        ini::IniFile file(TSettingsForm::WorkstationFileName());
        file.load();
        file.writeString(QStringLiteral("QVNE"), QStringLiteral("DP"), dataPath());
        file.save();
    }

    // A flag of the shared settings file, for the next start.
    void writeSetting(const char* key, bool value)
    {
        ini::IniFile file(dataPath() + QStringLiteral("QVNE.ini"));
        file.load();
        file.writeBool(QStringLiteral("Quorvane"), QString::fromLatin1(key), value);
        file.save();
    }

    // Shows the clock screen and lets it come up; true once it is active (or,
    // with the icon in use and the start-up minimise, in the notification area).
    bool start()
    {
        m_main->show();
        const bool up = QTest::qWaitFor(
            [&] {
                return m_main->RunState() == TMain::TRunState::Active ||
                       m_main->RunState() == TMain::TRunState::InTray || m_closed.count() > 0;
            },
            kWaitMs);
        if (!up || m_closed.count() > 0) return false;
        if (m_main->isVisible()) {
            // The screen is the active window, as on a desktop once the splash is gone.
            m_main->activateWindow();
            if (!QTest::qWaitForWindowActive(m_main.get(), kWaitMs)) return false;
        }
        return true;
    }

    bool tablesOpen() const
    {
        for (const engine::Table* table :
             {&EmplDM->Empl, &DeptDM->Dept, &WCDM->WC, &LocDM->Loc, &TrxDM->Trx, &MemoDM->Memo,
              &TrxHistDM->TrxHist, &TrxLogDM->TrxLog, &JobDM->Job})
            if (!table->isActive()) return false;
        return true;
    }
    bool tablesClosed() const
    {
        for (const engine::Table* table :
             {&EmplDM->Empl, &DeptDM->Dept, &WCDM->WC, &LocDM->Loc, &TrxDM->Trx, &MemoDM->Memo,
              &TrxHistDM->TrxHist, &TrxLogDM->TrxLog, &JobDM->Job})
            if (table->isActive()) return false;
        return true;
    }

    template <class T>
    T* child(const char* name) const
    {
        T* widget = m_main->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QWidget* focused() const { return m_main->focusWidget(); }

    // An employee in the open employee table.
    void addEmployee(const QString& id, const QString& name, const QString& payPeriod, const QString& passwordHash)
    {
        engine::Table& empl = EmplDM->Empl;
        empl.append();
        empl.fieldByName(QStringLiteral("Employee ID")).setValue(id);
        empl.fieldByName(QStringLiteral("Employee Name")).setValue(name);
        empl.fieldByName(QStringLiteral("Pay Period")).setValue(payPeriod);
        empl.fieldByName(QStringLiteral("Employee Password")).setValue(passwordHash);
        empl.post();
    }

    // A row of a list table (work classes, departments, locations).
    static void addListRow(engine::Table& table, const char* keyField, const QString& id, const QString& description,
                           const char* dormantField, bool dormant = false)
    {
        table.append();
        table.fieldByName(QString::fromLatin1(keyField)).setValue(id);
        table.fieldByName(QStringLiteral("Description")).setValue(description);
        if (auto* type = table.findField(QStringLiteral("Work Class Type"))) type->setValue(QStringLiteral("R"));
        table.fieldByName(QString::fromLatin1(dormantField)).setValue(dormant);
        table.post();
    }

    // The lists most tests clock against: WC1, WC2, D1, D2, L1, L2 in use, and
    // the dormant WCX, DX and LX.
    void addStandardLists()
    {
        addListRow(WCDM->WC, "Work Class ID", QStringLiteral("WC1"), QStringLiteral("ASSEMBLY"), "Work Class Dormant");
        addListRow(WCDM->WC, "Work Class ID", QStringLiteral("WC2"), QStringLiteral("PACKING"), "Work Class Dormant");
        addListRow(WCDM->WC, "Work Class ID", QStringLiteral("WCX"), QStringLiteral("OLD"), "Work Class Dormant", true);
        addListRow(DeptDM->Dept, "Department ID", QStringLiteral("D1"), QStringLiteral("SHOP"), "Department Dormant");
        addListRow(DeptDM->Dept, "Department ID", QStringLiteral("D2"), QStringLiteral("OFFICE"), "Department Dormant");
        addListRow(DeptDM->Dept, "Department ID", QStringLiteral("DX"), QStringLiteral("OLD"), "Department Dormant",
                   true);
        addListRow(LocDM->Loc, "Location ID", QStringLiteral("L1"), QStringLiteral("NORTH"), "Location Dormant");
        addListRow(LocDM->Loc, "Location ID", QStringLiteral("L2"), QStringLiteral("SOUTH"), "Location Dormant");
        addListRow(LocDM->Loc, "Location ID", QStringLiteral("LX"), QStringLiteral("OLD"), "Location Dormant", true);
    }

    // An employee with his defaults and rights.
    struct Worker {
        QString id{};
        QString name = QStringLiteral("ANN");
        QString payPeriod = QStringLiteral("W");
        QString passwordHash{};
        QString workClass = QStringLiteral("WC1");
        QString department = QStringLiteral("D1");
        QString location = QStringLiteral("L1");
        bool canOverrideWorkClass = true;
        bool canOverrideDept = true;
        bool canOverrideLocation = true;
        bool dormant = false;
    };
    void addWorker(const Worker& w)
    {
        engine::Table& empl = EmplDM->Empl;
        empl.append();
        const auto set = [&](const char* field, const QVariant& value) {
            empl.fieldByName(QString::fromLatin1(field)).setValue(value);
        };
        set("Employee ID", w.id);
        set("Employee Name", w.name);
        set("Pay Period", w.payPeriod);
        set("Employee Password", w.passwordHash);
        set("Default Work Class", w.workClass);
        set("Default Department", w.department);
        set("Default Location", w.location);
        set("Can Override Work Class", w.canOverrideWorkClass);
        set("Can Override Dept", w.canOverrideDept);
        set("Can Override Location", w.canOverrideLocation);
        set("Employee Dormant", w.dormant);
        empl.post();
    }

    qctest::ScriptedResponder m_responder;
    qctest::TempDataFolder m_folder;
    QTemporaryDir m_programFolder;
    QList<QUrl> m_opened;
    ui::ShellOpener m_previousOpener;

    // In the program's order of creation.
    std::unique_ptr<TestMain> m_main = std::make_unique<TestMain>();
    TSettingsForm m_settings;
    TTrxDM m_trx;
    TTrxHistDM m_trxHist;
    TEmplDM m_empl;
    TDeptDM m_dept;
    TMemoDM m_memo;
    TLocDM m_loc;
    TDM m_dm;
    TWCDM m_wc;
    TPasswordForm m_password;
    TAboutForm m_about;
    TDataPathForm m_dataPath;
    TSplashForm m_splash;
    TTrxLogDM m_trxLog;
    TJobDM m_job;

    QSignalSpy m_closed{m_main.get(), &TMain::Closed};
};
