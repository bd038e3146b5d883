#pragma once

#include <QPainter>

#include "platform/report/shade.h"

class QPagedPaintDevice;

namespace report {

// The pages of one layout pass on a device, in design units. Pages outside the
// range are laid out but not drawn, so events and totals run the same.
class Canvas {
public:
    Canvas(QPagedPaintDevice& device, int fromPage, int toPage);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    void beginPage(int page);
    bool drawing() const { return m_drawing; }
    QPainter& painter() { return m_painter; }
    void fill(const QRectF& rect, Shade shade);
    void finish();

private:
    QPagedPaintDevice& m_device;
    QPainter m_painter;
    int m_fromPage;
    int m_toPage;
    int m_drawnPages = 0;
    bool m_drawing = false;
    double m_scale = 1;
};

}  // namespace report
