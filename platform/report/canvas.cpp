#include "platform/report/canvas.h"

#include <QPagedPaintDevice>
#include <stdexcept>

#include "platform/report/page_setup.h"

namespace report {

Canvas::Canvas(QPagedPaintDevice& device, int fromPage, int toPage)
    : m_device(device),
      m_fromPage(fromPage),
      m_toPage(toPage),
      m_scale(device.logicalDpiX() / kDesignUnitsPerInch) {}

Canvas::~Canvas() {
    if (m_painter.isActive()) m_painter.end();
}

void Canvas::beginPage(int page) {
    m_drawing = (m_fromPage <= 0 || page >= m_fromPage) && (m_toPage <= 0 || page <= m_toPage);
    if (!m_drawing) return;
    if (m_drawnPages == 0) {
        if (!m_painter.begin(&m_device))
            throw std::runtime_error("The printer or file could not be opened.");
    } else {
        m_device.newPage();
    }
    ++m_drawnPages;
    m_painter.resetTransform();
    m_painter.scale(m_scale, m_scale);
    m_painter.setRenderHint(QPainter::TextAntialiasing);
}

void Canvas::fill(const QRectF& rect, Shade shade) {
    if (!m_drawing || shade == Shade::None) return;
    m_painter.fillRect(rect, shadeColour(shade));
}

void Canvas::finish() {
    if (m_painter.isActive()) m_painter.end();
}

}  // namespace report
