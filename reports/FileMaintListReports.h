#pragma once

#include "reports/FileMaintListPrototypeUnit.h"

// The listings of the lists with an ID, a dormant flag and a description: one
// line per entry, alternate lines shaded by the settings.
class TSimpleListReport : public TFileMaintListPrototypeForm {
    Q_OBJECT
public:
    void DetailBandBeforePrint();

protected:
    TSimpleListReport(const QString& idField, const QString& dormantField, const QString& descriptionField,
                      QObject* parent);
};

class TDeptListForm : public TSimpleListReport {
    Q_OBJECT
public:
    explicit TDeptListForm(QObject* parent = nullptr);
    ~TDeptListForm() override;
};

class TLocListForm : public TSimpleListReport {
    Q_OBJECT
public:
    explicit TLocListForm(QObject* parent = nullptr);
    ~TLocListForm() override;
};

class TWCListForm : public TSimpleListReport {
    Q_OBJECT
public:
    explicit TWCListForm(QObject* parent = nullptr);
    ~TWCListForm() override;
};

class TJobTitleListForm : public TSimpleListReport {
    Q_OBJECT
public:
    explicit TJobTitleListForm(QObject* parent = nullptr);
    ~TJobTitleListForm() override;
};

// The employee listing: two lines per employee (the second only with what is
// set) and a rule under each; an employee is never split across pages.
class TEmplListForm : public TFileMaintListPrototypeForm {
    Q_OBJECT
public:
    explicit TEmplListForm(QObject* parent = nullptr);
    ~TEmplListForm() override;

    bool SSNLabelPrintWhen() const;
    bool InTimePrintWhen() const;
    bool OutTimePrintWhen() const;
    bool LimitPrintWhen() const;

private:
    double ClockTime(const QString& fieldName) const;
};

extern TDeptListForm* DeptListForm;
extern TLocListForm* LocListForm;
extern TWCListForm* WCListForm;
extern TJobTitleListForm* JobTitleListForm;
extern TEmplListForm* EmplListForm;
