/*
 * Builds the frameless about dialog. It draws the logo in the text colour, shows the maker's
 * address in a label made clickable through an event filter, and wires Close to reject and Support
 * to open the support page and then accept. Each show requested by the program refills the title
 * and version line, resizes the dialog and centres it on its screen. Hovering swaps the label to
 * blue and leaving restores the saved colour. A left-button release over the label opens the
 * maker's page, and AboutForm is cleared when the instance it names is destroyed.
 */
#include "clock/AboutUnit.h"

#include <QMouseEvent>
#include <QScreen>
#include <QShowEvent>
#include <QUrl>

#include "clock/MainForm.h"
#include "clock/ProductLogo.h"
#include "platform/ui/help_router.h"
#include "ui_AboutUnit.h"

TAboutForm* AboutForm = nullptr;

const QString TAboutForm::MakerWebAddress = QStringLiteral("https://www.quorvane.example/");
const QString TAboutForm::SupportWebAddress = QStringLiteral("https://www.quorvane.example/support/");

TAboutForm::TAboutForm(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TAboutForm>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    // The logo follows the palette's text colour rather than a fixed colour.
    ui->LogoImage->setPixmap(DrawProductLogo(QSize(300, 96), palette().color(QPalette::WindowText)));
    ui->URLLabel->setText(MakerWebAddress);
    ui->URLLabel->setCursor(Qt::PointingHandCursor);
    ui->URLLabel->installEventFilter(this);

    connect(ui->CloseButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->SupportButton, &QPushButton::clicked, this, &TAboutForm::SupportButtonClick);
}

TAboutForm::~TAboutForm()
{
    // Clears AboutForm only when it points at this instance, so destroying some other instance
    // leaves it alone.
    if (AboutForm == this) AboutForm = nullptr;
}

QString TAboutForm::GetVersionText()
{
    return QStringLiteral("Version 3.00");
}

void TAboutForm::FormActivate()
{
    // With no Main the line starts with a space before the version.
    const QString title = Main ? Main->ProgramTitle : QString();
    ui->ProgramInfo->setText(title + QStringLiteral(" ") + GetVersionText());
}

void TAboutForm::URLLabelClick()
{
    ui::shellOpen(QUrl(MakerWebAddress));
}

void TAboutForm::URLLabelMouseEnter()
{
    SavedURLColor = ui->URLLabel->palette().color(QPalette::WindowText);
    QPalette blue = ui->URLLabel->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    ui->URLLabel->setPalette(blue);
}

void TAboutForm::URLLabelMouseLeave()
{
    // SavedURLColor is invalid until the first Enter, so a Leave with no Enter before it changes
    // nothing.
    if (!SavedURLColor.isValid()) return;
    QPalette own = ui->URLLabel->palette();
    own.setColor(QPalette::WindowText, SavedURLColor);
    ui->URLLabel->setPalette(own);
}

void TAboutForm::SupportButtonClick()
{
    ui::shellOpen(QUrl(SupportWebAddress));
    accept();
}

void TAboutForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous shows, such as the window system restoring the window, skip the refill and
    // recentring.
    if (event->spontaneous()) return;
    FormActivate();
    adjustSize();
    if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
}

bool TAboutForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->URLLabel) {
        switch (event->type()) {
            case QEvent::Enter:
                URLLabelMouseEnter();
                break;
            case QEvent::Leave:
                URLLabelMouseLeave();
                break;
            case QEvent::MouseButtonRelease: {
                const auto* mouse = static_cast<QMouseEvent*>(event);
                // A release counts only if the pointer is still over the label, so dragging off
                // cancels the click. The release is consumed either way.
                if (mouse->button() == Qt::LeftButton && ui->URLLabel->rect().contains(mouse->position().toPoint()))
                    URLLabelClick();
                return true;
            }
            default:
                break;
        }
    }
    return QDialog::eventFilter(watched, event);
}
