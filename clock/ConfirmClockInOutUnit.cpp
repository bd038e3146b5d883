/*
 * Shows a clock-in or clock-out that is about to be stored and returns the employee's answer.
 * ConfirmClockIn and ConfirmClockOut both fill the shared fields through FillEntry, show or hide
 * the clock-out panel, and then run the dialog modally through Run. The constructor records each
 * widget's tool and status tips once, so that ApplyHints can blank them and later restore them.
 * Status tips are shown in the dialog's own status bar, and each non-spontaneous show applies the
 * fonts, resizes the dialog and centres it.
 */
#include "clock/ConfirmClockInOutUnit.h"

#include <QContextMenuEvent>
#include <QScreen>
#include <QShowEvent>
#include <QStatusTipEvent>

#include "data/Setfonts.h"
#include "data/SettingsUnit.h"
#include "data/Timeutilities.h"
#include "platform/engine/day_count.h"
#include "platform/ui/date_time_picker.h"
#include "platform/ui/help_router.h"
#include "ui_ConfirmClockInOutUnit.h"

TConfirmClockInOutForm* ConfirmClockInOutForm = nullptr;

namespace {

// The time as the day count holds it, a wall clock: held in UTC, so that a time
// daylight saving skips in the workstation's zone shows as itself.
void ShowDays(QDateTimeEdit* edit, double days)
{
    edit->setTimeSpec(Qt::UTC);
    edit->setDateTime(ui::DateTimePicker::wallClock(engine::fromDays(days)));
}

}  // namespace

TConfirmClockInOutForm::TConfirmClockInOutForm(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TConfirmClockInOutForm>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // The tips are captured only here, before any ApplyHints(false) blanks them; capturing them
    // later would record empty hints.
    for (QWidget* w : findChildren<QWidget*>())
        if (!w->toolTip().isEmpty() || !w->statusTip().isEmpty()) m_hints.push_back({w, w->toolTip(), w->statusTip()});
    ui->OKButton->setDefault(true);
    connect(ui->OKButton, &QPushButton::clicked, this, [this] { done(kOK); });
    connect(ui->CancelButton, &QPushButton::clicked, this, [this] { done(kCancel); });
    connect(ui->HelpButton, &QPushButton::clicked, this, &TConfirmClockInOutForm::HelpButtonClick);
    ApplyHints(true);
}

TConfirmClockInOutForm::~TConfirmClockInOutForm()
{
    // The global is cleared only when it still points at this instance, so destroying another
    // instance leaves it alone.
    if (ConfirmClockInOutForm == this) ConfirmClockInOutForm = nullptr;
}

void TConfirmClockInOutForm::FillEntry(const QString& EmployeeID, const QString& EmployeeName,
                                       const QString& WorkClass, const QString& Department,
                                       const QString& Location, double InTime)
{
    ui->EmplID->setText(EmployeeID);
    ui->EmplName->setText(EmployeeName);
    ShowDays(ui->InDateTime, InTime);
    ui->WorkClass->setText(WorkClass);
    // With locations off, the field and its label are hidden, but the text is still set.
    ui->Location->setVisible(SettingsForm->UseLocations);
    ui->LocLabel->setVisible(SettingsForm->UseLocations);
    ui->Location->setText(Location);
    ui->Department->setVisible(SettingsForm->UseDepartments);
    ui->DeptLabel->setVisible(SettingsForm->UseDepartments);
    ui->Department->setText(Department);
}

int TConfirmClockInOutForm::ConfirmClockIn(const QString& EmployeeID, const QString& EmployeeName,
                                           const QString& WorkClass, const QString& Department,
                                           const QString& Location, double InTime)
{
    FillEntry(EmployeeID, EmployeeName, WorkClass, Department, Location, InTime);
    ui->ClockOutPanel->hide();
    return Run();
}

int TConfirmClockInOutForm::ConfirmClockOut(const QString& EmployeeID, const QString& EmployeeName,
                                            const QString& WorkClass, const QString& Department,
                                            const QString& Location, double InTime, double OutTime,
                                            double Elapsed)
{
    // The hints follow the setting from here on, clock-in confirmations included.
    ApplyHints(SettingsForm->ShowHints);
    FillEntry(EmployeeID, EmployeeName, WorkClass, Department, Location, InTime);
    // The same instance may have hidden this panel for an earlier clock-in, so it is shown again
    // on every clock-out.
    ui->ClockOutPanel->show();
    ShowDays(ui->OutDateTime, OutTime);
    ui->ElapsedTime->setText(FormatElapsed(Elapsed));
    return Run();
}

int TConfirmClockInOutForm::Run()
{
    // The close box and Escape reject, which is the answer of Cancel.
    setResult(kCancel);
    const int answer = exec();
    // OK ends with 1 and Cancel with 2, as passed to done; a reject ends with QDialog::Rejected
    // (0), which is mapped to 2.
    return answer == QDialog::Rejected ? kCancel : answer;
}

void TConfirmClockInOutForm::ApplyHints(bool on)
{
    for (const Hint& hint : m_hints) {
        hint.widget->setToolTip(on ? hint.toolTip : QString());
        hint.widget->setStatusTip(on ? hint.statusTip : QString());
    }
    // Without this, a tip already in the status bar would stay after the hints are turned off.
    if (!on) ui->StatusBar1->clearMessage();
}

void TConfirmClockInOutForm::FormShow()
{
    if (SettingsForm->CaptionFont) ApplyFont(this, *SettingsForm->CaptionFont);
    SetFonts(this, SettingsForm->FieldFont);
}

void TConfirmClockInOutForm::HelpButtonClick()
{
    ui::showHelpContext(kHelpContext, this);
}

void TConfirmClockInOutForm::FormContextPopup()
{
    ui::showHelpContext(kHelpContext, this);
}

void TConfirmClockInOutForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A show from the window system, such as a restore, keeps the current fonts and position.
    if (event->spontaneous()) return;
    FormShow();
    // The dialog is sized after the fonts change its size hint, and is centred from the resulting
    // rect.
    adjustSize();
    if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
}

void TConfirmClockInOutForm::contextMenuEvent(QContextMenuEvent* event)
{
    // The event is accepted so that it does not reach the parent; a right-click opens help instead
    // of a menu.
    event->accept();
    FormContextPopup();
}

bool TConfirmClockInOutForm::event(QEvent* event)
{
    if (event->type() == QEvent::StatusTip) {
        ui->StatusBar1->showMessage(static_cast<QStatusTipEvent*>(event)->tip());
        // Returning true keeps QDialog from handling the tip a second time.
        return true;
    }
    return QDialog::event(event);
}
