#pragma once

#include <functional>

#include "platform/report/item.h"

namespace report {

// A small box, ticked when the flag it shows is on.
class CheckMark : public Item {
public:
    explicit CheckMark(const QString& name) : Item(name) {}

    bool checked = false;
    // When set, it gives the state at each printing instead of `checked`.
    std::function<bool()> source;

    bool isChecked() const { return source ? source() : checked; }

protected:
    void draw(Canvas& canvas, const QRectF& box) override;
};

}  // namespace report
