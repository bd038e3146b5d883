#pragma once

#include <QDateTime>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QStringList>
#include <QVariant>
#include <optional>

#include "platform/report/face.h"
#include "platform/report/item.h"
#include "platform/report/shade.h"

namespace report {

enum class Align { Left, Center, Right };

// A line of text: fixed, set at print time, or the value of a source formatted by
// a classic display format (dates "mm/dd/yy hh:nnA/P", numbers "###,##0.00").
class Label : public Item {
public:
    Label(const QString& name, const QString& text = {}) : Item(name), text(text) {}

    QString text;
    // When set, the label prints the source's value instead of `text`.
    std::function<QVariant()> source;
    QString displayFormat;

    Face face;
    Align alignment = Align::Left;
    // The width follows the text; a right-aligned label keeps its right edge.
    bool autoSize = false;
    bool box = false;
    Shade background = Shade::None;
    // Marks the labels a form treats as one family (its printer face and colour).
    bool variableLabel = false;
    // A text wider than the box goes on over further lines of the box's height,
    // broken at blanks (inside a word only where the word alone is wider than the
    // box): nothing is cut. The band grows to hold the lines, and what lies below the
    // label moves down with it.
    bool wordWrap = false;

    // What the label prints now, and its width in design units with its face.
    // A label that neither sizes itself nor wraps keeps its text inside its box: a
    // text wider than the box prints cut, with an ellipsis at the end.
    QString printedText() const;
    // The lines the label prints now: its text, broken where it wraps.
    QStringList printedLines() const;
    double growth() const override;
    double textWidth() const;
    double textWidth(const QString& text) const;

    // The font the face prints with, sized in design units.
    const QFont& font() const;

protected:
    void draw(Canvas& canvas, const QRectF& box) override;

private:
    const QFontMetricsF& metrics() const;
    QString fitted(const QString& text, double room) const;
    QStringList wrapped(const QString& text, double room) const;

    double advance(const QString& text) const;

    mutable std::optional<Face> m_fontFace;
    // Widths of the texts this label printed last with its font: totals, elapsed
    // times and headings come back line after line.
    mutable QHash<QString, double> m_advances;
    mutable QFont m_font;
    mutable QFontMetricsF m_metrics{QFont()};
};

// The text a value prints as under a classic display format: date-times by their
// codes, numbers by "#" and "0" when a format is given, everything else as text.
QString formatValue(const QVariant& value, const QString& displayFormat);

// A day count as a date-time to print: the date and time of day it holds, split as
// engine::fromDays splits them, without the time-zone lookup of a local date-time
// (a printed value shows neither zone nor offset).
QDateTime printedDateTime(double days);

}  // namespace report
