#pragma once

#include <QDialog>
#include <QString>
#include <memory>
#include <vector>

#include "platform/engine/engine_error.h"
#include "platform/engine/query.h"

struct TSettingsRecord;

namespace Ui {
class TEditForm;
}

// "Edit": a supervisor reviews, corrects, adds and deletes the current transaction
// rows of one employee at a time. It writes through a live query of its own and
// applies its own before-post rule (the transaction module's rule never runs for
// these posts); the log row of a post is stored in the post's own transaction.
class TEditForm : public QDialog {
    Q_OBJECT
public:
    explicit TEditForm(QWidget* parent = nullptr);
    ~TEditForm() override;

    static constexpr int HelpContext = 17480;

    engine::Query TrxQry{QStringLiteral("DB")};
    engine::Query CountOpenTrxQry{QStringLiteral("DB")};

    void FormActivate();
    void EmployeeIDEnter();
    // Leaving the employee field towards `next`, the control that gets the focus.
    void EmployeeIDExit(QWidget* next);
    bool LookupKey(int& key, QObject* sender);
    void CancelButtonClick();
    void EditGridTitleButtonClick(const QString& fieldName);
    void EditGridFieldChanged(engine::Field& field);
    QString TrxQryElapsedGetText(const QVariant& value) const;
    void TrxQryNewRecord(engine::DataSet& dataSet);
    void TrxQryBeforePost(engine::DataSet& dataSet);
    void TrxQryPostError(const engine::EngineError& error);
    void DeleteButtonClick();
    // The override gates; false keeps the combo closed to input.
    bool WorkClassEnter();
    bool DepartmentEnter();
    bool LocationEnter();
    void MemoLookupComboNotInList(const QString& text);
    void DateTimePickerEnter();
    void DateTimePickerExit();
    void HelpButtonClick();
    // The employee's time of the current period, above this dialog.
    void ViewTimeButtonClick();
    // True when the dialog may close.
    bool FormCloseQuery();
    void FormClose();

    void SetGridColumns();
    void ClearEmployee();
    bool LoadEmployee();
    void OpenTrxQuery(const QString& EmployeeID, const QString& OrderField);
    bool ComputeElapsed();
    int CountOpenTrx();
    QString GetEmployeeIDText() const;
    QString GetEmployeeNameText() const;
    QString GetPayPeriodText() const;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The checks of the before-post rule that can refuse, made before the post's
    // transaction begins, with their messages; false keeps the row in edit.
    bool CheckRowBeforePost();
    // The supervisor gate of an override, when its setting is on as the shared
    // settings hold it now.
    bool GateOverride(bool TSettingsRecord::*gate, const QString& actionName);
    // A row edit still pending: the "Unposted Record" question, Yes posts it (false
    // when the post was refused), No drops it.
    bool ResolveUnpostedRow();
    // Makes the employee of the ID box current; when there is none, says so in the status bar.
    bool FindEnteredEmployee();
    // The focus back in the ID with its text selected, so a new ID replaces it.
    void FocusEmployeeID();
    void FillLists();
    void ApplyHints(bool on);
    QString PayPeriodName(const QString& code) const;

    struct Hint {
        QWidget* widget;
        QString toolTip;
        QString statusTip;
    };

    std::unique_ptr<Ui::TEditForm> ui;
    std::vector<Hint> m_hints;
    qint32 LocalTimeZoneHours = 0;
    bool InTimeEdited = false;
    bool OutTimeEdited = false;
    QString DefaultWorkClass;
    QString DefaultLocation;
    QString DefaultDepartment;
    QString PayPeriodCode;
    // The employee whose rows are on view: new rows and the closing count are his.
    QString m_loadedID;
    // The marks of the pass through the rule that a refused post undid.
    bool m_postInTimeEdited = false;
    bool m_postOutTimeEdited = false;
    bool m_keepFocus = false;
    bool m_idHasFocus = false;  // the employee ID was given the focus and has not lost it
};

extern TEditForm* EditForm;
