/*
 * Builds the modal preview window and drives the report's layout passes so that only the page
 * being looked at is turned into an image, with the last few images kept in a small cache.
 * runPasses repeats runPass while another pass is wanted. Each pass calls Report::layOut with two
 * callbacks: pageImage hands out a blank image only for the current, not-yet-cached page, and
 * pageDone caches that image, moves the progress bar, pumps events and decides whether the pass
 * goes on. User actions (paging, Stop, Esc, zoom, print, close) mostly set flags such as
 * m_endPass, m_passWanted, m_toLast and m_printWanted, which the running pass reads at its next
 * page end. updateControls then mirrors that state in the toolbar and the foot of the window.
 */
#include "platform/report/preview_dialog.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "platform/report/canvas.h"
#include "platform/report/report.h"
#include "platform/ui/prompts.h"

namespace report {

namespace {

// Eight page images at most stay in memory; zoom runs from 48 to 240 dpi in steps of 24; before
// the count ends, the spin box lets any page up to kMaxPageAsked be asked for.
constexpr size_t kCachedPages = 8;
constexpr int kMinDpi = 48, kMaxDpi = 240, kDpiStep = 24;
constexpr int kMaxPageAsked = 999999;

QToolButton* toolButton(const QString& text, const QString& tip, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setToolTip(tip);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

}  // namespace

PreviewDialog::PreviewDialog(Report& report, QPrinter& printer, QWidget* parent)
    : QDialog(parent), m_report(report), m_printer(printer) {
    setWindowTitle(report.title());
    setModal(true);

    auto* bar = new QHBoxLayout;
    m_first = toolButton(QStringLiteral("|<"), tr("First page"), this);
    m_previous = toolButton(QStringLiteral("<"), tr("Previous page"), this);
    m_pageBox = new QSpinBox(this);
    m_pageBox->setRange(1, 1);
    // With keyboard tracking off, valueChanged fires when editing ends, so typing "12" does not
    // first jump to page 1.
    m_pageBox->setKeyboardTracking(false);
    m_pageCount = new QLabel(this);
    m_next = toolButton(QStringLiteral(">"), tr("Next page"), this);
    m_last = toolButton(QStringLiteral(">|"), tr("Last page"), this);
    auto* zoomOut = toolButton(QStringLiteral("-"), tr("Zoom out"), this);
    auto* zoomIn = toolButton(QStringLiteral("+"), tr("Zoom in"), this);
    auto* printButton = new QPushButton(tr("&Print..."), this);
    auto* closeButton = new QPushButton(tr("&Close"), this);
    printButton->setAutoDefault(false);
    closeButton->setAutoDefault(false);
    for (QWidget* w : std::initializer_list<QWidget*>{m_first, m_previous, m_pageBox, m_pageCount,
                                                      m_next, m_last, zoomOut, zoomIn})
        bar->addWidget(w);
    bar->addStretch();
    bar->addWidget(printButton);
    bar->addWidget(closeButton);

    m_page = new QLabel(this);
    m_page->setAlignment(Qt::AlignCenter);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidget(m_page);
    m_scroll->setWidgetResizable(true);
    m_scroll->setBackgroundRole(QPalette::Dark);

    auto* foot = new QHBoxLayout;
    m_progressText = new QLabel(this);
    m_progress = new QProgressBar(this);
    m_progress->setRange(0, 1000);
    m_progress->setTextVisible(false);
    m_stop = new QPushButton(tr("&Stop"), this);
    m_stop->setAutoDefault(false);
    m_stop->setToolTip(tr("Stop laying out the pages (Esc)"));
    foot->addWidget(m_progressText);
    foot->addWidget(m_progress, 1);
    foot->addWidget(m_stop);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_scroll, 1);
    layout->addLayout(foot);
    sizeForReading();

    connect(m_first, &QToolButton::clicked, this, [this] { showPage(1); });
    connect(m_previous, &QToolButton::clicked, this, [this] { showPage(m_current - 1); });
    connect(m_next, &QToolButton::clicked, this, [this] { showPage(m_current + 1); });
    connect(m_last, &QToolButton::clicked, this, &PreviewDialog::showLastPage);
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int page) {
        if (page != m_current) showPage(page);
    });
    connect(zoomOut, &QToolButton::clicked, this, [this] { zoom(-1); });
    connect(zoomIn, &QToolButton::clicked, this, [this] { zoom(+1); });
    connect(printButton, &QPushButton::clicked, this, [this] { print(); });
    connect(closeButton, &QPushButton::clicked, this, &PreviewDialog::reject);
    connect(m_stop, &QPushButton::clicked, this, &PreviewDialog::stopLayout);

    updateControls();
    // The first pass is started from the event loop, after the constructor has returned.
    QTimer::singleShot(0, this, &PreviewDialog::runPasses);
}

PreviewDialog::~PreviewDialog() = default;

// ---------------------------------------------------------------------------------
// Passes. One runs at a time; a request it cannot serve ends it and asks for the next.

void PreviewDialog::runPasses() {
    // pageDone pumps events, so a queued runPasses can arrive while a pass is under way; starting
    // a second one there is refused, and the handler that wants another pass sets m_passWanted
    // itself.
    if (m_passRunning) return;
    m_passWanted = true;
    // Each pass clears m_passWanted; handlers run during the pass may set it again, which makes
    // the loop lay the report out once more from the start.
    while (m_passWanted && !m_closing) {
        m_passWanted = false;
        runPass();
        // Printing waits until runPass has returned, because the print is laid out by a pass of
        // its own.
        if (m_printWanted && !m_closing) {
            m_printWanted = false;
            printNow();
            // The count goes on, and the page asked for is drawn, as before the print.
            m_passWanted = m_passWanted || passNeeded();
        }
    }
    updateControls();
}

void PreviewDialog::runPass() {
    m_passRunning = true;
    m_endPass = false;
    bool ended = false;
    updateControls();
    // `ended` records that the sink cut the pass short, so a pass that stopped early is not taken
    // as the page count.
    const int pages = m_report.layOut({[this](int page) { return pageImage(page); },
                                       [this, &ended](int page) {
                                           const bool more = pageDone(page);
                                           ended = !more;
                                           return more;
                                       }});
    m_passRunning = false;
    m_drawingPage = 0;
    // A negative result means the pass was refused. Example: at page 40 of a 25-page report,
    // m_current becomes 25; page 25 was never drawn, since only page 40 was asked for, so another
    // pass is wanted.
    if (pages >= 0 && !ended) {
        m_laidOut = pages;
        m_counted = true;
        const bool toLast = std::exchange(m_toLast, false);
        if (m_current > pages || toLast) {
            m_current = std::max(1, pages);
            if (!cached(m_current)) m_passWanted = true;
        }
    }
    if (const QImage* image = cached(m_current)) display(*image);
}

QImage* PreviewDialog::pageImage(int page) {
    // Returning null lets the pass lay a page out without drawing it, so pages that are not shown
    // cost no drawing.
    if (page != m_current || cached(page)) return nullptr;
    const double scale = m_dpi / kDesignUnitsPerInch;
    // qMax keeps the image at least one pixel wide and high when the printable area is empty.
    m_drawing = QImage(qMax(1, qRound(m_report.printableWidth() * scale)),
                       qMax(1, qRound(m_report.printableHeight() * scale)), QImage::Format_RGB32);
    m_drawing.fill(Qt::white);
    // At 96 dpi, 96 / 0.0254 = 3779.5, which rounds to 3780 dots per metre; the image then reports
    // m_dpi as its resolution to whatever paints on it.
    const int dotsPerMeter = qRound(m_dpi / 0.0254);
    m_drawing.setDotsPerMeterX(dotsPerMeter);
    m_drawing.setDotsPerMeterY(dotsPerMeter);
    m_drawingPage = page;
    return &m_drawing;
}

bool PreviewDialog::pageDone(int page) {
    // Every pass starts again from page 1, so the maximum keeps a repeated pass from lowering the
    // count already shown.
    m_laidOut = std::max(m_laidOut, page);
    if (m_drawingPage == page) {
        // The newest image goes to the front and the oldest is dropped from the back once more
        // than kCachedPages are held.
        m_cache.emplace_front(page, std::move(m_drawing));
        if (m_cache.size() > kCachedPages) m_cache.pop_back();
        m_drawingPage = 0;
        if (page == m_current) {
            m_seeking = false;
            display(m_cache.front().second);
        }
    }
    const int rows = m_report.rowCount();
    // Progress is measured in thousandths of rows: row index 49 of 200 gives (49 + 1) * 1000 / 200
    // = 250. A report with no rows shows a full bar.
    m_progress->setValue(rows > 0 ? int(1000.0 * (m_report.currentRow() + 1) / rows) : 1000);
    m_progressText->setText(tr("Laying out page %1").arg(page));
    updateControls();
    // The user may page, stop or close while the pages are laid out.
    QCoreApplication::processEvents();
    if (m_closing || m_endPass) return false;
    // Once the pages are counted and the page shown is cached, the pass stops without laying out
    // the rest.
    return passNeeded();
}

// A pass is needed while the pages are still counted or the page shown is not drawn.
bool PreviewDialog::passNeeded() const {
    // Example: after Stop, with page 3 cached and shown, no pass is needed; asking for an uncached
    // page 10 makes one needed again.
    return (!m_counted && !m_countStopped) || !cached(m_current);
}

bool PreviewDialog::busy() const {
    return m_passRunning && ((!m_counted && !m_countStopped) || m_seeking);
}

const QImage* PreviewDialog::cached(int page) const {
    for (const auto& [number, image] : m_cache)
        if (number == page) return &image;
    return nullptr;
}

// ---------------------------------------------------------------------------------
// What the user does.

void PreviewDialog::showPage(int page) {
    page = std::max(1, page);
    // Before the count ends there is no upper bound, because the pass goes on to the page asked
    // for.
    if (m_counted) page = std::min(page, m_laidOut);
    m_current = page;
    m_toLast = false;
    m_seeking = !cached(page);
    if (const QImage* image = cached(page)) {
        display(*image);
    } else if (m_passRunning) {
        // A page ahead of the pass is drawn when the pass gets there; one behind it
        // takes a new pass.
        if (page <= m_laidOut) {
            m_endPass = true;
            m_passWanted = true;
        }
    } else {
        QTimer::singleShot(0, this, &PreviewDialog::runPasses);
    }
    updateControls();
}

void PreviewDialog::showLastPage() {
    if (m_counted) {
        showPage(m_laidOut);
        return;
    }
    // The count goes on from where it stopped; the page shown stays until the last
    // one is drawn.
    m_toLast = true;
    m_seeking = true;
    // Clearing the stop makes passNeeded true again, so pageDone carries the pass to the end, and
    // runPass then moves to the last page because m_toLast is set.
    m_countStopped = false;
    if (!m_passRunning) QTimer::singleShot(0, this, &PreviewDialog::runPasses);
    updateControls();
}

void PreviewDialog::stopLayout() {
    if (!m_passRunning) return;
    // Once the pages are counted, Stop only ends the way to a page.
    if (!m_counted) m_countStopped = true;
    m_endPass = true;
    // Stopped on the way to a page, the preview stays on the page it shows.
    m_toLast = false;
    if (m_seeking) {
        m_seeking = false;
        // The page number goes back to the image still on the screen, and no new pass is queued
        // for the abandoned page.
        m_current = m_displayed;
        m_passWanted = false;
    }
    updateControls();
}

void PreviewDialog::print() {
    if (m_passRunning) {
        // The pages are printed by a pass of their own once this one has ended.
        m_printWanted = true;
        // pageDone then returns false, and runPasses calls printNow after runPass returns.
        m_endPass = true;
        return;
    }
    printNow();
}

void PreviewDialog::printNow() {
    if (ui::pickPrinter(m_printer, m_report.title(), this)) m_report.printTo(m_printer, this);
}

void PreviewDialog::zoom(int step) {
    setDpi(m_dpi + step * kDpiStep);
}

void PreviewDialog::setDpi(int dpi) {
    // Cached images were drawn at the old resolution, so a change drops them all and redraws the
    // current page.
    dpi = std::clamp(dpi, kMinDpi, kMaxDpi);
    if (dpi == m_dpi) return;
    m_dpi = dpi;
    m_cache.clear();
    showPage(m_current);
}

double PreviewDialog::zoomFactor() const {
    return m_dpi / logicalDpiX();
}

int PreviewDialog::shownPageWidth() const {
    return qRound(m_report.page.pageWidth() * m_dpi / kDesignUnitsPerInch);
}

// The scroll area's width less its frame and the vertical scroll bar that a page
// taller than the window brings.
int PreviewDialog::pageRoom() const {
    return m_scroll->width() - 2 * m_scroll->frameWidth() -
           m_scroll->verticalScrollBar()->sizeHint().width();
}

int PreviewDialog::fittingDpi() const {
    // This is the resolution at which the page width fills pageRoom: 816 pixels of room for an
    // 8.5-inch page gives 96 dpi; setDpi then clamps it.
    return int(pageRoom() * kDesignUnitsPerInch / m_report.page.pageWidth());
}

// The window opens as tall as the screen allows and wide enough for the page at about
// its own size, so that a line can be read at once; the user can still zoom out.
void PreviewDialog::sizeForReading() {
    const QScreen* screen = this->screen();
    if (!screen) {
        // Without a screen, a fixed size is used.
        resize(900, 1000);
        return;
    }
    const QRect room = screen->availableGeometry();
    // The margins around the page and the scroll bar.
    constexpr int kChrome = 120;
    const double pageInches = m_report.page.pageWidth() / kDesignUnitsPerInch;
    // An 8.5-inch page at 96 logical dpi gives 816 + 120 = 936 pixels, capped at 90% of the
    // available width.
    const int width = int(pageInches * screen->logicalDotsPerInchX()) + kChrome;
    resize(qMin(width, room.width() * 9 / 10), room.height() * 9 / 10);
    QRect frame = frameGeometry();
    // The frame geometry includes the window frame, so the whole window is centred on the
    // available area.
    frame.moveCenter(room.center());
    move(frame.topLeft());
}

void PreviewDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The page is fitted only at the first showing; later showings keep the user's zoom.
    if (m_fitted) return;
    m_fitted = true;
    setDpi(fittingDpi());
}

void PreviewDialog::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape:
            // Esc stops a pass the user is waiting for and is consumed; otherwise QDialog handles
            // it and closes the dialog.
            if (busy()) {
                stopLayout();
                return;
            }
            break;
        case Qt::Key_PageDown:
            showPage(m_current + 1);
            return;
        case Qt::Key_PageUp:
            showPage(m_current - 1);
            return;
        default:
            break;
    }
    QDialog::keyPressEvent(event);
}

void PreviewDialog::reject() {
    // reject can be called while a pass pumps events inside pageDone; the flags make that pass end
    // at its next page and the loop in runPasses exit.
    m_closing = true;
    m_endPass = true;
    QDialog::reject();
}

// ---------------------------------------------------------------------------------

void PreviewDialog::display(const QImage& image) {
    m_shown = image;
    // stopLayout returns to this page when a pass is stopped on its way to another one.
    m_displayed = m_current;
    const double scale = m_dpi / kDesignUnitsPerInch;
    const PageSetup& page = m_report.page;
    QImage paper(qRound(page.pageWidth() * scale), qRound(page.pageHeight() * scale),
                 QImage::Format_RGB32);
    paper.fill(Qt::white);
    {
        QPainter p(&paper);
        // The image covers only the printable area, so it is placed at the margins on a white
        // sheet of the full page size; the border is shrunk by one pixel to stay inside the sheet.
        p.drawImage(QPointF(page.margins.left() * scale, page.margins.top() * scale), image);
        p.setPen(Qt::darkGray);
        p.drawRect(paper.rect().adjusted(0, 0, -1, -1));
    }
    m_page->setPixmap(QPixmap::fromImage(paper));
}

void PreviewDialog::updateControls() {
    const bool counting = busy();
    // Signals are blocked so that setting the range and value does not call showPage again.
    m_pageBox->blockSignals(true);
    // Before the count ends any page may be asked for: the pass goes on to it.
    m_pageBox->setMaximum(m_counted ? std::max(1, m_laidOut) : kMaxPageAsked);
    m_pageBox->setValue(m_current);
    m_pageBox->blockSignals(false);
    // While the count is unfinished the label reads, for example, "of 12+".
    m_pageCount->setText(m_counted ? tr("of %1").arg(m_laidOut) : tr("of %1+").arg(m_laidOut));
    m_first->setEnabled(m_current > 1);
    m_previous->setEnabled(m_current > 1);
    // Before the count ends, Next and Last stay enabled, because more pages may follow.
    m_next->setEnabled(!m_counted || m_current < m_laidOut);
    m_last->setEnabled(!m_counted || m_laidOut > m_current);
    m_progress->setVisible(counting);
    m_stop->setVisible(counting);
    // While a pass runs, the text set by pageDone stays.
    if (!m_passRunning)
        m_progressText->setText(m_counted ? tr("%n page(s)", nullptr, m_laidOut)
                                          : tr("%1 pages laid out").arg(m_laidOut));
}

}  // namespace report
