#include "data/TrxLogDMUnit.h"

#include "data/RepairProgress.h"
#include "platform/engine/engine_error.h"

TTrxLogDM* TrxLogDM = nullptr;

namespace {

// A value of the out time above this is a clock-out; below it the row is still open.
constexpr double kNoOutTime = 10.0;

}  // namespace

TTrxLogDM::TTrxLogDM(QObject* parent) : TTableModule(parent)
{
    Bind(TrxLog, QStringLiteral("TrxLog"));
    SetTables({&TrxLog});
}

TTrxLogDM::~TTrxLogDM()
{
    if (TrxLogDM == this) TrxLogDM = nullptr;
}

void TTrxLogDM::LogTrx(engine::DataSet& Source)
{
    auto source = [&](const char* name) -> engine::Field& { return Source.fieldByName(QLatin1String(name)); };
    auto log = [&](const char* name) -> engine::Field& { return TrxLog.fieldByName(QLatin1String(name)); };

    TrxLog.append();
    try {
        for (const char* name : {"Employee ID", "Work Class", "Department", "Location", "Memo"})
            log(name).setValue(source(name).asString());
        for (const char* name : {"Department Override", "Location Override", "Work Class Override", "Record Edited"})
            log(name).setValue(source(name).value());
        for (const char* name : {"Workstation ID", "User ID", "Source"}) log(name).setValue(source(name).asString());
        if (source("Out Time").asFloat() > kNoOutTime) {
            log("In or Out").setValue(QStringLiteral("O"));
            log("Time").setValue(source("Out Time").value());
            log("Out Time Override").setValue(source("Out Time Override").value());
        } else {
            log("In or Out").setValue(QStringLiteral("I"));
            log("Time").setValue(source("In Time").value());
            log("In Time Override").setValue(source("In Time Override").value());
        }
        TrxLog.post();
    } catch (...) {
        // A half-built or refused row must not wait in the buffer: the next append
        // would post it as a clock event of its own.
        TrxLog.cancel();
        throw;
    }
}

void TTrxLogDM::ForgetUnstoredRow()
{
    if (!TrxLog.isActive() || TrxLog.isEditing()) return;
    try {
        TrxLog.refresh();
    } catch (const engine::EngineError&) {
        // Only the cursor's position is at stake; the error that matters is the caller's.
    }
}

void TTrxLogDM::TrxLogRepairProgress(QObject* /*Sender*/, const QString& /*Step*/, short PercentDone)
{
    ShowRepairProgress(PercentDone);
}
