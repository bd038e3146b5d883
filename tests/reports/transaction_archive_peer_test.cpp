// The archive run by another workstation (a process of its own): killed at any moment
// it loses and doubles nothing, and the clock and the editing on this workstation keep
// working while it runs.

#include <QProcess>
#include <QRandomGenerator>

#include "platform/engine/query.h"
#include "print_sel_fixture.h"
#include "support/engine_peer_driver.h"

namespace {

// 500 rows, one every 10 minutes from 3/1 06:00, each five minutes long, spread over employees E0
// to E49.
constexpr int kRows = 500;
constexpr int kWaitMs = 60000;

class ArchivePeerTest : public PrintSelTest {
protected:
    // kRows closed rows of 2026, stored in one transaction.
    static void addRows() {
        // All inserts go in one transaction, so every row is stored before any peer starts.
        DM->DB.startTransaction();
        for (int i = 0; i < kRows; ++i) {
            const QDateTime in = at(3, 1, 6, 0).addSecs(i * 600);
            // Memos run R000 to R499, zero-padded to three digits.
            addTrx({QStringLiteral("R%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("E%1").arg(i % 50), in,
                    in.addSecs(300)});
        }
        DM->DB.commit();
    }

    // Binds each param by name and returns the first column of the first row as an integer.
    static int count(const QString& sql, const QVariantMap& params = {}) {
        engine::Query query(DM->DB);
        query.setSql(sql);
        for (auto it = params.begin(); it != params.end(); ++it) query.setParam(it.key(), it.value());
        query.open();
        const int value = int(query.field(0).asInteger());
        query.close();
        return value;
    }

    static int rowsOf(const QString& table) {
        return count(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table));
    }

    // Rows whose employee and in time are in both tables.
    static int inBoth() {
        // A row counted here was copied to TrxHist without leaving Trx, so it exists twice.
        return count(QStringLiteral("SELECT COUNT(*) FROM \"Trx\" T JOIN \"TrxHist\" H ON H.\"Employee ID\" = "
                                    "T.\"Employee ID\" AND H.\"In Time\" = T.\"In Time\""));
    }

    void startArchive(QProcess& peer) {
        peer.setProgram(QStringLiteral(TRX_ARCHIVE_PEER));
        peer.setArguments({dataPath()});
        peer.start();
        // Returns only after the peer printed "started", so whatever follows happens while it
        // runs. Its stderr is shown if it prints nothing in time.
        ASSERT_TRUE(peer.waitForStarted(kWaitMs));
        ASSERT_TRUE(peer.waitForReadyRead(kWaitMs)) << peer.readAllStandardError().toStdString();
        ASSERT_EQ(peer.readLine().trimmed(), QByteArray("started"));
    }

    // What the peer wrote until it ended.
    static QString finish(QProcess& peer) {
        // Waits only if the peer still runs. The exit code must then be 0 and all of stdout is
        // returned.
        if (peer.state() != QProcess::NotRunning) {
            EXPECT_TRUE(peer.waitForFinished(kWaitMs));
        }
        EXPECT_EQ(peer.exitCode(), 0) << peer.readAllStandardError().toStdString();
        return QString::fromUtf8(peer.readAllStandardOutput());
    }
};

TEST_F(ArchivePeerTest, KilledAtAnyMomentItLosesAndDoublesNothing) {
    addRows();
    // Fixed seed 20, so the kill points are the same on every run.
    QRandomGenerator random(20);
    for (int round = 0; round < 8; ++round) {
        // Killed as it starts a row of the remaining ones, or as it commits a batch
        // (the signal lands while it goes on, anywhere in the row or the commit).
        const int remaining = rowsOf("Trx");
        // killAtRow falls in 1..remaining. For example, 500 rows give a value from 1 to 500.
        const int killAtRow = int(random.bounded(remaining)) + 1;
        // Rounds 2 and 5 kill at a commit; the other rounds kill at a row.
        const bool killAtCommit = round % 3 == 2;
        SCOPED_TRACE(killAtCommit ? QStringLiteral("commit after row %1").arg(killAtRow).toStdString()
                                  : QStringLiteral("row %1").arg(killAtRow).toStdString());
        QProcess peer;
        startArchive(peer);
        int row = 0;
        // Reads output line by line, with "row N" updating the latest row. The loop ends when the
        // peer is killed, prints "done", or goes silent for kWaitMs.
        for (bool killed = false; !killed;) {
            if (!peer.canReadLine() && !peer.waitForReadyRead(kWaitMs)) break;
            const QByteArray line = peer.readLine().trimmed();
            if (line.startsWith("row ")) row = line.mid(4).toInt();
            // In commit mode, the kill comes at the first "commit" line on or after killAtRow.
            killed = killAtCommit ? line == "commit" && row >= killAtRow : row == killAtRow;
            if (killed || line == "done") peer.kill();
            if (line == "done") break;
        }
        peer.waitForFinished(kWaitMs);
        // After every kill, the two tables together still hold exactly 500 rows and none is in
        // both.
        EXPECT_EQ(rowsOf("Trx") + rowsOf("TrxHist"), kRows);
        EXPECT_EQ(inBoth(), 0);
        // Stops early once a round left Trx empty.
        if (rowsOf("Trx") == 0) break;
    }
    EXPECT_GT(rowsOf("Trx"), 0) << "some rows are left for the last run";
    QProcess peer;
    startArchive(peer);
    // An undisturbed final run must complete, clear Trx and hold all 500 rows in TrxHist.
    const QString output = finish(peer);
    // The output must contain no message with the 0023 code.
    EXPECT_FALSE(output.contains(QStringLiteral("0023"))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("Archiving process complete."))) << output.toStdString();
    EXPECT_EQ(rowsOf("Trx"), 0);
    EXPECT_EQ(rowsOf("TrxHist"), kRows);
}

TEST_F(ArchivePeerTest, PunchesElsewhereAreStoredWhileItRuns) {
    addRows();
    QProcess archive;
    startArchive(archive);
    qctest::EnginePeer clock(QStringLiteral(TRX_PEER), QStringList{dataPath()});
    // Punches of 2027: outside the archive's rows, stored while it runs.
    double time = engine::toDays(at(1, 4, 8, 0, 0, 2027));
    int punches = 0, clockIns = 0;
    // Keeps punching until the archive has ended and at least four punches were made.
    while (archive.state() != QProcess::NotRunning || punches < 4) {
        // P0, P1 and P2 take turns. Punches 0 to 2 are clock-ins, 3 to 5 clock-outs, and so on.
        const QString employee = QStringLiteral("P%1").arg(punches % 3);
        const bool in = (punches / 3) % 2 == 0;
        // Each punch is one minute later (1/1440 day). Seventeen significant digits pass the day
        // value without loss.
        ASSERT_EQ(clock.step(QStringLiteral("%1 %2 %3")
                                 .arg(in ? "clock-in" : "clock-out", employee)
                                 .arg(time + punches / 1440.0, 0, 'g', 17)),
                  QStringLiteral("ok"));
        ++punches;
        if (in) ++clockIns;
        // A zero wait lets QProcess notice the exit, so state() can change.
        archive.waitForFinished(0);
    }
    const QString output = finish(archive);
    EXPECT_FALSE(output.contains(QStringLiteral("0023"))) << output.toStdString();
    EXPECT_EQ(rowsOf("TrxHist"), kRows) << output.toStdString();
    EXPECT_EQ(rowsOf("Trx"), count(QStringLiteral("SELECT COUNT(*) FROM \"Trx\" WHERE \"Employee ID\" LIKE 'P%'")));
    // Each clock-in leaves one Trx row and clock-outs add none, so the Trx count equals clockIns.
    EXPECT_EQ(rowsOf("Trx"), clockIns) << punches << " punches, every one stored";
}

TEST_F(ArchivePeerTest, EditsAndDeletesMeanwhileAreNeitherUndoneNorArchivedStale) {
    addRows();
    QProcess archive;
    startArchive(archive);
    // From the last rows backwards, so that some are changed before the archive reaches
    // them and perhaps some after.
    QStringList deleted, movedOut, edited;
    // Changes 90 rows, R499 down to R410, one kind of change per remainder of i by 3.
    for (int i = kRows - 1; i >= kRows - 90; --i) {
        const QString memo = QStringLiteral("R%1").arg(i, 3, 10, QLatin1Char('0'));
        const QVariantMap key{{"Memo", memo}};
        // execute returns the rows changed; 0 means the archive already took the row, so it is not
        // listed.
        int changed = 0;
        switch (i % 3) {
            case 0:
                changed = DM->DB.execute(QStringLiteral("DELETE FROM \"Trx\" WHERE \"Memo\" = :Memo"), key);
                if (changed) deleted << memo;
                break;
            case 1:
                changed = DM->DB.execute(
                    QStringLiteral("UPDATE \"Trx\" SET \"In Time\" = \"In Time\" - 10000 WHERE \"Memo\" = :Memo"), key);
                if (changed) movedOut << memo;
                break;
            default:
                changed = DM->DB.execute(
                    QStringLiteral("UPDATE \"Trx\" SET \"Department\" = 'EDITED' WHERE \"Memo\" = :Memo"), key);
                if (changed) edited << memo;
        }
    }
    const QString output = finish(archive);
    EXPECT_FALSE(output.contains(QStringLiteral("0023"))) << output.toStdString();
    // At least one change must land before the archive reached its row.
    EXPECT_FALSE(deleted.isEmpty() && movedOut.isEmpty() && edited.isEmpty()) << "the archive was too quick to test";
    auto in = [](const char* table, const QString& memo) {
        return count(QStringLiteral("SELECT COUNT(*) FROM \"%1\" WHERE \"Memo\" = :Memo").arg(table),
                     {{"Memo", memo}});
    };
    for (const QString& memo : deleted) {
        EXPECT_EQ(in("Trx", memo) + in("TrxHist", memo), 0) << memo.toStdString();
    }
    for (const QString& memo : movedOut) {
        EXPECT_EQ(in("Trx", memo), 1) << memo.toStdString();
        EXPECT_EQ(in("TrxHist", memo), 0) << memo.toStdString();
    }
    for (const QString& memo : edited) {
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM \"TrxHist\" WHERE \"Memo\" = :Memo AND \"Department\" "
                                       "= 'EDITED'"),
                        {{"Memo", memo}}),
                  1)
            << memo.toStdString();
    }
    // Only the moved rows remain in Trx. History holds 500 less the deleted and moved rows.
    EXPECT_EQ(rowsOf("Trx"), movedOut.size());
    EXPECT_EQ(rowsOf("TrxHist"), kRows - deleted.size() - movedOut.size());
}

}  // namespace
