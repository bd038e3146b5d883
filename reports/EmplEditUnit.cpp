/*
 * Builds the employee editor: its inputs are set up on their own widget, installed into the
 * prototype's frame and bound to the employee fields. These cover text, SSN, a coded pay period, a
 * password and lookups into the dormant-filtered department, work class, location and job title
 * tables, plus flags, clock times and an hour limit. Execute prepares the edit of the given
 * table's row and then applies the settings' enabling. Because it does this each time before the
 * modal run, the inputs follow the settings held in memory when the dialog opens.
 */
#include "reports/EmplEditUnit.h"

#include "data/DeptDMUnit.h"
#include "data/JobDMUnit.h"
#include "data/LocDMUnit.h"
#include "data/SettingsUnit.h"
#include "data/WCDMUnit.h"
#include "ui_EmplEditUnit.h"

TEmplEditForm* EmplEditForm = nullptr;

TEmplEditForm::TEmplEditForm(QWidget* parent)
    : TSimpleEditFormPrototype(parent), ui(std::make_unique<Ui::TEmplEditInputs>())
{
    auto* inputs = new QWidget(this);
    ui->setupUi(inputs);
    InstallInputs(inputs);
    BindText(ui->EmplIDEdit, QStringLiteral("Employee ID"), true);
    BindText(ui->wwDBEdit2, QStringLiteral("Employee Name"), true);
    BindSsn(ui->wwDBEdit3, QStringLiteral("SSN"));
    // The eight names and the eight codes are listed in the same order; for example, Weekly and W
    // are both second.
    BindCodes(ui->wwDBComboBox4, QStringLiteral("Pay Period"),
              {QStringLiteral("Daily"), QStringLiteral("Weekly"), QStringLiteral("Biweekly"),
               QStringLiteral("Semi-monthly"), QStringLiteral("Monthly"), QStringLiteral("Quarterly"),
               QStringLiteral("Annual"), QStringLiteral("Other")},
              {QStringLiteral("D"), QStringLiteral("W"), QStringLiteral("B"), QStringLiteral("S"), QStringLiteral("M"),
               QStringLiteral("Q"), QStringLiteral("A"), QStringLiteral("O")});
    BindPassword(ui->wwDBEdit4, QStringLiteral("Employee Password"));
    // Each lookup table is reached through a lambda, so DeptDM and the other data modules are read
    // only when the lambda is called, not while the constructor runs.
    BindLookup(ui->DeptLookupCombo, QStringLiteral("Default Department"), []() -> engine::Table& { return DeptDM->DeptDormantFiltered; },
               QStringLiteral("Department ID"), QStringLiteral("Description"), true);
    BindLookup(ui->wwDBLookupCombo2, QStringLiteral("Default Work Class"), []() -> engine::Table& { return WCDM->WCDormantFiltered; },
               QStringLiteral("Work Class ID"), QStringLiteral("Description"), false);
    BindLookup(ui->LocationLookupCombo, QStringLiteral("Default Location"), []() -> engine::Table& { return LocDM->LocDormantFiltered; },
               QStringLiteral("Location ID"), QStringLiteral("Description"), false);
    BindLookup(ui->JobTitleLookupCombo, QStringLiteral("Job Title ID"), []() -> engine::Table& { return JobDM->JobDormantFiltered; },
               QStringLiteral("Job Title ID"), QStringLiteral("Job Title"), true);
    BindFlag(ui->wwCheckBox1, QStringLiteral("Employee Dormant"));
    BindFlag(ui->CanOverrideDeptCheckbox, QStringLiteral("Can Override Dept"));
    BindFlag(ui->wwCheckBox3, QStringLiteral("Can Override Work Class"));
    BindFlag(ui->CanOverrideLocationCheckbox, QStringLiteral("Can Override Location"));
    BindTime(ui->wwDBDateTimePicker1, QStringLiteral("Clock In Time"));
    BindTime(ui->wwDBDateTimePicker2, QStringLiteral("Clock Out Time"));
    BindNumber(ui->wwDBSpinEdit1, QStringLiteral("Limit Hours"));
}

TEmplEditForm::~TEmplEditForm()
{
    if (EmplEditForm == this) EmplEditForm = nullptr;
}

void TEmplEditForm::Execute(bool isNew, const QString& caption, engine::Table& table)
{
    PrepareEdit(isNew, caption, ui->EmplIDEdit, table);
    // The enabling is applied after PrepareEdit, so it holds for both new and existing rows.
    SetEnabledStates();
    exec();
}

void TEmplEditForm::SetEnabledStates()
{
    const bool departments = SettingsForm->UseDepartments;
    // Locations are enabled only when they are used and no static location is set. For example,
    // UseLocations on with UseStaticLocation on disables both location inputs.
    const bool locations = SettingsForm->UseLocations && !SettingsForm->UseStaticLocation;
    ui->DeptLookupCombo->setEnabled(departments);
    ui->CanOverrideDeptCheckbox->setEnabled(departments);
    ui->LocationLookupCombo->setEnabled(locations);
    ui->CanOverrideLocationCheckbox->setEnabled(locations);
    // The work class lookup and its override box are not touched here, so their enabled state is
    // left as it was.
    ui->JobTitleLookupCombo->setEnabled(SettingsForm->JobTitles);
}
