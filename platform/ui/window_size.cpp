#include "platform/ui/window_size.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <vector>

namespace ui {

namespace {

QSize freeArea(const QWidget* window) {
    const QScreen* screen = window->screen();
    return screen ? screen->availableGeometry().size() : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

// The width of a label's text on one line, its margins included.
int oneLineWidth(const QLabel* label) {
    const QMargins margins = label->contentsMargins();
    // The label lays its text out in fractions of a pixel: rounded up, and one more.
    const int text =
        int(std::ceil(QFontMetricsF(label->font()).horizontalAdvance(label->text()))) + 1;
    return text + margins.left() + margins.right() + 2 * label->margin() +
           std::max(label->indent(), 0);
}

// Drops every size the layouts keep. A control on a hidden tab page tells no one above
// the page of a new minimum until the page is shown, so the layouts are asked afresh.
void forgetLayoutSizes(QWidget* window) {
    for (QWidget* widget : window->findChildren<QWidget*>()) widget->updateGeometry();
    for (QLayout* layout : window->findChildren<QLayout*>()) layout->invalidate();
    if (QLayout* layout = window->layout()) layout->activate();
}

}  // namespace

void sizeToShowEveryControl(QWidget* window) {
    const QSize room = freeArea(window);
    // Minimum sizes raised for the layout's answer, then given back so that the window
    // can still shrink.
    struct Raised {
        QWidget* widget;
        QSize minimum;
    };
    std::vector<Raised> raised;
    const auto raise = [&](QWidget* widget, QSize minimum) {
        raised.push_back({widget, widget->minimumSize()});
        widget->setMinimumSize(widget->minimumSize().expandedTo(minimum.boundedTo(room)));
    };
    for (QScrollArea* box : window->findChildren<QScrollArea*>()) {
        const QWidget* contents = box->widget();
        if (!contents || box->isHidden()) continue;
        const int frame = 2 * box->frameWidth();
        raise(box,
              contents->sizeHint().expandedTo(contents->minimumSizeHint()) + QSize(frame, frame));
    }
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (label->wordWrap() && !label->isHidden() && label->textFormat() != Qt::RichText)
            raise(label, QSize(oneLineWidth(label), 0));
    }
    forgetLayoutSizes(window);
    window->adjustSize();
    for (const Raised& r : raised) r.widget->setMinimumSize(r.minimum);
    forgetLayoutSizes(window);
    const QSize frame = window->frameGeometry().size() - window->size();
    window->resize(window->size().boundedTo(room - frame));
}

void centreOnScreen(QWidget* window) {
    const QScreen* screen = window->screen();
    if (!screen) return;
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

}  // namespace ui
