#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace qctest {

// Another workstation on the test's data folder: the engine_peer program (its path
// given by the including test's ENGINE_PEER definition) in a process
// of its own, driven one step per line over its stdin, one answer line per step ("ok",
// "ok <value>", "missing" or "error <code> <message>"). Every wait is bounded and only
// ever reached when something is broken.
class EnginePeer {
public:
    static constexpr int kWaitMs = 15000;

#ifdef ENGINE_PEER
    EnginePeer(const QString& folder, const QString& tablePassword)
        : EnginePeer(QStringLiteral(ENGINE_PEER), {folder, tablePassword})
    {
    }
#endif
    // Another peer program that speaks the same step-and-answer language (pass the
    // arguments as a QStringList: braces alone would pick the constructor above).
    EnginePeer(const QString& program, const QStringList& arguments) : EnginePeer(program, arguments, {}) {}
    // The same, the process set up by `setUp` before it starts (another user's, say).
    EnginePeer(const QString& program, const QStringList& arguments,
               const std::function<void(QProcess&)>& setUp)
    {
        if (setUp) setUp(m_process);
        m_process.setProgram(program);
        m_process.setArguments(arguments);
        m_process.start();
        if (!m_process.waitForStarted(kWaitMs))
            ADD_FAILURE() << program.toStdString() << " did not start: " << m_process.errorString().toStdString();
    }

    ~EnginePeer()
    {
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.closeWriteChannel();  // end of input: the peer closes its tables and exits
        if (!m_process.waitForFinished(kWaitMs)) {
            ADD_FAILURE() << m_process.program().toStdString() << " did not exit at the end of its input";
            m_process.kill();
            m_process.waitForFinished(kWaitMs);
        }
    }

    EnginePeer(const EnginePeer&) = delete;
    EnginePeer& operator=(const EnginePeer&) = delete;

    // Sends the steps and collects one answer per step.
    QStringList run(const QStringList& steps)
    {
        send(steps);
        return answers(steps);
    }

    // Sends steps without waiting: the peer works through them while the test goes on.
    void send(const QStringList& steps)
    {
        for (const auto& step : steps) m_process.write(step.toUtf8() + '\n');
        m_process.waitForBytesWritten(kWaitMs);
    }
    // True once the peer has answered every step sent so far (each answer one line).
    bool answered(int steps)
    {
        m_process.waitForReadyRead(0);
        return m_process.bytesAvailable() > 0 && m_process.peek(m_process.bytesAvailable()).count('\n') >= steps;
    }

    // The answers to steps sent before, one per step.
    QStringList answers(const QStringList& steps)
    {
        QStringList answers;
        while (answers.size() < steps.size()) {
            if (m_process.canReadLine()) {
                QByteArray line = m_process.readLine();
                line.chop(1);
                answers << QString::fromUtf8(line);
                continue;
            }
            if (!m_process.waitForReadyRead(kWaitMs)) {
                ADD_FAILURE() << m_process.program().toStdString() << " gave no answer to '" << steps[answers.size()].toStdString()
                              << "'; stderr: " << m_process.readAllStandardError().toStdString();
                break;
            }
        }
        while (answers.size() < steps.size()) answers << QStringLiteral("<no answer>");
        return answers;
    }

    QString step(const QString& step) { return run({step}).constFirst(); }

    // Sends a step the peer may not live through: its answer, or nothing when the
    // process was killed first.
    std::optional<QString> stepOrDeath(const QString& step)
    {
        m_process.write(step.toUtf8() + '\n');
        while (!m_process.canReadLine() && m_process.waitForReadyRead(kWaitMs)) {
        }
        if (m_process.canReadLine()) return QString::fromUtf8(m_process.readLine()).trimmed();
        if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(kWaitMs))
            ADD_FAILURE() << "the peer neither answered nor ended";
        EXPECT_EQ(m_process.exitStatus(), QProcess::CrashExit);
        return std::nullopt;
    }

    // Steps that must all succeed.
    void ok(const QStringList& steps)
    {
        const QStringList answers = run(steps);
        for (int i = 0; i < steps.size(); ++i)
            EXPECT_EQ(codeOf(answers[i]), 0) << "peer step '" << steps[i].toStdString() << "' answered "
                                             << answers[i].toStdString();
    }

    // As a workstation that loses power: no chance to close, unlock or roll back.
    void kill()
    {
        m_process.kill();  // SIGKILL
        ASSERT_TRUE(m_process.waitForFinished(kWaitMs));
        EXPECT_EQ(m_process.exitStatus(), QProcess::CrashExit);
    }

    // The engine error code of an answer: 0 for success, -1 for anything unexpected.
    static int codeOf(const QString& answer)
    {
        if (answer == QLatin1String("ok") || answer.startsWith(QLatin1String("ok "))) return 0;
        if (!answer.startsWith(QLatin1String("error "))) return -1;
        return answer.section(' ', 1, 1).toInt();
    }

private:
    QProcess m_process;
};

}  // namespace qctest
