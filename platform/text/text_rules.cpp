/*
 * Text helpers that reckon in UTF-16 units: an upper-casing that never changes the length, a cut
 * to a width that lands on a grapheme boundary, and a trim of Unicode space separators at both
 * ends.
 */
#include "platform/text/text_rules.h"

#include <QTextBoundaryFinder>

namespace text {

QString toUpperSameLength(const QString& text)
{
    QString result = text;
    for (qsizetype i = 0; i < result.size();) {
        // A high surrogate counts as a pair only when a low one follows it; a lone surrogate is
        // handled as one unit.
        const bool pair = QChar::isHighSurrogate(result.at(i).unicode()) && i + 1 < result.size() &&
                          QChar::isLowSurrogate(result.at(i + 1).unicode());
        const char32_t code = pair ? QChar::surrogateToUcs4(result.at(i), result.at(i + 1)) : result.at(i).unicode();
        const qsizetype units = pair ? 2 : 1;
        // The simple mapping gives one character; it is taken only when it also
        // takes as many UTF-16 units as the character it replaces.
        const char32_t upper = QChar::toUpper(code);
        if (upper != code && (QChar::requiresSurrogates(upper) ? 2 : 1) == units) {
            if (units == 2) {
                result[i] = QChar(QChar::highSurrogate(upper));
                result[i + 1] = QChar(QChar::lowSurrogate(upper));
            } else {
                result[i] = QChar(upper);
            }
        }
        i += units;
    }
    return result;
}

QString cutToWidth(const QString& text, int width)
{
    // A negative width means no limit, and text that already fits comes back unchanged.
    if (width < 0 || text.size() <= width) return text;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    graphemes.setPosition(width);
    // Stepping back to the previous boundary keeps a grapheme whole: width 1 on an e followed by a
    // combining accent gives an empty string.
    if (!graphemes.isAtBoundary()) graphemes.toPreviousBoundary();
    const qsizetype end = graphemes.position();
    // A position below zero is treated as nothing kept.
    return text.left(end < 0 ? 0 : end);
}

QString withoutSurroundingBlanks(const QString& text)
{
    // Only the space-separator category counts, so tabs and line breaks at the ends are kept.
    const auto blank = [](QChar c) { return c.category() == QChar::Separator_Space; };
    qsizetype begin = 0, end = text.size();
    while (begin < end && blank(text.at(begin))) ++begin;
    while (end > begin && blank(text.at(end - 1))) --end;
    return text.mid(begin, end - begin);
}

}  // namespace text
