/*
 * Runs the print selection dialog. The user picks a report type, grouping, pay period, date range
 * and employee, department and location ranges, and OK turns these into the report's SQL, title
 * and date caption before running the chosen report, the time view or the export. A per-type table
 * of options sets each check box when a type is set up, and the purge box is offered only when the
 * type, the archive form and the current period all allow it. Panel checks run as focus leaves the
 * dates or a range panel, driven by the application's focus signal. ReportSQL and ReportParams
 * exist only for the OK that builds them, and are cleared after the run.
 */
#include "reports/PrintSelUnit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLocale>
#include <QScreen>
#include <QStandardItemModel>
#include <QStatusBar>

#include "data/DMUnit.h"
#include "data/DeptDMUnit.h"
#include "data/EmplDMUnit.h"
#include "data/LocDMUnit.h"
#include "data/PWUnit.h"
#include "data/Setfonts.h"
#include "data/SettingsUnit.h"
#include "data/TrxDMUnit.h"
#include "platform/engine/day_count.h"
#include "platform/engine/one_pass_read.h"
#include "platform/export/export_wizard.h"
#include "platform/text/text_rules.h"
#include "platform/ui/date_time_picker.h"
#include "platform/ui/help_router.h"
#include "platform/ui/lookup_combo.h"
#include "platform/ui/lookup_list.h"
#include "platform/ui/type_ahead.h"
#include "platform/ui/window_size.h"
#include "reports/FormLook.h"
#include "reports/EmplClockedInReportUnit.h"
#include "reports/ExceptionsReportUnit.h"
#include "reports/HrsWorkedBasicUnit.h"
#include "reports/HrsWorkedSummaryReportUnit.h"
#include "reports/WorkClassSummaryReportUnit.h"
#include "reports/TimeSheetUnit.h"
#include "reports/TrxExportRows.h"
#include "reports/TransactionArchiveUnit.h"
#include "reports/ViewEmployeeTimeUnit.h"
#include "reports/ViewTimeUnit.h"
#include "ui_PrintSelUnit.h"

// Cleared by the destructor only when it still names that instance.
TPrintSelForm* PrintSelForm = nullptr;

namespace {

constexpr int kHelpContext = 18280;
constexpr int kGranted = 1;
// A starting time below this day count is captioned "Earliest" instead of its date.
constexpr double kEmptyDate = 10.0;
constexpr int kFixedPitch = 2;

// The name of each report type for its page headings; the view and the export have none.
const char* const kTitles[TPrintSelForm::ReportTypeCount] = {
    "Time Sheet",
    "Hours Worked",
    "Hours Worked Summary",
    "Work Class Summary",
    "Employees Currently Clocked In",
    "Exceptions Report",
    "",
    "",
};

// Suffix of the grouping items that leave out the location and department groups; BuildOrderBy
// checks for it with endsWith.
const QString kNoDeptLoc = QStringLiteral("(NO DEPT/LOC)");
const QString kEmployeeID = QStringLiteral("EMPLOYEE ID");
const QString kEmployeeName = QStringLiteral("EMPLOYEE NAME");
const QString kMemo = QStringLiteral("MEMO");

// "12/13/2026 (Sun) 05:20P": the date, the short day name and the 12-hour time with
// A or P. Day names are English, as every text of the program.
QString CaptionTime(const QDateTime& dateTime, const QString& dateFormat) {
    // The C locale gives English day names whatever the system locale is.
    const QLocale english = QLocale::c();
    const QTime time = dateTime.time();
    // Hour 0 becomes 12 and 13 becomes 1, so 17:20 prints as 05:20 with P.
    const int hour12 = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    // The first arg call takes both date texts and fills %1 and %2, and the later calls fill %3,
    // %4 and %5 in turn.
    return QStringLiteral("%1 (%2) %3:%4%5")
        .arg(english.toString(dateTime.date(), dateFormat),
             english.toString(dateTime.date(), QStringLiteral("ddd")))
        .arg(hour12, 2, 10, QLatin1Char('0'))
        .arg(time.minute(), 2, 10, QLatin1Char('0'))
        .arg(time.hour() < 12 ? QLatin1Char('A') : QLatin1Char('P'));
}

bool IsInside(const QWidget* widget, const QWidget* panel) {
    // A null widget is never inside; the panel itself counts as inside.
    return widget && (widget == panel || panel->isAncestorOf(widget));
}

}  // namespace

// Option boxes left by the setup of each type (On ticked and enabled, Off unticked
// and disabled, Free unticked and enabled, Rounding and Shading on when rounding is
// set up or shading is on in the settings, else off).
// clang-format off
const TPrintSelForm::TOptionRow TPrintSelForm::kOptionsOfType[ReportTypeCount] = {
    // subtotal, page eject employee, page eject department, signature, rounding, shade, archive
    {TOption::On,   TOption::On,   TOption::Off,  TOption::On,  TOption::Rounding, TOption::Shading, TOption::Off},
    {TOption::Free, TOption::Free, TOption::Free, TOption::Off, TOption::Rounding, TOption::Shading, TOption::Free},
    {TOption::Off,  TOption::Off,  TOption::Off,  TOption::Off, TOption::Rounding, TOption::Off,     TOption::Off},
    {TOption::Free, TOption::Free, TOption::Free, TOption::Off, TOption::Rounding, TOption::Shading, TOption::Off},
    {TOption::Off,  TOption::Off,  TOption::Off,  TOption::Off, TOption::Off,      TOption::Shading, TOption::Off},
    {TOption::Off,  TOption::Off,  TOption::Off,  TOption::Off, TOption::Off,      TOption::Shading, TOption::Off},
    {TOption::Off,  TOption::Off,  TOption::Off,  TOption::Off, TOption::Off,      TOption::Off,     TOption::Off},
    {TOption::Off,  TOption::Off,  TOption::Off,  TOption::Off, TOption::Off,      TOption::Off,     TOption::Off},
};
// clang-format on

TPrintSelForm::TPrintSelForm(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TPrintSelForm>()) {
    ui->setupUi(this);
    // The dialog keeps only its title bar and close button.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    // One handler serves the range boxes and both pickers, and passes on which control sent the
    // key.
    const auto lookupKey = [this](int& key, QObject* sender) { return LookupKey(key, sender); };
    for (ui::LookupCombo* range : Ranges()) range->setLookupKey(lookupKey);
    for (ui::DateTimePicker* picker : {ui->StartingPicker, ui->CutoffPicker})
        picker->setLookupKey(lookupKey);
    // The three lists are filtered for the lookup key and can be chosen by typing.
    for (QComboBox* choice : {ui->ReportType, ui->GroupBy, ui->PayPeriod}) {
        choice->installEventFilter(this);
        ui::chooseByTyping(choice);
    }
    // Every button is filtered, so eventFilter can swallow a click whose focus a panel check
    // refused.
    for (QAbstractButton* button : findChildren<QAbstractButton*>())
        button->installEventFilter(this);

    // The signal is application-wide; FocusChanged keeps only moves between two controls of this
    // dialog.
    connect(qApp, &QApplication::focusChanged, this, &TPrintSelForm::FocusChanged);
    connect(ui->PageEjectNewEmployee, &QCheckBox::clicked, this,
            &TPrintSelForm::PageEjectNewEmployeeClick);
    // toggled fires for the button turned off too; only the one turned on runs its handler.
    connect(ui->CurrentPeriod, &QRadioButton::toggled, this, [this](bool on) {
        if (on) CurrentPeriodClick();
    });
    connect(ui->History, &QRadioButton::toggled, this, [this](bool on) {
        if (on) HistoryClick();
    });
    connect(ui->OKButton, &QPushButton::clicked, this, &TPrintSelForm::OKButtonClick);
    connect(ui->CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->HelpButton, &QPushButton::clicked, this, &TPrintSelForm::HelpButtonClick);
    // Which types can run is known only once every form exists: the start-up makes
    // this one before the report forms, so the list keeps its first item until shown.
}

TPrintSelForm::~TPrintSelForm() {
    // The controls go before the dialog does: focus moves while they go are no one's.
    disconnect(qApp, nullptr, this, nullptr);
    // Cleared only when the global still names this dialog.
    if (PrintSelForm == this) PrintSelForm = nullptr;
}

// ---------------------------------------------------------------------------
// The outputs of the types

bool TPrintSelForm::ReportTypeAvailable(int type) const {
    // The reports and the time view come with their own forms.
    if (type == View) return ViewTimeForm && ViewEmployeeTimeForm;
    // The export needs no form, so it is always available; the other types need their report form.
    return type == Export || ReportForm(type) != nullptr;
}

report::Report* TPrintSelForm::ReportForm(int type) const {
    // Returns null for the view, the export and any type whose form does not exist yet.
    if (type == TimeSheets && TimeSheetForm) return &TimeSheetForm->Report;
    if (type == HoursWorked && HrsWorkedBasicReport) return &HrsWorkedBasicReport->Report;
    if (type == HoursWorkedSummary && HrsWorkedSummaryReport)
        return &HrsWorkedSummaryReport->Report;
    if (type == WorkClassSummary && WorkClassSummaryReportForm)
        return &WorkClassSummaryReportForm->Report;
    if (type == EmployeesClockedIn && EmplClockedInReportForm)
        return &EmplClockedInReportForm->Report;
    if (type == ExceptionsReport && ExceptionsReportForm) return &ExceptionsReportForm->Report;
    return nullptr;
}

bool TPrintSelForm::ArchiveAvailable() const {
    return TransactionArchiveForm != nullptr;
}

void TPrintSelForm::RunReport(int type) {
    // A type with no form runs nothing; the report runs with this dialog as parent.
    if (report::Report* report = ReportForm(type)) report->run(this);
}

void TPrintSelForm::ShowViewForm() {
    if (ViewTimeForm) ViewTimeForm->exec();
}

QString TPrintSelForm::ExportFileName() {
    QString folder = TDM::GetMyDocumentsPath();
    // When the documents path is empty or is not a folder, the home folder with a trailing slash
    // is used, for example "/home/user/Export".
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = QDir::homePath() + QLatin1Char('/');
    return folder + QStringLiteral("Export");
}

void TPrintSelForm::RunExport() {
    // Every row is read before the wizard opens and no lock outlives the read, so a
    // clock-in elsewhere never waits on a wizard standing open.
    const TTrxExportRows rows(engine::readAll(DM->DB, ExportQueryLines().join(QLatin1Char('\n'))));
    exporter::ExportWizard ExportWizard(rows, this);
    // Settings from the last accepted export are reused; before any, the wizard starts as text
    // with default options.
    if (m_exportSettings) {
        ExportWizard.applySettings(*m_exportSettings);
    } else {
        ExportWizard.setFormat(exporter::ExportFormat::Text);
        ExportWizard.setOptions(exporter::ExportOptions());
    }
    ExportWizard.setFileName(ExportFileName());
    // Only an accepted wizard keeps its settings, so a cancel leaves those of the last accepted
    // export.
    if (ExportWizard.exec() == QDialog::Accepted) m_exportSettings = ExportWizard.settings();
}

void TPrintSelForm::ShowArchiveForm() {
    // Dereferenced without a check: OK calls this only when the purge box is ticked, and
    // ApplyPurgeRule keeps that box unticked while no archive form exists.
    TransactionArchiveForm->exec();
}

bool TPrintSelForm::HasAvailableReport() const {
    for (int type = 0; type < ReportTypeCount; ++type)
        if (ReportTypeAvailable(type)) return true;
    return false;
}

void TPrintSelForm::UpdateReportTypeItems() {
    // The cast and item(type) require the type list to hold at least ReportTypeCount items in a
    // QStandardItemModel.
    auto* model = qobject_cast<QStandardItemModel*>(ui->ReportType->model());
    for (int type = 0; type < ReportTypeCount; ++type)
        model->item(type)->setEnabled(ReportTypeAvailable(type));
    // A type that can still run is kept; otherwise the first available type is selected and set
    // up, and if none is available the selection stays as it is.
    if (ReportTypeAvailable(ReportTypeIndex())) return;
    for (int type = 0; type < ReportTypeCount; ++type) {
        if (!ReportTypeAvailable(type)) continue;
        ui->ReportType->setCurrentIndex(type);
        SetupReportType();
        return;
    }
}

// ---------------------------------------------------------------------------
// Showing and activation

void TPrintSelForm::showEvent(QShowEvent* event) {
    // FormShow runs first, so the panels it shows or hides are counted when the dialog is sized.
    FormShow();
    // Sized for the fonts and panels of this showing, then centred on the screen,
    // wherever the window that opened it stands.
    ui::sizeToShowEveryControl(this);
    ui::centreOnScreen(this);
    QDialog::showEvent(event);
    FormActivate();
}

bool TPrintSelForm::event(QEvent* event) {
    if (ShowStatusTip(event, ui->StatusBar)) return true;
    // Only while visible, since showEvent has already activated the form once.
    if (event->type() == QEvent::WindowActivate && isVisible()) FormActivate();
    return QDialog::event(event);
}

void TPrintSelForm::ApplyLook() {
    ApplyFormLook(this);
    // The legend is typed as it prints: in a fixed-pitch face, at the field font's size.
    TFont face;
    face.Name = QStringLiteral("Courier New");
    face.Pitch = kFixedPitch;
    const QFont fixed = ToQFont(face);
    QFont legend = ui->ReportLegend->font();
    // When the fixed face reports no family list, its single family is used instead.
    legend.setFamilies(fixed.families().isEmpty() ? QStringList{fixed.family()} : fixed.families());
    legend.setStyleHint(QFont::Monospace);
    legend.setFixedPitch(true);
    ui->ReportLegend->setFont(legend);
}

void TPrintSelForm::FormShow() {
    // The range boxes are cleared at each showing and their lists refilled from the current
    // tables.
    for (ui::LookupCombo* range : Ranges()) range->setEditText(QString());
    FillRangeLists();
    // The period starts at the earliest in-time held and ends at the workstation's current time.
    ui->StartingPicker->setDateTime(engine::fromDays(TrxDM->GetEarliestInTime()));
    ui->CutoffPicker->setDateTime(engine::fromDays(WorkstationNow()));
    ui->CurrentPeriod->setChecked(true);
    ApplyLook();
    ui->PageEjectNewEmployee->setEnabled(true);
    // The signature box is enabled only while page eject per employee is ticked.
    ui->SigLineCheckbox->setEnabled(ui->PageEjectNewEmployee->isChecked());
    ui->PurgeAfterPrinting->setChecked(false);
    ShowPageFooter = true;
    ui->ReportLegend->setEnabled(true);
    ShowDeptGroups = SettingsForm->UseDepartments;
    ShowLocGroups = SettingsForm->UseLocations;
    // Groups and rounding are taken from the settings again at each showing.
    RoundingAvailable = SettingsForm->RoundingIndex != 0;
    ui->LocationPanel->setVisible(ShowLocGroups);
    ui->DeptPanel->setVisible(ShowDeptGroups);
    // Runs after the group and rounding flags are set, since the setup of a newly chosen type
    // reads them.
    UpdateReportTypeItems();
    // The first showing has no grouping yet: the type of the list is set up as if it
    // had been chosen. Later showings keep what the last use left.
    if (ui->GroupBy->count() == 0) SetupReportType();
    ApplyPurgeRule();
    ui->GroupBy->setEnabled(true);
    ui->ReportType->setFocus(Qt::OtherFocusReason);
}

void TPrintSelForm::FormActivate() {
    // Undoes the view's disabling of the selection controls whenever the dialog is activated.
    EnableSelection(true);
    ui->History->setEnabled(true);
}

void TPrintSelForm::EnableSelection(bool value) {
    for (QWidget* widget :
         {static_cast<QWidget*>(ui->ReportLegend), static_cast<QWidget*>(ui->StartingEmpl),
          static_cast<QWidget*>(ui->EndingEmpl), static_cast<QWidget*>(ui->StartingDept),
          static_cast<QWidget*>(ui->EndingDept), static_cast<QWidget*>(ui->StartingLoc),
          static_cast<QWidget*>(ui->EndingLoc), static_cast<QWidget*>(ui->EmplLabel),
          static_cast<QWidget*>(ui->DeptLabel), static_cast<QWidget*>(ui->LocLabel),
          static_cast<QWidget*>(ui->LegendLabel), static_cast<QWidget*>(ui->GroupBy),
          static_cast<QWidget*>(ui->PayPeriod), static_cast<QWidget*>(ui->GroupByLabel),
          static_cast<QWidget*>(ui->PayPeriodLabel),
          static_cast<QWidget*>(ui->EmployeePanelToLabel),
          static_cast<QWidget*>(ui->DeptPanelToLabel),
          static_cast<QWidget*>(ui->LocationPanelToLabel)})
        widget->setEnabled(value);
}

// ---------------------------------------------------------------------------
// The report type and its options

int TPrintSelForm::ReportTypeIndex() const {
    return ui->ReportType->currentIndex();
}

void TPrintSelForm::ApplyOptions(const TOptionRow& row) {
    const std::pair<QCheckBox*, TOption> boxes[] = {
        {ui->SubtotalByDay, row.SubtotalByDay},
        {ui->PageEjectNewEmployee, row.PageEjectNewEmployee},
        {ui->PageEjectOnDepartment, row.PageEjectOnDepartment},
        {ui->SigLineCheckbox, row.SigLine},
        {ui->RoundingCheckbox, row.Rounding},
        {ui->ShadeLines, row.ShadeLines},
        {ui->PurgeAfterPrinting, row.PurgeAfterPrinting},
    };
    for (const auto& [box, option] : boxes) {
        // Free gives unticked and enabled, On ticked and enabled, Off unticked and disabled; with
        // no rounding set up, Rounding gives unticked and disabled.
        bool on = option == TOption::On;
        bool enabled = option != TOption::Off;
        if (option == TOption::Rounding) on = enabled = RoundingAvailable;
        if (option == TOption::Shading) on = enabled = SettingsForm->ShadeLines;
        box->setChecked(on);
        box->setEnabled(enabled);
    }
    // Kept so a later change of period can offer or withdraw the purge box again without setting
    // up the type anew.
    m_purgeOffered = row.PurgeAfterPrinting != TOption::Off;
    ApplyPurgeRule();
}

void TPrintSelForm::ApplyPurgeRule() {
    // All three must hold; a box that is not offered is also unticked, so OK never archives with
    // it.
    const bool offered = m_purgeOffered && ArchiveAvailable() && ui->CurrentPeriod->isChecked();
    if (!offered) ui->PurgeAfterPrinting->setChecked(false);
    ui->PurgeAfterPrinting->setEnabled(offered);
}

void TPrintSelForm::ReportTypeEnter() {
    ui->GroupBy->setEnabled(true);
    EnableSelection(true);
    // While the type list has focus every option is free; leaving the list applies the chosen
    // type's own row.
    ApplyOptions({TOption::Free, TOption::Free, TOption::Free, TOption::Free, TOption::Rounding,
                  TOption::Shading, TOption::Free});
}

void TPrintSelForm::ReportTypeExit() {
    // Leaving the type list sets up whatever type it then shows.
    SetupReportType();
}

void TPrintSelForm::FillGroupBy(int type) {
    ui->GroupBy->clear();
    QStringList items;
    // With departments or locations in use, Hours Worked offers EMPLOYEE ID, EMPLOYEE NAME, MEMO,
    // then both employee items with the (NO DEPT/LOC) suffix; the view and the export get an empty
    // list.
    if (type >= TimeSheets && type <= ExceptionsReport) items << kEmployeeID << kEmployeeName;
    if (type == HoursWorked) items << kMemo;
    // The summaries and the hours worked can leave out their location and department groups.
    if ((ShowDeptGroups || ShowLocGroups) && type >= HoursWorked && type <= WorkClassSummary)
        items << kEmployeeID + QLatin1Char(' ') + kNoDeptLoc
              << kEmployeeName + QLatin1Char(' ') + kNoDeptLoc;
    ui->GroupBy->addItems(items);
    // The first item is selected whenever there is one, so index 0 always means employee ID for
    // the types that have items.
    if (!items.isEmpty()) ui->GroupBy->setCurrentIndex(0);
}

void TPrintSelForm::SetupReportType() {
    const int type = ReportTypeIndex();
    // Restores the group flags from the settings, because a previous BuildOrderBy may have cleared
    // them for a NO DEPT/LOC grouping or an unused list.
    if (type >= HoursWorked && type <= ExceptionsReport) {
        ShowDeptGroups = SettingsForm->UseDepartments;
        ShowLocGroups = SettingsForm->UseLocations;
    }
    FillGroupBy(type);
    if (type >= 0 && type < ReportTypeCount) ApplyOptions(kOptionsOfType[type]);
    // Time sheets cannot read history, and the employees clocked in are forced back to the current
    // period.
    switch (type) {
        case TimeSheets:
            ShowPageFooter = true;
            ui->History->setEnabled(false);
            break;
        case EmployeesClockedIn:
            ui->CurrentPeriod->setChecked(true);
            ui->History->setEnabled(false);
            break;
        default:
            ui->History->setEnabled(true);
            break;
    }
    // The view disables the ranges, legend, grouping and pay period; FormActivate enables them
    // again.
    if (type == View) EnableSelection(false);
    if (type == Export) {
        ui->ReportLegend->setEnabled(false);
        ui->GroupBy->setEnabled(false);
    }
}

void TPrintSelForm::PageEjectNewEmployeeClick() {
    // Only the time sheet ties its signature line to page eject per employee in the current
    // period.
    if (ReportTypeIndex() != TimeSheets) return;
    const bool enabled = ui->PageEjectNewEmployee->isChecked() && ui->CurrentPeriod->isChecked();
    if (!enabled) ui->SigLineCheckbox->setChecked(false);
    ui->SigLineCheckbox->setEnabled(enabled);
}

void TPrintSelForm::CurrentPeriodClick() {
    // Back to the earliest in-time held, as at each showing.
    ui->StartingPicker->setDateTime(engine::fromDays(TrxDM->GetEarliestInTime()));
    ApplyPurgeRule();
}

void TPrintSelForm::HistoryClick() {
    // One minute past midnight of 1 January of the cutoff's year.
    ui->StartingPicker->setDateTime(
        QDateTime(QDate(ui->CutoffPicker->date().year(), 1, 1), QTime(0, 1)));
    // A change of period can offer or withdraw the purge box.
    ApplyPurgeRule();
}

// ---------------------------------------------------------------------------
// Panel checks

QString TPrintSelForm::RangeText(const QComboBox* combo) {
    // Blanks around an ID are no part of it, as the lists store their IDs: a box that
    // looks empty is empty and limits nothing.
    return text::withoutSurroundingBlanks(combo->currentText());
}

std::array<ui::LookupCombo*, 6> TPrintSelForm::Ranges() const {
    return {ui->StartingEmpl, ui->EndingEmpl,  ui->StartingDept,
            ui->EndingDept,   ui->StartingLoc, ui->EndingLoc};
}

void TPrintSelForm::FillRangeLists() {
    // The lists help choosing; a range is taken as typed whatever they hold.
    const QList<ui::LookupField> employees{
        {QStringLiteral("Employee ID"), QStringLiteral("Employee ID"), 12},
        {QStringLiteral("Employee Name"), QStringLiteral("Employee Name"), 35}};
    const QList<ui::LookupField> departments{
        {QStringLiteral("Department ID"), QStringLiteral("Department ID"), 12},
        {QStringLiteral("Description"), QStringLiteral("Description"), 35}};
    const QList<ui::LookupField> locations{
        {QStringLiteral("Location ID"), QStringLiteral("Location ID"), 12},
        {QStringLiteral("Description"), QStringLiteral("Description"), 35}};
    for (ui::LookupCombo* combo : {ui->StartingEmpl, ui->EndingEmpl})
        ui::fillLookupList(*combo, EmplDM->Empl, employees);
    for (ui::LookupCombo* combo : {ui->StartingDept, ui->EndingDept})
        ui::fillLookupList(*combo, DeptDM->Dept, departments);
    for (ui::LookupCombo* combo : {ui->StartingLoc, ui->EndingLoc})
        ui::fillLookupList(*combo, LocDM->Loc, locations);
}

bool TPrintSelForm::ReadsDates() const {
    // The export writes every current row; the view limits by dates in the history only.
    const int type = ReportTypeIndex();
    // The export reads no dates, and the view reads them only from the history.
    if (type == Export) return false;
    return type != View || ui->History->isChecked();
}

bool TPrintSelForm::CheckDates() {
    // As stored: wall-clock day counts (a time daylight saving skips compares too).
    if (engine::toDays(ui->CutoffPicker->dateTime()) > engine::toDays(ui->StartingPicker->dateTime())) return true;
    DM->ShowSystemMessage(QStringLiteral("Starting date/time must be before ending."));
    // Focus goes to the cutoff, so FocusChanged sees that the move was refused.
    ui->CutoffPicker->setFocus(Qt::OtherFocusReason);
    return false;
}

void TPrintSelForm::DatePanelExit() {
    CheckDates();
}

void TPrintSelForm::CheckRange(ui::LookupCombo* starting, const ui::LookupCombo* ending,
                               const QString& message) {
    // Compared as the texts stand: a blank ending is lower than any starting ID.
    if (RangeText(starting) <= RangeText(ending)) return;
    DM->ShowSystemMessage(message);
    // Moving focus back into the panel is what tells CheckPanelsLeft that the check failed.
    starting->setFocus(Qt::OtherFocusReason);
}

void TPrintSelForm::EmployeePanelExit() {
    CheckRange(ui->StartingEmpl, ui->EndingEmpl,
               QStringLiteral("Starting employee must be lower than ending."));
}

void TPrintSelForm::DeptPanelExit() {
    CheckRange(ui->StartingDept, ui->EndingDept,
               QStringLiteral("Starting department must be lower than ending."));
}

void TPrintSelForm::LocationPanelExit() {
    CheckRange(ui->StartingLoc, ui->EndingLoc,
               QStringLiteral("Starting location must be lower than ending."));
}

bool TPrintSelForm::CheckPanelsLeft(QWidget* old, QWidget* now) {
    // Moving to Cancel runs no check, so the dialog can always be left.
    if (now == ui->CancelButton) return true;
    const std::pair<QWidget*, void (TPrintSelForm::*)()> panels[] = {
        {ui->DatePanel, &TPrintSelForm::DatePanelExit},
        {ui->EmployeePanel, &TPrintSelForm::EmployeePanelExit},
        {ui->DeptPanel, &TPrintSelForm::DeptPanelExit},
        {ui->LocationPanel, &TPrintSelForm::LocationPanelExit},
    };
    for (const auto& [panel, check] : panels) {
        // A check runs only when focus leaves its panel for a control outside it; at most one
        // panel is checked per move.
        if (!IsInside(old, panel) || IsInside(now, panel)) continue;
        (this->*check)();
        // A failed check moves the focus back into its panel, so this is false exactly when the
        // move was refused.
        return QApplication::focusWidget() == now;
    }
    return true;
}

void TPrintSelForm::FocusChanged(QWidget* old, QWidget* now) {
    // Only a move between two controls of this dialog enters or leaves one; going to
    // another window (a message, a drop-down list) and coming back does not.
    if (!isVisible() || !old || !now || old->window() != this || now->window() != this) return;
    // The type is set up before any panel check, so even a refused move leaves the type's setup
    // applied.
    if (IsInside(old, ui->ReportType) && !IsInside(now, ui->ReportType)) ReportTypeExit();
    if (!CheckPanelsLeft(old, now)) return;
    // After a refused move the focus is back in a panel, and the type list is not entered.
    if (QApplication::focusWidget() != now) return;
    if (IsInside(now, ui->ReportType) && !IsInside(old, ui->ReportType)) ReportTypeEnter();
}

bool TPrintSelForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && ui::isLookupKey(static_cast<QKeyEvent*>(event))) {
        // Passed by reference, so the handler may change the key.
        int key = ui::kLookupKeyCode;
        if (LookupKey(key, watched)) return true;
    }
    // A panel check that refused the focus to a button also takes its click: the
    // supervisor answers the message first.
    if (event->type() == QEvent::MouseButtonPress) {
        auto* button = qobject_cast<QAbstractButton*>(watched);
        // A button without click focus never takes focus, so it is never held back here.
        if (button && button->focusPolicy() & Qt::ClickFocus &&
            QApplication::focusWidget() != button)
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

bool TPrintSelForm::LookupKey(int& key, QObject* sender) {
    return DM->HandleLookupKey(key, sender);
}

// ---------------------------------------------------------------------------
// OK

bool TPrintSelForm::CheckSupervisor() {
    // A password is asked when the printing gate is on, or when the archive gate is on and the
    // purge box ticked; the answer must equal kGranted.
    const bool archiving = SettingsForm->GateOn(&TSettingsRecord::Archive) && ui->PurgeAfterPrinting->isChecked();
    if (!SettingsForm->GateOn(&TSettingsRecord::Printing) && !archiving) return true;
    return PasswordForm->RequireSupervisor(QStringLiteral("Archiving")) == kGranted;
}

void TPrintSelForm::OKButtonClick() {
    // The period is the one the pickers show; a text they cannot read is refused there.
    for (ui::DateTimePicker* picker : {ui->StartingPicker, ui->CutoffPicker})
        if (!picker->acceptInput()) return;
    // Enter on the default button leaves the focus where it is: OK leaves the type
    // list as a click on it would, so the report never runs with another type's setup.
    if (IsInside(QApplication::focusWidget(), ui->ReportType)) ReportTypeExit();
    // Enter in a date runs no panel check either: nothing that reads the dates runs over
    // dates out of order. A click from the dates has had the message already and never
    // gets here.
    if (ReadsDates() && !CheckDates()) return;
    if (!CheckSupervisor()) return;
    const int type = ReportTypeIndex();
    // The view builds no SQL and never archives; the dialog stays open after it.
    if (type == View) {
        ShowViewForm();
        return;
    }
    struct Release {
        TPrintSelForm* form;
        // The destructor clears the SQL and parameters on every way out of this function,
        // including an exception from the run.
        ~Release() {
            form->ReportSQL.clear();
            form->ReportParams.clear();
        }
    } release{this};
    // The SQL comes first: BuildOrderBy sets GroupDescription and may clear the group flags before
    // the report runs.
    BuildReportSQL();
    SetReportTitle();
    SetDateCaption();
    if (type == Export)
        RunExport();
    else
        RunReport(type);
    // Archiving follows the run, and only when the purge box is ticked.
    if (ui->PurgeAfterPrinting->isChecked()) ShowArchiveForm();
    // Closes the dialog after a report or export; the view returned earlier without closing it.
    accept();
}

void TPrintSelForm::HelpButtonClick() {
    ui::showHelpContext(kHelpContext, this);
}

// ---------------------------------------------------------------------------
// The report SQL

bool TPrintSelForm::ReadsCurrentTable() const {
    // The employees clocked in are open rows, which only the current table holds.
    return ui->CurrentPeriod->isChecked() || ReportTypeIndex() == EmployeesClockedIn;
}

void TPrintSelForm::BuildReportSQL() {
    ReportSQL.clear();
    ReportParams.clear();
    // The employees clocked in always read the current table, whatever period is chosen.
    const QString table = ReadsCurrentTable() ? QStringLiteral("TRX") : QStringLiteral("TRXHIST");
    // Each transaction is joined with its employee's name, home department, home location and
    // social security number.
    ReportSQL << QStringLiteral("SELECT T.*, ") << QStringLiteral(" E.\"EMPLOYEE NAME\",")
              << QStringLiteral(" E.\"DEFAULT DEPARTMENT\", ")
              << QStringLiteral(" E.\"DEFAULT LOCATION\", ") << QStringLiteral(" E.\"SSN\" ")
              << QStringLiteral("   FROM \"%1\" T ").arg(table)
              << QStringLiteral("     JOIN \"EMPL\" E ON E.\"EMPLOYEE ID\" = T.\"EMPLOYEE ID\"");
    BuildWhereClause();
    BuildOrderBy();
}

void TPrintSelForm::BuildWhereClause() {
    const int type = ReportTypeIndex();
    ReportSQL << QStringLiteral("WHERE");
    // The pay period code is the first letter of the list's text; only the employees clocked in
    // ask for open rows.
    AddSelectionCriteria(ui->PayPeriod->currentText().left(1),
                         type == EmployeesClockedIn ? QLatin1Char('O') : QLatin1Char('C'));
    // Exceptions keep rows with any override or edit flag set, or whose in and out time zones
    // differ.
    if (type == ExceptionsReport)
        ReportSQL << QStringLiteral("AND (T.\"IN TIME OVERRIDE\" OR T.\"OUT TIME OVERRIDE\" OR")
                  << QStringLiteral("  T.\"DEPARTMENT OVERRIDE\" OR T.\"LOCATION OVERRIDE\" OR")
                  << QStringLiteral("  T.\"WORK CLASS OVERRIDE\" OR T.\"RECORD EDITED\" OR ")
                  << QStringLiteral(" (T.\"IN TIMEZONE\" IS NOT T.\"OUT TIMEZONE\"))");
}

void TPrintSelForm::AddSelectionCriteria(const QString& payPeriodCode, QChar openClosedCode) {
    TSelectionCriteria criteria = SelectionCriteria();
    criteria.PayPeriodCode = payPeriodCode;
    // History rows are not filtered by open or closed; the current table gives the open rows to
    // the clocked-in report and the closed rows to every other type.
    TOpenClosed openClosed = TOpenClosed::Any;
    if (ReadsCurrentTable())
        openClosed = openClosedCode == QLatin1Char('O') ? TOpenClosed::Open : TOpenClosed::Closed;
    ::AddSelectionCriteria(ReportSQL, ReportParams, criteria, TCutoffColumn::OutTime, openClosed);
}

TSelectionCriteria TPrintSelForm::SelectionCriteria() const {
    TSelectionCriteria criteria;
    criteria.Start = ui->StartingPicker->dateTime();
    criteria.Cutoff = ui->CutoffPicker->dateTime();
    criteria.PayPeriodCode = ui->PayPeriod->currentText().left(1);
    criteria.StartingEmpl = RangeText(ui->StartingEmpl);
    criteria.EndingEmpl = RangeText(ui->EndingEmpl);
    criteria.StartingDept = RangeText(ui->StartingDept);
    criteria.EndingDept = RangeText(ui->EndingDept);
    criteria.StartingLoc = RangeText(ui->StartingLoc);
    criteria.EndingLoc = RangeText(ui->EndingLoc);
    return criteria;
}

void TPrintSelForm::CopyReportSQL(engine::Query& query) const {
    CopySqlTo(query, ReportSQL, ReportParams);
}

void TPrintSelForm::BuildOrderBy() {
    // The group description is rebuilt on every build.
    GroupDescription.clear();
    const int type = ReportTypeIndex();
    const bool locations = SettingsForm->UseLocations;
    const bool departments = SettingsForm->UseDepartments;
    const int index = ui->GroupBy->currentIndex();
    const QString item = ui->GroupBy->currentText();
    // Each call appends one SQL line and, when given, the short name for the group caption.
    auto sortBy = [this](const QString& line, const QString& shortName = QString()) {
        ReportSQL << line;
        GroupDescription += shortName;
    };
    // Two employees of one name stay apart: the ID follows the name.
    auto sortByName = [&] {
        sortBy(QStringLiteral("\"EMPLOYEE NAME\","), QStringLiteral("NAME"));
        sortBy(QStringLiteral("\"EMPLOYEE ID\","));
    };
    auto sortByEmployee = [&](bool byID) {
        if (byID)
            sortBy(QStringLiteral("\"EMPLOYEE ID\","), QStringLiteral("EMPL ID"));
        else
            sortByName();
    };

    // The export sorts by employee ID only and leaves the group description empty.
    if (type == Export) {
        ReportSQL << QStringLiteral("ORDER BY \"EMPLOYEE ID\"");
        return;
    }
    sortBy(QStringLiteral("ORDER BY"));
    switch (type) {
        // With locations and departments in use and index 0, the order is "DEFAULT LOCATION",
        // "DEFAULT DEPARTMENT", "EMPLOYEE ID", "IN TIME", LOCATION, DEPARTMENT, and the caption
        // reads "HOME LOC, HOME DEPT, EMPL ID".
        case TimeSheets:
            if (locations)
                sortBy(QStringLiteral("\"DEFAULT LOCATION\","), QStringLiteral("HOME LOC, "));
            if (departments)
                sortBy(QStringLiteral("\"DEFAULT DEPARTMENT\","), QStringLiteral("HOME DEPT, "));
            sortByEmployee(index == 0);
            // Every column but the last ends in a comma; with neither list in use, IN TIME is
            // last.
            if (!locations && !departments) {
                sortBy(QStringLiteral("\"IN TIME\""));
                break;
            }
            sortBy(QStringLiteral("\"IN TIME\","));
            if (locations && departments)
                sortBy(QStringLiteral("LOCATION, DEPARTMENT"));
            else if (locations)
                sortBy(QStringLiteral("LOCATION"));
            else
                sortBy(QStringLiteral("DEPARTMENT"));
            break;
        case HoursWorked:
        case HoursWorkedSummary:
        case WorkClassSummary: {
            const bool noDeptLoc = item.endsWith(kNoDeptLoc);
            // A NO DEPT/LOC grouping hides both groups for this run; the next SetupReportType
            // restores them.
            if (noDeptLoc) ShowLocGroups = ShowDeptGroups = false;
            if (locations && !noDeptLoc)
                sortBy(QStringLiteral("\"LOCATION\","), QStringLiteral("LOC, "));
            if (departments && !noDeptLoc)
                sortBy(QStringLiteral("\"DEPARTMENT\","), QStringLiteral("DEPT, "));
            if (type == WorkClassSummary)
                sortBy(QStringLiteral("\"WORK CLASS\","), QStringLiteral("WCL, "));
            // A Work Class Summary grouped by "EMPLOYEE NAME (NO DEPT/LOC)" sorts by "WORK CLASS",
            // "EMPLOYEE NAME", "EMPLOYEE ID", "IN TIME", and its caption reads "WCL, NAME".
            if (item.startsWith(kEmployeeID))
                sortByEmployee(true);
            else if (item.startsWith(kEmployeeName))
                sortByEmployee(false);
            else if (item == kMemo)
                sortBy(QStringLiteral("\"MEMO\","), QStringLiteral("MEMO"));
            sortBy(QStringLiteral("\"IN TIME\""));
            break;
        }
        case EmployeesClockedIn:
        case ExceptionsReport:
            // A list that is not in use also hides its group.
            if (locations)
                sortBy(QStringLiteral("\"LOCATION\","), QStringLiteral("LOC, "));
            else
                ShowLocGroups = false;
            if (departments)
                sortBy(QStringLiteral("\"DEPARTMENT\","), QStringLiteral("DEPT, "));
            else
                ShowDeptGroups = false;
            // Index 0 is the employee ID and index 1 the name; any other index adds no employee
            // column.
            if (index == 0)
                sortByEmployee(true);
            else if (index == 1)
                sortByEmployee(false);
            sortBy(QStringLiteral("\"IN TIME\""));
            break;
        default:
            break;
    }
}

namespace {

const QString kOrderBy = QStringLiteral("ORDER BY");

// The line of the SQL where its ORDER BY starts, or the number of lines.
qsizetype OrderByLine(const QStringList& sql) {
    // Leading blanks are ignored, so " ORDER BY" counts too.
    for (qsizetype i = 0; i < sql.size(); ++i)
        if (sql[i].trimmed().startsWith(kOrderBy)) return i;
    return sql.size();
}

}  // namespace

QString TPrintSelForm::ReportSQLUnordered() const {
    // The lines before the ORDER BY, joined with newlines; with no ORDER BY, the whole SQL.
    return ReportSQL.mid(0, OrderByLine(ReportSQL)).join(QLatin1Char('\n'));
}

QStringList TPrintSelForm::ReportOrderColumns() const {
    // The order lines are joined with blanks and the columns split at commas, unquoted: the time
    // sheet's "LOCATION, DEPARTMENT" line yields two columns, and the export yields just "EMPLOYEE
    // ID".
    QString order = ReportSQL.mid(OrderByLine(ReportSQL)).join(QLatin1Char(' ')).trimmed();
    if (!order.startsWith(kOrderBy)) return {};
    QStringList columns;
    for (const QString& item : order.mid(kOrderBy.size()).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        QString column = item.trimmed();
        if (column.size() >= 2 && column.startsWith(QLatin1Char('"')) && column.endsWith(QLatin1Char('"')))
            column = column.mid(1, column.size() - 2);
        if (!column.isEmpty()) columns << column;
    }
    return columns;
}

// ---------------------------------------------------------------------------
// Title and captions

void TPrintSelForm::SetReportTitle() {
    const int type = ReportTypeIndex();
    // An index outside the types gives an empty title, and so do the view and the export.
    TitleText =
        type >= 0 && type < ReportTypeCount ? QString::fromLatin1(kTitles[type]) : QString();
}

void TPrintSelForm::SetDateCaption() {
    // The whole text of the pay period list goes in the caption, not just its code letter.
    const QString payPeriod = QStringLiteral(" [Pay Period: %1]").arg(ui->PayPeriod->currentText());
    const QDateTime cutoff = ui->CutoffPicker->dateTime();
    // For the current table only the cutoff is shown, with a four-digit year.
    if (ReadsCurrentTable()) {
        DateCaption = QStringLiteral("Cutoff Date: ") +
                      CaptionTime(cutoff, QStringLiteral("MM/dd/yyyy")) + payPeriod;
        return;
    }
    const QDateTime start = ui->StartingPicker->dateTime();
    // A start below the empty-date count reads "Earliest - "; otherwise both times use a two-digit
    // year.
    const QString from =
        engine::toDays(start) < kEmptyDate
            ? QStringLiteral("Earliest - ")
            : CaptionTime(start, QStringLiteral("MM/dd/yy")) + QStringLiteral(" - ");
    DateCaption = from + CaptionTime(cutoff, QStringLiteral("MM/dd/yy")) + payPeriod;
}

QString TPrintSelForm::GetReportLegend() const {
    return ui->ReportLegend->text();
}

QString TPrintSelForm::GetGroupCaption() const {
    // For example "GROUP: LOC, DEPT, EMPL ID", as the last BuildOrderBy left it.
    return QStringLiteral("GROUP: ") + GroupDescription;
}
