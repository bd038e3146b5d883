/*
 * Runs the print selection dialog for the list maintenance. PrintListing resets the options and
 * shows the dialog. For a screen print it only returns an answer once a printer is picked.
 * Otherwise it looks up the list's entry in FindList's table and passes it to PrintList. PrintList
 * has OpenListQuery assemble the select list, the dormant and filter conditions and the order into
 * SQL on the list's own query member, then hands the open query to the list's report. GroupText,
 * FilterCaption and ListingTitle are set along the way for the report to read while it prints, and
 * the query is closed after every listing.
 */
#include "reports/FileMaintPrintUnit.h"

#include <QPrinter>
#include <QShowEvent>

#include "data/DMUnit.h"
#include "data/SettingsUnit.h"
#include "platform/engine/sql_text.h"
#include "platform/ui/filter_dialog.h"
#include "platform/ui/help_router.h"
#include "platform/ui/prompts.h"
#include "reports/FileMaintListReports.h"
#include "reports/FormLook.h"
#include "ui_FileMaintPrintUnit.h"

// Cleared by the destructor when it still points at the dialog being destroyed, so callers such as
// the maintenance form's print button can test it for null.
TFileMaintenancePrintForm* FileMaintenancePrintForm = nullptr;

namespace {

// Shown through the data module when the built query returns no row; the listing is then skipped.
const QString kNoRecords = QStringLiteral("No records were found matching the selection criteria.");
// Never printed and never offered by the filter.
const QString kPasswordField = QStringLiteral("Employee Password");

}  // namespace

// One list of the maintenance: its dialog caption, query, report and the titles
// and orders of its two listings. The alphabetical order is the one of the list's
// own case-insensitive index.
struct TFileMaintenancePrintForm::ListKind {
    const char* name;
    const char* caption;
    // A member pointer, so the one static table serves any dialog instance: PrintList reaches the
    // matching query through this->*query.
    engine::Query TFileMaintenancePrintForm::*query;
    // Returns the report global as it stands when the listing runs, not when the static table was
    // first built.
    TFileMaintListPrototypeForm* (*report)();
    const char* byIdTitle;
    // Field names passed to OpenListQuery as the ORDER BY column; the alphabetical one is sorted
    // with COLLATE NOCASE.
    const char* byIdOrder;
    const char* alphaTitle;
    const char* alphaOrder;
    // Boolean field tested when Exclude Dormant is checked.
    const char* dormantField;
    // Table whose field definitions give both the select list and the filter's field choices.
    const char* table;
};

const TFileMaintenancePrintForm::ListKind* TFileMaintenancePrintForm::FindList(const QString& listName)
{
    // Built on the first call and shared by every later call; the names are those PrintListing
    // accepts.
    static const ListKind lists[] = {
        {"Empl", "File Maintenance Listing - Employees", &TFileMaintenancePrintForm::EmplListQry,
         []() -> TFileMaintListPrototypeForm* { return EmplListForm; }, "Employee Listing by ID", "EMPLOYEE ID",
         "Alphabetical Employee Listing", "EMPLOYEE NAME", "EMPLOYEE DORMANT", "EMPL"},
        {"Dept", "File Maintenance Listing - Departments", &TFileMaintenancePrintForm::DeptListQry,
         []() -> TFileMaintListPrototypeForm* { return DeptListForm; }, "Department Listing by ID", "DEPARTMENT ID",
         "Alphabetical Department Listing", "DESCRIPTION", "DEPARTMENT DORMANT", "DEPT"},
        {"Loc", "File Maintenance Listing - Locations", &TFileMaintenancePrintForm::LocListQry,
         []() -> TFileMaintListPrototypeForm* { return LocListForm; }, "Location Listing by ID", "LOCATION ID",
         "Alphabetical Location Listing", "DESCRIPTION", "LOCATION DORMANT", "LOC"},
        {"WC", "File Maintenance Listing - Work Classes", &TFileMaintenancePrintForm::WCListQry,
         []() -> TFileMaintListPrototypeForm* { return WCListForm; }, "Work Class Listing by ID", "WORK CLASS ID",
         "Alphabetical Work Class Listing", "DESCRIPTION", "WORK CLASS DORMANT", "WC"},
        {"JobTitle", "File Maintenance Lilsting - Job Titles", &TFileMaintenancePrintForm::JobQry,
         []() -> TFileMaintListPrototypeForm* { return JobTitleListForm; }, "Job Title Listing by ID", "JOB TITLE ID",
         "Alphabetical Job Title Listing", "JOB TITLE", "JOB TITLE DORMANT", "JOB"},
    };
    for (const ListKind& list : lists)
        if (listName == QLatin1String(list.name)) return &list;
    // An unknown name: PrintListing still shows the dialog under a general caption but prints no
    // listing.
    return nullptr;
}

TFileMaintenancePrintForm::TFileMaintenancePrintForm(QWidget* parent)
    : QDialog(parent),
      ui(std::make_unique<Ui::TFileMaintenancePrintForm>()),
      m_filterDialog(std::make_unique<ui::FilterDialog>(this))
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // Any change of report type goes through ReportTypeClick, which clears the two listing
    // options.
    for (QRadioButton* button : {ui->ScreenPrint, ui->ListByID, ui->AlphaList})
        connect(button, &QRadioButton::clicked, this, &TFileMaintenancePrintForm::ReportTypeClick);
    connect(ui->OKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->HelpButton, &QPushButton::clicked, this, &TFileMaintenancePrintForm::HelpButtonClick);
}

TFileMaintenancePrintForm::~TFileMaintenancePrintForm()
{
    // Clears the global only when it refers to this dialog, so destroying another instance leaves
    // it reachable.
    if (FileMaintenancePrintForm == this) FileMaintenancePrintForm = nullptr;
}

int TFileMaintenancePrintForm::PrintListing(const QString& listName)
{
    const ListKind* list = FindList(listName);
    // Each call starts from a listing by ID with no filter and dormant entries included, whatever
    // was chosen last time.
    ui->ListByID->setChecked(true);
    ui->Filtered->setChecked(false);
    ui->ExcludeDormant->setChecked(false);
    ui->Filtered->setEnabled(true);
    ui->ExcludeDormant->setEnabled(true);
    setWindowTitle(list ? QString::fromLatin1(list->caption) : QStringLiteral("File Maintenance Listing"));
    // Cancel ends here without touching any query or the printer.
    if (exec() != QDialog::Accepted) return kNothingMore;

    if (ui->ScreenPrint->isChecked())
        return ui::pickPrinter(PrintDialog(), windowTitle(), this) ? kScreenPrint : kNothingMore;
    // An unknown list name had only the general caption; there is nothing to list.
    if (!list) return kNothingMore;
    const bool alphabetical = ui->AlphaList->isChecked();
    GroupText = alphabetical ? QStringLiteral("GROUP: ALPHABETICAL") : QStringLiteral("GROUP: ID");
    PrintList(*list, alphabetical);
    // A listing, whether printed, empty or cancelled at the filter, answers kNothingMore.
    return kNothingMore;
}

// Builds the list's query, runs its report when there are rows, and closes the
// query whatever happened.
void TFileMaintenancePrintForm::PrintList(const ListKind& list, bool alphabetical)
{
    // The dialog's own query for this list, e.g. DeptListQry for the "Dept" entry.
    engine::Query& query = this->*list.query;
    try {
        if (OpenListQuery(query, QString::fromLatin1(alphabetical ? list.alphaTitle : list.byIdTitle),
                          QString::fromLatin1(alphabetical ? list.alphaOrder : list.byIdOrder),
                          QString::fromLatin1(list.dormantField), QString::fromLatin1(list.table), alphabetical)) {
            // The report is skipped while its global is still null; the query is closed either
            // way.
            if (TFileMaintListPrototypeForm* report = list.report()) report->Print(query, this);
        }
    } catch (...) {
        // Closed before rethrowing so a failed listing leaves no open query behind.
        query.close();
        throw;
    }
    query.close();
}

// The select list: every field of the table but the employee's password.
QString TFileMaintenancePrintForm::SelectClause(const QString& tableName) const
{
    const engine::TableDef def = DM->DB.tableDef(tableName);
    QStringList fields;
    for (const engine::FieldDef& field : def.fields)
        if (field.name.compare(kPasswordField, Qt::CaseInsensitive) != 0) fields << engine::quoteIdentifier(field.name);
    return QStringLiteral("SELECT %1 FROM %2")
        .arg(fields.join(QStringLiteral(", ")), engine::quoteIdentifier(tableName));
}

bool TFileMaintenancePrintForm::OpenListQuery(engine::Query& query, const QString& title, const QString& orderField,
                                              const QString& dormantField, const QString& tableName, bool alphabetical)
{
    // The listing is kept as parts (select, conditions, order) so that the
    // filter's conditions join the others with every value bound.
    query.close();
    // Values bound by an earlier filter are cleared so none of them carry into the new SQL.
    query.clearParams();
    const QString select = SelectClause(tableName);
    QStringList conditions;
    // A flag never set reads as off.
    if (ui->ExcludeDormant->isChecked())
        conditions << QStringLiteral("NOT COALESCE(%1, 0)").arg(engine::quoteIdentifier(dormantField));
    QString order = QStringLiteral("  ORDER BY ") + engine::quoteIdentifier(orderField);
    // Alphabetical listings sort case-insensitively, so "apple" and "Apple" sit together; ID
    // listings keep the engine's default collation.
    if (alphabetical) order += QStringLiteral(" COLLATE NOCASE");

    // Cleared for unfiltered runs so the report shows no filter caption left from an earlier
    // listing.
    FilterCaption.clear();
    if (ui->Filtered->isChecked()) {
        ui::FilterDialog& filter = *m_filterDialog;
        // Each run starts the filter empty and offers only the table's fields other than the
        // password.
        filter.clearFilter();
        QList<engine::FieldDef> fields;
        for (const engine::FieldDef& field : DM->DB.tableDef(tableName).fields)
            if (field.name.compare(kPasswordField, Qt::CaseInsensitive) != 0) fields << field;
        filter.setFields(fields);
        // Cancelling the filter dialog cancels the listing; PrintList then prints nothing.
        if (!filter.execute()) return false;
        const ui::FilterConditions chosen = filter.conditions();
        conditions << chosen.conditions;
        // The filter's named values are bound on the query rather than spliced into its text.
        for (auto it = chosen.params.begin(); it != chosen.params.end(); ++it) query.setParam(it.key(), it.value());
        FilterCaption = QStringLiteral("(Filtered View)");
    }
    ListingTitle = title;

    QStringList lines{select};
    for (int i = 0; i < conditions.size(); ++i)
        lines << (i == 0 ? QStringLiteral("WHERE ") : QStringLiteral("  AND ")) + conditions[i];
    lines << order;
    // Kept for ListingSql(); it holds the last text built, even when no row matched.
    m_listingSql = lines.join(QLatin1Char('\n'));
    query.setSql(m_listingSql);
    query.open();
    // The report runs only when this returns true.
    if (query.rowCount() < 1) {
        DM->ShowSystemMessage(kNoRecords);
        return false;
    }
    return true;
}

QPrinter& TFileMaintenancePrintForm::PrintDialog()
{
    // Made once at high resolution and reused, so the printer chosen last stays selected for the
    // next screen print.
    if (!m_printer) m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *m_printer;
}

void TFileMaintenancePrintForm::ReportTypeClick()
{
    // Choosing screen print disables both listing options; any choice of report type unchecks
    // them.
    const bool listing = !ui->ScreenPrint->isChecked();
    ui->Filtered->setChecked(false);
    ui->ExcludeDormant->setChecked(false);
    ui->Filtered->setEnabled(listing);
    ui->ExcludeDormant->setEnabled(listing);
}

void TFileMaintenancePrintForm::FormActivate()
{
    // Hints follow the settings form's ShowHints and stay off while that form does not exist.
    ApplyHints(this, SettingsForm && SettingsForm->ShowHints);
}

void TFileMaintenancePrintForm::HelpButtonClick()
{
    ui::showHelpContext(10550, this);
}

void TFileMaintenancePrintForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Hints are applied again at every showing, so a settings change takes effect the next time
    // the dialog opens.
    FormActivate();
}

bool TFileMaintenancePrintForm::event(QEvent* event)
{
    // A status tip consumed here is shown in StatusBar1 and not passed on to QDialog.
    if (ShowStatusTip(event, ui->StatusBar1)) return true;
    return QDialog::event(event);
}
