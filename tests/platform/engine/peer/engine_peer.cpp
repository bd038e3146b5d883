// A second workstation for the multi-process engine tests. Opens the data folder
// given on the command line and runs one step per line read from stdin, answering
// each with exactly one line on stdout:
//
//   ok [value]                  the step worked (some steps answer a value)
//   missing                     locate found no row
//   error <code> <message>      the engine refused it
//
// Steps act on the current table, the one opened or chosen last:
//   open NAME | exclusive-open NAME | use NAME | close
//   first | last | next | prior | count | refresh
//   append | edit | post | cancel | delete
//   set FIELD=VALUE             (an empty VALUE clears the field)
//   print FIELD
//   locate FIELD=VALUE
//   begin | commit | rollback
//   repair NAME N              repairs a table; once N file steps of a rebuild are
//                               done, answers "ok paused STEP" and waits to be killed
//
// usage: engine_peer FOLDER [PASSWORD...]

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <string>

#include <unistd.h>

#include "platform/engine/database.h"
#include "platform/engine/engine_error.h"
#include "platform/engine/table.h"
#include "support/peer_main.h"

namespace {

class Peer {
public:
    explicit Peer(engine::Database& db) : m_db(db) {}

    // The answer to one step, without the line end.
    QString run(const QString& line) {
        const QString command = line.section(' ', 0, 0);
        const QString argument = line.section(' ', 1);
        try {
            return perform(command, argument);
        } catch (const engine::EngineError& e) {
            return QStringLiteral("error %1 %2").arg(e.code()).arg(oneLine(e.message()));
        } catch (const std::exception& e) {
            return QStringLiteral("error 0 %1").arg(oneLine(QString::fromLocal8Bit(e.what())));
        }
    }

private:
    QString perform(const QString& command, const QString& argument) {
        const QString ok = QStringLiteral("ok");
        if (command == QLatin1String("open") || command == QLatin1String("exclusive-open")) {
            auto table = std::make_unique<engine::Table>(m_db);
            table->setTableName(argument);
            table->setExclusive(command == QLatin1String("exclusive-open"));
            table->open();
            m_current = argument.toLower();
            m_tables[m_current] = std::move(table);
            return ok;
        }
        if (command == QLatin1String("use")) {
            if (!m_tables.contains(argument.toLower()))
                throw engine::EngineError(engine::TableNotOpen,
                                          QStringLiteral("%1 is not open").arg(argument));
            m_current = argument.toLower();
            return ok;
        }
        if (command == QLatin1String("begin")) {
            m_db.startTransaction();
            return ok;
        }
        if (command == QLatin1String("commit")) {
            m_db.commit();
            return ok;
        }
        if (command == QLatin1String("rollback")) {
            m_db.rollback();
            return ok;
        }

        if (command == QLatin1String("repair")) return repairPausing(argument.section(' ', 0, 0),
                                                                      argument.section(' ', 1).toInt());

        engine::Table& t = current();
        if (command == QLatin1String("close")) {
            m_tables.erase(m_current);
            return ok;
        }
        if (command == QLatin1String("count")) return ok + ' ' + QString::number(t.recordCount());
        if (command == QLatin1String("print"))
            return ok + ' ' + oneLine(t.fieldByName(argument).asString());
        if (command == QLatin1String("locate")) {
            const bool found = t.locate(argument.section('=', 0, 0), {argument.section('=', 1)});
            return found ? ok : QStringLiteral("missing");
        }
        if (command == QLatin1String("set")) {
            t.fieldByName(argument.section('=', 0, 0)).setValue(argument.section('=', 1));
            return ok;
        }
        const QHash<QString, std::function<void()>> actions{
            {QStringLiteral("first"), [&] { t.first(); }},
            {QStringLiteral("last"), [&] { t.last(); }},
            {QStringLiteral("next"), [&] { t.next(); }},
            {QStringLiteral("prior"), [&] { t.prior(); }},
            {QStringLiteral("refresh"), [&] { t.refresh(); }},
            {QStringLiteral("append"), [&] { t.append(); }},
            {QStringLiteral("edit"), [&] { t.edit(); }},
            {QStringLiteral("post"), [&] { t.post(); }},
            {QStringLiteral("cancel"), [&] { t.cancel(); }},
            {QStringLiteral("delete"), [&] { t.deleteRecord(); }},
        };
        const auto action = actions.find(command);
        if (action == actions.end())
            throw engine::EngineError(engine::InvalidState,
                                      QStringLiteral("Unknown step '%1'").arg(command));
        action.value()();
        return ok;
    }

    // A workstation that dies in the middle of a repair: the answer is given at the
    // pause, and the process then waits for its end.
    QString repairPausing(const QString& table, int stepsBeforePause) {
        int done = 0;
        engine::Database::setRepairStepHook([&](const QString& step) {
            if (++done < stepsBeforePause) return;
            std::cout << "ok paused " << step.toStdString() << std::endl;
            for (;;) ::pause();
        });
        const auto outcome = m_db.repairTable(table);
        engine::Database::setRepairStepHook({});
        return outcome == engine::Database::RepairOutcome::Rebuilt ? QStringLiteral("ok rebuilt")
                                                                   : QStringLiteral("ok sound");
    }

    engine::Table& current() {
        auto it = m_tables.find(m_current);
        if (it == m_tables.end())
            throw engine::EngineError(engine::TableNotOpen, QStringLiteral("No table is open"));
        return *it->second;
    }

    static QString oneLine(QString text) {
        return text.replace('\\', QLatin1String("\\\\")).replace('\n', QLatin1String("\\n"));
    }

    engine::Database& m_db;
    std::map<QString, std::unique_ptr<engine::Table>> m_tables;
    QString m_current;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: engine_peer FOLDER [PASSWORD...]\n";
        return 2;
    }
    QList<QByteArray> passwords;
    for (int i = 2; i < argc; ++i) passwords << QByteArray(argv[i]);
    return qctest::runPeerProgram<Peer>("engine_peer", QString::fromLocal8Bit(argv[1]), passwords);
}
