#pragma once

#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QSizeF>

namespace report {

// Design units: 1/96 inch.
inline constexpr double kDesignUnitsPerInch = 96.0;

// The paper, its orientation and the margins (in design units) of a report.
struct PageSetup {
    QPageSize::PageSizeId size = QPageSize::Letter;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins{48, 48, 48, 48};

    QPageLayout layout() const;
    double pageWidth() const;  // design units, in the orientation
    double pageHeight() const;
    double printableWidth() const { return pageWidth() - margins.left() - margins.right(); }
    double printableHeight() const { return pageHeight() - margins.top() - margins.bottom(); }
};

}  // namespace report
