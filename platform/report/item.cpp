/*
 * Holds the steps all items share when they print, the drawing of labels, shapes and check marks,
 * and the formatting of printed values. A band calls prepare on each item to run its events and
 * settle whether it prints, reads growth to size itself, then calls drawPrepared. That call gives
 * draw the item's box moved down by the shift and made taller by the growth. A label builds its
 * font from its face and caches the widths of recent texts. Fitting, wrapping and drawing all
 * measure through that cache.
 */
#include "platform/report/item.h"

#include <QFontMetricsF>
#include <QPen>
#include <cmath>

#include "platform/engine/field.h"
#include "platform/report/canvas.h"
#include "platform/report/check_mark.h"
#include "platform/report/label.h"
#include "platform/report/shape.h"
#include "platform/ui/classic_format.h"

namespace report {

bool Item::prepare() {
    // Cleared first so that an item now hidden does not draw on the strength of an earlier
    // printing.
    m_prints = false;
    if (!visible) return false;
    if (beforePrint) beforePrint();
    // visible is tested again because beforePrint may hide the item.
    m_prints = visible && (!printWhen || printWhen());
    return m_prints;
}

void Item::drawPrepared(Canvas& canvas, double bandTop, double shift) {
    if (m_prints && canvas.drawing())
        draw(canvas, QRectF(left, bandTop + top + shift, width, height + growth()));
}

// ---------------------------------------------------------------------------------

QString formatValue(const QVariant& value, const QString& displayFormat) {
    // A null value prints as empty text under any format.
    if (engine::isNullValue(value)) return {};
    switch (value.typeId()) {
        case QMetaType::QDateTime:
            return ui::formatDateTime(value.toDateTime(), displayFormat);
        case QMetaType::QDate:
            return ui::formatDateTime(QDateTime(value.toDate(), QTime(0, 0)), displayFormat);
        case QMetaType::QTime:
            // A time alone is put on day zero of the day count, the same base date that
            // printedDateTime uses.
            return ui::formatDateTime(QDateTime(QDate(1899, 12, 30), value.toTime()),
                                      displayFormat);
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::Int:
        case QMetaType::LongLong:
            if (!displayFormat.isEmpty()) return ui::formatNumber(value.toDouble(), displayFormat);
            // A number with no format prints as QVariant's own text for it.
            return value.toString();
        default:
            return value.toString();
    }
}

QDateTime printedDateTime(double days) {
    constexpr qint64 kMsPerDay = 86'400'000;
    // Example: 1.5 days is 129,600,000 ms, so the date is day zero plus one and the time is 12:00.
    // For -0.25 the division truncates to day zero and the time is 06:00.
    const qint64 ms = std::llround(days * double(kMsPerDay));
    qint64 rest = ms % kMsPerDay;
    if (rest < 0) rest = -rest;
    return QDateTime(QDate(1899, 12, 30).addDays(ms / kMsPerDay),
                     QTime::fromMSecsSinceStartOfDay(int(rest)), Qt::UTC);
}

QString Label::printedText() const {
    return source ? formatValue(source(), displayFormat) : text;
}

const QFont& Label::font() const {
    // The font is rebuilt only when the face has changed. Cached widths were measured with the old
    // font, so they are dropped.
    if (!m_fontFace || *m_fontFace != face) {
        m_font = QFont(printedFamily(face.family));
        m_font.setPixelSize(face.pixelSize);
        m_font.setBold(face.bold);
        m_font.setItalic(face.italic);
        m_font.setUnderline(face.underline);
        m_font.setHintingPreference(QFont::PreferNoHinting);
        m_metrics = QFontMetricsF(m_font);
        m_fontFace = face;
        m_advances.clear();
    }
    return m_font;
}

const QFontMetricsF& Label::metrics() const {
    // Called for its effect: it rebuilds m_metrics when the face has changed.
    font();
    return m_metrics;
}

double Label::textWidth(const QString& text) const {
    return advance(text);
}

double Label::advance(const QString& text) const {
    const QFontMetricsF& fm = metrics();
    if (const auto it = m_advances.constFind(text); it != m_advances.cend()) return *it;
    constexpr qsizetype kRemembered = 512;
    // At 512 entries the whole cache is dropped, not one entry at a time.
    if (m_advances.size() >= kRemembered) m_advances.clear();
    const double width = fm.horizontalAdvance(text);
    m_advances.insert(text, width);
    return width;
}

double Label::textWidth() const {
    return textWidth(printedText());
}

namespace {

// A hair of slack: a text measured to its box's width exactly still fits.
constexpr double kFitSlack = 0.01;

// Example: an advance of 100.005 in a room of 100 still fits.
bool FitsIn(double advance, double room) {
    return advance <= room + kFitSlack;
}

}  // namespace

QString Label::fitted(const QString& text, double room) const {
    if (FitsIn(advance(text), room)) return text;
    // elidedText gets the same slack, so its cut matches the fit test.
    return metrics().elidedText(text, Qt::ElideRight, room + kFitSlack);
}

QStringList Label::printedLines() const {
    const QString text = printedText();
    // An auto-sized box takes the text's width, so the text is never cut or wrapped.
    if (autoSize) return {text};
    return wordWrap ? wrapped(text, width) : QStringList{fitted(text, width)};
}

double Label::growth() const {
    if (!wordWrap || autoSize) return 0;
    const QString text = printedText();
    if (FitsIn(advance(text), width)) return 0;
    // Example: a height of 14 and a text wrapped to 3 lines gives 28 extra units.
    return double(wrapped(text, width).size() - 1) * height;
}

QStringList Label::wrapped(const QString& text, double room) const {
    const QFontMetricsF& fm = metrics();
    const auto fits = [&](const QString& part) { return FitsIn(fm.horizontalAdvance(part), room); };
    if (FitsIn(advance(text), room)) return {text};
    QStringList lines;
    QString line;
    // Blanks split the words and runs of blanks are dropped, so a wrapped line joins words with
    // single spaces.
    for (QString word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString joined = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        if (fits(joined)) {
            line = joined;
            continue;
        }
        if (!line.isEmpty()) lines << line;
        // A word wider than the box is broken where the box ends, never inside a
        // character.
        while (!fits(word)) {
            // cut starts at 1, so each line takes at least one character, even one wider than the
            // box, and the loop always moves on.
            qsizetype cut = 1;
            while (cut < word.size() && fits(word.left(cut + 1))) ++cut;
            // A high surrogate is never left at the end of a line apart from its low half.
            if (cut < word.size() && word.at(cut - 1).isHighSurrogate() && cut > 1) --cut;
            lines << word.left(cut);
            word = word.mid(cut);
        }
        line = word;
    }
    // Empty text still gives one empty line, so callers can take first().
    if (!line.isEmpty() || lines.isEmpty()) lines << line;
    return lines;
}

void Label::draw(Canvas& canvas, const QRectF& area) {
    QRectF box = area;
    // The text stays inside the label's box: it wraps onto further lines where the
    // label asks for that, else what does not fit ends in an ellipsis, so no value
    // prints over the next column or past the margin.
    const QStringList lines = printedLines();
    const QString& shown = lines.first();
    const QFont& f = font();
    // Left-aligned fixed boxes place text at the left edge and need no measured width.
    const bool measure = autoSize || alignment != Align::Left;
    const double advance = measure ? this->advance(shown) : 0;
    if (autoSize) {
        // A right-aligned auto-sized label grows leftwards from its right edge.
        if (alignment == Align::Right) box.setLeft(box.right() - advance);
        box.setWidth(advance);
    }
    QPainter& p = canvas.painter();
    canvas.fill(box, background);
    if (this->box) {
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(box);
    }
    // With no text to show, only the background and frame are drawn.
    if (lines.size() == 1 && shown.isEmpty()) return;
    if (p.font() != f) p.setFont(f);
    p.setPen(face.colour);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const double lineAdvance = i == 0 ? advance : (measure ? this->advance(lines[i]) : 0);
        double x = box.left();
        if (alignment == Align::Center) x += (box.width() - lineAdvance) / 2;
        if (alignment == Align::Right) x = box.right() - lineAdvance;
        // Each line's baseline is one box height below the previous line's, plus the font ascent.
        p.drawText(QPointF(x, box.top() + double(i) * height + metrics().ascent()), lines[i]);
    }
}

// ---------------------------------------------------------------------------------

void Shape::draw(Canvas& canvas, const QRectF& box) {
    QPainter& p = canvas.painter();
    canvas.fill(box, fill);
    // The background fill is drawn before the outline, so the outline stays on top.
    QPen line(Qt::black, penWidth, pen == Pen::Dotted ? Qt::DotLine : Qt::SolidLine);
    p.setPen(line);
    p.setBrush(Qt::NoBrush);
    switch (kind) {
        case Kind::HorizontalLine:
            p.drawLine(box.topLeft(), box.topRight());
            break;
        case Kind::VerticalLine:
            p.drawLine(box.topLeft(), box.bottomLeft());
            break;
        case Kind::Rectangle:
            p.drawRect(box);
            break;
    }
}

void CheckMark::draw(Canvas& canvas, const QRectF& box) {
    QPainter& p = canvas.painter();
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(box);
    if (!isChecked()) return;
    // The tick sits 20% in from each side: a 20×20 box gives an inner square from 4 to 16.
    const QRectF in = box.adjusted(box.width() * 0.2, box.height() * 0.2, -box.width() * 0.2,
                                   -box.height() * 0.2);
    p.setPen(QPen(Qt::black, 1.5));
    const QPointF points[] = {{in.left(), in.center().y()},
                              {in.left() + in.width() * 0.4, in.bottom()},
                              {in.right(), in.top()}};
    // The tick runs from the left middle down to the bottom, 40% across, then up to the top right.
    p.drawPolyline(points, 3);
}

}  // namespace report
