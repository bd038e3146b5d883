#pragma once

// The punch tables the timings run on: one of a million rows and a small one of
// the same shape, in one data folder that is kept between runs.

#include <QString>
#include <string>
#include <vector>

#include "platform/engine/database.h"
#include "platform/engine/table_def.h"

namespace bench {

// Appended rows carry this employee, so that a run can take them out again.
inline const QString kBenchEmployee = QStringLiteral("ZBENCH");

struct KeySample {
    qint64 rowId = 0;
    QString employee;
    std::string employeeUtf8;
    double inTime = 0;
};

struct PunchData {
    QString tableName;  // also the alias the table is attached under
    QString label;      // "1M", "1k"
    QString path;       // the table's data file
    qint64 rows = 0;
    int employees = 0;
    int workdays = 0;
    std::vector<KeySample> keys;      // existing rows, in a fixed random order
    std::vector<QString> staff;       // every employee, in a fixed random order
    qint64 editRowId = 0;             // a closed row in the middle of the file, edited by the layer
    qint64 directEditRowId = 0;       // another one, edited by plain SQLite
    double fillSeconds = 0;           // 0 when an earlier run's file was reused
    qint64 fileBytes = 0;
};

// Punch-shaped: composite key with an auto-numbered tie-breaker, an open flag,
// texts of fixed width, a memo and date-times.
engine::TableDef punchTableDef(const QString& name);

// The folder: $QC_BENCH_DATA, else the one beside the executable's build.
QString benchFolder();

// Makes sure the table holds employees x workdays x 2 rows (one morning and one
// afternoon punch a day, the last afternoon of 4 in 5 employees still open) and
// samples keys from it. A file from an earlier run is reused when its description
// and row count match; otherwise it is created through the engine and filled by a
// bulk insert straight into the file.
PunchData preparePunchTable(engine::Database& db, const QString& tableName, const QString& label, int employees,
                            int workdays);

// Removes the rows the append timings added; returns how many.
int removeBenchRows(const PunchData& data);

}  // namespace bench
