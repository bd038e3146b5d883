/*
 * Maps each shade to a fixed grey that gets darker as the number rises; None gives an invalid
 * QColor.
 */
#include "platform/report/shade.h"

namespace report {

QColor shadeColour(Shade shade) {
    switch (shade) {
        case Shade::None:
            return {};
        case Shade::Light:
            return QColor(235, 235, 235);
        case Shade::LightMedium:
            return QColor(215, 215, 215);
        case Shade::Medium:
            return QColor(195, 195, 195);
        case Shade::MediumDark:
            return QColor(170, 170, 170);
        case Shade::Dark:
            return QColor(140, 140, 140);
        case Shade::Darkest:
            return QColor(100, 100, 100);
    }
    // Reached only by a value cast to Shade from outside its enumerators, which also gets an
    // invalid colour.
    return {};
}

}  // namespace report
