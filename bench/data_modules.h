#pragma once

// The program's data modules, made and wired to their globals as the program does,
// connected to one data folder at a time. A benchmark adds the forms it runs by
// deriving from it: they go before the modules they use.

#include <QString>
#include <stdexcept>
#include <string>

#include "data/DMUnit.h"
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

namespace bench {

struct DataModules {
    TSettingsForm settings;
    TEmplDM empl;
    TDeptDM dept;
    TWCDM wc;
    TLocDM loc;
    TTrxDM trx;
    TMemoDM memo;
    TTrxHistDM trxHist;
    TTrxLogDM trxLog;
    TJobDM job;
    TDM dm;
    QString connectedTo;

    DataModules() {
        SettingsForm = &settings;
        EmplDM = &empl;
        DeptDM = &dept;
        WCDM = &wc;
        LocDM = &loc;
        TrxDM = &trx;
        MemoDM = &memo;
        TrxHistDM = &trxHist;
        TrxLogDM = &trxLog;
        JobDM = &job;
        DM = &dm;
    }
    ~DataModules() { disconnect(); }
    DataModules(const DataModules&) = delete;
    DataModules& operator=(const DataModules&) = delete;

    // Opens every table of the folder, unless it is the one already open.
    void use(const QString& folder) {
        if (connectedTo == folder) return;
        disconnect();
        settings.DataPath = folder;
        if (!dm.OpenAllTables())
            throw std::runtime_error("cannot open the tables of " + folder.toStdString());
        connectedTo = folder;
    }

    void disconnect() {
        dm.CloseAllTables();
        dm.DB.close();
        connectedTo.clear();
    }
};

}  // namespace bench
