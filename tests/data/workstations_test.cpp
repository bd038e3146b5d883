// Several workstations (separate processes) writing one data folder at once: clock
// events with logging on queue instead of locking each other out, a delete and its
// reference checks cannot be overtaken by another workstation's write, and a
// workstation killed in the middle of a write holds nobody up and leaves nothing.

#include <QDateTime>
#include <QThread>
#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "data_fixture.h"
#include "platform/engine/day_count.h"
#include "platform/engine/query.h"
#include "platform/ui/message_box.h"
#include "support/trx_peer_driver.h"

namespace {

using ::testing::Eq;

const QString kDeptReferenced = QStringLiteral(
    "0008 - The selected record cannot be deleted because one or more records in the current or history database "
    "refer to this Department.  A Department cannot be deleted after the database contains references to it. You "
    "may want to flag the Department as 'dormant' instead. ");

double at(int hour, int minute)
{
    return engine::toDays(QDateTime(QDate(2026, 3, 2), QTime(hour, minute)));
}

QString days(double value)
{
    return QString::number(value, 'g', 17);
}

class WorkstationsTest : public DataModulesTest {
protected:
    void SetUp() override
    {
        DataModulesTest::SetUp();
        createDatabase();
        loadAndOpen();
    }

    std::unique_ptr<qctest::TrxPeer> startPeer() { return std::make_unique<qctest::TrxPeer>(dataPath()); }

    static void addDepartment(const QString& id)
    {
        engine::Table& dept = DeptDM->Dept;
        dept.append();
        dept.fieldByName(QStringLiteral("Department ID")).setValue(id);
        dept.fieldByName(QStringLiteral("Description")).setValue(QStringLiteral("Department ") + id);
        dept.post();
    }

    // Every row of a query, read afresh.
    static QList<QVariantMap> rows(const QString& sql, const QString& id = {})
    {
        engine::Query query(DM->DB);
        query.setSql(sql);
        if (!id.isEmpty()) query.setParam(QStringLiteral("id"), id);
        query.open();
        QList<QVariantMap> result;
        for (query.first(); !query.eof(); query.next()) {
            QVariantMap row;
            for (const auto& field : query.fields()) row.insert(field->name(), field->value());
            result << row;
        }
        return result;
    }

    static bool departmentStored(const QString& id)
    {
        return !rows(QStringLiteral("SELECT 1 FROM \"Dept\" WHERE \"Department ID\" = :id"), id).isEmpty();
    }
};

// Four workstations with logging on clock the same employees and their own at once.
// Every press is stored exactly once with its log row, or refused because another
// workstation's press for that employee came first; ID lookups here never fail meanwhile.
TEST_F(WorkstationsTest, FourWorkstationsWithLoggingOnStoreEveryPressOnceWithItsLogRow)
{
    constexpr int kStations = 4;
    constexpr int kShared = 6;
    constexpr int kOwn = 4;
    std::vector<std::unique_ptr<qctest::TrxPeer>> stations;
    for (int s = 0; s < kStations; ++s) {
        stations.push_back(startPeer());
        stations.back()->ok(QStringLiteral("logging on"));
    }
    // Station s clocks in at 8:0s and out at 17:0s, so each stored row tells who stored it.
    std::vector<std::vector<QString>> sent(kStations);
    for (int s = 0; s < kStations; ++s) {
        auto press = [&](const QString& step) {
            stations[size_t(s)]->send(step);
            sent[size_t(s)].push_back(step);
        };
        for (int i = 0; i < kShared; ++i) press(QStringLiteral("clock-in S%1 %2").arg(i).arg(days(at(8, s))));
        for (int i = 0; i < kOwn; ++i) {
            press(QStringLiteral("clock-in P%1X%2 %3").arg(s).arg(i).arg(days(at(8, s))));
            press(QStringLiteral("clock-out P%1X%2 %3").arg(s).arg(i).arg(days(at(17, s))));
        }
        for (int i = 0; i < kShared; ++i) press(QStringLiteral("clock-out S%1 %2").arg(i).arg(days(at(17, s))));
    }

    // The answers come while the stations work; between them this workstation looks IDs up.
    std::map<QString, int> storedIns;
    std::map<QString, int> storedOuts;
    int lookups = 0;
    for (size_t step = 0; step < sent[0].size(); ++step) {
        for (int s = 0; s < kStations; ++s) {
            const QString& line = sent[size_t(s)][step];
            const QString answer = stations[size_t(s)]->answer();
            const QString employee = line.section(' ', 1, 1);
            if (answer == QLatin1String("ok")) {
                ++(line.startsWith(QLatin1String("clock-in")) ? storedIns : storedOuts)[employee];
            } else {
                EXPECT_TRUE(employee.startsWith('S') && answer.startsWith(QLatin1String("refused ")))
                    << line.toStdString() << " answered " << answer.toStdString();
            }
            EXPECT_NO_THROW(TrxDM->FindOpenTrx(QStringLiteral("S%1").arg(lookups % kShared)));
            ++lookups;
        }
    }
    stations.clear();

    // Each employee's rows and log rows are exactly the presses that were stored. A
    // station may clock a shared employee in again after another clocked him out.
    const auto trx = rows(QStringLiteral("SELECT * FROM \"Trx\""));
    const auto log = rows(QStringLiteral("SELECT * FROM \"TrxLog\""));
    std::map<QString, QList<double>> inTimes, outTimes, loggedIns, loggedOuts;
    std::map<QString, int> openRows;
    for (const auto& row : trx) {
        const QString employee = row[QStringLiteral("Employee ID")].toString();
        inTimes[employee] << row[QStringLiteral("In Time")].toDouble();
        if (row[QStringLiteral("Trx Open")].toBool()) ++openRows[employee];
        else outTimes[employee] << row[QStringLiteral("Out Time")].toDouble();
    }
    for (const auto& entry : log) {
        const QString employee = entry[QStringLiteral("Employee ID")].toString();
        const bool in = entry[QStringLiteral("In or Out")].toString() == QLatin1String("I");
        (in ? loggedIns : loggedOuts)[employee] << entry[QStringLiteral("Time")].toDouble();
    }
    EXPECT_EQ(storedIns.size(), size_t(kShared + kStations * kOwn));
    for (const auto& [employee, ins] : storedIns) {
        const bool own = employee.startsWith('P');
        if (own) {
            EXPECT_EQ(ins, 1) << employee.toStdString();
            EXPECT_EQ(storedOuts[employee], 1) << employee.toStdString();
        }
        EXPECT_EQ(inTimes[employee].size(), ins) << employee.toStdString() << ": one row per stored clock-in";
        EXPECT_EQ(outTimes[employee].size(), storedOuts[employee]) << employee.toStdString();
        EXPECT_LE(openRows[employee], 1) << employee.toStdString();
        auto sorted = [](QList<double> times) {
            std::sort(times.begin(), times.end());
            return times;
        };
        EXPECT_EQ(sorted(loggedIns[employee]), sorted(inTimes[employee]))
            << employee.toStdString() << ": one log row per stored clock-in";
        EXPECT_EQ(sorted(loggedOuts[employee]), sorted(outTimes[employee]))
            << employee.toStdString() << ": one log row per stored clock-out";
    }
}


// Another workstation holds an uncommitted transaction row for department D1: the
// delete of D1 waits for it, then sees it and refuses with the reference message.
TEST_F(WorkstationsTest, ADeleteWaitsForAnotherWorkstationsPendingReference)
{
    addDepartment(QStringLiteral("D1"));
    ASSERT_TRUE(DeptDM->FindDepartment(QStringLiteral("D1")));
    auto peer = startPeer();
    peer->ok(QStringLiteral("begin"));
    peer->ok(QStringLiteral("append-trx E1 %1 D1").arg(days(at(8, 0))));
    // The peer commits a moment after the delete has begun to wait.
    peer->send(QStringLiteral("pause 300"));
    peer->send(QStringLiteral("commit"));

    // The reference message shows that the delete waited for the commit: before
    // it, the row was neither visible nor could the delete go ahead.
    m_responder.expectMessage(Eq(kDeptReferenced), ui::IDOK, 0u);
    DeptDM->DeleteDepartment();
    m_responder.verifyAndClear();
    EXPECT_EQ(peer->answer(), QStringLiteral("ok"));
    EXPECT_EQ(peer->answer(), QStringLiteral("ok"));
    EXPECT_TRUE(departmentStored(QStringLiteral("D1")));
    EXPECT_EQ(rows(QStringLiteral("SELECT 1 FROM \"Trx\" WHERE \"Department\" = :id"), QStringLiteral("D1")).size(), 1);
}

// Another workstation starts its checked write just after this delete's checks: it
// waits for the delete to end, then finds D1 gone and stores nothing.
TEST_F(WorkstationsTest, AWriteStartedDuringADeleteWaitsAndFindsTheRowGone)
{
    addDepartment(QStringLiteral("D1"));
    ASSERT_TRUE(DeptDM->FindDepartment(QStringLiteral("D1")));
    auto peer = startPeer();
    peer->ok(QStringLiteral("count Dept"));
    DeptDM->Dept.beforeDelete = [&](engine::DataSet&) {
        // The checks have passed; the delete is about to be written.
        peer->send(QStringLiteral("checked-insert E1 %1 D1").arg(days(at(8, 0))));
        QThread::msleep(300);
    };
    DeptDM->DeleteDepartment();
    DeptDM->Dept.beforeDelete = nullptr;

    EXPECT_EQ(peer->answer(), QStringLiteral("refused gone"));
    EXPECT_FALSE(departmentStored(QStringLiteral("D1")));
    EXPECT_TRUE(rows(QStringLiteral("SELECT 1 FROM \"Trx\" WHERE \"Department\" = :id"), QStringLiteral("D1")).isEmpty())
        << "never a stored reference to a deleted row";
}

// A workstation killed while it holds the write lock in the middle of a write: the
// kernel drops its lock, the next writer goes ahead at once, nothing half-written stays.
TEST_F(WorkstationsTest, AWorkstationKilledWhileWritingHoldsNobodyUp)
{
    SettingsForm->TrxLogging = true;
    auto peer = startPeer();
    peer->ok(QStringLiteral("logging on"));
    peer->ok(QStringLiteral("begin"));
    peer->ok(QStringLiteral("append-trx E1 %1 D1").arg(days(at(8, 0))));
    peer->kill();

    // A lock that outlived its holder would keep the store waiting to its busy
    // timeout and refuse it: stored is the proof that nobody held it up.
    const auto outcome = TrxDM->StoreClockEvent(QStringLiteral("E2"), true, 0.0, [] {
        TrxDM->TrxEmployeeID->setValue(QStringLiteral("E2"));
        TrxDM->TrxInTime->setValue(at(8, 5));
        TrxDM->TrxOutTime->setValue(0.0);
        TrxDM->TrxTrxOpen->setValue(true);
    });
    EXPECT_EQ(outcome, TClockEventOutcome::Stored);

    const auto trx = rows(QStringLiteral("SELECT \"Employee ID\" FROM \"Trx\""));
    ASSERT_EQ(trx.size(), 1);
    EXPECT_EQ(trx[0][QStringLiteral("Employee ID")], QStringLiteral("E2"));
    const auto log = rows(QStringLiteral("SELECT \"Employee ID\" FROM \"TrxLog\""));
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log[0][QStringLiteral("Employee ID")], QStringLiteral("E2"));
}

}  // namespace
