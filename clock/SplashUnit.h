#pragma once

#include <QDialog>
#include <QTimer>
#include <memory>

namespace Ui {
class TSplashForm;
}

// The product's logo for a moment while the program comes up: shown modally by
// the clock screen when it becomes active, opaque at first, fading out from the
// moment it is shown and gone at the latest when Timer runs out (1500 ms).
class TSplashForm : public QDialog {
    Q_OBJECT
public:
    explicit TSplashForm(QWidget* parent = nullptr);
    ~TSplashForm() override;

    // Closes the splash if the fade has not done so first; 1500 ms.
    QTimer* Timer = nullptr;
    // Each tick lowers the opacity by 2 of 255; the tick that finds it at 0 closes
    // the splash. 1 ms.
    QTimer* AlphaTimer = nullptr;
    // The opacity in 255ths: 255 opaque.
    int AlphaBlendValue = 255;

    void FormActivate();
    void TimerTimer();
    void AlphaTimerTimer();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    std::unique_ptr<Ui::TSplashForm> ui;
};

extern TSplashForm* SplashForm;
