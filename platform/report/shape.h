#pragma once

#include "platform/report/item.h"
#include "platform/report/shade.h"

namespace report {

// A line along the top edge of its box (horizontal), down its left edge
// (vertical), or a rectangle around the box; solid or dotted.
class Shape : public Item {
public:
    enum class Kind { HorizontalLine, VerticalLine, Rectangle };
    enum class Pen { Solid, Dotted };

    Shape(const QString& name, Kind kind) : Item(name), kind(kind) {}

    Kind kind;
    Pen pen = Pen::Solid;
    double penWidth = 1;  // design units
    Shade fill = Shade::None;

protected:
    void draw(Canvas& canvas, const QRectF& box) override;
};

}  // namespace report
