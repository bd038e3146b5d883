#pragma once

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>

namespace qctest {

// Another workstation on a test's data folder: a peer program (such as
// tests/data/peer/trx_peer.cpp) in a process of its own, one step a line on its input,
// one answer line a step.
class PeerWorkstation {
public:
    PeerWorkstation(const QString& program, const QString& folder) {
        m_process.setProgram(program);
        m_process.setArguments({folder});
        m_process.start();
        if (!m_process.waitForStarted(10000)) ADD_FAILURE() << "the peer did not start";
    }
    ~PeerWorkstation() {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000)) {
            ADD_FAILURE() << "the peer did not exit at the end of its input";
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }
    PeerWorkstation(const PeerWorkstation&) = delete;
    PeerWorkstation& operator=(const PeerWorkstation&) = delete;

    void send(const QString& line) { m_process.write(line.toUtf8() + '\n'); }
    QString answer() {
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(20000)) {
                ADD_FAILURE() << "the peer gave no answer; stderr: "
                              << m_process.readAllStandardError().toStdString();
                return QStringLiteral("<no answer>");
            }
        }
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }
    QString step(const QString& line) {
        send(line);
        return answer();
    }

private:
    QProcess m_process;
};

}  // namespace qctest
