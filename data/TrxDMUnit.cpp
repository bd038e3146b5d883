#include "data/TrxDMUnit.h"

#include <QDateTime>

#include "data/DMUnit.h"
#include "data/RepairProgress.h"
#include "data/SettingsUnit.h"
#include "data/TrxLogDMUnit.h"
#include "platform/engine/day_count.h"
#include "platform/engine/engine_error.h"
#include "platform/os/clock.h"

TTrxDM* TrxDM = nullptr;

void RequireNoPendingRow(const engine::DataSet& dataSet)
{
    if (dataSet.isEditing())
        throw engine::EngineError(engine::InvalidState, QStringLiteral("Post or cancel the pending change first"));
}

double WorkstationNow()
{
    const os::LocalTime now = os::localTime(os::utcNowMSecs());
    return engine::toDays(QDateTime(now.date, now.time));
}

TTrxDM::TTrxDM(QObject* parent) : TTableModule(parent)
{
    Bind(Trx, QStringLiteral("Trx"));
    SetTables({&Trx});
    Trx.beforePost = [](engine::DataSet& dataSet) { TrxBeforePost(dataSet); };
}

TTrxDM::~TTrxDM()
{
    if (TrxDM == this) TrxDM = nullptr;
}

void TTrxDM::OpenTables()
{
    if (Trx.isActive()) return;
    TTableModule::OpenTables();
    try {
        for (const TPersistentField* field : m_persistentFields) field->CheckDefinition();
    } catch (...) {
        Trx.close();
        throw;
    }
}

void TTrxDM::AppendTrx()
{
    Trx.append();
}

void TTrxDM::EditTrx()
{
    Trx.edit();
}

void TTrxDM::PostTrx()
{
    // The log row is written inside the post's own transaction, where no table can be
    // opened: a log table that is not open (another workstation had it for
    // maintenance) is opened first, and one still held elsewhere refuses the post.
    if (SettingsForm->TrxLogging) TrxLogDM->OpenTables();
    try {
        Trx.post();
    } catch (...) {
        TrxLogDM->ForgetUnstoredRow();
        throw;
    }
    // The post committed with a full sync; nothing of Trx waits in a buffer.
    Trx.flushBuffers();
}

TClockEventOutcome TTrxDM::StoreClockEvent(const QString& EmployeeID, bool ClockIn, double OutTime,
                                           const std::function<void()>& WriteFields,
                                           const std::function<TClockEventOutcome()>& CheckLists)
{
    // The log table cannot be opened once the transaction runs.
    if (SettingsForm->TrxLogging) TrxLogDM->OpenTables();
    engine::Database& db = Trx.database();
    auto abandon = [&] {
        // Nothing half-written stays behind: the pending row goes, and so does
        // whatever the transaction wrote.
        if (Trx.isEditing()) Trx.cancel();
        if (db.inTransaction()) db.rollback();
    };
    try {
        db.startTransaction();
        if (Trx.isEditing()) Trx.cancel();  // a row left pending is never posted by the search
        const bool open = FindOpenTrx(EmployeeID);
        if (open == ClockIn) {
            abandon();
            return ClockIn ? TClockEventOutcome::AlreadyClockedIn : TClockEventOutcome::AlreadyClockedOut;
        }
        if (!ClockIn && !(OutTime - TrxInTime->asFloat() >= 0.0)) {
            // The in time was changed elsewhere since the entry was prepared.
            abandon();
            return TClockEventOutcome::OutBeforeIn;
        }
        if (CheckLists) {
            // With the write lock held: no other workstation can delete an entry of a
            // list between this check and the row that refers to it.
            const TClockEventOutcome lists = CheckLists();
            if (lists != TClockEventOutcome::Stored) {
                abandon();
                return lists;
            }
        }
        if (ClockIn)
            AppendTrx();
        else
            EditTrx();
        WriteFields();
        PostTrx();
        db.commit();
        return TClockEventOutcome::Stored;
    } catch (const engine::EngineError& error) {
        abandon();
        if (error.code() == engine::RecordChanged)
            return ClockIn ? TClockEventOutcome::AlreadyClockedIn : TClockEventOutcome::ClosedMeanwhile;
        if (ClockIn && error.code() == engine::KeyViolation)
            return TClockEventOutcome::AlreadyClockedIn;  // the open row of another workstation won
        throw;
    } catch (...) {
        abandon();
        throw;
    }
}

bool TTrxDM::FindOpenTrx(const QString& EmployeeID)
{
    // Every search reads the file as it is now, so rows that other workstations posted
    // or changed a moment ago are seen without refreshing the table first; a refresh
    // would only read again the row that the search is about to replace. The search
    // is served by the table's index of open rows.
    RequireNoPendingRow(Trx);
    return Trx.locate(QStringLiteral("Employee ID;Trx Open"), {EmployeeID, true});
}

bool TTrxDM::LocateTrx(const QString& fieldName, const QString& value)
{
    RequireNoPendingRow(Trx);
    return LocateQuietly(Trx, fieldName, value);
}

double TTrxDM::GetEarliestInTime()
{
    RequireNoPendingRow(Trx);
    const QString indexName = Trx.indexName();
    const QString indexFieldNames = Trx.indexFieldNames();
    // An order chosen by index name goes back by that name: the same fields can head a
    // case-sensitive and a case-insensitive index.
    auto restoreOrder = [&] {
        if (indexName.isEmpty()) Trx.setIndexFieldNames(indexFieldNames);
        else Trx.setIndexName(indexName);
    };
    double earliest = 0;
    try {
        Trx.setIndexFieldNames(QStringLiteral("In Time"));
        Trx.first();
        if (!Trx.isEmpty()) earliest = TrxInTime->asFloat();
    } catch (...) {
        restoreOrder();
        throw;
    }
    restoreOrder();
    return earliest;
}

void TTrxDM::TrxBeforePost(engine::DataSet& DataSet)
{
    DataSet.fieldByName(QStringLiteral("User ID")).setValue(TDM::GetUserID().left(kUserIDWidth));
    DataSet.fieldByName(QStringLiteral("Workstation ID")).setValue(TDM::GetWorkstationID().left(kWorkstationIDWidth));
    DataSet.fieldByName(QStringLiteral("Date Updated")).setValue(WorkstationNow());
    if (!DataSet.fieldByName(QStringLiteral("Trx Open")).asBoolean()) {
        const double out = DataSet.fieldByName(QStringLiteral("Out Time")).asFloat();
        const double in = DataSet.fieldByName(QStringLiteral("In Time")).asFloat();
        DataSet.fieldByName(QStringLiteral("Elapsed")).setValue(out - in);
    }
    if (SettingsForm->TrxLogging) TrxLogDM->LogTrx(DataSet);
}

void TTrxDM::TrxRepairProgress(QObject* /*Sender*/, const QString& /*Step*/, short PercentDone)
{
    ShowRepairProgress(PercentDone);
}
