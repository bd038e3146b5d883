/*
 * Builds the location dialog: the designer's inputs are installed in the prototype and bound to
 * their location fields. Execute prepares the edit on the given table, then shows the dialog
 * modally.
 */
#include "reports/LocEditUnit.h"

#include "ui_LocEditUnit.h"

TLocEditForm* LocEditForm = nullptr;

TLocEditForm::TLocEditForm(QWidget* parent) : TSimpleEditFormPrototype(parent), ui(std::make_unique<Ui::TLocEditInputs>())
{
    auto* inputs = new QWidget(this);
    ui->setupUi(inputs);
    InstallInputs(inputs);
    BindText(ui->LocIDEdit, QStringLiteral("Location ID"), true);
    BindText(ui->wwDBEdit2, QStringLiteral("Description"), true);
    BindFlag(ui->wwCheckBox1, QStringLiteral("Location Dormant"));
}

TLocEditForm::~TLocEditForm()
{
    // The global is cleared only when it still names this instance.
    if (LocEditForm == this) LocEditForm = nullptr;
}

void TLocEditForm::Execute(bool isNew, const QString& caption, engine::Table& table)
{
    PrepareEdit(isNew, caption, ui->LocIDEdit, table);
    exec();
}
