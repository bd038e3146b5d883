#pragma once

#include <QDialog>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Ui {
class TPasswordForm;
}

// The password gate in front of every protected action. A supervisor gate asks
// for the supervisor password, an employee gate for the employee's own; both
// answer 1 (granted) or 2 (refused), and callers take only 1 as granted. An
// accepted supervisor password is remembered for PWTimeout minutes (0: until
// ResetPasswords), during which neither gate asks; an employee password is
// never remembered. The master password, when the workstation file keeps one,
// is accepted at every prompt.
//
// Passwords are kept only as salted slow hashes (HashPassword): the supervisor's
// in the setting SupervisorDigest, an employee's in "Employee Password", the
// master password's in the workstation file. A typed password lives only until
// it has been checked, and is then overwritten.
class TPasswordForm : public QDialog {
    Q_OBJECT
public:
    explicit TPasswordForm(QWidget* parent = nullptr);
    ~TPasswordForm() override;

    int RequireSupervisor(const QString& actionName);
    // The employee's stored password hash; an empty one refuses with a message.
    int RequireEmployee(const QString& storedPasswordHash);
    // Forgets the supervisor validation and stops the timeout.
    void ResetPasswords();

    // The text to store for a password: an Argon2id hash with a random salt, so
    // two stores of the same password differ. Throws std::runtime_error when no
    // hash can be made (out of memory); never returns an empty text.
    static QString HashPassword(const QString& password);
    // True when the text is the password of the hash, or the master password.
    // An empty hash (no password set) takes only the empty text.
    static bool CheckPassword(const QString& text, const QString& hash);
    // True only when the text is the password of the hash (no master password):
    // for an employee's own password change. An empty hash takes only the empty text.
    static bool MatchesPasswordHash(const QString& text, const QString& hash);
    // The master password's hash from the workstation file (key "MP" of section
    // "QVNE"); when the key is absent, the built-in default. Empty: no master.
    static QString MasterPasswordHash();

    // An employee password is at most this long wherever it is set; the prompts
    // take the whole text typed, so every password stored opens them, one set
    // longer before this rule included.
    static constexpr int MaxEmployeePasswordLength = 10;
    // Why a new employee password cannot be stored, or empty when it can.
    static QString EmployeePasswordRefusal(const QString& password);

    static constexpr int HelpContext = 21050;
    int AccessResult = 2;
    // The stored hash that the open employee prompt accepts; none for a
    // supervisor prompt.
    std::optional<QString> EmployeeDigest;
    bool SupervisorValidated = false;
    QTimer* PasswordTimer = nullptr;

    void OKButtonClick();
    void CancelButtonClick();
    void PasswordTimerTimer();
    void FormActivate();
    void HelpButtonClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    int ShowPrompt(const QString& caption, const QString& label);
    // Checks one entry and then overwrites it.
    void CheckEntry(QString& text);
    // The validation ends when its time is up, even if the timer has not fired
    // yet (the event loop was busy, or the computer was asleep).
    void ExpireIfDue();
    void ClearEdit();
    void ApplyHints(bool show);

    std::unique_ptr<Ui::TPasswordForm> ui;
    qint64 ValidUntil = -1;  // os::elapsedMSecs() at which the validation ends; -1: never
    struct Hint {
        QWidget* widget;
        QString shortPart;
        QString longPart;
    };
    std::vector<Hint> Hints;
};

extern TPasswordForm* PasswordForm;
