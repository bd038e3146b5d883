#include "clock/EditUnit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QShowEvent>
#include <QStatusTipEvent>
#include <memory>
#include <utility>

#include "data/DMUnit.h"
#include "data/DeptDMUnit.h"
#include "data/EmplDMUnit.h"
#include "data/ListModule.h"
#include "data/LocDMUnit.h"
#include "data/MemoDMUnit.h"
#include "data/PWUnit.h"
#include "data/Setfonts.h"
#include "data/SettingsUnit.h"
#include "data/Timeutilities.h"
#include "data/TrxDMUnit.h"
#include "data/TrxLogDMUnit.h"
#include "data/WCDMUnit.h"
#include "platform/engine/day_count.h"
#include "platform/engine/sql_text.h"
#include "platform/ui/classic_format.h"
#include "platform/ui/date_time_picker.h"
#include "platform/ui/edit_grid.h"
#include "platform/ui/help_router.h"
#include "platform/ui/lookup_list.h"
#include "platform/ui/message_box.h"
#include "platform/ui/select_text.h"
#include "reports/ViewEmployeeTimeUnit.h"
#include "ui_EditUnit.h"

TEditForm* EditForm = nullptr;

namespace {

constexpr int kGranted = 1;
// 31 December 2003: no in time before it is accepted.
constexpr double kEarliestInTime = 37986.0;
// Date-times below this count as empty.
constexpr double kEmptyTime = 10.0;

const QString kEmployeeID = QStringLiteral("Employee ID");
const QString kInTime = QStringLiteral("In Time");
const QString kOutTime = QStringLiteral("Out Time");
const QString kElapsed = QStringLiteral("Elapsed");
const QString kWorkClass = QStringLiteral("Work Class");
const QString kDepartment = QStringLiteral("Department");
const QString kLocation = QStringLiteral("Location");
const QString kMemo = QStringLiteral("Memo");

const QString kInvalidEmployee = QStringLiteral("Invalid Employee ID Selected.");
const QString kInvalidPassword = QStringLiteral("Invalid Password Entered.");
const QString kNotLive =
    QStringLiteral("0013 - Result is not live; you can view it but any edits you make will NOT be saved");
const QString kOutBeforeIn = QStringLiteral("Out-time must be after in-time.");
const QString kInvalidInTime = QStringLiteral("A valid in-time is required.");
const QString kNotPosted = QStringLiteral(
    "0014 - The changes to this record could not be posted as requested.  This can happen when another use has "
    "edited or deleted the record you were changing, or when the employee clocked out while you were making your "
    "changes.  Please cancel your edit and try the changes again.");
const QString kDeleted = QStringLiteral("Record was deleted as requested.");
const QString kNotDeleted = QStringLiteral("Record could not be deleted at this time.  Please try again in a minute.");
const QString kUnposted =
    QStringLiteral("There is an unposted record.  Please enter YES to save changes, or NO to cancel.");
const QString kUnpostedCaption = QStringLiteral("Unposted Record");
const QString kManyOpen = QStringLiteral(
    "0015 - You have left more than one record open (that is, more than one record has a blank 'Out Time'), a "
    "condition which is not permitted, since this would indicate an employee is clocked in multiple times.  You may "
    "not leave the Edit screen with more than one 'Out Time' as blank.  Please enter an Out Time for all records, "
    "unless the employee is currently clocked in, in which case that one should be left blank.  Any other records "
    "with blank Out Tmies must be DELETED before leaving this screen.");

const char* const kInFormat = "mm/dd/yy (ddd) hh:nn AM/PM";
const char* const kOutFormat = "mm/dd/yy hh:nn AM/PM";

bool IsEmptyTime(const QVariant& value)
{
    return engine::isNullValue(value) || value.toDouble() < kEmptyTime;
}

// The lists of work classes, departments and locations are drop-down lists: what
// is typed selects the entry of the list that it names (the text is selected when
// editing starts, so typing replaces it); a text that names none is refused with
// a message and the focus stays. A value kept from before is taken as it is.
ui::ColumnEditor PickOnlyEditor(ui::LookupCombo* combo, const QString& fieldName)
{
    ui::ColumnEditor editor = ui::comboColumnEditor(combo);
    auto loaded = std::make_shared<QVariant>();
    editor.load = [load = editor.load, loaded](QWidget* w, const QVariant& value) {
        *loaded = value;
        load(w, value);
        static_cast<ui::LookupCombo*>(w)->lineEdit()->selectAll();
    };
    editor.accept = [combo, loaded, fieldName](QWidget*) {
        const QString text = combo->currentText();
        if (text.isEmpty() || text == loaded->toString()) return true;
        const int entry = combo->findText(text, Qt::MatchFixedString);
        if (entry >= 0) {
            combo->setEditText(combo->itemText(entry));
            return true;
        }
        DM->ShowSystemMessage(NotOnFileMessage(fieldName, text));
        return false;
    };
    editor.value = [combo, loaded](QWidget*) {
        const QString text = combo->currentText();
        const bool listed = text.isEmpty() || combo->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive) >= 0;
        return listed ? QVariant(text) : *loaded;
    };
    return editor;
}

// A memo is stored whole or not at all: one longer than its column is refused
// with a message (the typed text stays to be shortened), never cut.
ui::ColumnEditor MemoEditor(ui::LookupCombo* combo, const engine::Query& query)
{
    ui::ColumnEditor editor = ui::comboColumnEditor(combo);
    editor.accept = [combo, &query](QWidget*) {
        const engine::Field* memo = query.findField(kMemo);
        const qsizetype length = combo->currentText().size();
        if (!memo || memo->size() <= 0 || length <= memo->size()) return true;
        DM->ShowSystemMessage(QStringLiteral("A memo holds at most %1 characters; this one has %2.  Please shorten it.")
                                  .arg(memo->size())
                                  .arg(length));
        return false;
    };
    return editor;
}

// An in or out time below the empty mark is edited as no time at all.
ui::ColumnEditor TimeEditor(ui::DateTimePicker* picker)
{
    ui::ColumnEditor editor = ui::pickerColumnEditor(picker);
    editor.load = [load = editor.load](QWidget* w, const QVariant& value) {
        load(w, IsEmptyTime(value) ? QVariant() : value);
    };
    return editor;
}

}  // namespace

TEditForm::TEditForm(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TEditForm>())
{
    ui->setupUi(this);
    for (QWidget* w : findChildren<QWidget*>())
        if (!w->toolTip().isEmpty() || !w->statusTip().isEmpty()) m_hints.push_back({w, w->toolTip(), w->statusTip()});

    TrxQry.setRequestLive(true);
    TrxQry.onNewRecord = [this](engine::DataSet& ds) { TrxQryNewRecord(ds); };
    TrxQry.beforePost = [this](engine::DataSet& ds) { TrxQryBeforePost(ds); };
    connect(&TrxQry, &engine::DataSet::stateChanged, this, [this] {
        if (TrxQry.state() != engine::DataSet::State::Browse) return;
        // The row was posted or cancelled (a cancel after a refused post reads the
        // row again from the table): no time edit marks the next row.
        InTimeEdited = OutTimeEdited = false;
    });
    CountOpenTrxQry.setSql(QStringLiteral("SELECT \"In Time\" FROM \"TRX\" \n   WHERE \"Employee ID\" =  :EmplID AND "
                                          "\"Trx Open\""));

    ui::EditGrid* grid = ui->EditGrid;
    grid->setQuery(&TrxQry);
    grid->setAlternateRowColor(Qt::yellow);
    grid->onTitleClick = [this](const QString& f) { EditGridTitleButtonClick(f); };
    grid->onFieldChanged = [this](engine::Field& f) { EditGridFieldChanged(f); };
    grid->onPostError = [this](const engine::EngineError& e) { TrxQryPostError(e); };
    grid->onPostCheck = [this] { return CheckRowBeforePost(); };
    grid->setDisplayText(kElapsed, [this](const QVariant& v) { return TrxQryElapsedGetText(v); });
    // The cells show the times as their pickers do; an open row's out time is blank.
    for (const auto& [field, format] : {std::pair{kInTime, kInFormat}, std::pair{kOutTime, kOutFormat}})
        grid->setDisplayText(field, [format](const QVariant& v) {
            return IsEmptyTime(v) ? QString() : ui::formatDateTime(engine::fromDays(v.toDouble()), QString::fromLatin1(format));
        });
    grid->setColumnEditor(kWorkClass, PickOnlyEditor(ui->WorkClass, kWorkClass));
    grid->setColumnEditor(kDepartment, PickOnlyEditor(ui->Department, kDepartment));
    grid->setColumnEditor(kLocation, PickOnlyEditor(ui->Location, kLocation));
    grid->setColumnEditor(kMemo, MemoEditor(ui->MemoLookupCombo, TrxQry));
    grid->setColumnEditor(kInTime, TimeEditor(ui->InPicker));
    grid->setColumnEditor(kOutTime, TimeEditor(ui->OutPicker));

    ui->WorkClass->setEntryGate([this] { return WorkClassEnter(); });
    ui->Department->setEntryGate([this] { return DepartmentEnter(); });
    ui->Location->setEntryGate([this] { return LocationEnter(); });
    for (ui::LookupCombo* combo : {ui->WorkClass, ui->Department, ui->Location}) {
        combo->setLookupKey([this](int& key, QObject* sender) { return LookupKey(key, sender); });
        combo->setCompletion(true);  // typing selects the entry it begins
    }
    const QDateTime earliest(QDate(2003, 12, 31), QTime(0, 0));
    // A closed row can be opened again by emptying its out time.
    ui->OutPicker->setAllowEmpty(true);
    const std::pair<ui::DateTimePicker*, const char*> pickers[] = {{ui->InPicker, kInFormat},
                                                                    {ui->OutPicker, kOutFormat}};
    for (const auto& [picker, format] : pickers) {
        picker->setDisplayFormat(ui::qtDateTimeFormat(QString::fromLatin1(format)));
        picker->setMinimumDateTime(earliest);
        picker->setLookupKey([this](int& key, QObject* sender) { return LookupKey(key, sender); });
        picker->installEventFilter(this);
    }
    ui->EmployeeID->installEventFilter(this);

    connect(ui->CancelButton, &QPushButton::clicked, this, &TEditForm::CancelButtonClick);
    connect(ui->OKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->DeleteButton, &QPushButton::clicked, this, &TEditForm::DeleteButtonClick);
    connect(ui->HelpButton, &QPushButton::clicked, this, &TEditForm::HelpButtonClick);
    connect(ui->ViewTimeButton, &QToolButton::clicked, this, &TEditForm::ViewTimeButtonClick);
}

TEditForm::~TEditForm()
{
    if (EditForm == this) EditForm = nullptr;
}

// ---------------------------------------------------------------------------
// Activation

void TEditForm::FormActivate()
{
    if (SettingsForm->CaptionFont) ApplyFont(this, *SettingsForm->CaptionFont);
    SetFonts(this, SettingsForm->FieldFont);
    ApplyHints(SettingsForm->ShowHints);
    LocalTimeZoneHours = GetTimeZoneHours();
    SetGridColumns();
    ClearEmployee();
    EmployeeIDEnter();  // the focus may come before the window is active
    FillLists();
    ui->MemoLookupCombo->setCompletion(SettingsForm->MemoLookup);
    ui->MemoLookupCombo->setDropDownButtonVisible(SettingsForm->MemoLookup);
    ui->EditTimeLabel->show();
}

void TEditForm::SetGridColumns()
{
    QList<ui::EditGridColumn> columns{{kInTime, 26}, {kOutTime, 20}, {kElapsed, 10, true}};
    if (SettingsForm->UseLocations && !SettingsForm->UseStaticLocation) columns.push_back({kLocation, 12});
    if (SettingsForm->UseDepartments) columns.push_back({kDepartment, 12});
    columns.push_back({kWorkClass, 12});
    if (SettingsForm->MemosOnEntries) columns.push_back({kMemo, 30});
    ui->EditGrid->setColumns(columns);
}

void TEditForm::ClearEmployee()
{
    ui->EditGrid->cancelRow();  // closing the query drops what was pending
    TrxQry.close();
    InTimeEdited = OutTimeEdited = false;
    m_loadedID.clear();
    ui->CancelButton->hide();
    ui->EmployeeName->clear();
    ui->PayPeriod->clear();
    ui->DeleteButton->setEnabled(false);
    FocusEmployeeID();
}

void TEditForm::FocusEmployeeID()
{
    ui->EmployeeID->setFocus(Qt::OtherFocusReason);
    ui::selectWholeText(ui->EmployeeID);
}

void TEditForm::FillLists()
{
    const auto fill = [](ui::LookupCombo* combo, engine::DataSet& rows, const QList<ui::LookupField>& fields) {
        try {
            ui::fillLookupList(*combo, rows, fields);
        } catch (const engine::EngineError&) {
            // The lists help choosing; what is typed is stored as typed.
        }
    };
    const QString name = QStringLiteral("Employee Name");
    const QString description = QStringLiteral("Description");
    const QString wcID = QStringLiteral("Work Class ID");
    const QString deptID = QStringLiteral("Department ID");
    const QString locID = QStringLiteral("Location ID");
    fill(ui->EmployeeID, EmplDM->EmplDormantFiltered, {{kEmployeeID, kEmployeeID, 12}, {name, name, 35}});
    fill(ui->WorkClass, WCDM->WC,
         {{wcID, wcID, 12}, {description, description, 35}, {QStringLiteral("Work Class Type"), QStringLiteral("Type"), 1}});
    fill(ui->Department, DeptDM->Dept, {{deptID, deptID, 12}, {description, description, 35}});
    fill(ui->Location, LocDM->Loc, {{locID, locID, 12}, {description, description, 35}});
    fill(ui->MemoLookupCombo, MemoDM->Memo, {{kMemo, kMemo, 35}});
}

// ---------------------------------------------------------------------------
// The employee

void TEditForm::EmployeeIDEnter()
{
    ui->StatusBar->clearMessage();
    const bool lookup = !SettingsForm->DisableEmployeeLookup;
    ui->EmployeeID->setDropDownButtonVisible(lookup);
    if (lookup)
        ui->EmployeeID->setLookupKey([this](int& key, QObject* sender) { return LookupKey(key, sender); });
    else
        ui->EmployeeID->setLookupKey({});
}

void TEditForm::EmployeeIDExit(QWidget* next)
{
    if (next == ui->CancelButton || next == ui->OKButton || next == ui->HelpButton) {
        ui->EmployeeID->setEditText(QString());
        return;
    }
    ui->DeleteButton->setEnabled(true);
    if (LoadEmployee()) return;
    // The focus stays in the field: no new entering, the status message stays.
    m_keepFocus = true;
    FocusEmployeeID();
    m_keepFocus = false;
}

bool TEditForm::LookupKey(int& key, QObject* sender)
{
    return DM->HandleLookupKey(key, sender);
}

QString TEditForm::PayPeriodName(const QString& code) const
{
    if (code == QLatin1String("W")) return QStringLiteral("Weekly");
    if (code == QLatin1String("B")) return QStringLiteral("Biweeky");
    if (code == QLatin1String("S")) return QStringLiteral("Semi-monthly");
    if (code == QLatin1String("M")) return QStringLiteral("Monthly");
    return QStringLiteral("Other");
}

bool TEditForm::FindEnteredEmployee()
{
    const QString id = ui->EmployeeID->currentText();
    bool found = false;
    try {
        found = !id.isEmpty() && EmplDM->FindEmployee(id);
    } catch (const engine::EngineError&) {
        found = false;
    }
    if (!found) ui->StatusBar->showMessage(kInvalidEmployee);
    return found;
}

bool TEditForm::LoadEmployee()
{
    if (!FindEnteredEmployee()) return false;
    engine::Table& empl = EmplDM->Empl;
    const auto text = [&](const char* field) { return empl.fieldByName(QString::fromLatin1(field)).asString(); };
    if (!SettingsForm->GateOn(&TSettingsRecord::EditTime) &&
        SettingsForm->GateOn(&TSettingsRecord::EmployeeInOut) &&
        PasswordForm->RequireEmployee(text("Employee Password")) != kGranted) {
        ui->StatusBar->showMessage(kInvalidPassword);
        return false;
    }
    // Reading the rows again would drop a row edit still pending: it is posted or
    // dropped first, as at closing.
    if (!ResolveUnpostedRow()) return false;
    ui->CancelButton->show();
    ui->EmployeeName->setText(text("Employee Name"));
    PayPeriodCode = text("Pay Period");
    ui->PayPeriod->setText(PayPeriodName(PayPeriodCode));
    DefaultDepartment = text("Default Department");
    DefaultWorkClass = text("Default Work Class");
    DefaultLocation = text("Default Location");
    InTimeEdited = OutTimeEdited = false;
    m_loadedID = text("Employee ID");
    OpenTrxQuery(m_loadedID, kInTime);
    return true;
}

void TEditForm::ViewTimeButtonClick()
{
    if (!FindEnteredEmployee()) {
        FocusEmployeeID();
        return;
    }
    // Name and pay period are shown; the rows and the defaults stay as they are.
    const engine::Table& empl = EmplDM->Empl;
    const auto text = [&](const char* field) { return empl.fieldByName(QString::fromLatin1(field)).asString(); };
    ui->EmployeeName->setText(text("Employee Name"));
    PayPeriodCode = text("Pay Period");
    ui->PayPeriod->setText(PayPeriodName(PayPeriodCode));
    if (SettingsForm->GateOn(&TSettingsRecord::ViewTime) &&
        PasswordForm->RequireEmployee(text("Employee Password")) != kGranted)
        return;
    // The view shows above this dialog, which stays shown: hiding a modal dialog
    // would end its loop.
    if (ViewEmployeeTimeForm)
        ViewEmployeeTimeForm->ShowCurrentPeriod(text("Employee ID"), ui->EmployeeName->text(), PayPeriodCode);
    FocusEmployeeID();
}

void TEditForm::OpenTrxQuery(const QString& EmployeeID, const QString& OrderField)
{
    // The ID is bound, never pasted; the order is one of the grid's own fields.
    engine::Field* order = TrxDM->Trx.findField(OrderField);
    const QString orderName = order ? order->name() : kInTime;
    const bool noCase = orderName == kDepartment || orderName == kMemo;
    ui->EditGrid->cancelRow();  // a pending row was posted or dropped before
    TrxQry.close();
    TrxQry.setSql(QStringLiteral("SELECT * FROM \"TRX\" WHERE \"Employee ID\" = :EmplID\n   ORDER BY %1%2")
                      .arg(engine::quoteIdentifier(orderName), noCase ? QStringLiteral(" COLLATE NOCASE") : QString()));
    TrxQry.setParam(QStringLiteral("EmplID"), EmployeeID);
    try {
        TrxQry.setRequestLive(true);
        try {
            TrxQry.open();
        } catch (const engine::EngineError& error) {
            if (error.code() != engine::InvalidState) throw;
            // The rows can still be shown, only not edited.
            TrxQry.setRequestLive(false);
            TrxQry.open();
            DM->ShowSystemMessage(kNotLive);
        }
    } catch (const engine::EngineError& error) {
        DM->HandleEngineError(error.code(), error.message());
    }
}

void TEditForm::CancelButtonClick()
{
    ClearEmployee();
}

void TEditForm::EditGridTitleButtonClick(const QString& fieldName)
{
    // The rows on view are the loaded employee's; a title click reorders them.
    if (m_loadedID.isEmpty()) return;
    if (!ui->EditGrid->postRow()) return;
    OpenTrxQuery(m_loadedID, fieldName);
}

// ---------------------------------------------------------------------------
// Grid edits and the rule

void TEditForm::EditGridFieldChanged(engine::Field& field)
{
    if (field.name() == kInTime)
        InTimeEdited = true;
    else if (field.name() == kOutTime)
        OutTimeEdited = true;
    else if (field.name() == kMemo)
        MemoLookupComboNotInList(field.asString());
    if (field.name() == kInTime || field.name() == kOutTime) ComputeElapsed();
}

bool TEditForm::ComputeElapsed()
{
    engine::Field& elapsed = TrxQry.fieldByName(kElapsed);
    const double out = TrxQry.fieldByName(kOutTime).asFloat();
    const double in = TrxQry.fieldByName(kInTime).asFloat();
    // Without an in time there is no time worked yet (the rule asks for the in
    // time), not the out time counted from 1899.
    if (out < kEmptyTime || in < kEmptyTime) {
        elapsed.setValue(0.0);
        return true;
    }
    const double days = out - in;
    elapsed.setValue(days < 0 ? 0.0 : days);
    return days >= 0;
}

QString TEditForm::TrxQryElapsedGetText(const QVariant& value) const
{
    if (engine::isNullValue(value)) return {};
    bool ok = false;
    const double days = value.toDouble(&ok);
    return ok ? FormatElapsed(days) : QString();
}

void TEditForm::TrxQryNewRecord(engine::DataSet& ds)
{
    const auto set = [&](const QString& field, const QVariant& value) { ds.fieldByName(field).setValue(value); };
    set(kEmployeeID, m_loadedID);
    set(QStringLiteral("User ID"), TDM::GetUserID());
    set(QStringLiteral("Workstation ID"), TDM::GetWorkstationID());
    set(QStringLiteral("Date Updated"), WorkstationNow());
    set(QStringLiteral("Source"), QStringLiteral("E"));
    set(kDepartment, SettingsForm->UseDepartments ? DefaultDepartment : QString());
    set(kWorkClass, DefaultWorkClass);
    set(kLocation, SettingsForm->UseStaticLocation ? SettingsForm->StaticLocation
                   : SettingsForm->UseLocations    ? DefaultLocation
                                                   : QString());
    set(QStringLiteral("Pay Period"), PayPeriodCode);
    // A new row starts with no time marks of an edit cancelled before it.
    InTimeEdited = OutTimeEdited = false;
}

bool TEditForm::CheckRowBeforePost()
{
    const auto refuse = [this](const QString& message) {
        DM->ShowSystemMessage(message);
        ui->EditGrid->setCurrentField(kInTime);
        return false;
    };
    if (!ComputeElapsed()) return refuse(kOutBeforeIn);
    if (TrxQry.fieldByName(kInTime).asFloat() < kEarliestInTime) return refuse(kInvalidInTime);
    // The log row joins the post's transaction, where no table can be opened.
    if (SettingsForm->TrxLogging) TrxLogDM->OpenTables();
    return true;
}

void TEditForm::TrxQryBeforePost(engine::DataSet& ds)
{
    // The refusing checks ran before the transaction began (CheckRowBeforePost);
    // they are made again here for a post that did not pass through the grid.
    if (!ComputeElapsed() || ds.fieldByName(kInTime).asFloat() < kEarliestInTime) throw ui::PostAbandoned{};
    const auto text = [&](const QString& field) { return ds.fieldByName(field).asString(); };
    const auto set = [&](const char* field, const QVariant& value) {
        ds.fieldByName(QString::fromLatin1(field)).setValue(value);
    };
    set("Record Edited", true);
    set("Department Override", text(kDepartment) != DefaultDepartment);
    set("Location Override", SettingsForm->UseStaticLocation ? false : text(kLocation) != DefaultLocation);
    set("Work Class Override", text(kWorkClass) != DefaultWorkClass);
    set("Trx Open", ds.fieldByName(kOutTime).asFloat() < kEmptyTime);
    if (InTimeEdited) {
        set("In TimeZone", LocalTimeZoneHours);
        set("In Time Override", true);
    }
    if (OutTimeEdited) {
        // An out time emptied to open the row again carries no zone, as a new open row.
        const bool emptied = ds.fieldByName(kOutTime).asFloat() < kEmptyTime;
        set("Out TimeZone", emptied ? QVariant() : QVariant(LocalTimeZoneHours));
        set("Out Time Override", true);
    }
    // Kept until the post has stored the row: a refused post marks the retry again.
    m_postInTimeEdited = InTimeEdited;
    m_postOutTimeEdited = OutTimeEdited;
    InTimeEdited = OutTimeEdited = false;
    if (SettingsForm->TrxLogging) TrxLogDM->LogTrx(ds);
}

void TEditForm::TrxQryPostError(const engine::EngineError& error)
{
    // The transaction was rolled back: no log row, the row still in edit.
    TrxLogDM->ForgetUnstoredRow();
    InTimeEdited = InTimeEdited || m_postInTimeEdited;
    OutTimeEdited = OutTimeEdited || m_postOutTimeEdited;
    m_postInTimeEdited = m_postOutTimeEdited = false;
    const bool secondOpenRow =
        error.code() == engine::KeyViolation && TrxQry.fieldByName(kOutTime).asFloat() < kEmptyTime;
    DM->ShowSystemMessage(secondOpenRow ? kManyOpen : kNotPosted);
}

void TEditForm::DeleteButtonClick()
{
    // A new row on view (or one dropped as the button took the focus) is the row
    // meant: only it goes, never the stored row that was current before it.
    const bool newRow =
        TrxQry.state() == engine::DataSet::State::Insert || ui->EditGrid->newRowDroppedFor() == ui->DeleteButton;
    if (!DM->ConfirmDelete()) return;
    if (newRow) {
        ui->EditGrid->cancelRow();
        DM->ShowSystemMessage(kDeleted);
        return;
    }
    try {
        if (!TrxQry.isActive() || (TrxQry.isEmpty() && !TrxQry.isEditing()))
            throw engine::EngineError(engine::InvalidState, QStringLiteral("There is no row to delete"));
        ui->EditGrid->cancelRow();
        TrxQry.deleteRecord();
    } catch (const engine::EngineError&) {
        DM->ShowSystemMessage(kNotDeleted);
        return;
    }
    DM->ShowSystemMessage(kDeleted);
}

bool TEditForm::GateOverride(bool TSettingsRecord::*gate, const QString& actionName)
{
    return !SettingsForm->GateOn(gate) || PasswordForm->RequireSupervisor(actionName) == kGranted;
}

bool TEditForm::WorkClassEnter()
{
    return GateOverride(&TSettingsRecord::OverrideWorkClass, QStringLiteral("Work Class Override"));
}

bool TEditForm::DepartmentEnter()
{
    return GateOverride(&TSettingsRecord::OverrideDept, QStringLiteral("Department Override"));
}

bool TEditForm::LocationEnter()
{
    return GateOverride(&TSettingsRecord::OverrideLoc, QStringLiteral("Locaton Override"));
}

void TEditForm::MemoLookupComboNotInList(const QString& text)
{
    if (!SettingsForm->MemoLookup || text.isEmpty() || ui->MemoLookupCombo->findText(text) >= 0) return;
    try {
        MemoDM->AddMemo(text);
        ui->MemoLookupCombo->addItem(text);
    } catch (const engine::EngineError&) {
        // The memo is stored with the row whether or not the list takes it.
    }
}

void TEditForm::DateTimePickerEnter()
{
    ui->EditTimeLabel->show();
}

void TEditForm::DateTimePickerExit()
{
    ui->EditTimeLabel->hide();
}

void TEditForm::HelpButtonClick()
{
    ui::showHelpContext(HelpContext, this);
}

// ---------------------------------------------------------------------------
// Closing

bool TEditForm::ResolveUnpostedRow()
{
    ui::EditGrid* grid = ui->EditGrid;
    if (!grid->commitOpenEditor()) return false;
    if (!TrxQry.isEditing()) return true;
    const bool changed = TrxQry.state() == engine::DataSet::State::Edit || grid->gridModel()->touched();
    if (changed &&
        DM->ShowMessageBox(kUnposted, kUnpostedCaption, ui::MB_YESNO | ui::MB_ICONSTOP | ui::MB_DEFBUTTON1) == ui::IDYES)
        return grid->postRow();
    grid->cancelRow();
    return true;
}

bool TEditForm::FormCloseQuery()
{
    if (!ResolveUnpostedRow()) return false;
    if (CountOpenTrx() >= 2) {
        DM->ShowSystemMessage(kManyOpen);
        return false;
    }
    return true;
}

int TEditForm::CountOpenTrx()
{
    if (m_loadedID.isEmpty()) return 0;
    int rows = 0;
    try {
        CountOpenTrxQry.setParam(QStringLiteral("EmplID"), m_loadedID);
        CountOpenTrxQry.open();
        rows = CountOpenTrxQry.rowCount();
        CountOpenTrxQry.close();
    } catch (const engine::EngineError& error) {
        CountOpenTrxQry.close();
        DM->HandleEngineError(error.code(), error.message());
    }
    return rows;
}

void TEditForm::FormClose()
{
    CountOpenTrxQry.close();
    // No rows of this dialog stay held once it is gone.
    TrxQry.close();
    m_loadedID.clear();
    TrxDM->Trx.flushBuffers();
    MemoDM->Memo.flushBuffers();
}

QString TEditForm::GetEmployeeIDText() const
{
    return ui->EmployeeID->currentText();
}

QString TEditForm::GetEmployeeNameText() const
{
    return ui->EmployeeName->text();
}

QString TEditForm::GetPayPeriodText() const
{
    return ui->PayPeriod->text();
}

// ---------------------------------------------------------------------------
// Qt plumbing

void TEditForm::ApplyHints(bool on)
{
    for (const Hint& hint : m_hints) {
        hint.widget->setToolTip(on ? hint.toolTip : QString());
        hint.widget->setStatusTip(on ? hint.statusTip : QString());
    }
}

void TEditForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->spontaneous()) return;
    FormActivate();
    if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
}

void TEditForm::done(int result)
{
    // OK, Esc and the close box all pass the closing checks.
    if (!FormCloseQuery()) return;
    FormClose();
    QDialog::done(result);
}

void TEditForm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Esc puts the employee away while Cancel is shown; it never closes the dialog.
        if (TrxQry.isEditing())
            ui->EditGrid->cancelRow();
        else if (ui->CancelButton->isVisible())
            CancelButtonClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TEditForm::event(QEvent* event)
{
    if (event->type() == QEvent::StatusTip) {
        ui->StatusBar->showMessage(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QDialog::event(event);
}

bool TEditForm::eventFilter(QObject* watched, QEvent* event)
{
    const bool picker = watched == ui->InPicker || watched == ui->OutPicker;
    if (watched == ui->EmployeeID && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            focusNextChild();  // Enter moves on as Tab does
            return true;
        }
    }
    if (watched == ui->EmployeeID && event->type() == QEvent::FocusIn) m_idHasFocus = true;
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Another window or a drop-down taking the focus is no entering or leaving.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            const bool in = event->type() == QEvent::FocusIn;
            if (picker) {
                in ? DateTimePickerEnter() : DateTimePickerExit();
            } else if (watched == ui->EmployeeID && in) {
                if (!m_keepFocus) EmployeeIDEnter();
            } else if (watched == ui->EmployeeID) {
                // A grid editor that refused its text takes the focus back before
                // the ID was given it: the ID was never entered, so is not left.
                if (!std::exchange(m_idHasFocus, false)) return QDialog::eventFilter(watched, event);
                QWidget* next = QApplication::focusWidget();
                if (next && next->window() == this && next != ui->EmployeeID) EmployeeIDExit(next);
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}
