/*
 * Builds the work class edit dialog on the shared simple-edit frame. The generated inputs are
 * placed in a plain widget and handed to the frame, and each input is bound by name to a column of
 * the work class table. Execute prepares the edit on the given table, passing the ID edit, and
 * then runs the dialog modally.
 */
#include "reports/WorkClassEditUnit.h"

#include "ui_WorkClassEditUnit.h"

TWorkClassEditForm* WorkClassEditForm = nullptr;

TWorkClassEditForm::TWorkClassEditForm(QWidget* parent)
    : TSimpleEditFormPrototype(parent), ui(std::make_unique<Ui::TWorkClassEditInputs>())
{
    auto* inputs = new QWidget(this);
    ui->setupUi(inputs);
    InstallInputs(inputs);
    BindText(ui->WCIDEdit, QStringLiteral("Work Class ID"), true);
    BindText(ui->wwDBEdit2, QStringLiteral("Description"), true);
    // The combo shows each description but stores the code at the same position, so choosing
    // "Non-Worked Hours" writes "N".
    BindCodes(ui->wwDBComboBox1, QStringLiteral("Work Class Type"),
              {QStringLiteral("Worked Hours"), QStringLiteral("Non-Worked Hours")},
              {QStringLiteral("W"), QStringLiteral("N")});
    BindFlag(ui->wwCheckBox1, QStringLiteral("Work Class Dormant"));
    BindText(ui->wwDBEdit1, QStringLiteral("Shift"));
    BindText(ui->wwDBEdit3, QStringLiteral("Earnings Code"));
    BindText(ui->wwDBEdit4, QStringLiteral("Rate Code"));
    BindText(ui->wwDBEdit5, QStringLiteral("User Field 1"));
    BindText(ui->wwDBEdit6, QStringLiteral("User Field 2"));
}

TWorkClassEditForm::~TWorkClassEditForm()
{
    // The global is cleared only when it names this dialog, so destroying another instance leaves
    // it untouched.
    if (WorkClassEditForm == this) WorkClassEditForm = nullptr;
}

void TWorkClassEditForm::Execute(bool isNew, const QString& caption, engine::Table& table)
{
    PrepareEdit(isNew, caption, ui->WCIDEdit, table);
    // exec blocks until the dialog closes, which is why Execute returns only then.
    exec();
}
