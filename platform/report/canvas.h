#pragma once

#include <QPainter>
#include <functional>

#include "platform/report/shade.h"

class QPagedPaintDevice;
class QPaintDevice;

namespace report {

// Where the pages of a layout pass go, page by page (a preview that draws only
// the pages it shows).
struct PageSink {
    // The device to draw the page on, its top-left corner the printable area's;
    // nullptr lays the page out without drawing it.
    std::function<QPaintDevice*(int page)> device;
    // Called when a page is complete; false ends the pass after it.
    std::function<bool(int page)> pageDone;
};

// The pages of one layout pass on a device, in design units. Pages outside the
// range are laid out but not drawn, so events and totals run the same; the pass
// ends after the last page of the range.
class Canvas {
public:
    Canvas(QPagedPaintDevice& device, int fromPage, int toPage);
    explicit Canvas(PageSink sink);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    void beginPage(int page);
    void endPage(int page);
    bool drawing() const { return m_drawing; }
    // The pass has laid out every page it was asked for.
    bool stopped() const { return m_stopped; }
    QPainter& painter() { return m_painter; }
    void fill(const QRectF& rect, Shade shade);
    void finish();

private:
    void startPainting(QPaintDevice& device);

    QPagedPaintDevice* m_paged = nullptr;
    PageSink m_sink;
    QPainter m_painter;
    int m_fromPage = 0;
    int m_toPage = 0;
    int m_drawnPages = 0;
    bool m_drawing = false;
    bool m_stopped = false;
};

}  // namespace report
