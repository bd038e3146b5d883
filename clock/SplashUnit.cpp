/*
 * Shows the product logo in a frameless dialog centred on its screen. Each non-spontaneous show
 * restarts two timers: AlphaTimer lowers the window's opacity step by step, and Timer closes the
 * dialog after 1500 ms, whichever gets there first. Hiding stops both, so a closed splash never
 * ticks again.
 */
#include "clock/SplashUnit.h"

#include <QScreen>
#include <QShowEvent>

#include "clock/ProductLogo.h"
#include "ui_SplashUnit.h"

TSplashForm* SplashForm = nullptr;

namespace {

constexpr int kFadeStep = 2;

}  // namespace

TSplashForm::TSplashForm(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TSplashForm>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    ui->LogoImage->setPixmap(DrawProductLogo(QSize(340, 110), Qt::white));

    Timer = new QTimer(this);
    Timer->setInterval(1500);
    AlphaTimer = new QTimer(this);
    AlphaTimer->setInterval(1);
    connect(Timer, &QTimer::timeout, this, &TSplashForm::TimerTimer);
    connect(AlphaTimer, &QTimer::timeout, this, &TSplashForm::AlphaTimerTimer);
}

TSplashForm::~TSplashForm()
{
    // The global is cleared only if it still points at this dialog.
    if (SplashForm == this) SplashForm = nullptr;
}

void TSplashForm::FormActivate()
{
    // Every showing fades from opaque, also one that follows an earlier one.
    AlphaBlendValue = 255;
    setWindowOpacity(1.0);
    Timer->start();
    AlphaTimer->start();
}

void TSplashForm::TimerTimer()
{
    close();
}

void TSplashForm::AlphaTimerTimer()
{
    if (AlphaBlendValue <= 0) {
        close();
        return;
    }
    // From 255, 2 per tick, the 127th tick leaves 1, the 128th is clamped to 0, and the 129th
    // closes the dialog.
    AlphaBlendValue = std::max(0, AlphaBlendValue - kFadeStep);
    setWindowOpacity(AlphaBlendValue / 255.0);
}

void TSplashForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous show, made by the window system, neither recentres the splash nor restarts the
    // fade.
    if (event->spontaneous()) return;
    if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
    FormActivate();
}

void TSplashForm::hideEvent(QHideEvent* event)
{
    // A splash that is gone has nothing left to time.
    Timer->stop();
    AlphaTimer->stop();
    QDialog::hideEvent(event);
}
