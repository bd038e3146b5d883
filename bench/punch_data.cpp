/*
 * Builds and keeps the benchmark's punch table: the table is created through the engine, then its
 * rows are written by one prepared insert straight into the SQLite data file, attached to a direct
 * connection. preparePunchTable ties the steps together: it first removes rows a stopped run
 * appended, reuses the file when its stored description and row count match, and otherwise drops,
 * recreates and fills it. It then samples keys and edit rows from whichever file it kept. Each
 * direct connection attaches the file under its own alias and detaches it before returning. The
 * rows come from a fixed hash of day and employee, so each fill of the same size writes the same
 * values.
 */
#include "punch_data.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>

#include "direct_sqlite.h"
#include "platform/engine/day_count.h"

namespace bench {

namespace {

// How many keys sample() collects; draws that hit a missing rowid or a bench row are repeated
// until the vector holds this many.
constexpr int kKeySamples = 4096;
// Picked by hash bits 40 and up, modulo the five entries.
constexpr const char* kMemos[] = {"Forgot to punch out", "Doctor appointment", "Late: traffic", "Covered for a colleague",
                                  "Left early, approved"};

// Reproducible spread for punch minutes and the rare memo.
quint64 mix(quint64 x)
{
    // Adds a constant, then twice folds high bits into low ones and multiplies, so neighbouring
    // inputs such as consecutive days or employees give unrelated bits; callers take separate bit
    // fields of the result for each choice.
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

double minutesIntoDay(double day, int minutes)
{
    return engine::canonicalDays(day + double(minutes) / 1440.0);
}

std::string utf8(const QString& text)
{
    return text.toStdString();
}

// Quoted field names in def.fields order, joined by ", "; the insert in fill binds ?1..?10 in this
// same order, so reordering the fields changes which value lands in which column.
std::string columnList(const engine::TableDef& def)
{
    std::string columns;
    for (const auto& f : def.fields) {
        if (!columns.empty()) columns += ", ";
        columns += quoted(utf8(f.name));
    }
    return columns;
}

// Writes employees × workdays × 2 rows into the file at path in one transaction, reusing one
// prepared insert.
void fill(const QString& folder, const engine::TableDef& def, const QString& path, int employees, int workdays)
{
    DirectConnection c(utf8(folder));
    c.attach(utf8(path), "bulk");
    // A negative cache_size is in KiB, so this is about 600,000 KiB for the attached file.
    c.exec("PRAGMA \"bulk\".cache_size = -600000");  // the whole file stays in memory while it is built
    const std::string table = "\"bulk\"." + quoted(utf8(def.name));
    // One transaction for all rows, so there is a single commit instead of one per row.
    c.exec("BEGIN");
    {
        // The braces destroy this statement before the commit and the detach.
        DirectStatement insert(c.handle(), "INSERT INTO " + table + " (" + columnList(def) +
                                               ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
        std::vector<std::string> ids;
        // Employee ids as text from 1001 up: 500 employees give "1001" to "1500".
        for (int e = 0; e < employees; ++e) ids.push_back(std::to_string(1001 + e));
        const std::vector<std::string> memos(std::begin(kMemos), std::end(kMemos));
        const std::string longMemo =
            "Punch corrected by the supervisor after the employee reported a missed punch at the door.";
        const double firstDay = engine::toDays(QDate(2021, 1, 4));  // a Monday
        sqlite3_int64 tiebreaker = 0;
        // Day by day, as a clock writes them: the rowid order is the time order.
        for (int d = 0; d < workdays; ++d) {
            // Maps the workday index to a calendar offset that skips weekends: d = 7 gives (7/5)*7
            // + 7%5 = 9, the Wednesday of the second week.
            const double day = firstDay + double((d / 5) * 7 + d % 5);
            for (int e = 0; e < employees; ++e) {
                // Day in bits 20 and up, employee in the low 20 bits, so each pair gets its own
                // hash while employees stay under 2^20.
                const quint64 h = mix(quint64(d) << 20 | quint64(e));
                for (int half = 0; half < 2; ++half) {
                    // Each half gets its own hash; the minute fields give 07:00–07:59 in and
                    // 11:30–11:59 out in the morning, 12:00–12:29 in and 16:00–17:29 out in the
                    // afternoon.
                    const quint64 r = mix(h + quint64(half));
                    const int inMinute = half == 0 ? 7 * 60 + int(r % 60) : 12 * 60 + int((r >> 8) % 30);
                    const int outMinute = half == 0 ? 11 * 60 + 30 + int((r >> 16) % 30) : 16 * 60 + int((r >> 24) % 90);
                    // Only the last workday's afternoon punch stays open, and only for employees
                    // whose index is not a multiple of 5: 400 of 500.
                    const bool open = half == 1 && d == workdays - 1 && e % 5 != 0;
                    const int zone = 1 + e % 3;
                    const double in = minutesIntoDay(day, inMinute);
                    insert.bindText(1, ids[size_t(e)]);
                    insert.bindReal(2, in);
                    // A running counter from 1, so each tiebreaker is unique and follows rowid
                    // order.
                    insert.bindInteger(3, ++tiebreaker);
                    // Open punches have no out time and no elapsed hours.
                    if (open) {
                        insert.bindNull(4);
                        insert.bindNull(6);
                    } else {
                        const double out = minutesIntoDay(day, outMinute);
                        insert.bindReal(4, out);
                        // Elapsed in hours rounded to two decimals: 07:30 to 11:45 is 0.177083
                        // days, times 24 gives 4.25.
                        insert.bindReal(6, std::round((out - in) * 24.0 * 100.0) / 100.0);
                    }
                    insert.bindInteger(5, zone);
                    insert.bindInteger(7, open ? 1 : 0);
                    // About one row in 40 gets a short memo.
                    if ((r >> 32) % 40 == 0) insert.bindText(8, memos[(r >> 40) % memos.size()]);
                    else insert.bindNull(8);
                    // About one row in 500 gets the long memo.
                    if ((r >> 44) % 500 == 0) insert.bindText(9, longMemo);
                    else insert.bindNull(9);
                    // Units only for zone 3, that is, every third employee.
                    if (zone == 3) insert.bindReal(10, 1.25);
                    else insert.bindNull(10);
                    insert.step();
                    // SQLite keeps bindings across a reset, so every column is bound on each row,
                    // nulls included, or a value would carry over from the row before.
                    insert.reset();
                }
            }
        }
        // The direct insert bypasses the engine's auto-numbering, so the engine's stored last
        // value for Tiebreaker is set to the highest number written.
        c.exec("UPDATE \"bulk\".\"_autoinc\" SET \"last\" = " + std::to_string(tiebreaker) +
               " WHERE \"field\" = 'Tiebreaker'");
    }
    c.exec("COMMIT");
    c.detach("bulk");
}

// True only when the file's stored table description equals def.toJson() exactly and the row count
// equals rows; a change of fields or of employees × workdays gives false.
bool matchesEarlierRun(const QString& folder, const engine::TableDef& def, const QString& path, qint64 rows)
{
    DirectConnection c(utf8(folder));
    c.attach(utf8(path), "chk");
    bool same = false;
    {
        DirectStatement description(c.handle(), "SELECT \"value\" FROM \"chk\".\"_engine\" WHERE \"key\" = 'table'");
        if (description.step()) {
            const QString stored = QString::fromUtf8(
                reinterpret_cast<const char*>(sqlite3_column_text(description.get(), 0)));
            same = stored == QString::fromUtf8(def.toJson());
        }
    }
    // The count over the whole table runs only when the description already matched.
    if (same) {
        DirectStatement count(c.handle(), "SELECT count(*) FROM \"chk\"." + quoted(utf8(def.name)));
        same = count.step() && sqlite3_column_int64(count.get(), 0) == rows;
    }
    c.detach("chk");
    return same;
}

// Fills data.keys, the two edit rowids and the shuffled staff list from the table file.
void sample(PunchData& data)
{
    DirectConnection c(utf8(QFileInfo(data.path).absolutePath()));
    c.attach(utf8(data.path), "smp");
    const std::string table = "\"smp\"." + quoted(utf8(data.tableName));
    qint64 last = 0;
    {
        // The highest rowid bounds the random draws below.
        DirectStatement maxRow(c.handle(), "SELECT max(rowid) FROM " + table);
        maxRow.step();
        last = sqlite3_column_int64(maxRow.get(), 0);
    }
    // Seeded from a fixed number plus the row count, so each table size draws the same keys on
    // every run.
    std::mt19937_64 random(20240601 + quint64(data.rows));
    std::uniform_int_distribution<qint64> pick(1, last);
    {
        DirectStatement byRowId(c.handle(), "SELECT \"Employee ID\", \"In Time\" FROM " + table + " WHERE rowid = ?1");
        // Draws are with replacement, so a key can appear more than once.
        while (int(data.keys.size()) < kKeySamples) {
            const qint64 rowId = pick(random);
            byRowId.bindInteger(1, rowId);
            if (byRowId.step()) {
                KeySample key;
                key.rowId = rowId;
                // Copied before reset, which ends the life of the column text pointer.
                key.employeeUtf8 = reinterpret_cast<const char*>(sqlite3_column_text(byRowId.get(), 0));
                key.employee = QString::fromStdString(key.employeeUtf8);
                key.inTime = sqlite3_column_double(byRowId.get(), 1);
                // Bench rows are left out because removeBenchRows deletes them later.
                if (key.employee != kBenchEmployee) data.keys.push_back(std::move(key));
            }
            byRowId.reset();
        }
        // Closed rows half way through the file, for the edits: one for each side, so
        // that an edit of the one never stales the row the other holds.
        DirectStatement closed(c.handle(), "SELECT rowid FROM " + table + " WHERE rowid >= ?1 AND \"Open\" = 0 LIMIT 1");
        for (qint64* row : {&data.editRowId, &data.directEditRowId}) {
            // The first search starts at half the last rowid, the second at three quarters: with
            // 1,000,000 rows, 500,000 and 750,000; each takes the first closed row from there.
            closed.bindInteger(1, last / 2 + (row == &data.editRowId ? 0 : last / 4));
            if (!closed.step()) throw std::runtime_error("no closed row to edit");
            *row = sqlite3_column_int64(closed.get(), 0);
            closed.reset();
        }
    }
    // The same ids fill wrote, shuffled by the generator continued after the key draws, so the
    // order repeats between runs.
    for (int e = 0; e < data.employees; ++e) data.staff.push_back(QString::number(1001 + e));
    std::shuffle(data.staff.begin(), data.staff.end(), random);
    c.detach("smp");
}

}  // namespace

// The field order here fixes the bind numbers fill uses.
engine::TableDef punchTableDef(const QString& name)
{
    using engine::FieldType;
    engine::TableDef def;
    def.name = name;
    def.description = QStringLiteral("Punches");
    auto field = [](const char* name, FieldType type, int size = 0, int scale = 0) {
        engine::FieldDef f;
        f.name = QString::fromLatin1(name);
        f.type = type;
        f.size = size;
        f.scale = scale;
        return f;
    };
    def.fields = {
        field("Employee ID", FieldType::String, 12),
        field("In Time", FieldType::Timestamp),
        field("Tiebreaker", FieldType::AutoInc),
        field("Out Time", FieldType::Timestamp),
        field("Zone", FieldType::SmallInt),
        field("Elapsed", FieldType::Float),
        field("Open", FieldType::Boolean),
        field("Memo", FieldType::String, 35),
        field("Long Memo", FieldType::Memo),
        field("Units", FieldType::Decimal, 0, 4),
    };
    // Tiebreaker in the key keeps two punches of one employee at the same time distinct.
    def.primaryKey.fields = {QStringLiteral("Employee ID"), QStringLiteral("In Time"), QStringLiteral("Tiebreaker")};
    // Three secondary indexes: a case-insensitive one on Memo, one on In Time and one on Open.
    engine::IndexDef memo;
    memo.name = QStringLiteral("MEMO");
    memo.fields = {QStringLiteral("Memo")};
    memo.caseInsensitive = true;
    engine::IndexDef inTime;
    inTime.name = QStringLiteral("IN TIME");
    inTime.fields = {QStringLiteral("In Time")};
    engine::IndexDef open;
    open.name = QStringLiteral("OPEN");
    open.fields = {QStringLiteral("Open")};
    def.indexes = {memo, inTime, open};
    return def;
}

// $QC_BENCH_DATA overrides the compiled default; the folder is created if needed, and a
// runtime_error is thrown when it cannot be.
QString benchFolder()
{
    QString folder = qEnvironmentVariable("QC_BENCH_DATA");
    if (folder.isEmpty()) folder = QStringLiteral(QC_BENCH_DATA_DIR);
    if (!QDir().mkpath(folder)) throw std::runtime_error("cannot create " + utf8(folder));
    return QDir(folder).absolutePath();
}

PunchData preparePunchTable(engine::Database& db, const QString& tableName, const QString& label, int employees,
                            int workdays)
{
    PunchData data;
    data.tableName = tableName;
    data.label = label;
    data.employees = employees;
    data.workdays = workdays;
    // Multiplied as qint64: 500 × 1000 × 2 gives 1,000,000.
    data.rows = qint64(employees) * workdays * 2;
    const engine::TableDef def = punchTableDef(tableName);
    const QString folder = db.directory();

    bool reuse = false;
    if (db.tableExists(tableName)) {
        data.path = db.dataFilePath(tableName);
        // Runs before the match test, so rows a stopped run appended do not spoil the row count.
        removeBenchRows(data);  // left behind by an interrupted run
        reuse = matchesEarlierRun(folder, def, data.path, data.rows);
        if (!reuse) db.dropTable(tableName);
    }
    if (!reuse) {
        // The timer spans create and fill; fillSeconds stays 0 when the file is reused.
        QElapsedTimer timer;
        timer.start();
        db.createTable(def);
        data.path = db.dataFilePath(tableName);
        fill(folder, def, data.path, employees, workdays);
        data.fillSeconds = double(timer.nsecsElapsed()) / 1e9;
    }
    // Read after any fill, so it is the size of the file the timings use.
    data.fileBytes = QFileInfo(data.path).size();
    sample(data);
    return data;
}

// Deletes every bench row in one transaction; sqlite3_changes is read before COMMIT, giving the
// DELETE's count, 0 when none were there.
int removeBenchRows(const PunchData& data)
{
    DirectConnection c(utf8(QFileInfo(data.path).absolutePath()));
    c.attach(utf8(data.path), "cln");
    c.exec("BEGIN");
    c.exec("DELETE FROM \"cln\"." + quoted(utf8(data.tableName)) + " WHERE \"Employee ID\" = '" +
           utf8(kBenchEmployee) + "'");
    const int removed = sqlite3_changes(c.handle());
    c.exec("COMMIT");
    c.detach("cln");
    return removed;
}

}  // namespace bench
