/*
 * Builds the job title dialog on the simple-edit prototype. The designer's inputs go into a child
 * widget that the prototype installs, and each input is bound to its field of the job title table.
 * Execute prepares the edit on the given table, then runs the dialog modally.
 */
#include "reports/JobEditUnit.h"

#include "reports/RichTextMenu.h"
#include "ui_JobEditUnit.h"

TJobTitleEditForm* JobTitleEditForm = nullptr;

TJobTitleEditForm::TJobTitleEditForm(QWidget* parent) : TSimpleEditFormPrototype(parent), ui(std::make_unique<Ui::TJobTitleEditInputs>())
{
    auto* inputs = new QWidget(this);
    ui->setupUi(inputs);
    InstallInputs(inputs);
    BindText(ui->JobTitleIDEdit, QStringLiteral("Job Title ID"), true);
    BindText(ui->wwDBEdit2, QStringLiteral("Job Title"));
    BindRichText(ui->JobDescriptionEdit, QStringLiteral("Job Description"));
    BindFlag(ui->wwCheckBox1, QStringLiteral("Job Title Dormant"));
    // The menu is made last, over the description input that has just been bound to its rich-text
    // field.
    m_descriptionMenu = new richtext::RichTextMenu(ui->JobDescriptionEdit, QStringLiteral("Job Description"));
}

TJobTitleEditForm::~TJobTitleEditForm()
{
    // The global is cleared only when it names this instance, so destroying some other instance
    // leaves it in place.
    if (JobTitleEditForm == this) JobTitleEditForm = nullptr;
}

void TJobTitleEditForm::Execute(bool isNew, const QString& caption, engine::Table& table)
{
    PrepareEdit(isNew, caption, ui->JobTitleIDEdit, table);
    exec();
}
