#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <iostream>
#include <string>

#include "platform/engine/database.h"
#include "platform/engine/engine_error.h"

namespace qctest {

// Takes one step per line on the input and answers each with one flushed line, until
// the input ends. Peer answers run(step).
template <class Peer>
int runPeerLoop(Peer& peer)
{
    std::string line;
    while (std::getline(std::cin, line)) {
        const QString step = QString::fromUtf8(line).trimmed();
        if (step.isEmpty()) continue;
        std::cout << peer.run(step).toStdString() << std::endl;  // flushed: the test waits for it
    }
    return 0;
}

// The body of a test peer program: another workstation on a data folder, taking one
// step per line on its input and answering each with one flushed line, until its
// input ends. Peer is made on the open database and answers run(step).
template <class Peer>
int runPeerProgram(const char* name, const QString& folder, const QList<QByteArray>& passwords)
{
    engine::Database db;
    db.setDirectory(folder);
    for (const auto& password : passwords) db.addPassword(password);
    db.setBusyTimeout(2000);  // a lock left behind fails a step instead of hanging it
    try {
        db.open();
    } catch (const engine::EngineError& e) {
        std::cerr << name << ": " << e.message().toStdString() << '\n';
        return 1;
    }
    Peer peer(db);
    return runPeerLoop(peer);
}

}  // namespace qctest
