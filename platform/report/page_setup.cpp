/*
 * Converts a report's page settings between units. layout() turns design-unit margins into points
 * for a QPageLayout. pageWidth and pageHeight read the paper size in inches, swap its sides for
 * landscape, and scale to design units.
 */
#include "platform/report/page_setup.h"

namespace report {

namespace {
// 72 / 96 = 0.75 points per unit, so the default 48-unit margins become 36 points.
constexpr double kPointsPerDesignUnit = 72.0 / kDesignUnitsPerInch;
}

QPageLayout PageSetup::layout() const {
    const QMarginsF points(
        margins.left() * kPointsPerDesignUnit, margins.top() * kPointsPerDesignUnit,
        margins.right() * kPointsPerDesignUnit, margins.bottom() * kPointsPerDesignUnit);
    return QPageLayout(QPageSize(size), orientation, points, QPageLayout::Point);
}

double PageSetup::pageWidth() const {
    const QSizeF inches = QPageSize(size).size(QPageSize::Inch);
    const double w = orientation == QPageLayout::Portrait ? inches.width() : inches.height();
    return w * kDesignUnitsPerInch;
}

double PageSetup::pageHeight() const {
    const QSizeF inches = QPageSize(size).size(QPageSize::Inch);
    const double h = orientation == QPageLayout::Portrait ? inches.height() : inches.width();
    return h * kDesignUnitsPerInch;
}

}  // namespace report
