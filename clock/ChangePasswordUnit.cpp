/*
 * Runs the employee password-change dialog. Each show requested by the program resets fonts,
 * hints, password boxes, lookup state and the employee list. Leaving the ID box for any field but
 * the three buttons looks up the employee, keeping their stored hash and the ID found. OK repeats
 * the lookup if the ID was changed, checks the old password against that hash, vets the new one
 * and posts its hash into the row the lookup left current. Password boxes are emptied on every
 * close and on destruction, and status tips appear in the dialog's own status bar.
 */
#include "clock/ChangePasswordUnit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QScreen>
#include <QShowEvent>
#include <QStatusTipEvent>

#include "data/DMUnit.h"
#include "data/EmplDMUnit.h"
#include "data/PWUnit.h"
#include "data/Setfonts.h"
#include "data/SettingsUnit.h"
#include "platform/engine/engine_error.h"
#include "platform/ui/help_router.h"
#include "platform/ui/lookup_list.h"
#include "platform/ui/select_text.h"
#include "ui_ChangePasswordUnit.h"

TChangePasswordForm* ChangePasswordForm = nullptr;

namespace {

const QString kEmployeeID = QStringLiteral("Employee ID");
const QString kEmployeePassword = QStringLiteral("Employee Password");

const QString kIncorrect = QStringLiteral("Password incorrect for employee.  Please try again.");
const QString kMustMatch = QStringLiteral("New passwords must match.  Please try again.");
const QString kSame = QStringLiteral("New password and old password cannot be the same. Please try again.");
const QString kBlank = QStringLiteral("Password cannot be blank.  Please try again.");
const QString kChanged = QStringLiteral("Password was changed successfully.");
const QString kNotSaved = QStringLiteral("Could not save password; password not changed.  Please try again.");
const QString kUnknownEmployee = QStringLiteral("Employee ID not found.  Please try again.");
const QString kNotOnFile = QStringLiteral("Employee ID not on file.");

}  // namespace

TChangePasswordForm::TChangePasswordForm(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TChangePasswordForm>())
{
    ui->setupUi(this);
    // Fixed border: no resizing, no minimise or maximise.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // The tips are snapshotted once here so ApplyHints can blank them and later restore them.
    for (QWidget* w : findChildren<QWidget*>())
        if (!w->toolTip().isEmpty() || !w->statusTip().isEmpty()) m_hints.push_back({w, w->toolTip(), w->statusTip()});
    ui->EmployeeID->setLookupKey([this](int& key, QObject*) { return EmployeeIDKeyPress(key); });
    ui->EmployeeID->installEventFilter(this);
    connect(ui->OKButton, &QPushButton::clicked, this, &TChangePasswordForm::OKButtonClick);
    connect(ui->CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->HelpButton, &QPushButton::clicked, this, &TChangePasswordForm::HelpButtonClick);
}

TChangePasswordForm::~TChangePasswordForm()
{
    ClearPasswords();
    if (ChangePasswordForm == this) ChangePasswordForm = nullptr;
}

void TChangePasswordForm::FormActivate()
{
    if (SettingsForm->CaptionFont) ApplyFont(this, *SettingsForm->CaptionFont);
    SetFonts(this, SettingsForm->FieldFont);
    ApplyHints(SettingsForm->ShowHints);
    ClearPasswords();
    // Forgets the previous employee, so an earlier hash is never checked against.
    StoredPassword.clear();
    m_found = false;
    m_foundID.clear();
    FillEmployeeList();
    ui->EmployeeID->setEditText(QString());
    ui->StatusBar1->clearMessage();
    FocusEmployeeID();
}

void TChangePasswordForm::FocusEmployeeID()
{
    ui->EmployeeID->setFocus(Qt::OtherFocusReason);
    ui::selectWholeText(ui->EmployeeID);
}

void TChangePasswordForm::EmployeeIDExit(QWidget* next)
{
    // Moving to a button skips the lookup: OK does its own, and Cancel and Help need none.
    if (next == ui->OKButton || next == ui->CancelButton || next == ui->HelpButton) return;
    if (LookupEmployee()) {
        ui->StatusBar1->clearMessage();
        ui->OldPassword->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The focus stays on the ID, selected, so that a password typed next
    // replaces it; the status bar says why.
    ui->StatusBar1->showMessage(kNotOnFile);
    FocusEmployeeID();
}

bool TChangePasswordForm::EmployeeIDKeyPress(int& key)
{
    return DM->HandleLookupKey(key, ui->EmployeeID);
}

bool TChangePasswordForm::LookupEmployee()
{
    // State is cleared first, so any early return leaves nothing marked as found.
    StoredPassword.clear();
    m_found = false;
    m_foundID.clear();
    const QString id = ui->EmployeeID->currentText();
    try {
        // An empty ID returns false without querying, and an engine error counts as not found.
        if (id.isEmpty() || !EmplDM->FindEmployee(id)) return false;
    } catch (const engine::EngineError&) {
        return false;
    }
    // The stored hash that MatchesPasswordHash later compares the old password against.
    StoredPassword = EmplDM->Empl.fieldByName(kEmployeePassword).asString();
    m_found = true;
    m_foundID = id;
    return true;
}

void TChangePasswordForm::OKButtonClick()
{
    // OK acts only on the employee whose ID the box shows: an ID typed over
    // since the last lookup is looked up now.
    if (!m_found || ui->EmployeeID->currentText() != m_foundID) {
        if (!LookupEmployee()) {
            DM->ShowSystemMessage(kUnknownEmployee);
            FocusEmployeeID();
            return;
        }
    }
    const QString oldPassword = ui->OldPassword->text();
    const QString newPassword = ui->NewPassword->text();
    const QString confirmation = ui->ConfirmPassword->text();
    // The master password opens supervisor gates, never another's password change.
    if (!TPasswordForm::MatchesPasswordHash(oldPassword, StoredPassword)) {
        DM->ShowSystemMessage(kIncorrect);
        ClearBox(ui->OldPassword);
        ui->OldPassword->setFocus(Qt::OtherFocusReason);
        return;
    }
    QString refusal;
    // Checks run in this order: mismatch, then same as old, then blank, then policy. Example: old
    // "" matching the stored hash and new and confirm both "" give kSame, not kBlank.
    if (newPassword != confirmation)
        refusal = kMustMatch;
    else if (newPassword == oldPassword)
        refusal = kSame;
    else if (newPassword.isEmpty())
        refusal = kBlank;
    else
        refusal = TPasswordForm::EmployeePasswordRefusal(newPassword);
    if (!refusal.isEmpty()) {
        DM->ShowSystemMessage(refusal);
        ClearBox(ui->NewPassword);
        ClearBox(ui->ConfirmPassword);
        ui->NewPassword->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The dialog closes whether or not the post succeeded; the message says which.
    const bool stored = StoreNewPassword(newPassword);
    DM->ShowSystemMessage(stored ? kChanged : kNotSaved);
    accept();
}

bool TChangePasswordForm::StoreNewPassword(const QString& password)
{
    engine::Table& empl = EmplDM->Empl;
    try {
        // The row as read by the lookup: a change by another workstation since
        // then makes the post fail rather than be overwritten.
        if (!empl.isActive() || !empl.hasCurrentRow() ||
            empl.fieldByName(kEmployeeID).asString() != m_foundID)
            return false;
        // The hash is computed before edit(), so a throw here leaves the table out of edit state.
        const QString hash = TPasswordForm::HashPassword(password);
        empl.edit();
        empl.fieldByName(kEmployeePassword).setValue(hash);
        empl.post();
        return true;
    } catch (...) {
        // Nothing may stay pending for a later post of the table to store.
        if (empl.isEditing()) {
            try {
                empl.cancel();
            } catch (...) {
            }
        }
        return false;
    }
}

void TChangePasswordForm::FillEmployeeList()
{
    try {
        ui::fillLookupList(*ui->EmployeeID, EmplDM->EmplDormantFiltered,
                           {{kEmployeeID, kEmployeeID, 12}, {QStringLiteral("Employee Name"), QStringLiteral("Employee Name"), 35}});
    } catch (const engine::EngineError&) {
        // The list is a help for typing; the ID is looked up when it is left.
    }
}

void TChangePasswordForm::HelpButtonClick()
{
    ui::showHelpContext(HelpContext, this);
}

void TChangePasswordForm::ClearBox(QLineEdit* box)
{
    box->clear();
    box->setText(QString());  // also drops the box's undo history
}

void TChangePasswordForm::ClearPasswords()
{
    for (QLineEdit* box : {ui->OldPassword, ui->NewPassword, ui->ConfirmPassword}) ClearBox(box);
}

void TChangePasswordForm::ApplyHints(bool on)
{
    for (const Hint& hint : m_hints) {
        hint.widget->setToolTip(on ? hint.toolTip : QString());
        hint.widget->setStatusTip(on ? hint.statusTip : QString());
    }
    // Switching hints off also wipes any tip already in the status bar.
    if (!on) ui->StatusBar1->clearMessage();
}

void TChangePasswordForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->spontaneous()) return;
    FormActivate();
    if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
}

void TChangePasswordForm::done(int result)
{
    // The boxes are cleared after the base closes the dialog, so accept, reject and the close
    // button all empty them.
    QDialog::done(result);
    ClearPasswords();
}

bool TChangePasswordForm::event(QEvent* event)
{
    if (event->type() == QEvent::StatusTip) {
        // The tip is shown in this dialog's status bar, and returning true stops the event here.
        ui->StatusBar1->showMessage(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QDialog::event(event);
}

bool TChangePasswordForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->EmployeeID && event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Another window or the drop-down taking the focus is no leaving of the box.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            QWidget* next = QApplication::focusWidget();
            // Only a move to another widget in this dialog counts as leaving; a null or outside
            // focus widget does nothing. The event still goes on to the base.
            if (next && next->window() == this && next != ui->EmployeeID) EmployeeIDExit(next);
        }
    }
    return QDialog::eventFilter(watched, event);
}
