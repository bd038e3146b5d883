/*
 * Builds a band's content and lays it out for printing. The add methods place a new item or
 * sub-band, hand ownership to the band and return a reference that stays valid while the band
 * holds it. prepareItems must run before printItems: it records a downward shift for each item and
 * the band's printed height, and printItems reads those by item index. Items added after a prepare
 * therefore need another prepare before the band is printed.
 */
#include "platform/report/band.h"

#include <algorithm>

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

// Case-insensitive; the first item added under the name wins, and nullptr means no item has it.
Item* Band::findItem(const QString& name) const {
    for (const auto& item : m_items)
        if (item->name().compare(name, Qt::CaseInsensitive) == 0) return item.get();
    return nullptr;
}

// An item whose prepare() returns false keeps a growth of 0, but items growing above it can still
// move it down.
void Band::prepareItems() {
    const size_t count = m_items.size();
    std::vector<double> growths(count, 0.0);
    bool grows = false;
    for (size_t i = 0; i < count; ++i) {
        if (!m_items[i]->prepare()) continue;
        growths[i] = m_items[i]->growth();
        grows = grows || growths[i] > 0;
    }
    m_shifts.assign(count, 0.0);
    m_printedHeight = height;
    if (!grows) return;
    // Top to bottom, so that an item below two growing ones moves by both.
    std::vector<size_t> order(count);
    for (size_t i = 0; i < count; ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [this](size_t a, size_t b) { return m_items[a]->top < m_items[b]->top; });
    double extra = 0;
    for (size_t a = 0; a < count; ++a) {
        const Item& item = *m_items[order[a]];
        double& shift = m_shifts[order[a]];
        // An item moves down by the largest growth-plus-shift of any item wholly above it, whose
        // bottom is at or above the item's top with 0.01 of slack. Example: A at top 0, height 10,
        // grows by 5; B at top 12 moves 5; C at top 30, under B, moves 5 as well. Items that sit
        // beside a growing one, overlapping its height, do not move.
        for (size_t b = 0; b < a; ++b) {
            const size_t above = order[b];
            const Item& other = *m_items[above];
            if (growths[above] + m_shifts[above] > 0 && other.top + other.height <= item.top + 0.01)
                shift = std::max(shift, m_shifts[above] + growths[above]);
        }
        // extra is the furthest any item's bottom was pushed down, and it lengthens the band by
        // that much.
        extra = std::max(extra, shift + growths[order[a]]);
    }
    m_printedHeight = height + extra;
}

void Band::printItems(Canvas& canvas, double top, double width) {
    // The shade covers the printed height, growth included, not only the designed height.
    canvas.fill(QRectF(0, top, width, m_printedHeight), shade);
    for (size_t i = 0; i < m_items.size(); ++i) m_items[i]->drawPrepared(canvas, top, m_shifts[i]);
}

}  // namespace report
