#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "platform/report/check_mark.h"
#include "platform/report/label.h"
#include "platform/report/shape.h"

namespace report {

class Canvas;

// A horizontal strip of a page, printed whole: a band is never split across
// pages. Every member may be changed while the report runs.
class Band {
public:
    enum class Place { Before, After };  // of a sub-band, beside its parent

    explicit Band(const QString& name, double height = 0) : height(height), m_name(name) {}
    Band(const Band&) = delete;
    Band& operator=(const Band&) = delete;

    const QString& name() const { return m_name; }

    double height;  // design units
    bool visible = true;
    Shade shade = Shade::None;
    bool newPageBefore = false;
    // The band and its sub-bands go on one page.
    bool keepTogether = false;
    // Group headers only: room kept under the header for this many detail lines,
    // and the header printed again at the top of each new page while its group lasts.
    int keepRoomForDetailLines = 0;
    bool repeatOnNewPage = false;

    std::function<void()> beforePrint;
    std::function<void()> afterPrint;
    std::function<bool()> printWhen;

    Label& addLabel(const QString& name, double left, double top, double width, double height,
                    const QString& text = {});
    Shape& addShape(const QString& name, Shape::Kind kind, double left, double top, double width,
                    double height);
    CheckMark& addCheckMark(const QString& name, double left, double top, double size);
    // A band printed with this one, above or below it, whenever this one prints.
    Band& addSubBand(const QString& name, double height, Place place = Place::After);

    const std::vector<std::unique_ptr<Item>>& items() const { return m_items; }
    Item* findItem(const QString& name) const;
    const std::vector<std::unique_ptr<Band>>& subBands() const { return m_subBands; }
    Place place() const { return m_place; }

    // Runs the events of the band's items and sets the height the band prints at:
    // its own, or more where a label wraps over further lines, the items below such
    // a label moving down by what it grew.
    void prepareItems();
    double printedHeight() const { return m_printedHeight; }
    // Draws the band's shade and its items, as prepared (prepareItems() comes first),
    // with the band's top at `top` (design units).
    void printItems(Canvas& canvas, double top, double width);

private:
    QString m_name;
    std::vector<std::unique_ptr<Item>> m_items;
    std::vector<double> m_shifts;  // of each item, as prepared
    double m_printedHeight = 0;
    std::vector<std::unique_ptr<Band>> m_subBands;
    Place m_place = Place::After;
};

}  // namespace report
