/*
 * Turns cell values into export text and gives the most characters a column's text can take.
 * text() picks a form by column type. Floats and currency go through shortestFixed and grouped.
 * Date and time values are day counts from a fixed epoch, which dayAndMs splits into whole days
 * and rounded milliseconds before appendDate and appendTime spell them. width() formats one widest
 * instant with these same functions, so separators and the year and zero options count in every
 * date and time width.
 */
#include "platform/export/value_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <QDate>

namespace exporter {

QString shortestFixed(double value)
{
    // With a format and no precision, std::to_chars writes the shortest digits that read back as
    // the same double; 400 bytes holds the longest case, a sign with 309 whole digits or a
    // subnormal's digits after the point.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

namespace {

// The digits of |value| before and after the point.
std::pair<QString, QString> digitsOf(double value)
{
    // The sign is dropped here and added by the callers: -1234.5 gives {"1234", "5"}.
    const QString fixed = shortestFixed(std::fabs(value));
    const qsizetype point = fixed.indexOf(QLatin1Char('.'));
    // A whole value has no point: 1e20 gives all 21 digits and an empty fraction.
    if (point < 0) return {fixed, QString()};
    return {fixed.left(point), fixed.mid(point + 1)};
}

}  // namespace

QString ValueText::text(const Column& column, const QVariant& value) const
{
    // NULL is empty before any option applies, so blankForZero and the flag texts never see it.
    if (!value.isValid() || value.isNull()) return {};
    switch (column.type) {
    case ColumnType::Text:
    case ColumnType::Memo: return value.toString();
    case ColumnType::Boolean: return value.toBool() ? m_options.trueText : m_options.falseText;
    case ColumnType::Integer: {
        const qint64 n = value.toLongLong();
        if (n == 0 && m_options.blankForZero) return {};
        return QString::number(n);
    }
    case ColumnType::Float: {
        const double d = value.toDouble();
        if (d == 0 && m_options.blankForZero) return {};
        return number(d);
    }
    case ColumnType::Currency: {
        const double d = value.toDouble();
        if (d == 0 && m_options.blankForZero) return {};
        return currency(d);
    }
    case ColumnType::DateTime: return dateTime(value.toDouble());
    case ColumnType::Date: return date(value.toDouble());
    case ColumnType::Time: return time(value.toDouble());
    }
    return value.toString();
}

int ValueText::width(const Column& column) const
{
    // The widest date and time: two-digit month and day, the hour, milliseconds.
    const double widest = double(QDate(1899, 12, 30).daysTo(QDate(2026, 12, 28))) +
                          (86'400'000.0 - 1.0) / 86'400'000.0;
    switch (column.type) {
    case ColumnType::Text: return std::max(column.size, 1);
    case ColumnType::Memo: return kMemoWidth;
    case ColumnType::Integer: return column.size > 0 ? column.size : kIntegerWidth;
    case ColumnType::Float:
    case ColumnType::Currency: return kFixedNumberWidth;
    case ColumnType::Boolean: return int(std::max(m_options.trueText.size(), m_options.falseText.size()));
    // Example: with one-character separators, four-digit years and leading zeros, this is 10 date
    // characters, a blank and 12 characters for the day's last millisecond, 23 in all.
    case ColumnType::DateTime: return int(dateTime(widest).size());
    case ColumnType::Date: return int(date(widest).size());
    case ColumnType::Time: return int(time(widest).size());
    }
    return 1;
}

bool ValueText::asciiOnly(const Column& column) const
{
    // Each UTF-16 unit must be below 0x80; an empty separator or text counts as ASCII.
    const auto ascii = [](std::initializer_list<const QString*> texts) {
        return std::all_of(texts.begin(), texts.end(), [](const QString* text) {
            return std::all_of(text->cbegin(), text->cend(), [](QChar c) { return c.unicode() < 0x80; });
        });
    };
    const ExportOptions& o = m_options;
    switch (column.type) {
    case ColumnType::Text:
    case ColumnType::Memo: return false;
    case ColumnType::Integer: return true;
    case ColumnType::Float: return ascii({&o.thousandsSeparator, &o.decimalSeparator});
    case ColumnType::Currency: return ascii({&o.thousandsSeparator, &o.decimalSeparator, &o.currencyString});
    case ColumnType::Boolean: return ascii({&o.trueText, &o.falseText});
    case ColumnType::DateTime: return ascii({&o.dateSeparator, &o.timeSeparator, &o.decimalSeparator});
    case ColumnType::Date: return ascii({&o.dateSeparator});
    case ColumnType::Time: return ascii({&o.timeSeparator, &o.decimalSeparator});
    }
    return false;
}

namespace {

constexpr qint64 kMsPerDay = 86'400'000;
const qint64 kEpochJulianDay = QDate(1899, 12, 30).toJulianDay();

// A day count as whole days and the milliseconds into the day, the way the
// engine reads it: milliseconds rounded, the fraction counting forward from
// midnight even before 1899.
std::pair<qint64, qint64> dayAndMs(double days)
{
    // Division truncates toward zero, so the day is whole and the rest is made positive: -1.25
    // gives -108,000,000 ms, which is day -1 and 21,600,000 ms, that is 06:00.
    const qint64 ms = std::llround(days * double(kMsPerDay));
    const qint64 rest = ms % kMsPerDay;
    return {ms / kMsPerDay, rest < 0 ? -rest : rest};
}

void appendNumber(QString& text, int n, bool twoDigits)
{
    // Only single digits get a zero, so 9 gives "09" and 12 stays "12".
    if (twoDigits && n < 10) text += QLatin1Char('0');
    text += QString::number(n);
}

}  // namespace

void ValueText::appendDate(QString& text, qint64 day) const
{
    const QDate d = QDate::fromJulianDay(kEpochJulianDay + day);
    appendNumber(text, d.month(), m_options.leadingZeros);
    text += m_options.dateSeparator;
    appendNumber(text, d.day(), m_options.leadingZeros);
    text += m_options.dateSeparator;
    if (m_options.fourDigitYears) {
        text += QString::number(d.year());
    } else {
        // The last two digits, always padded: a year ending in 05 gives "05".
        appendNumber(text, d.year() % 100, true);
    }
}

void ValueText::appendTime(QString& text, qint64 ms) const
{
    // ms stays below one day, so the seconds fit an int and the hour runs from 0 to 23.
    const int seconds = int(ms / 1000);
    appendNumber(text, seconds / 3600, m_options.leadingZeros);
    text += m_options.timeSeparator;
    appendNumber(text, seconds / 60 % 60, true);
    text += m_options.timeSeparator;
    appendNumber(text, seconds % 60, true);
    // Written only when nonzero, as three digits: 45 ms gives ".045" with '.' as the decimal
    // separator.
    if (const int rest = int(ms % 1000)) {
        text += m_options.decimalSeparator;
        text += QStringLiteral("%1").arg(rest, 3, 10, QLatin1Char('0'));
    }
}

QString ValueText::date(double days) const
{
    QString text;
    appendDate(text, dayAndMs(days).first);
    return text;
}

QString ValueText::time(double days) const
{
    QString text;
    appendTime(text, dayAndMs(days).second);
    return text;
}

QString ValueText::dateTime(double days) const
{
    // Day and time of the same rounded instant, so 23:59:59.9996 never shows the
    // day before with midnight.
    const auto [day, ms] = dayAndMs(days);
    QString text;
    text.reserve(24);
    appendDate(text, day);
    text += QLatin1Char(' ');
    appendTime(text, ms);
    return text;
}

QString ValueText::grouped(QString digits, const QString& fraction, bool negative) const
{
    if (!m_options.thousandsSeparator.isEmpty()) {
        // Inserting from the right keeps the positions still to come valid: "1234567" with ','
        // gets a separator at 4, then at 1, giving "1,234,567"; at > 0 keeps a separator off the
        // front.
        for (qsizetype at = digits.size() - 3; at > 0; at -= 3) digits.insert(at, m_options.thousandsSeparator);
    }
    QString text = negative ? QStringLiteral("-") : QString();
    text += digits;
    if (!fraction.isEmpty()) text += m_options.decimalSeparator + fraction;
    return text;
}

QString ValueText::number(double value) const
{
    // Infinity and NaN are written as QString::number spells them, with no separators.
    if (!std::isfinite(value)) return QString::number(value);
    const auto [whole, fraction] = digitsOf(value);
    // -0.0 has its sign bit set but prints as "0", since only a nonzero value gets the minus.
    return grouped(whole, fraction, std::signbit(value) && value != 0);
}

QString ValueText::currency(double value) const
{
    // Two decimals at least, and every one that the amount holds.
    auto [whole, fraction] = digitsOf(value);
    while (fraction.size() < 2) fraction += QLatin1Char('0');
    // The sign goes before the currency string: -1234.5 with "$" and ',' gives "-$1,234.50".
    const QString sign = value < 0 ? QStringLiteral("-") : QString();
    return sign + m_options.currencyString + grouped(whole, fraction, false);
}

}  // namespace exporter
