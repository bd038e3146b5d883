#pragma once

#include <QColor>

namespace report {

// Background shades of bands and labels: none, or one of six greys from the
// lightest to the darkest.
enum class Shade { None, Light, LightMedium, Medium, MediumDark, Dark, Darkest };

// The grey a shade paints with; invalid for Shade::None.
QColor shadeColour(Shade shade);

}  // namespace report
