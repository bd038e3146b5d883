// Another workstation on the same data folder, for the transaction module tests. It
// writes "Trx" as the clock screen of another machine would and holds "TrxLog" the
// ways another machine can. One step per line on stdin, one answer line per step:
//
//   ok [value]              the step worked
//   error <code> <message>  the engine refused it
//
// Steps:
//   clock-in EMPLOYEE DAYS       appends an open row with that in time
//   clock-out EMPLOYEE DAYS      closes the employee's open row with that out time
//   delete-open EMPLOYEE         deletes the employee's open row
//   open-row EMPLOYEE            answers the in time of the open row, or "none"
//   count TABLE                  answers the number of rows
//   hold TABLE                   opens the table for exclusive use and keeps it so
//   release TABLE                closes a held table
//   write-uncommitted TABLE      appends a row inside a transaction left running
//   rollback                     ends that transaction, storing nothing
//
// usage: trx_peer FOLDER

#include <QString>
#include <iostream>
#include <map>
#include <memory>
#include <string>

#include "platform/engine/database.h"
#include "platform/engine/engine_error.h"
#include "platform/engine/table.h"
#include "support/peer_main.h"

namespace {

class Peer {
public:
    explicit Peer(engine::Database& db) : m_db(db) {}

    QString run(const QString& line)
    {
        try {
            const QString value = perform(line.section(' ', 0, 0), line.section(' ', 1, 1), line.section(' ', 2, 2));
            return value.isEmpty() ? QStringLiteral("ok") : QStringLiteral("ok ") + value;
        } catch (const engine::EngineError& e) {
            // A refused step leaves no row pending, to be posted by a later one.
            for (auto& [name, t] : m_tables)
                if (t && t->isEditing()) t->cancel();
            return QStringLiteral("error %1 %2").arg(e.code()).arg(e.message().simplified());
        } catch (const std::exception& e) {
            return QStringLiteral("error 0 %1").arg(QString::fromLocal8Bit(e.what()).simplified());
        }
    }

private:
    QString perform(const QString& command, const QString& first, const QString& second)
    {
        if (command == QLatin1String("clock-in")) {
            engine::Table& trx = table(QStringLiteral("Trx"));
            trx.append();
            set(trx, "Employee ID", first);
            set(trx, "In Time", second.toDouble());
            set(trx, "Out Time", 0.0);
            set(trx, "Trx Open", true);
            set(trx, "Workstation ID", QStringLiteral("PEER"));
            set(trx, "Source", QStringLiteral("C"));
            trx.post();
            return {};
        }
        if (command == QLatin1String("clock-out") || command == QLatin1String("delete-open")) {
            engine::Table& trx = table(QStringLiteral("Trx"));
            if (!trx.locate(QStringLiteral("Employee ID;Trx Open"), {first, true}))
                throw engine::EngineError(engine::InvalidState, first + QStringLiteral(" has no open row"));
            if (command == QLatin1String("delete-open")) {
                trx.deleteRecord();
                return {};
            }
            trx.edit();
            set(trx, "Out Time", second.toDouble());
            set(trx, "Trx Open", false);
            trx.post();
            return {};
        }
        if (command == QLatin1String("open-row")) {
            engine::Table& trx = table(QStringLiteral("Trx"));
            if (!trx.locate(QStringLiteral("Employee ID;Trx Open"), {first, true})) return QStringLiteral("none");
            return QString::number(trx.fieldByName(QStringLiteral("In Time")).asFloat(), 'g', 17);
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
            table(QStringLiteral("Trx"));  // tables open before a transaction starts, never during one
            m_db.startTransaction();
            t.append();
            t.field(1).setValue(QStringLiteral("PEER"));
            t.post();
            return {};
        }
        if (command == QLatin1String("rollback")) {
            m_db.rollback();
            return {};
        }
        throw engine::EngineError(engine::InvalidState, QStringLiteral("Unknown step '%1'").arg(command));
    }

    // The table, opened shared the first time it is used.
    engine::Table& table(const QString& name)
    {
        auto& slot = m_tables[name.toLower()];
        if (!slot) {
            auto opened = std::make_unique<engine::Table>(m_db);
            opened->setTableName(name);
            opened->open();
            slot = std::move(opened);
        }
        return *slot;
    }

    static void set(engine::Table& t, const char* field, const QVariant& value)
    {
        t.fieldByName(QLatin1String(field)).setValue(value);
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
    return qctest::runPeerProgram<Peer>("trx_peer", QString::fromLocal8Bit(argv[1]), {});
}
