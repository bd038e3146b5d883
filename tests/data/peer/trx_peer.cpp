// Another workstation on the same data folder, for the transaction module and clock
// tests. It clocks through the same clock event as the clock screen (one write
// transaction: the re-check, the row and, with logging on, its log row), and holds
// tables and transactions the ways another machine can. One step per line on stdin,
// one answer line per step:
//
//   ok [value]              the step worked
//   refused <outcome>       the clock event stored nothing: already-in, already-out,
//                           closed-meanwhile, out-before-in, gone (checked-insert)
//   error <code> <message>  the engine refused it
//
// Steps:
//   logging on|off               transaction logging, as the setting of the clock screen
//   clock-in EMPLOYEE DAYS       clocks the employee in at that time
//   clock-out EMPLOYEE DAYS      clocks the employee out at that time
//   delete-open EMPLOYEE         deletes the employee's open row
//   open-row EMPLOYEE            answers the in time of the open row, or "none"
//   count TABLE                  answers the number of rows
//   hold TABLE                   opens the table for exclusive use and keeps it so
//   release TABLE                closes a held table
//   write-uncommitted TABLE      appends a row inside a transaction left running
//   begin                        starts a transaction and leaves it running
//   append-trx EMPLOYEE DAYS DEPARTMENT   appends an open row for that department
//   checked-insert EMPLOYEE DAYS DEPARTMENT
//                                in one write transaction: refuses ("gone") unless the
//                                department exists, else appends the row and commits
//   delete-row TABLE KEY         deletes the row whose first field (its ID) holds the key
//   pause MS                     waits that long before the next step
//   commit                       commits the running transaction
//   rollback                     ends that transaction, storing nothing
//   die-in-commit                the next commit over several table files kills this
//                                process (SIGKILL) at its point of no return: its
//                                super-journal written and named in every journal,
//                                the tables written, nothing yet deleted
//
// usage: trx_peer FOLDER

#include <sqlcipher/sqlite3.h>

#include <QApplication>
#include <QString>
#include <QThread>
#include <iostream>
#include <map>
#include <memory>

#include <signal.h>
#include <unistd.h>

#include <cstring>

#include "data/DMUnit.h"
#include "data/SettingsUnit.h"
#include "data/TrxDMUnit.h"
#include "data/TrxLogDMUnit.h"
#include "platform/engine/database.h"
#include "platform/engine/engine_error.h"
#include "platform/engine/table.h"
#include "support/peer_main.h"

namespace {

// The engine's file layer with one difference: once armed, deleting a super-journal
// (which commits a transaction over several files) kills the process first.
bool g_dieInCommit = false;
sqlite3_vfs* g_systemFiles = nullptr;

int deleteOrDie(sqlite3_vfs*, const char* name, int syncFolder)
{
    if (g_dieInCommit && std::strstr(name, "-mj")) ::kill(::getpid(), SIGKILL);
    return g_systemFiles->xDelete(g_systemFiles, name, syncFolder);
}

// Before any connection is made: the engine builds its own layer on the default one.
void installDeathInCommit()
{
    g_systemFiles = sqlite3_vfs_find(nullptr);
    static sqlite3_vfs files = *g_systemFiles;
    files.zName = "die-in-commit";
    files.pNext = nullptr;
    files.xDelete = &deleteOrDie;
    sqlite3_vfs_register(&files, 1);
}

QString outcomeName(TClockEventOutcome outcome)
{
    switch (outcome) {
        case TClockEventOutcome::Stored:
            return {};
        case TClockEventOutcome::AlreadyClockedIn:
            return QStringLiteral("already-in");
        case TClockEventOutcome::AlreadyClockedOut:
            return QStringLiteral("already-out");
        case TClockEventOutcome::ClosedMeanwhile:
            return QStringLiteral("closed-meanwhile");
        case TClockEventOutcome::OutBeforeIn:
            return QStringLiteral("out-before-in");
        case TClockEventOutcome::MissingWorkClass:
        case TClockEventOutcome::MissingDepartment:
        case TClockEventOutcome::MissingLocation:
            return QStringLiteral("missing-list-entry");
    }
    return {};
}

// A step the peer did not carry out, without an engine error.
struct Refused {
    QString outcome;
};

class Peer {
public:
    explicit Peer(engine::Database& db) : m_db(db) {}

    QString run(const QString& line)
    {
        const QStringList words = line.split(' ', Qt::SkipEmptyParts);
        try {
            const QString value = perform(words.value(0), words.value(1), words.value(2), words.value(3));
            return value.isEmpty() ? QStringLiteral("ok") : QStringLiteral("ok ") + value;
        } catch (const Refused& refused) {
            return QStringLiteral("refused ") + refused.outcome;
        } catch (const engine::EngineError& e) {
            // A refused step leaves no row pending, to be posted by a later one.
            for (auto& [name, t] : m_tables)
                if (t && t->isEditing()) t->cancel();
            if (TrxDM->Trx.isEditing()) TrxDM->Trx.cancel();
            return QStringLiteral("error %1 %2").arg(e.code()).arg(e.message().simplified());
        } catch (const std::exception& e) {
            return QStringLiteral("error 0 %1").arg(QString::fromLocal8Bit(e.what()).simplified());
        }
    }

private:
    QString perform(const QString& command, const QString& first, const QString& second, const QString& third)
    {
        engine::Table& trx = TrxDM->Trx;
        if (command == QLatin1String("logging")) {
            SettingsForm->TrxLogging = first == QLatin1String("on");
            if (SettingsForm->TrxLogging) TrxLogDM->OpenTables();  // as the clock screen has it open
            return {};
        }
        if (command == QLatin1String("clock-in") || command == QLatin1String("clock-out")) {
            const bool clockIn = command == QLatin1String("clock-in");
            const double time = second.toDouble();
            const auto outcome = TrxDM->StoreClockEvent(first, clockIn, time, [&] { writeClockFields(first, clockIn, time); });
            if (outcome != TClockEventOutcome::Stored) throw Refused{outcomeName(outcome)};
            return {};
        }
        if (command == QLatin1String("delete-open")) {
            if (!TrxDM->FindOpenTrx(first))
                throw engine::EngineError(engine::InvalidState, first + QStringLiteral(" has no open row"));
            trx.deleteRecord();
            return {};
        }
        if (command == QLatin1String("open-row")) {
            if (!TrxDM->FindOpenTrx(first)) return QStringLiteral("none");
            return QString::number(TrxDM->TrxInTime->asFloat(), 'g', 17);
        }
        if (command == QLatin1String("count")) return QString::number(table(first).recordCount());
        if (command == QLatin1String("hold")) {
            auto held = std::make_unique<engine::Table>(m_db);
            held->setTableName(first);
            held->setExclusive(true);
            held->open();
            m_tables[first.toLower()] = std::move(held);
            return {};
        }
        if (command == QLatin1String("release")) {
            m_tables.erase(first.toLower());
            return {};
        }
        if (command == QLatin1String("write-uncommitted")) {
            engine::Table& t = table(first);
            m_db.startTransaction();
            t.append();
            t.field(1).setValue(QStringLiteral("PEER"));
            t.post();
            return {};
        }
        if (command == QLatin1String("begin")) {
            m_db.startTransaction();
            return {};
        }
        if (command == QLatin1String("append-trx")) {
            appendTrx(first, second.toDouble(), third);
            return {};
        }
        if (command == QLatin1String("checked-insert")) {
            engine::Table& dept = table(QStringLiteral("Dept"));
            m_db.startTransaction();
            try {
                if (!dept.locate(QStringLiteral("Department ID"), {third})) {
                    m_db.rollback();
                    throw Refused{QStringLiteral("gone")};
                }
                appendTrx(first, second.toDouble(), third);
                m_db.commit();
            } catch (const engine::EngineError&) {
                if (trx.isEditing()) trx.cancel();
                if (m_db.inTransaction()) m_db.rollback();
                throw;
            }
            return {};
        }
        if (command == QLatin1String("delete-row")) {
            engine::Table& t = table(first);
            if (!t.locate(t.field(0).name(), {second}))
                throw engine::EngineError(engine::InvalidState, second + QStringLiteral(" is not in ") + first);
            t.deleteRecord();
            return {};
        }
        if (command == QLatin1String("pause")) {
            QThread::msleep(first.toULong());
            return {};
        }
        if (command == QLatin1String("commit")) {
            m_db.commit();
            return {};
        }
        if (command == QLatin1String("rollback")) {
            m_db.rollback();
            return {};
        }
        if (command == QLatin1String("die-in-commit")) {
            g_dieInCommit = true;
            return {};
        }
        throw engine::EngineError(engine::InvalidState, QStringLiteral("Unknown step '%1'").arg(command));
    }

    // What the clock screen writes for a clock event without overrides or memos.
    static void writeClockFields(const QString& employee, bool clockIn, double time)
    {
        TTrxDM& t = *TrxDM;
        if (clockIn) {
            t.TrxEmployeeID->setValue(employee);
            t.TrxInTime->setValue(time);
            t.TrxInTimeZone->setValue(0);
            t.TrxOutTime->setValue(0.0);
            t.TrxOutTimeZone->setValue(0);
            t.TrxInTimeOverride->setValue(false);
            t.TrxOutTimeOverride->setValue(false);
            t.TrxRecordEdited->setValue(false);
        } else {
            t.TrxOutTime->setValue(time);
            t.TrxOutTimeZone->setValue(0);
            t.TrxOutTimeOverride->setValue(false);
        }
        t.TrxDepartmentOverride->setValue(false);
        t.TrxLocationOverride->setValue(false);
        t.TrxWorkClassOverride->setValue(false);
        t.TrxTrxOpen->setValue(clockIn);
        t.TrxSource->setValue(QStringLiteral("C"));
    }

    void appendTrx(const QString& employee, double inTime, const QString& department)
    {
        TrxDM->AppendTrx();
        writeClockFields(employee, true, inTime);
        TrxDM->TrxDepartment->setValue(department);
        TrxDM->PostTrx();
    }

    // The table, opened shared the first time it is used.
    engine::Table& table(const QString& name)
    {
        if (name.compare(QLatin1String("Trx"), Qt::CaseInsensitive) == 0) return TrxDM->Trx;
        auto& slot = m_tables[name.toLower()];
        if (!slot) {
            auto opened = std::make_unique<engine::Table>(m_db);
            opened->setTableName(name);
            opened->open();
            slot = std::move(opened);
        }
        return *slot;
    }

    engine::Database& m_db;
    std::map<QString, std::unique_ptr<engine::Table>> m_tables;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: trx_peer FOLDER\n";
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    installDeathInCommit();
    // The modules a clock screen uses for a clock event, on the folder's database "DB".
    TSettingsForm settings;
    SettingsForm = &settings;
    TTrxDM trx;
    TrxDM = &trx;
    TTrxLogDM trxLog;
    TrxLogDM = &trxLog;
    TDM dm;
    DM = &dm;
    engine::Database& db = dm.DB;
    db.setDirectory(QString::fromLocal8Bit(argv[1]));
    db.addPassword(TSettingsForm::TablePassword().toUtf8());
    db.setBusyTimeout(2000);  // a lock left behind fails a step instead of hanging it
    try {
        db.open();
        trx.OpenTables();
    } catch (const engine::EngineError& e) {
        std::cerr << "trx_peer: " << e.message().toStdString() << '\n';
        return 1;
    }
    Peer peer(db);
    const int status = qctest::runPeerLoop(peer);
    trxLog.CloseTables();
    trx.CloseTables();
    db.close();
    return status;
}
