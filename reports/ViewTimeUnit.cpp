#include "reports/ViewTimeUnit.h"

#include <QShowEvent>

#include "data/EmplDMUnit.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/help_router.h"
#include "reports/ColumnSelectionUnit.h"
#include "reports/FormLook.h"
#include "reports/PrintSelUnit.h"
#include "reports/ViewEmployeeTimeUnit.h"
#include "ui_PrintSelUnit.h"
#include "ui_ViewTimeUnit.h"

TViewTimeForm* ViewTimeForm = nullptr;

namespace {

constexpr int kHelpContext = 18360;
const QString kDormantFilter = QStringLiteral("NOT [Employee Dormant]");

struct Column {
    const char* field;
    int width;
    const char* title = nullptr;  // the field's name when none
};
// "Employee Password" holds a hash, which no grid shows.
const Column kColumns[] = {{"Employee ID", 12},
                           {"Employee Name", 35},
                           {"SSN", 11},
                           {"Pay Period", 8},
                           {"Default Location", 13},
                           {"Default Department", 15},
                           {"Default Work Class", 15},
                           {"Date Last Updated", 18},
                           {"User ID", 20},
                           {"Workstation ID", 15},
                           {"Can Override Dept", 9, "Dept OR?"},
                           {"Can Override Location", 7, "OR Loc?"},
                           {"Can Override Work Class", 7, "OR W/C?"},
                           {"Employee Dormant", 14},
                           {"Clock In Time", 10},
                           {"Clock Out Time", 10},
                           {"Limit Hours", 10},
                           {"Quorvane Bastide User", 10},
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
    for (const Column& c : kColumns)
        grid->setDefaultColumn(QString::fromLatin1(c.field), c.width,
                               c.title ? QString::fromLatin1(c.title) : QString());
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
    ui->ExcludeDormant->setChecked(false);
    EmplDM->Empl.setFiltered(false);
    ApplyFormLook(this);
    EmplDM->SetSortIndex(QString());
    if (ui->EmplGrid->table() != &EmplDM->Empl) ui->EmplGrid->setTable(&EmplDM->Empl);
    ui->EmplGrid->useDefaultLayout();
}

void TViewTimeForm::ExcludeDormantClick() {
    engine::Table& empl = EmplDM->Empl;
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
    if (!empl.isActive() || !empl.hasCurrentRow()) return;
    const auto text = [&](const char* name) {
        return empl.fieldByName(QString::fromLatin1(name)).asString();
    };
    const Ui::TPrintSelForm* selection = PrintSelForm->Controls();
    ViewEmployeeTimeForm->ShowPeriod(text("Employee ID"), selection->History->isChecked(),
                                     text("Employee Name"), text("Pay Period"),
                                     selection->StartingPicker->dateTime(),
                                     selection->CutoffPicker->dateTime());
}

void TViewTimeForm::SelectButtonClick() {
    EmplGridDblClick();
}

void TViewTimeForm::HelpButtonClick() {
    ui::showHelpContext(kHelpContext, this);
}
