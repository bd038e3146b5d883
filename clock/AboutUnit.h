#pragma once

#include <QColor>
#include <QDialog>
#include <QString>
#include <memory>

namespace Ui {
class TAboutForm;
}

// The about box: the program title with its version, the maker's lines and the
// ways to the maker's web page and support page. Shown modally by the clock
// screen's About button.
class TAboutForm : public QDialog {
    Q_OBJECT
public:
    explicit TAboutForm(QWidget* parent = nullptr);
    ~TAboutForm() override;

    // The maker's pages; the clock screen's web-site button opens the first.
    static const QString MakerWebAddress;
    static const QString SupportWebAddress;

    static QString GetVersionText();

    // The web address label's colour while the pointer is over it.
    QColor SavedURLColor;

    void FormActivate();
    void URLLabelClick();
    void URLLabelMouseEnter();
    void URLLabelMouseLeave();
    void SupportButtonClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<Ui::TAboutForm> ui;
};

extern TAboutForm* AboutForm;
