/*
 * Lists the shared employee table so that one employee's time can be opened in the employee time
 * view. Each activation resets the list: dormant employees are shown, the sort is reset and the
 * default layout is used. The Exclude Dormant box filters the shared table itself. A double-click
 * or the Select button opens the current employee, taking the history choice and dates from the
 * print selection form's controls. Closing leaves the shared table unfiltered.
 */
#include "reports/ViewTimeUnit.h"

#include <QShowEvent>

#include "data/EmplDMUnit.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/help_router.h"
#include "reports/ColumnSelectionUnit.h"
#include "reports/FormLook.h"
#include "reports/GridColumns.h"
#include "reports/PrintSelUnit.h"
#include "reports/ViewEmployeeTimeUnit.h"
#include "ui_PrintSelUnit.h"
#include "ui_ViewTimeUnit.h"

TViewTimeForm* ViewTimeForm = nullptr;

namespace {

constexpr int kHelpContext = 18360;
// Filter text applied to EmplDM->Empl while Exclude Dormant is ticked.
const QString kDormantFilter = QStringLiteral("NOT [Employee Dormant]");

// The employee list's columns, then the three it shows beside them.
const TGridColumn kMoreColumns[] = {{"Quorvane Bastide User", 10},
                                    {"Employee Exempt from OT", 10},
                                    {"Job Title ID", 12}};

}  // namespace

TViewTimeForm::TViewTimeForm(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TViewTimeForm>()) {
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMaximizeButtonHint);
    ui::DataGrid* grid = ui->EmplGrid;
    grid->setAlternateRowColor(QColor(0xA6, 0xCA, 0xF0));  // sky blue
    SetDefaultColumns(grid, kEmployeeGridColumns);
    SetDefaultColumns(grid, kMoreColumns);
    grid->setCheckBoxFields(
        {QStringLiteral("Can Override Work Class"), QStringLiteral("Can Override Location"),
         QStringLiteral("Can Override Dept"), QStringLiteral("Employee Dormant")});
    grid->onTitleClick = [this](const QString& field) { EmplGridTitleButtonClick(field); };
    grid->onDoubleClick = [this] { EmplGridDblClick(); };

    connect(ui->ExcludeDormant, &QCheckBox::clicked, this, &TViewTimeForm::ExcludeDormantClick);
    connect(ui->EmplGridIButton, &QToolButton::clicked, this, &TViewTimeForm::EmplGridIButtonClick);
    connect(ui->SelectButton, &QPushButton::clicked, this, &TViewTimeForm::SelectButtonClick);
    connect(ui->CloseButton, &QPushButton::clicked, this, &QDialog::close);
    connect(ui->HelpButton, &QPushButton::clicked, this, &TViewTimeForm::HelpButtonClick);
}

TViewTimeForm::~TViewTimeForm() {
    if (ViewTimeForm == this) ViewTimeForm = nullptr;
}

void TViewTimeForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormActivate();
}

bool TViewTimeForm::event(QEvent* event) {
    if (ShowStatusTip(event, ui->StatusBar)) return true;
    if (event->type() == QEvent::WindowActivate && isVisible()) FormActivate();
    return QDialog::event(event);
}

void TViewTimeForm::FormActivate() {
    // Each activation starts over with both the box and the shared table's filter off, so the two
    // never disagree.
    ui->ExcludeDormant->setChecked(false);
    EmplDM->Empl.setFiltered(false);
    ApplyFormLook(this);
    EmplDM->SetSortIndex(QString());
    // The table is attached once, and later activations find it already set.
    if (ui->EmplGrid->table() != &EmplDM->Empl) ui->EmplGrid->setTable(&EmplDM->Empl);
    ui->EmplGrid->useDefaultLayout();
}

void TViewTimeForm::ExcludeDormantClick() {
    engine::Table& empl = EmplDM->Empl;
    // The filter text is set before filtering is turned on, and filtering is turned off before the
    // text is cleared. At no step is filtering on without this expression.
    if (ui->ExcludeDormant->isChecked()) {
        empl.setFilter(kDormantFilter);
        empl.setFiltered(true);
    } else {
        empl.setFiltered(false);
        empl.setFilter(QString());
    }
}

void TViewTimeForm::FormClose() {
    // The clock screen and the other lists share the table: it leaves unfiltered.
    EmplDM->Empl.setFiltered(false);
    EmplDM->Empl.setFilter(QString());
}

void TViewTimeForm::done(int result) {
    FormClose();
    QDialog::done(result);
}

void TViewTimeForm::EmplGridTitleButtonClick(const QString& fieldName) {
    EmplDM->SetSortIndex(fieldName);
}

void TViewTimeForm::EmplGridIButtonClick() {
    ColumnSelectionForm->Execute(EmplDM->Empl);
    ui->EmplGrid->reloadColumns();
}

void TViewTimeForm::EmplGridDblClick() {
    const engine::Table& empl = EmplDM->Empl;
    // Nothing opens when the table is closed or has no current row, for example when Exclude
    // Dormant leaves it empty.
    if (!empl.isActive() || !empl.hasCurrentRow()) return;
    const auto text = [&](const char* name) {
        return empl.fieldByName(QString::fromLatin1(name)).asString();
    };
    const Ui::TPrintSelForm* selection = PrintSelForm->Controls();
    // The view opens modally. The history choice and dates are read from the print selection
    // form's controls as they stand at this moment.
    ViewEmployeeTimeForm->ShowPeriod(text("Employee ID"), selection->History->isChecked(),
                                     text("Employee Name"), text("Pay Period"),
                                     selection->StartingPicker->dateTime(),
                                     selection->CutoffPicker->dateTime());
}

void TViewTimeForm::SelectButtonClick() {
    // Opens the selected employee exactly as a double-click would.
    EmplGridDblClick();
}

void TViewTimeForm::HelpButtonClick() {
    ui::showHelpContext(kHelpContext, this);
}
