#pragma once

#include <QColor>
#include <QString>

namespace report {

// How a label's text looks. Sizes are in design units (1/96 inch).
struct Face {
    QString family = QStringLiteral("Courier New");
    int pixelSize = 12;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QColor colour = Qt::black;

    bool operator==(const Face&) const = default;
};

// The family a face is printed with. The classic printer faces resolve to
// metric-compatible ones ("Courier New" to Liberation Mono through fontconfig);
// "MS Sans Serif", which fontconfig would give the much wider DejaVu Sans,
// prints as Liberation Sans so that columns laid out for it still fit.
QString printedFamily(const QString& family);

}  // namespace report
