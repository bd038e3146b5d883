#pragma once

#include <QString>
#include <functional>

#include "data/DataSource.h"
#include "data/PersistentField.h"
#include "data/TableModule.h"

// What became of one clock event stored through TTrxDM::StoreClockEvent.
enum class TClockEventOutcome {
    Stored,
    AlreadyClockedIn,   // the employee has an open row (found again, or another workstation's won)
    AlreadyClockedOut,  // the employee has no open row any more
    ClosedMeanwhile,    // the open row was changed or deleted elsewhere after it was read
    OutBeforeIn,        // the open row's in time lies after the out time; Trx stays on that row
    MissingWorkClass,   // the event's work class, department or location is no longer on
    MissingDepartment,  // its list (deleted by another workstation since the entry was
    MissingLocation,    // prepared)
};

// The current transactions (table "Trx") and the rule every post through them obeys.
//
// `Trx` is one cursor shared by every screen bound to it through `TrxSrc`. The 26 persistent fields name the table's fields in table order
// (`TrxDM->TrxInTime->asFloat()`, `TrxDM->TrxTrxOpen->setValue(true)`); OpenTables
// refuses a "Trx" that does not hold every one of them with its type and width.
class TTrxDM : public TTableModule {
    Q_OBJECT
public:
    explicit TTrxDM(QObject* parent = nullptr);
    ~TTrxDM() override;

    engine::Table Trx{QStringLiteral("DB")};
    TDataSource TrxSrc{Trx};

    TPersistentField TrxEmployeeID{Trx, QStringLiteral("Employee ID"), engine::FieldType::String, 12};
    TPersistentField TrxInTime{Trx, QStringLiteral("In Time"), engine::FieldType::Timestamp};
    TPersistentField TrxInTimeZone{Trx, QStringLiteral("In TimeZone"), engine::FieldType::Integer};
    TPersistentField TrxTiebreaker{Trx, QStringLiteral("Tiebreaker"), engine::FieldType::AutoInc};
    TPersistentField TrxOutTime{Trx, QStringLiteral("Out Time"), engine::FieldType::Timestamp};
    TPersistentField TrxOutTimeZone{Trx, QStringLiteral("Out TimeZone"), engine::FieldType::Integer};
    TPersistentField TrxElapsed{Trx, QStringLiteral("Elapsed"), engine::FieldType::Float};
    TPersistentField TrxOvertime{Trx, QStringLiteral("Overtime"), engine::FieldType::Float};
    TPersistentField TrxPayPeriod{Trx, QStringLiteral("Pay Period"), engine::FieldType::String, 1};
    TPersistentField TrxLocation{Trx, QStringLiteral("Location"), engine::FieldType::String, 12};
    TPersistentField TrxWorkClass{Trx, QStringLiteral("Work Class"), engine::FieldType::String, 12};
    TPersistentField TrxDepartment{Trx, QStringLiteral("Department"), engine::FieldType::String, 12};
    TPersistentField TrxInTimeOverride{Trx, QStringLiteral("In Time Override"), engine::FieldType::Boolean};
    TPersistentField TrxOutTimeOverride{Trx, QStringLiteral("Out Time Override"), engine::FieldType::Boolean};
    TPersistentField TrxDepartmentOverride{Trx, QStringLiteral("Department Override"), engine::FieldType::Boolean};
    TPersistentField TrxLocationOverride{Trx, QStringLiteral("Location Override"), engine::FieldType::Boolean};
    TPersistentField TrxWorkClassOverride{Trx, QStringLiteral("Work Class Override"), engine::FieldType::Boolean};
    TPersistentField TrxRecordEdited{Trx, QStringLiteral("Record Edited"), engine::FieldType::Boolean};
    TPersistentField TrxMemo{Trx, QStringLiteral("Memo"), engine::FieldType::String, 35};
    TPersistentField TrxLongMemo{Trx, QStringLiteral("Long Memo"), engine::FieldType::Blob};
    TPersistentField TrxUnitsCompleted{Trx, QStringLiteral("Units Completed"), engine::FieldType::Decimal};
    TPersistentField TrxTrxOpen{Trx, QStringLiteral("Trx Open"), engine::FieldType::Boolean};
    TPersistentField TrxWorkstationID{Trx, QStringLiteral("Workstation ID"), engine::FieldType::String, 15};
    TPersistentField TrxUserID{Trx, QStringLiteral("User ID"), engine::FieldType::String, 20};
    TPersistentField TrxDateUpdated{Trx, QStringLiteral("Date Updated"), engine::FieldType::Timestamp};
    TPersistentField TrxSource{Trx, QStringLiteral("Source"), engine::FieldType::String, 1};

    // Opens Trx when it is not open and checks its persistent fields; a table that
    // lacks one is closed again and the error reaches the caller.
    void OpenTables();

    // A new empty row, current and in insert state; the caller fills it.
    void AppendTrx();
    // The current row into edit state.
    void EditTrx();
    // Posts the current row through TrxBeforePost. The transaction row and its log row
    // are stored in one database transaction, both or neither, and are on disk when
    // this returns. Engine errors reach the caller with the row still in insert or
    // edit state, to be posted again or cancelled.
    void PostTrx();

    // One clock event as one write transaction, as every workstation stores it. The
    // data folder's write lock is taken before anything is read, so workstations
    // clocking at once queue instead of waiting on each other's files. Then the
    // employee's open row is looked for again: a clock-in needs none, a clock-out
    // needs one whose in time is not after OutTime. The row is appended (clock-in) or
    // the open row edited (clock-out), filled by WriteFields and posted with its log
    // row. CheckLists, when given, runs inside the transaction once the open row is
    // found (and current, for a clock-out), before anything is written: an outcome
    // other than Stored ends the event there. Any outcome but Stored writes nothing;
    // any other engine error reaches the caller after the rollback. Nothing is left
    // pending either way, and nothing is shown while the transaction runs.
    TClockEventOutcome StoreClockEvent(const QString& EmployeeID, bool ClockIn, double OutTime,
                                       const std::function<void()>& WriteFields,
                                       const std::function<TClockEventOutcome()>& CheckLists = {});

    // Makes current the open row ("Trx Open" true) of the employee as the file holds it
    // now, whichever workstation wrote it; the ID matches exactly and case-sensitively.
    // False when there is none; the current row is then not defined. Refused with
    // InvalidState while a row is pending: it is never posted as a side effect.
    bool FindOpenTrx(const QString& EmployeeID);
    // First row whose field equals the value, exact and case-sensitive; no refresh.
    // Refused like FindOpenTrx while a row is pending.
    bool LocateTrx(const QString& fieldName, const QString& value);
    // The smallest "In Time", 0 for an empty table. Leaves Trx on that row, in the
    // index order it had before. Refused like FindOpenTrx while a row is pending.
    double GetEarliestInTime();

    // The rule of every post of a transaction row: the user, workstation and update
    // stamps, "Elapsed" of a closed row, and the log row when logging is on. It reads
    // and writes fields by name, so any data set holding the fields of "Trx" can use it.
    static void TrxBeforePost(engine::DataSet& DataSet);

    // Repair progress of "Trx" for the utilities' progress bar; the step text is not
    // shown. The utilities hand it to the engine's repair:
    //   DM->DB.repairTable(QStringLiteral("Trx"), [](const QString& step, int percent) {
    //       TrxDM->TrxRepairProgress(&TrxDM->Trx, step, short(percent)); });
    void TrxRepairProgress(QObject* Sender, const QString& Step, short PercentDone);

private:
    const TPersistentField* const m_persistentFields[26] = {
        &TrxEmployeeID,      &TrxInTime,           &TrxInTimeZone,        &TrxTiebreaker,
        &TrxOutTime,         &TrxOutTimeZone,      &TrxElapsed,           &TrxOvertime,
        &TrxPayPeriod,       &TrxLocation,         &TrxWorkClass,         &TrxDepartment,
        &TrxInTimeOverride,  &TrxOutTimeOverride,  &TrxDepartmentOverride, &TrxLocationOverride,
        &TrxWorkClassOverride, &TrxRecordEdited,   &TrxMemo,              &TrxLongMemo,
        &TrxUnitsCompleted,  &TrxTrxOpen,          &TrxWorkstationID,     &TrxUserID,
        &TrxDateUpdated,     &TrxSource};
};

extern TTrxDM* TrxDM;

// Widths of the stamps in "Trx", "TrxHist" and "TrxLog".
inline constexpr int kWorkstationIDWidth = 15;
inline constexpr int kUserIDWidth = 20;

// Moving a data set with a row pending would post it. The transaction modules refuse
// instead (InvalidState): a clock row is only ever stored by its own post.
void RequireNoPendingRow(const engine::DataSet& dataSet);

// The workstation's own local date and time as a day count: the "Date Updated" stamp,
// which never comes from the clock-time service.
double WorkstationNow();
