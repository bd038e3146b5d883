#pragma once

#include <QString>

namespace engine {
class Database;
}

// The table-creation script of a new data folder and its one run.
QString DatabaseCreationScript();
// Runs the script in the database's folder; the employee table is encrypted with
// the given table password. Engine errors reach the caller.
void RunDatabaseCreationScript(engine::Database& database, const QString& tablePassword);

// The nine data files, in the order the script creates them.
inline const char* const kDataFileNames[] = {"DEPT.DAT", "EMPL.DAT",    "JOB.DAT",    "LOC.DAT", "MEMO.DAT",
                                              "TRX.DAT",  "TRXHIST.DAT", "TRXLOG.DAT", "WC.DAT"};
