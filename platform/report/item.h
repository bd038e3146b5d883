#pragma once

#include <QRectF>
#include <QString>
#include <functional>

namespace report {

class Canvas;

// Something printed on a band. Positions and sizes are in design units (1/96
// inch) from the band's top-left corner; all of them, and the visibility, may be
// changed while the report runs, in before-print handlers above all.
class Item {
public:
    explicit Item(const QString& name) : m_name(name) {}
    virtual ~Item() = default;
    Item(const Item&) = delete;
    Item& operator=(const Item&) = delete;

    const QString& name() const { return m_name; }

    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    bool visible = true;

    // Runs before each printing of the item, then printWhen decides whether it
    // prints this time (empty: it does).
    std::function<void()> beforePrint;
    std::function<bool()> printWhen;

    // Runs the item's events and draws it when it prints.
    void print(Canvas& canvas, double bandTop);

protected:
    virtual void draw(Canvas& canvas, const QRectF& box) = 0;

private:
    QString m_name;
};

}  // namespace report
