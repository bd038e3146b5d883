#include "platform/report/band.h"

#include "platform/report/canvas.h"

namespace report {

Label& Band::addLabel(const QString& name, double left, double top, double width, double height,
                      const QString& text)
{
    auto label = std::make_unique<Label>(name, text);
    label->left = left;
    label->top = top;
    label->width = width;
    label->height = height;
    Label& ref = *label;
    m_items.push_back(std::move(label));
    return ref;
}

Shape& Band::addShape(const QString& name, Shape::Kind kind, double left, double top, double width,
                      double height)
{
    auto shape = std::make_unique<Shape>(name, kind);
    shape->left = left;
    shape->top = top;
    shape->width = width;
    shape->height = height;
    Shape& ref = *shape;
    m_items.push_back(std::move(shape));
    return ref;
}

CheckMark& Band::addCheckMark(const QString& name, double left, double top, double size)
{
    auto mark = std::make_unique<CheckMark>(name);
    mark->left = left;
    mark->top = top;
    mark->width = size;
    mark->height = size;
    CheckMark& ref = *mark;
    m_items.push_back(std::move(mark));
    return ref;
}

Band& Band::addSubBand(const QString& name, double subHeight, Place place)
{
    auto sub = std::make_unique<Band>(name, subHeight);
    sub->m_place = place;
    Band& ref = *sub;
    m_subBands.push_back(std::move(sub));
    return ref;
}

Item* Band::findItem(const QString& name) const
{
    for (const auto& item : m_items)
        if (item->name().compare(name, Qt::CaseInsensitive) == 0) return item.get();
    return nullptr;
}

void Band::printItems(Canvas& canvas, double top, double width)
{
    canvas.fill(QRectF(0, top, width, height), shade);
    for (const auto& item : m_items) item->print(canvas, top);
}

}  // namespace report
