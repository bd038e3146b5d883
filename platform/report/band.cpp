#include "platform/report/band.h"

#include "platform/report/canvas.h"

namespace report {

namespace {

// Places a new item and hands it to its band.
template <typename T>
T& addPlaced(std::vector<std::unique_ptr<Item>>& items, std::unique_ptr<T> item, double left,
             double top, double width, double height) {
    item->left = left;
    item->top = top;
    item->width = width;
    item->height = height;
    T& ref = *item;
    items.push_back(std::move(item));
    return ref;
}

}  // namespace

Label& Band::addLabel(const QString& name, double left, double top, double width, double height,
                      const QString& text) {
    return addPlaced(m_items, std::make_unique<Label>(name, text), left, top, width, height);
}

Shape& Band::addShape(const QString& name, Shape::Kind kind, double left, double top, double width,
                      double height) {
    return addPlaced(m_items, std::make_unique<Shape>(name, kind), left, top, width, height);
}

CheckMark& Band::addCheckMark(const QString& name, double left, double top, double size) {
    return addPlaced(m_items, std::make_unique<CheckMark>(name), left, top, size, size);
}

Band& Band::addSubBand(const QString& name, double subHeight, Place place) {
    auto sub = std::make_unique<Band>(name, subHeight);
    sub->m_place = place;
    Band& ref = *sub;
    m_subBands.push_back(std::move(sub));
    return ref;
}

Item* Band::findItem(const QString& name) const {
    for (const auto& item : m_items)
        if (item->name().compare(name, Qt::CaseInsensitive) == 0) return item.get();
    return nullptr;
}

void Band::printItems(Canvas& canvas, double top, double width) {
    canvas.fill(QRectF(0, top, width, height), shade);
    for (const auto& item : m_items) item->print(canvas, top);
}

}  // namespace report
