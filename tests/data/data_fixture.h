/*
 * Builds the real data modules as fixture members, and SetUp points the program's global module
 * pointers at them, so code under test reaches them through those globals. The workstation file is
 * placed inside a temporary program folder, and the data lives in a separate temporary data
 * folder. A test typically calls createDatabase to build the tables and record the data path, then
 * loadAndOpen to read settings and open every table. TearDown closes the tables and the database
 * and clears the workstation file name. errorCode turns an engine failure into its numeric code
 * for assertions.
 */
#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>

#include "data/DMUnit.h"
#include "data/DatabaseScript.h"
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
#include "platform/engine/engine_error.h"
#include "platform/ini/ini_file.h"
#include "support/scripted_responder.h"
#include "support/temp_data_folder.h"

// The data modules as the program makes them, over a temporary data folder and a
// temporary workstation file. Every message box must be expected by the test.
class DataModulesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT here ends SetUp early, leaving the global pointers unset.
        ASSERT_TRUE(m_programFolder.isValid());
        TSettingsForm::SetWorkstationFileName(m_programFolder.path() + QStringLiteral("/QVNE.ini"));
        SettingsForm = m_settings.get();
        EmplDM = &m_empl;
        DeptDM = &m_dept;
        WCDM = &m_wc;
        LocDM = &m_loc;
        TrxDM = &m_trx;
        MemoDM = &m_memo;
        TrxHistDM = &m_trxHist;
        TrxLogDM = &m_trxLog;
        JobDM = &m_job;
        DM = m_dm.get();
    }

    void TearDown() override
    {
        DM->CloseAllTables();
        DM->DB.close();
        // Clears the static file name so later tests start without it.
        TSettingsForm::SetWorkstationFileName(QString());
    }

    QString dataPath() const { return m_folder.path(); }

    void writeWorkstation(const QString& key, const QString& value)
    {
        ini::IniFile file(TSettingsForm::WorkstationFileName());
        file.load();
        file.writeString(QStringLiteral("QVNE"), key, value);
        file.save();
    }

    // A new database in the data folder, and the workstation file pointing at it.
    void createDatabase()
    {
        engine::Database db;
        db.setDirectory(dataPath());
        db.open();
        // Creates the tables using the table password the settings form supplies.
        RunDatabaseCreationScript(db, TSettingsForm::TablePassword());
        writeWorkstation(QStringLiteral("DP"), dataPath());
    }

    void loadAndOpen()
    {
        ASSERT_TRUE(SettingsForm->LoadSettings());
        ASSERT_TRUE(DM->OpenAllTables());
    }

    // Returns 0 when the action completes; only EngineError is caught, so any other exception
    // propagates to the test.
    static int errorCode(const std::function<void()>& action)
    {
        try {
            action();
        } catch (const engine::EngineError& e) {
            return e.code();
        }
        return 0;
    }

    qctest::ScriptedResponder m_responder;
    qctest::TempDataFolder m_folder;
    QTemporaryDir m_programFolder;
    std::unique_ptr<TSettingsForm> m_settings = std::make_unique<TSettingsForm>();
    TEmplDM m_empl;
    TDeptDM m_dept;
    TWCDM m_wc;
    TLocDM m_loc;
    TTrxDM m_trx;
    TMemoDM m_memo;
    TTrxHistDM m_trxHist;
    TTrxLogDM m_trxLog;
    TJobDM m_job;
    // Members are destroyed in reverse order, so m_dm goes first, then the modules and settings,
    // and the temporary folders are removed after them.
    std::unique_ptr<TDM> m_dm = std::make_unique<TDM>();
};
