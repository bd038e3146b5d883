/*
 * Implements the password dialog and the password hashing shared with the settings.
 * RequireSupervisor and RequireEmployee set EmployeeDigest, then call ShowPrompt, which asks
 * through a responder when one exists or runs the dialog modally. Either way the typed text
 * reaches CheckEntry, which sets AccessResult and, for a supervisor or master match,
 * SupervisorValidated with a deadline in ValidUntil and a single-shot timer. ExpireIfDue and the
 * timer end that validation; ResetPasswords ends it at once. Hashes are Argon2 strings from
 * libsodium, and the master password is accepted wherever an employee or supervisor password is.
 */
#include "data/PWUnit.h"

#include <sodium.h>

#include <QFontDatabase>
#include <QRegularExpression>
#include <QScreen>
#include <QShowEvent>
#include <QStatusTipEvent>
#include <stdexcept>

#include "data/DMUnit.h"
#include "data/Setfonts.h"
#include "data/SettingsUnit.h"
#include "platform/ini/ini_file.h"
#include "platform/os/clock.h"
#include "platform/ui/help_router.h"
#include "platform/ui/responder.h"
#include "ui_PWUnit.h"

TPasswordForm* PasswordForm = nullptr;
namespace {

// Return values of the Require methods; AccessResult holds one of these two.
constexpr int kGranted = 1;
constexpr int kRefused = 2;
// Upper bound applied to the supervisor timeout setting in CheckEntry.
constexpr int kMaxTimeoutMinutes = 120;

const QString kIncorrectPassword = QStringLiteral("Incorrect Password.  Please Try Again");
const QString kNoEmployeePassword = QStringLiteral(
    "An employee password is required, and this employee doesn't have a password on file.  Please "
    "establish a "
    "password for the employee before proceeding.");

// The master password's hash when the workstation file names none.
const char* const kDefaultMasterPasswordHash =
    "$argon2id$v=19$m=65536,t=2,p=1$+TyEWVZxlDTMxlyj1bLoXQ$"
    "5TpR4kW7xkB1MOyqQzkToPuWtrYHoFxXTmBDuK5G6Z0";

void ensureSodium() {
    // sodium_init runs once; a failed start is remembered, and every later call throws.
    static const bool ready = sodium_init() >= 0;
    if (!ready) throw std::runtime_error("The password library could not be started.");
}

// Overwrites a password text that nothing else shares, then empties it.
void wipe(QString& text) {
    // Filling a shared string would detach and overwrite only a copy, so a shared text is just
    // released.
    if (text.isDetached()) text.fill(QChar(u'\0'));
    text.clear();
}

void wipe(QByteArray& bytes) {
    if (!bytes.isEmpty()) sodium_memzero(bytes.data(), size_t(bytes.size()));
    bytes.clear();
}

// Only Argon2 hashes with work limits a workstation can afford are verified: a
// damaged or planted text must not tie the program up for minutes.
bool plausibleHash(const QByteArray& hash) {
    // Accepts argon2i and argon2id with version 19. Memory is capped at 1024 * 1024 KiB and passes
    // at 16: m=65536,t=2 passes, while m=2097152 or t=20 is refused before any hashing.
    static const QRegularExpression format(
        QStringLiteral(R"(^\$argon2id?\$v=19\$m=(\d{1,8}),t=(\d{1,3}),p=\d{1,2}\$)"));
    const QRegularExpressionMatch m = format.match(QString::fromLatin1(hash));
    if (!m.hasMatch()) return false;
    const qint64 memoryKiB = m.captured(1).toLongLong();
    const qint64 passes = m.captured(2).toLongLong();
    return memoryKiB <= 1024 * 1024 && passes <= 16;
}

bool verifyHash(const QString& text, const QString& hash) {
    // A hash as long as crypto_pwhash_STRBYTES or longer is refused, which keeps it within the
    // size the library reads.
    const QByteArray stored = hash.trimmed().toLatin1();
    if (stored.isEmpty() || stored.size() >= qsizetype(crypto_pwhash_STRBYTES) ||
        !plausibleHash(stored))
        return false;
    ensureSodium();
    QByteArray typed = text.toUtf8();
    // The library returns 0 only when the text matches the hash.
    const bool match = crypto_pwhash_str_verify(stored.constData(), typed.constData(),
                                                (unsigned long long)typed.size()) == 0;
    wipe(typed);
    return match;
}

// An empty hash stands for "no password": only the empty text matches it.
bool matchesHash(const QString& text, const QString& hash) {
    // An empty hash accepts only an empty text, and no slow hash is run for it.
    return hash.trimmed().isEmpty() ? text.isEmpty() : verifyHash(text, hash);
}

bool isMasterPassword(const QString& text) {
    // The workstation file is read on every call, so a changed master hash takes effect without a
    // restart.
    const QString master = TPasswordForm::MasterPasswordHash();
    // An empty master value in the file means no master password is accepted.
    return !master.trimmed().isEmpty() && verifyHash(text, master);
}

}  // namespace

TPasswordForm::TPasswordForm(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TPasswordForm>()) {
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    ui->PWEdit->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Saves the hints set in the form design so ApplyHints can turn them off and on again.
    for (QWidget* w :
         {static_cast<QWidget*>(ui->PWEdit), static_cast<QWidget*>(ui->OKButton),
          static_cast<QWidget*>(ui->CancelButton), static_cast<QWidget*>(ui->HelpButton)})
        Hints.push_back({w, w->toolTip(), w->statusTip()});

    PasswordTimer = new QTimer(this);
    // Fires once per validation; its timeout ends the supervisor's validation.
    PasswordTimer->setSingleShot(true);
    connect(PasswordTimer, &QTimer::timeout, this, &TPasswordForm::PasswordTimerTimer);
    connect(ui->OKButton, &QPushButton::clicked, this, &TPasswordForm::OKButtonClick);
    connect(ui->CancelButton, &QPushButton::clicked, this, &TPasswordForm::CancelButtonClick);
    connect(ui->HelpButton, &QPushButton::clicked, this, &TPasswordForm::HelpButtonClick);
}

TPasswordForm::~TPasswordForm() {
    // Empties the edit so no typed text is left in the widget.
    ClearEdit();
    if (PasswordForm == this) PasswordForm = nullptr;
}

int TPasswordForm::RequireSupervisor(const QString& actionName) {
    ExpireIfDue();
    // A supervisor validation that has not expired grants the action without a prompt.
    if (SupervisorValidated) return kGranted;
    // With no employee digest, CheckEntry accepts only the supervisor or master password.
    EmployeeDigest.reset();
    return ShowPrompt(QStringLiteral("Supervisor Password Required for ") + actionName,
                      QStringLiteral("Enter Supervisor Password:"));
}

int TPasswordForm::RequireEmployee(const QString& storedPasswordHash) {
    // An employee with no stored hash is refused without a prompt, although an empty hash would
    // otherwise match an empty text.
    if (storedPasswordHash.trimmed().isEmpty()) {
        DM->ShowSystemMessage(kNoEmployeePassword);
        return kRefused;
    }
    ExpireIfDue();
    // A supervisor who is still validated covers employee prompts too.
    if (SupervisorValidated) return kGranted;
    EmployeeDigest = storedPasswordHash;
    const int result = ShowPrompt(QStringLiteral("Password Required for Access"),
                                  QStringLiteral("Enter Password:"));
    // Cleared after the prompt so a later supervisor prompt does not accept this employee's
    // password.
    EmployeeDigest.reset();
    return result;
}

void TPasswordForm::ResetPasswords() {
    SupervisorValidated = false;
    PasswordTimer->stop();
    // -1 means no deadline is set.
    ValidUntil = -1;
}

QString TPasswordForm::HashPassword(const QString& password) {
    ensureSodium();
    QByteArray typed = password.toUtf8();
    char hash[crypto_pwhash_STRBYTES];
    const int rc =
        crypto_pwhash_str(hash, typed.constData(), (unsigned long long)typed.size(),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE);
    wipe(typed);
    // The wiped copy is gone before this throw, so the password does not outlive a failure.
    if (rc != 0) throw std::runtime_error("The password could not be stored: not enough memory.");
    return QString::fromLatin1(hash);
}

bool TPasswordForm::CheckPassword(const QString& text, const QString& hash) {
    // Accepts the stored hash or the master password.
    return matchesHash(text, hash) || isMasterPassword(text);
}

bool TPasswordForm::MatchesPasswordHash(const QString& text, const QString& hash) {
    // Matches the stored hash only; the master password is not accepted here.
    return matchesHash(text, hash);
}

QString TPasswordForm::EmployeePasswordRefusal(const QString& password) {
    // Counts code points, so a character outside the basic plane counts once. An empty result
    // means the length is acceptable.
    if (password.toUcs4().size() <= MaxEmployeePasswordLength) return {};
    return QStringLiteral("Password cannot be longer than %1 characters.  Please try again.")
        .arg(MaxEmployeePasswordLength);
}

QString TPasswordForm::MasterPasswordHash() {
    ini::IniFile file(TSettingsForm::WorkstationFileName());
    file.load();
    const QString section = QStringLiteral("QVNE");
    const QString key = QStringLiteral("MP");
    // With no key, the built-in hash applies; a key present but empty yields an empty hash, which
    // disables the master password.
    if (!file.hasKey(section, key)) return QString::fromLatin1(kDefaultMasterPasswordHash);
    return file.readString(section, key);
}

int TPasswordForm::ShowPrompt(const QString& caption, const QString& label) {
    setWindowTitle(caption);
    ui->PWLabel->setText(label);
    // Refused unless CheckEntry grants access, so cancelling or closing the prompt refuses.
    AccessResult = kRefused;
    if (ui::Responder* responder = ui::responder()) {
        std::optional<QString> answer =
            responder->textPrompt(caption, label, ui::EchoMode::Password, {});
        // The responder path never shows the dialog itself, so no edit holds the text here.
        if (answer) CheckEntry(*answer);  // OK; cancelled or closed leaves it refused
        return AccessResult;
    }
    // Cleared before and after exec, so the dialog neither opens with an earlier entry nor keeps
    // this one.
    ClearEdit();
    exec();
    ClearEdit();
    return AccessResult;
}

void TPasswordForm::OKButtonClick() {
    QString text = ui->PWEdit->text();
    ClearEdit();  // the edit lets go of the text, which is then ours alone to overwrite
    CheckEntry(text);
    // The dialog closes after each check, so a refused entry needs a new prompt.
    accept();  // one prompt, one attempt
}

void TPasswordForm::CheckEntry(QString& text) {
    // A previous deadline is dropped; only a supervisor or master match below sets a new one.
    PasswordTimer->stop();
    ValidUntil = -1;

    // Each hash is tried at most once: every try costs the slow hash's time.
    std::optional<bool> master;
    // Checks the master password at most once per entry.
    const auto isMaster = [&] {
        if (!master) master = isMasterPassword(text);
        return *master;
    };
    // An employee or master match grants this access without setting SupervisorValidated.
    if (EmployeeDigest && (matchesHash(text, *EmployeeDigest) || isMaster())) {
        wipe(text);
        AccessResult = kGranted;
        return;
    }
    // The supervisor password as the shared settings hold it now: another
    // workstation may have changed it since they were loaded here. Read only
    // when it is needed, so an employee's own password costs no file access.
    if (SettingsForm) SettingsForm->RefreshPasswordSettings();
    const QString supervisorHash = SettingsForm ? SettingsForm->SupervisorDigest : QString();
    // PWTimeout is clamped to 0..120 minutes: 300 gives 120, an interval of 7,200,000 ms. With 0,
    // no deadline or timer is set and the validation lasts until ResetPasswords or a refused
    // entry.
    const int timeoutMinutes =
        qBound(0, SettingsForm ? int(SettingsForm->PWTimeout) : 0, kMaxTimeoutMinutes);
    PasswordTimer->setInterval(timeoutMinutes * 60'000);
    if (matchesHash(text, supervisorHash) || isMaster()) {
        wipe(text);
        AccessResult = kGranted;
        SupervisorValidated = true;
        if (timeoutMinutes >= 1) {
            // The deadline uses the elapsed-time clock, so ExpireIfDue catches it even when the
            // timer event has not yet run.
            ValidUntil = os::elapsedMSecs() + qint64(timeoutMinutes) * 60'000;
            PasswordTimer->start();
        }
    } else {
        wipe(text);
        SupervisorValidated = false;
        AccessResult = kRefused;
        // The refusal message is shown before the prompt closes.
        DM->ShowSystemMessage(kIncorrectPassword);
    }
}

void TPasswordForm::CancelButtonClick() {
    // Refusal is set again here, in case an earlier value remained.
    AccessResult = kRefused;
    reject();
}

void TPasswordForm::PasswordTimerTimer() {
    // Both the timer and ExpireIfDue end the validation this way, so a later request prompts
    // again.
    SupervisorValidated = false;
    PasswordTimer->stop();
    ValidUntil = -1;
}

void TPasswordForm::ExpireIfDue() {
    // Only a running validation with a deadline can expire; one with no deadline stays.
    if (SupervisorValidated && ValidUntil >= 0 && os::elapsedMSecs() >= ValidUntil)
        PasswordTimerTimer();
}

void TPasswordForm::FormActivate() {
    if (SettingsForm) {
        // The caption font is applied only when the settings hold one.
        if (SettingsForm->CaptionFont) ApplyFont(this, *SettingsForm->CaptionFont);
        SetFonts(this, SettingsForm->FieldFont);
    }
    // Hints stay on when no settings form exists.
    ApplyHints(!SettingsForm || SettingsForm->ShowHints);
    ui->StatusBar1->clearMessage();
    ui->PWEdit->setFocus();
}

void TPasswordForm::HelpButtonClick() {
    ui::showHelpContext(HelpContext, this);
}

void TPasswordForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Shows caused by the window system, such as restoring the window, keep its position and
    // fonts.
    if (event->spontaneous()) return;
    adjustSize();
    // Centres the sized dialog on the available area of its screen.
    if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
    FormActivate();
}

bool TPasswordForm::event(QEvent* event) {
    // The long part of a hint goes to the status bar.
    if (event->type() == QEvent::StatusTip) {
        // Handled here so the status-tip text is shown in the dialog's status bar.
        ui->StatusBar1->showMessage(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QDialog::event(event);
}

void TPasswordForm::ClearEdit() {
    ui->PWEdit->clear();
    ui->PWEdit->setText(QString());  // also drops the edit's undo history
}

void TPasswordForm::ApplyHints(bool show) {
    for (const Hint& h : Hints) {
        // Showing restores the hints saved at construction; hiding empties both parts.
        h.widget->setToolTip(show ? h.shortPart : QString());
        h.widget->setStatusTip(show ? h.longPart : QString());
    }
}
