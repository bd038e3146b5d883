/*
 * Builds a temporary data folder for each test and runs the program's database creation script on
 * it. It then writes a workstation file that points at that folder and shared settings, and makes
 * the data modules and the list and edit forms. Each object is owned by a unique_ptr member and
 * published through the program's global pointer for its type. start() needs the settings loaded
 * before DM opens the tables; stop() takes the forms down first, then closes the tables and the
 * database, then drops the data modules, and restart() chains the two. Static helpers store rows
 * straight into the tables, read a grid's texts and drive a modal dialog from inside its own event
 * loop.
 */
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "data/DMUnit.h"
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
#include "platform/engine/day_count.h"
#include "platform/engine/engine_error.h"
#include "platform/ini/ini_file.h"
#include "platform/ui/data_grid.h"
#include "reports/ColumnSelectionUnit.h"
#include "reports/DeptEditUnit.h"
#include "reports/EmplEditUnit.h"
#include "reports/FileMaintUnit.h"
#include "reports/JobEditUnit.h"
#include "reports/LocEditUnit.h"
#include "reports/WorkClassEditUnit.h"
#include "support/modal_dialog_driver.h"
#include "support/scripted_responder.h"
#include "support/temp_data_folder.h"
#include "ui_FileMaintUnit.h"

// The program's data modules and list forms over a temporary data folder, made the
// way the program makes them; restart() ends them all and makes them again, as a new
// run of the program on the same folder would. Every message box must be expected.
class ListFormsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_programFolder.isValid());
        // The workstation file lives in its own temporary program folder, apart from the data
        // folder that holds the shared QVNE.ini.
        TSettingsForm::SetWorkstationFileName(m_programFolder.path() + QStringLiteral("/QVNE.ini"));
        {
            // The database is made and scripted inside this block, so its object is gone before
            // start() opens the tables.
            engine::Database db;
            db.setDirectory(dataPath());
            db.open();
            RunDatabaseCreationScript(db, TSettingsForm::TablePassword());
        }
        ini::IniFile workstation(TSettingsForm::WorkstationFileName());
        workstation.load();
        // The data folder's path is stored in the workstation file before any settings are loaded.
        workstation.writeString(QStringLiteral("QVNE"), QStringLiteral("DP"), dataPath());
        workstation.save();
        setSettings({{"UD", "1"}, {"UL", "1"}, {"JT", "1"}});
        start();
    }

    void TearDown() override
    {
        stop();
        TSettingsForm::SetWorkstationFileName(QString());
    }

    QString dataPath() const { return m_folder.path(); }

    // Shared settings as the settings dialog saves them; read again at every showing
    // of an edit dialog.
    void setSettings(std::initializer_list<std::pair<const char*, const char*>> values)
    {
        // Keys are written to the "Quorvane" section of the data folder's QVNE.ini, each value
        // replacing any earlier one.
        ini::IniFile file(dataPath() + QStringLiteral("/QVNE.ini"));
        file.load();
        for (const auto& [key, value] : values)
            file.writeString(QStringLiteral("Quorvane"), QString::fromLatin1(key), QString::fromLatin1(value));
        file.save();
        // Before start() there is no settings form, so a call from SetUp only writes the file and
        // start() reads it; after start() the form is reloaded at once.
        if (m_settings) {
            ASSERT_TRUE(SettingsForm->LoadSettings());
        }
    }

    void start()
    {
        // Each object is made and its global pointer set before the next is made. The data modules
        // come first, DM after them and the forms last.
        m_settings = std::make_unique<TSettingsForm>();
        SettingsForm = m_settings.get();
        m_empl = std::make_unique<TEmplDM>();
        EmplDM = m_empl.get();
        m_dept = std::make_unique<TDeptDM>();
        DeptDM = m_dept.get();
        m_wc = std::make_unique<TWCDM>();
        WCDM = m_wc.get();
        m_loc = std::make_unique<TLocDM>();
        LocDM = m_loc.get();
        m_trx = std::make_unique<TTrxDM>();
        TrxDM = m_trx.get();
        m_memo = std::make_unique<TMemoDM>();
        MemoDM = m_memo.get();
        m_trxHist = std::make_unique<TTrxHistDM>();
        TrxHistDM = m_trxHist.get();
        m_trxLog = std::make_unique<TTrxLogDM>();
        TrxLogDM = m_trxLog.get();
        m_job = std::make_unique<TJobDM>();
        JobDM = m_job.get();
        m_dm = std::make_unique<TDM>();
        DM = m_dm.get();
        m_fileMaint = std::make_unique<TFileMaintForm>();
        FileMaintForm = m_fileMaint.get();
        m_columns = std::make_unique<TColumnSelectionForm>();
        ColumnSelectionForm = m_columns.get();
        m_locEdit = std::make_unique<TLocEditForm>();
        LocEditForm = m_locEdit.get();
        m_deptEdit = std::make_unique<TDeptEditForm>();
        DeptEditForm = m_deptEdit.get();
        m_wcEdit = std::make_unique<TWorkClassEditForm>();
        WorkClassEditForm = m_wcEdit.get();
        m_emplEdit = std::make_unique<TEmplEditForm>();
        EmplEditForm = m_emplEdit.get();
        m_jobEdit = std::make_unique<TJobTitleEditForm>();
        JobTitleEditForm = m_jobEdit.get();
        // Settings are loaded before the tables open. An assertion failure here returns from
        // start() early, leaving the tables closed.
        ASSERT_TRUE(SettingsForm->LoadSettings());
        ASSERT_TRUE(DM->OpenAllTables());
    }

    void stop()
    {
        // stop() does nothing when DM was never made, so a second call after an earlier stop or a
        // failed start has no effect.
        if (!m_dm) return;
        // The maintenance form is hidden and the forms are dropped before the tables are closed.
        // DM then closes the tables and the database, and only after that are the data modules
        // destroyed.
        m_fileMaint->hide();
        m_jobEdit.reset();
        m_emplEdit.reset();
        m_wcEdit.reset();
        m_deptEdit.reset();
        m_locEdit.reset();
        m_columns.reset();
        m_fileMaint.reset();
        DM->CloseAllTables();
        DM->DB.close();
        m_dm.reset();
        m_job.reset();
        m_trxLog.reset();
        m_trxHist.reset();
        m_memo.reset();
        m_trx.reset();
        m_loc.reset();
        m_wc.reset();
        m_dept.reset();
        m_empl.reset();
        m_settings.reset();
    }

    void restart()
    {
        stop();
        start();
    }

    // The maintenance form as the clock screen shows it, on one tab.
    void openForm(const QString& tab = QStringLiteral("Empl"))
    {
        FileMaintForm->show();
        // The activation handler is called directly, as the window's activation would call it,
        // before the tab is picked.
        FileMaintForm->FormActivate();
        selectTab(tab);
    }

    void selectTab(const QString& tab)
    {
        QTabWidget* tabs = FileMaintForm->Controls()->PageControl1;
        // The tab page is found by its object name, so the name given must match a page's object
        // name.
        tabs->setCurrentWidget(tabs->findChild<QWidget*>(tab));
        // The form's own ActiveListName must follow the tab change.
        ASSERT_EQ(FileMaintForm->ActiveListName, tab);
    }

    // A row stored directly, as another screen of the program would store it.
    static void addRow(engine::Table& table, const QVariantMap& values)
    {
        table.append();
        // Fields are set by name from the map, whose keys come out in sorted order; post() then
        // stores the row.
        for (auto it = values.begin(); it != values.end(); ++it) table.fieldByName(it.key()).setValue(it.value());
        table.post();
    }

    static void addDept(const QString& id, const QString& description = QStringLiteral("SOME DEPARTMENT"))
    {
        addRow(DeptDM->Dept, {{"Department ID", id}, {"Description", description}});
    }

    static void addEmployee(const QString& id, const QString& name, const QVariantMap& more = {})
    {
        // ID and name are inserted after the extra fields, so they override any same keys in more.
        QVariantMap values = more;
        values.insert(QStringLiteral("Employee ID"), id);
        values.insert(QStringLiteral("Employee Name"), name);
        addRow(EmplDM->Empl, values);
    }

    // The texts a grid shows in one column, top to bottom.
    static QStringList column(ui::DataGrid* grid, const QString& fieldName)
    {
        QStringList texts;
        const int c = grid->model()->columnOfField(fieldName);
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            texts << grid->model()->index(r, c).data().toString();
        return texts;
    }

    static QStringList columnTitles(ui::DataGrid* grid)
    {
        QStringList titles;
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            titles << grid->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        return titles;
    }

    // Runs `open` (which shows a modal dialog) and acts on the dialog from inside it.
    static void withDialog(const std::function<void()>& open, const std::function<void(QWidget*)>& act)
    {
        // The driver is made before open() runs, so it is waiting when the modal dialog starts its
        // event loop; done() reports whether act ran on a dialog.
        qctest::ModalDialogDriver driver(act);
        open();
        EXPECT_TRUE(driver.done()) << "no dialog was shown";
    }

    // Answers message boxes, report prompts and printer dialogs from the expectations queued on
    // it.
    qctest::ScriptedResponder m_responder;
    qctest::TempDataFolder m_folder;
    QTemporaryDir m_programFolder;
    std::unique_ptr<TSettingsForm> m_settings;
    std::unique_ptr<TEmplDM> m_empl;
    std::unique_ptr<TDeptDM> m_dept;
    std::unique_ptr<TWCDM> m_wc;
    std::unique_ptr<TLocDM> m_loc;
    std::unique_ptr<TTrxDM> m_trx;
    std::unique_ptr<TMemoDM> m_memo;
    std::unique_ptr<TTrxHistDM> m_trxHist;
    std::unique_ptr<TTrxLogDM> m_trxLog;
    std::unique_ptr<TJobDM> m_job;
    std::unique_ptr<TDM> m_dm;
    std::unique_ptr<TFileMaintForm> m_fileMaint;
    std::unique_ptr<TColumnSelectionForm> m_columns;
    std::unique_ptr<TLocEditForm> m_locEdit;
    std::unique_ptr<TDeptEditForm> m_deptEdit;
    std::unique_ptr<TWorkClassEditForm> m_wcEdit;
    std::unique_ptr<TEmplEditForm> m_emplEdit;
    std::unique_ptr<TJobTitleEditForm> m_jobEdit;
};
