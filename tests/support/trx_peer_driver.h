#pragma once

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>

namespace qctest {

// Another workstation on the test's data folder: the trx_peer program (its path given
// by the including test's TRX_PEER definition, tests/data/peer/trx_peer.cpp) in a
// process of its own, driven one step per line over its stdin, one answer line per
// step. Every wait is bounded and only ever reached when something is broken.
class TrxPeer {
public:
    static constexpr int kWaitMs = 20000;

    explicit TrxPeer(const QString& folder)
    {
        m_process.setProgram(QStringLiteral(TRX_PEER));
        m_process.setArguments({folder});
        m_process.start();
        if (!m_process.waitForStarted(kWaitMs)) ADD_FAILURE() << "trx_peer did not start";
    }

    ~TrxPeer()
    {
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.closeWriteChannel();  // end of input: the peer lets go of everything and exits
        if (!m_process.waitForFinished(kWaitMs)) {
            ADD_FAILURE() << "trx_peer did not exit at the end of its input";
            m_process.kill();
            m_process.waitForFinished(kWaitMs);
        }
    }

    TrxPeer(const TrxPeer&) = delete;
    TrxPeer& operator=(const TrxPeer&) = delete;

    // Steps sent without waiting for their answers: the peer works through them while
    // the test goes on. They reach the peer at once, also when the test then blocks.
    void send(const QString& line)
    {
        m_process.write(line.toUtf8() + '\n');
        while (m_process.bytesToWrite() > 0)
            if (!m_process.waitForBytesWritten(kWaitMs)) break;
    }

    // The next answer, in the order the steps were sent.
    QString answer()
    {
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(kWaitMs)) {
                ADD_FAILURE() << "trx_peer gave no answer; stderr: "
                              << m_process.readAllStandardError().toStdString();
                return QStringLiteral("<no answer>");
            }
        }
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }

    QString step(const QString& line)
    {
        send(line);
        return answer();
    }

    // A step that must work; its value, if any.
    QString ok(const QString& line)
    {
        const QString reply = step(line);
        EXPECT_TRUE(reply == QLatin1String("ok") || reply.startsWith(QLatin1String("ok ")))
            << "peer step '" << line.toStdString() << "' answered " << reply.toStdString();
        return reply.section(' ', 1);
    }

    // As a workstation that loses power: no chance to close, unlock or roll back.
    void kill()
    {
        m_process.kill();  // SIGKILL
        ASSERT_TRUE(m_process.waitForFinished(kWaitMs));
        EXPECT_EQ(m_process.exitStatus(), QProcess::CrashExit);
    }

private:
    QProcess m_process;
};

}  // namespace qctest
