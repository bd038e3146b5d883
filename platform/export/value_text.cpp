#include "platform/export/value_text.h"

#include <charconv>
#include <cmath>

#include "platform/engine/day_count.h"

namespace exporter {

QString shortestFixed(double value)
{
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

namespace {

// The digits of |value| before and after the point.
std::pair<QString, QString> digitsOf(double value)
{
    const QString fixed = shortestFixed(std::fabs(value));
    const qsizetype point = fixed.indexOf(QLatin1Char('.'));
    if (point < 0) return {fixed, QString()};
    return {fixed.left(point), fixed.mid(point + 1)};
}

}  // namespace

QString ValueText::text(const Column& column, const QVariant& value) const
{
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

QString ValueText::date(double days) const
{
    const QDate d = engine::fromDays(std::floor(days)).date();
    const int width = m_options.leadingZeros ? 2 : 0;
    const QString year = m_options.fourDigitYears
                             ? QString::number(d.year())
                             : QStringLiteral("%1").arg(d.year() % 100, 2, 10, QLatin1Char('0'));
    const QString& sep = m_options.dateSeparator;
    return QStringLiteral("%1%2%3%4%5")
        .arg(d.month(), width, 10, QLatin1Char('0'))
        .arg(sep)
        .arg(d.day(), width, 10, QLatin1Char('0'))
        .arg(sep, year);
}

QString ValueText::time(double days) const
{
    const QTime t = engine::timeFromDays(days);
    const QString& sep = m_options.timeSeparator;
    QString text = QStringLiteral("%1%2%3%4%5")
                       .arg(t.hour(), m_options.leadingZeros ? 2 : 0, 10, QLatin1Char('0'))
                       .arg(sep)
                       .arg(t.minute(), 2, 10, QLatin1Char('0'))
                       .arg(sep)
                       .arg(t.second(), 2, 10, QLatin1Char('0'));
    if (t.msec() != 0) text += m_options.decimalSeparator + QStringLiteral("%1").arg(t.msec(), 3, 10, QLatin1Char('0'));
    return text;
}

QString ValueText::dateTime(double days) const
{
    // The time of day of the same rounded instant, so 23:59:59.9996 never shows
    // the day before with midnight.
    const QDateTime at = engine::fromDays(days);
    const double whole = engine::toDays(at.date());
    return date(whole) + QLatin1Char(' ') + time(engine::timeToDays(at.time()));
}

QString ValueText::grouped(QString digits, const QString& fraction, bool negative) const
{
    if (!m_options.thousandsSeparator.isEmpty()) {
        for (qsizetype at = digits.size() - 3; at > 0; at -= 3) digits.insert(at, m_options.thousandsSeparator);
    }
    QString text = negative ? QStringLiteral("-") : QString();
    text += digits;
    if (!fraction.isEmpty()) text += m_options.decimalSeparator + fraction;
    return text;
}

QString ValueText::number(double value) const
{
    if (!std::isfinite(value)) return QString::number(value);
    const auto [whole, fraction] = digitsOf(value);
    return grouped(whole, fraction, std::signbit(value) && value != 0);
}

QString ValueText::currency(double value) const
{
    // Two decimals at least, and every one that the amount holds.
    auto [whole, fraction] = digitsOf(value);
    while (fraction.size() < 2) fraction += QLatin1Char('0');
    const QString sign = value < 0 ? QStringLiteral("-") : QString();
    return sign + m_options.currencyString + grouped(whole, fraction, false);
}

}  // namespace exporter
