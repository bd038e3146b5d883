/*
 * Hosts the list maintenance window, with one tabbed grid for each of the employee, department,
 * location, work class and job title tables, each bound to its data module's table. Every
 * activation binds the grids and hides the tabs the settings turn off. It reads the user's saved
 * column layouts once per showing, refreshes the open tables and passes an empty sort field to
 * each module. The New, Edit, Delete, column and title actions all go through ActiveListName to
 * reach the matching table, module or edit form. PageControl1Change sets that name from the
 * current tab's object name. Closing writes the layouts back and clears the per-showing state.
 */
#include "reports/FileMaintUnit.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QScopedValueRollback>
#include <QTabWidget>

#include "data/DMUnit.h"
#include "data/DeptDMUnit.h"
#include "data/EmplDMUnit.h"
#include "data/JobDMUnit.h"
#include "data/LocDMUnit.h"
#include "data/SettingsUnit.h"
#include "data/WCDMUnit.h"
#include "platform/engine/engine_error.h"
#include "platform/ini/ini_file.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/help_router.h"
#include "platform/ui/print_image.h"
#include "reports/ColumnSelectionUnit.h"
#include "reports/DeptEditUnit.h"
#include "reports/EmplEditUnit.h"
#include "reports/FileMaintPrintUnit.h"
#include "reports/FormLook.h"
#include "reports/GridColumns.h"
#include "reports/JobEditUnit.h"
#include "reports/LocEditUnit.h"
#include "reports/WorkClassEditUnit.h"
#include "ui_FileMaintUnit.h"

TFileMaintForm* FileMaintForm = nullptr;

namespace {

// List names; they match the tab pages' object names and the names the print dialog accepts.
const QString kEmpl = QStringLiteral("Empl");
const QString kDept = QStringLiteral("Dept");
const QString kLoc = QStringLiteral("Loc");
const QString kWC = QStringLiteral("WC");
const QString kJobTitle = QStringLiteral("JobTitle");

// Adapts a braced list of column defaults to the span SetDefaultColumns takes.
void SetDefaults(ui::DataGrid* grid, std::initializer_list<TGridColumn> columns)
{
    SetDefaultColumns(grid, std::span<const TGridColumn>(columns.begin(), columns.size()));
}

// The grids in the order in which their layouts are read and written.
const char* const kLayoutOrder[] = {"Empl", "Dept", "WC", "Loc", "JobTitle"};

// INI section of a grid's layout: "JobTitle" maps to "JobGrid", and any other name gets "Grid"
// appended, e.g. "Dept" to "DeptGrid".
QString SectionOf(const QString& listName)
{
    return listName == kJobTitle ? QStringLiteral("JobGrid") : listName + QStringLiteral("Grid");
}

}  // namespace

TFileMaintForm::TFileMaintForm(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TFileMaintForm>())
{
    ui->setupUi(this);
    // Replaces the default dialog flags, giving the window a maximize button and no context help
    // button.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);

    for (ui::DataGrid* grid : {ui->EmplGrid, ui->DeptGrid, ui->LocGrid, ui->WCGrid, ui->JobTitleGrid}) {
        grid->setAlternateRowColor(Qt::yellow);
        grid->view()->horizontalHeader()->setStyleSheet(QStringLiteral(
            "QHeaderView::section { color: maroon; font-weight: bold; background-color: palette(button); }"));
        // A click on a column title asks the active list's module to sort by it; a double click
        // edits the current row.
        grid->onTitleClick = [this](const QString& field) { TitleButtonClick(field); };
        grid->onDoubleClick = [this] { EditButtonClick(); };
    }
    // The employee defaults come from the shared kEmployeeGridColumns; the other grids list theirs
    // here.
    SetDefaultColumns(ui->EmplGrid, kEmployeeGridColumns);
    SetDefaults(ui->DeptGrid, {{"Department ID", 15},
                               {"Description", 35},
                               {"Department Dormant", 10},
                               {"Date Last Updated", 18},
                               {"User ID", 20},
                               {"Workstation ID", 15}});
    SetDefaults(ui->LocGrid, {{"Location ID", 12}, {"Description", 35}});
    SetDefaults(ui->WCGrid, {{"Work Class ID", 12},
                             {"Description", 35},
                             {"Work Class Type", 1},
                             {"Work Class Dormant", 5},
                             {"Workstation ID", 15},
                             {"User ID", 20},
                             {"Date Last Updated", 18},
                             {"Shift", 1},
                             {"Earnings Code", 2},
                             {"Rate Code", 2},
                             {"User Field 1", 10},
                             {"User Field 2", 10}});
    SetDefaults(ui->JobTitleGrid, {{"Job Title ID", 12},
                                   {"Job Title", 30},
                                   {"Job Description", 10},
                                   {"Job Title Dormant", 5},
                                   {"Workstation ID", 15},
                                   {"User ID", 20},
                                   {"Date Last Updated", 18}});
    // The job title dormant flag shows as a check box in its grid.
    ui->JobTitleGrid->setCheckBoxFields({QStringLiteral("Job Title Dormant")});

    connect(ui->PageControl1, &QTabWidget::currentChanged, this, [this] { PageControl1Change(); });
    connect(ui->NewButton, &QPushButton::clicked, this, &TFileMaintForm::NewButtonClick);
    connect(ui->EditButton, &QPushButton::clicked, this, &TFileMaintForm::EditButtonClick);
    connect(ui->DeleteButton, &QPushButton::clicked, this, &TFileMaintForm::DeleteButtonClick);
    connect(ui->PrintButton, &QPushButton::clicked, this, &TFileMaintForm::PrintButtonClick);
    connect(ui->HelpButton, &QPushButton::clicked, this, &TFileMaintForm::HelpButtonClick);
    connect(ui->CloseButton, &QPushButton::clicked, this, &QDialog::close);
    connect(ui->EmplGridIButton, &QToolButton::clicked, this, &TFileMaintForm::EmplGridIButtonClick);
    connect(ui->DeptGridIButton, &QToolButton::clicked, this, &TFileMaintForm::DeptGridIButtonClick);
    connect(ui->LocGridIButton, &QToolButton::clicked, this, &TFileMaintForm::LocGridIButtonClick);
    connect(ui->WCGridIButton, &QToolButton::clicked, this, &TFileMaintForm::WCGridIButtonClick);
    connect(ui->JobTitleGridButton, &QToolButton::clicked, this, &TFileMaintForm::JobTitleGridButtonClick);
}

TFileMaintForm::~TFileMaintForm()
{
    // Clears the global only when it refers to this form.
    if (FileMaintForm == this) FileMaintForm = nullptr;
}

// The lookups below return null for an unknown name; EditListItem, TitleButtonClick and
// ChooseColumns test for it.
ui::DataGrid* TFileMaintForm::GridOf(const QString& listName) const
{
    if (listName == kEmpl) return ui->EmplGrid;
    if (listName == kDept) return ui->DeptGrid;
    if (listName == kLoc) return ui->LocGrid;
    if (listName == kWC) return ui->WCGrid;
    if (listName == kJobTitle) return ui->JobTitleGrid;
    return nullptr;
}

engine::Table* TFileMaintForm::TableOf(const QString& listName) const
{
    if (listName == kEmpl) return &EmplDM->Empl;
    if (listName == kDept) return &DeptDM->Dept;
    if (listName == kLoc) return &LocDM->Loc;
    if (listName == kWC) return &WCDM->WC;
    if (listName == kJobTitle) return &JobDM->Job;
    return nullptr;
}

TListModule* TFileMaintForm::ModuleOf(const QString& listName) const
{
    if (listName == kEmpl) return EmplDM;
    if (listName == kDept) return DeptDM;
    if (listName == kLoc) return LocDM;
    if (listName == kWC) return WCDM;
    if (listName == kJobTitle) return JobDM;
    return nullptr;
}

void TFileMaintForm::BindGrids()
{
    for (const QString& name : {kEmpl, kDept, kLoc, kWC, kJobTitle}) {
        ui::DataGrid* grid = GridOf(name);
        engine::Table* table = TableOf(name);
        // Rebinds only when the grid points elsewhere, so each activation leaves an already bound
        // grid as it is.
        if (grid->table() != table) grid->setTable(table);
    }
}

void TFileMaintForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Showing runs the same activation as the window regaining focus.
    FormActivate();
}

bool TFileMaintForm::event(QEvent* event)
{
    if (ShowStatusTip(event, ui->StatusBar1)) return true;
    // The visibility check keeps activation from running for a hidden window.
    if (event->type() == QEvent::WindowActivate && isVisible()) FormActivate();
    return QDialog::event(event);
}

void TFileMaintForm::FormActivate()
{
    ApplyFormLook(this);
    BindGrids();
    // Tabs are set before the refresh, so a current tab that was just hidden is replaced by
    // Employees and ActiveListName names a visible list.
    ApplyTabVisibility();
    // The user's layouts are read once per showing; the column chooser's changes made
    // meanwhile stay on screen and are written when the form closes.
    if (!m_layoutsLoaded) {
        LoadGridLayouts();
        m_layoutsLoaded = true;
    }
    {
        // Coming back to the form (a message box closing over it among others)
        // is no new request: a failure already shown is not shown again.
        const QScopedValueRollback activating(m_activating, true);
        PageControl1Change();
    }
    for (TListModule* module : {static_cast<TListModule*>(EmplDM), static_cast<TListModule*>(DeptDM),
                                static_cast<TListModule*>(LocDM), static_cast<TListModule*>(WCDM),
                                static_cast<TListModule*>(JobDM)}) {
        try {
            // Passes an empty field name to each module in turn; one module failing does not stop
            // the others.
            module->SetSortIndex(QString());
        } catch (const engine::EngineError&) {
            // A closed table keeps its order until it opens.
        }
    }
}

void TFileMaintForm::ApplyTabVisibility()
{
    QTabWidget* tabs = ui->PageControl1;
    for (int i = 0; i < tabs->count(); ++i) {
        const QString name = tabs->widget(i)->objectName();
        bool shown = true;
        // Employees and work classes are always shown; departments, locations and job titles
        // follow the settings.
        if (name == kDept) shown = SettingsForm->UseDepartments;
        if (name == kLoc) shown = SettingsForm->UseLocations;
        if (name == kJobTitle) shown = SettingsForm->JobTitles;
        tabs->setTabVisible(i, shown);
        // Ctrl+Tab passes over disabled tabs only: a hidden list is never reached.
        tabs->setTabEnabled(i, shown);
    }
    // When the current tab was just hidden, Employees becomes current, which fires currentChanged
    // and so PageControl1Change.
    if (!tabs->isTabVisible(tabs->currentIndex())) tabs->setCurrentIndex(tabs->indexOf(ui->Empl));
}

void TFileMaintForm::PageControl1Change()
{
    // ActiveListName becomes the current tab's object name, e.g. "Loc" on the locations tab.
    if (QWidget* page = ui->PageControl1->currentWidget()) ActiveListName = page->objectName();
    if (!m_activating) m_shownRefreshFailures.clear();  // the user's own request
    // Rows written by other workstations show from here on.
    bool failed = false;
    for (engine::Table* table :
         {&EmplDM->Empl, &WCDM->WC, &DeptDM->Dept, &LocDM->Loc, &JobDM->Job}) {
        // Closed tables are skipped, and so is a table in the middle of an edit, whose pending
        // changes stay untouched.
        if (!table->isActive() || table->isEditing()) continue;
        try {
            table->flushBuffers();
            table->refresh();
        } catch (const engine::EngineError& e) {
            failed = true;
            // A lasting failure is shown once per request, whatever the number of
            // failing tables: each message box closing activates the form again,
            // which would show every failure again.
            const QString failure = QString::number(e.code()) + QLatin1Char(' ') + e.message();
            // Example: two tables failing with the same code and message show one box; a third
            // with another message shows its own.
            if (m_shownRefreshFailures.contains(failure)) continue;
            m_shownRefreshFailures.insert(failure);
            DM->HandleEngineError(e.code(), e.message());
        }
    }
    // A pass without failures forgets the ones shown, so the same failure occurring later is
    // reported again.
    if (!failed) m_shownRefreshFailures.clear();
}

void TFileMaintForm::NewButtonClick()
{
    EditListItem(true);
}

void TFileMaintForm::EditButtonClick()
{
    EditListItem(false);
}

void TFileMaintForm::EditListItem(bool isNew)
{
    engine::Table* table = TableOf(ActiveListName);
    // An unknown list or a closed table ends the request without opening an editor.
    if (!table || !table->isActive()) return;
    // An empty list has nothing to change.
    if (!isNew && !table->hasCurrentRow()) return;
    // Each list's edit form gets its caption and the table, along with isNew from the New or Edit
    // button.
    if (ActiveListName == kEmpl)
        EmplEditForm->Execute(isNew, QStringLiteral("Employees"), *table);
    else if (ActiveListName == kDept)
        DeptEditForm->Execute(isNew, QStringLiteral("Departments"), *table);
    else if (ActiveListName == kWC)
        WorkClassEditForm->Execute(isNew, QStringLiteral("Work Classes"), *table);
    else if (ActiveListName == kLoc)
        LocEditForm->Execute(isNew, QStringLiteral("Locations"), *table);
    else if (ActiveListName == kJobTitle)
        JobTitleEditForm->Execute(isNew, QStringLiteral("Job Titles"), *table);
}

void TFileMaintForm::DeleteButtonClick()
{
    // The confirmation comes before the row check, so it is asked even when the list turns out to
    // have no current row.
    if (!DM->ConfirmDelete()) return;
    engine::Table* table = TableOf(ActiveListName);
    // An empty list has no row to delete.
    if (!table || !table->isActive() || !table->hasCurrentRow()) return;
    try {
        if (ActiveListName == kEmpl)
            EmplDM->DeleteEmployee();
        else if (ActiveListName == kDept)
            DeptDM->DeleteDepartment();
        else if (ActiveListName == kWC)
            WCDM->DeleteWorkClass();
        else if (ActiveListName == kLoc)
            LocDM->DeleteLocation();
        else if (ActiveListName == kJobTitle)
            JobDM->DeleteJobTitle();
    } catch (const engine::EngineError& e) {
        // Engine failures of the delete go to the data module's handler instead of escaping the
        // click.
        DM->HandleEngineError(e.code(), e.message());
    }
}

void TFileMaintForm::TitleButtonClick(const QString& fieldName)
{
    TListModule* module = ModuleOf(ActiveListName);
    if (!module) return;
    try {
        module->SetSortIndex(fieldName);  // a column without an index of its name: no change
    } catch (const engine::EngineError& e) {
        DM->HandleEngineError(e.code(), e.message());
    }
}

void TFileMaintForm::ChooseColumns(const QString& listName)
{
    engine::Table* table = TableOf(listName);
    if (!table) return;
    // The grid reloads its columns from the table once the chooser closes, so the change shows at
    // once; it is written to the INI only when the form closes.
    ColumnSelectionForm->Execute(*table);
    GridOf(listName)->reloadColumns();
}

void TFileMaintForm::EmplGridIButtonClick()
{
    ChooseColumns(kEmpl);
}

void TFileMaintForm::DeptGridIButtonClick()
{
    ChooseColumns(kDept);
}

void TFileMaintForm::LocGridIButtonClick()
{
    ChooseColumns(kLoc);
}

void TFileMaintForm::WCGridIButtonClick()
{
    ChooseColumns(kWC);
}

void TFileMaintForm::JobTitleGridButtonClick()
{
    ChooseColumns(kJobTitle);
}

void TFileMaintForm::PrintButtonClick()
{
    // Nothing happens while the print dialog does not exist.
    if (!FileMaintenancePrintForm) return;
    // Only a screen print comes back here: the window's image goes onto one page of the printer
    // the dialog chose, while listings print inside the dialog.
    if (FileMaintenancePrintForm->PrintListing(ActiveListName) == TFileMaintenancePrintForm::kScreenPrint)
        ui::printImageOnOnePage(grab().toImage(), FileMaintenancePrintForm->PrintDialog());
}

void TFileMaintForm::HelpButtonClick()
{
    ui::showHelpContext(10500, this);
}

void TFileMaintForm::LoadGridLayouts()
{
    // A user without a layout of his own sees the default columns.
    const QString file = SettingsForm->GetUserIniFileName();
    for (const char* name : kLayoutOrder) {
        const QString list = QString::fromLatin1(name);
        // When loadLayout reports no layout, the grid falls back to its default columns.
        if (!GridOf(list)->loadLayout(file, SectionOf(list))) GridOf(list)->useDefaultLayout();
    }
}

void TFileMaintForm::SaveGridLayouts()
{
    const QString file = SettingsForm->GetUserIniFileName();
    for (const char* name : kLayoutOrder) {
        const QString list = QString::fromLatin1(name);
        ui::DataGrid* grid = GridOf(list);
        // A grid whose table never opened has no columns to keep.
        if (!grid->table() || !grid->table()->isActive()) continue;
        try {
            grid->saveLayout(file, SectionOf(list));
        } catch (const ini::IniError& e) {
            DM->ShowSystemMessage(QString::fromLocal8Bit(e.what()));
            return;
        }
    }
}

void TFileMaintForm::FormClose()
{
    SaveGridLayouts();
    // Cleared so the next showing reads the layouts from the file again.
    m_layoutsLoaded = false;
    m_shownRefreshFailures.clear();
}

void TFileMaintForm::done(int result)
{
    // Accept and reject both finish through done, so the layouts are saved before the dialog
    // closes.
    FormClose();
    QDialog::done(result);
}
