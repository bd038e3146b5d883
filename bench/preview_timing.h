#pragma once

// The report preview as the user sees it: the seconds from the start of a run to the
// first page shown and to the end of the count of the pages behind it; the preview is
// closed once its pages are counted.

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <functional>

#include "platform/report/preview_dialog.h"

namespace bench {

struct PreviewTiming {
    double firstPage = 0;  // seconds to the first page shown
    double counted = 0;    // seconds to the end of the count of the pages
    int pages = 0;
    bool previewed = false;
};

// Runs `run` (which opens the modal preview) and times it; `clock` is started just
// before, so the caller can read it in its own hooks.
inline PreviewTiming timePreview(QElapsedTimer& clock, const std::function<bool()>& run) {
    PreviewTiming timing;
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* preview = qobject_cast<report::PreviewDialog*>(QApplication::activeModalWidget());
        if (!preview) return;
        if (timing.firstPage == 0 && !preview->shownPage().isNull())
            timing.firstPage = double(clock.nsecsElapsed()) / 1e9;
        if (preview->pagesCounted()) {
            timing.counted = double(clock.nsecsElapsed()) / 1e9;
            timing.pages = preview->pagesLaidOut();
            poll.stop();
            preview->close();
        }
    });
    poll.start();
    clock.start();
    timing.previewed = run();
    return timing;
}

}  // namespace bench
