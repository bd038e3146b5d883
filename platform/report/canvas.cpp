/*
 * Sends one layout pass's drawing to one of two targets: a single paged device, where pages
 * outside a from–to range are skipped, or a sink that gives a device for each page and can stop
 * the pass. beginPage decides whether the page is drawn and readies the one QPainter, scaled from
 * design units to device pixels. endPage closes the painter or marks the pass stopped. Drawing
 * through fill or painter() counts only while drawing() holds.
 */
#include "platform/report/canvas.h"

#include <QPagedPaintDevice>
#include <stdexcept>

#include "platform/report/page_setup.h"

namespace report {

Canvas::Canvas(QPagedPaintDevice& device, int fromPage, int toPage)
    : m_paged(&device), m_fromPage(fromPage), m_toPage(toPage) {}

Canvas::Canvas(PageSink sink) : m_sink(std::move(sink)) {}

Canvas::~Canvas() {
    if (m_painter.isActive()) m_painter.end();
}

void Canvas::startPainting(QPaintDevice& device) {
    if (!m_painter.isActive() && !m_painter.begin(&device))
        throw std::runtime_error("The printer or file could not be opened.");
    // At 1200 dpi the scale is 1200 / 96 = 12.5, so 96 design units span one inch of device
    // pixels.
    const double scale = device.logicalDpiX() / kDesignUnitsPerInch;
    // The reset keeps the scales of successive pages from compounding on a painter that stays
    // active.
    m_painter.resetTransform();
    m_painter.scale(scale, scale);
    m_painter.setRenderHint(QPainter::TextAntialiasing);
}

void Canvas::beginPage(int page) {
    if (!m_paged) {
        QPaintDevice* device = m_sink.device ? m_sink.device(page) : nullptr;
        m_drawing = device != nullptr;
        if (m_drawing) startPainting(*device);
        return;
    }
    // A bound of 0 or less leaves that side open: from 3, to 0 draws page 3 onwards.
    m_drawing = (m_fromPage <= 0 || page >= m_fromPage) && (m_toPage <= 0 || page <= m_toPage);
    if (!m_drawing) return;
    // newPage runs only between drawn pages, so skipped pages leave no blank sheets.
    if (m_drawnPages > 0) m_paged->newPage();
    ++m_drawnPages;
    startPainting(*m_paged);
}

void Canvas::endPage(int page) {
    if (!m_paged) {
        if (m_painter.isActive()) m_painter.end();
        m_drawing = false;
        if (m_sink.pageDone && !m_sink.pageDone(page)) m_stopped = true;
        return;
    }
    if (m_toPage > 0 && page >= m_toPage) m_stopped = true;
}

void Canvas::fill(const QRectF& rect, Shade shade) {
    if (!m_drawing || shade == Shade::None) return;
    m_painter.fillRect(rect, shadeColour(shade));
}

void Canvas::finish() {
    if (m_painter.isActive()) m_painter.end();
}

}  // namespace report
