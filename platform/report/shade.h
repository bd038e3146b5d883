#pragma once

#include <QColor>

namespace report {

// Background shades of bands and labels: none, or one of six greys numbered from
// the lightest (1) to the darkest (6).
enum class Shade {
    None = 0,
    Light = 1,
    LightMedium = 2,
    Medium = 3,
    MediumDark = 4,
    Dark = 5,
    Darkest = 6
};

// The grey a shade paints with; invalid for Shade::None.
QColor shadeColour(Shade shade);

}  // namespace report
