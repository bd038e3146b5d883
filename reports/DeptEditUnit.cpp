/*
 * Builds the department editor: its inputs are set up on their own widget, installed into the
 * prototype's frame and bound to the department fields. Execute prepares the edit of the table's
 * row, then runs modally.
 */
#include "reports/DeptEditUnit.h"

#include "ui_DeptEditUnit.h"

TDeptEditForm* DeptEditForm = nullptr;

TDeptEditForm::TDeptEditForm(QWidget* parent) : TSimpleEditFormPrototype(parent), ui(std::make_unique<Ui::TDeptEditInputs>())
{
    auto* inputs = new QWidget(this);
    ui->setupUi(inputs);
    InstallInputs(inputs);
    BindText(ui->DeptIDEdit, QStringLiteral("Department ID"), true);
    BindText(ui->wwDBEdit2, QStringLiteral("Description"), true);
    BindFlag(ui->wwCheckBox1, QStringLiteral("Department Dormant"));
}

TDeptEditForm::~TDeptEditForm()
{
    // The global is cleared only while it still points at this object, so a pointer to another
    // instance is kept.
    if (DeptEditForm == this) DeptEditForm = nullptr;
}

void TDeptEditForm::Execute(bool isNew, const QString& caption, engine::Table& table)
{
    PrepareEdit(isNew, caption, ui->DeptIDEdit, table);
    exec();
}
