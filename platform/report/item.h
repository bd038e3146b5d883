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

    // Runs the item's events: whether it prints this time. Its band runs them for
    // every item before it is placed, so that it knows the height it needs.
    bool prepare();
    // The height the item needs below its box as prepared (a label that wraps its
    // text over further lines).
    virtual double growth() const { return 0; }
    // Draws the item as prepared, `shift` below its place, when it prints.
    void drawPrepared(Canvas& canvas, double bandTop, double shift);

protected:
    virtual void draw(Canvas& canvas, const QRectF& box) = 0;

private:
    QString m_name;
    bool m_prints = false;
};

}  // namespace report
