#pragma once

#include <QDialog>
#include <QString>
#include <memory>
#include <vector>

class QLineEdit;

namespace Ui {
class TChangePasswordForm;
}

// "Change Your Password": an employee replaces his own password, knowing the
// current one. Passwords are stored only as salted hashes; the dialog compares
// the typed current password with the stored hash of the employee it looked up
// and stores the new one hashed. It writes only the row of that employee.
class TChangePasswordForm : public QDialog {
    Q_OBJECT
public:
    explicit TChangePasswordForm(QWidget* parent = nullptr);
    ~TChangePasswordForm() override;

    static constexpr int HelpContext = 21052;

    // The stored password hash of the employee found for the typed ID; empty
    // when none was found (or he has no password).
    QString StoredPassword;

    void FormActivate();
    // Leaving the ID towards `next`, the control that gets the focus.
    void EmployeeIDExit(QWidget* next);
    // Ctrl+F opens the list; true when the key was used.
    bool EmployeeIDKeyPress(int& key);
    void OKButtonClick();
    void HelpButtonClick();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Looks up the ID shown in the box; true when an employee was found.
    bool LookupEmployee();
    // The focus back in the ID with its text selected, so what is typed replaces it.
    void FocusEmployeeID();
    bool StoreNewPassword(const QString& password);
    // The drop-down offers the employees not flagged dormant.
    void FillEmployeeList();
    void ClearPasswords();
    static void ClearBox(QLineEdit* box);
    void ApplyHints(bool on);

    struct Hint {
        QWidget* widget;
        QString toolTip;
        QString statusTip;
    };

    std::unique_ptr<Ui::TChangePasswordForm> ui;
    std::vector<Hint> m_hints;
    // The ID of the last successful lookup: the one employee OK may change.
    QString m_foundID;
    bool m_found = false;
};

extern TChangePasswordForm* ChangePasswordForm;
