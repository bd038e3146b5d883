/*
 * Draws an image at the viewport's top-left, scaled as large as fits with its aspect ratio kept; a
 * null image or a printer that will not start gives false.
 */
#include "platform/ui/print_image.h"

#include <QImage>
#include <QPainter>
#include <QPrinter>

namespace ui {

bool printImageOnOnePage(const QImage& image, QPrinter& printer)
{
    QPainter painter;
    if (image.isNull() || !painter.begin(&printer)) return false;
    const QRect area = painter.viewport();
    const QSize size = image.size().scaled(area.size(), Qt::KeepAspectRatio);
    painter.drawImage(QRect(area.topLeft(), size), image);
    return painter.end();
}

}  // namespace ui
