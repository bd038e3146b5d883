/*
 * Reads classic date-time format strings into a list of tokens: merged literal runs, and code
 * letters with their repeat counts. The same token list is either rendered against a date and a
 * time, or turned into Qt's format notation. Token lists for rendering are cached per thread by
 * format string. Number formats are handled on their own: the format splits into a prefix, a digit
 * body and a suffix, and the value is rounded to the body's decimals.
 */
#include "platform/ui/classic_format.h"

#include <QHash>
#include <cmath>
#include <vector>

namespace ui {

namespace {

enum class Code { Literal, Day, Month, Year, Hour, Minute, Second, Milli, AmPm, AP };

// count is the length of the letter run, so "dddd" becomes Day with 4; literal tokens carry 0.
struct Token {
    Code code = Code::Literal;
    int count = 0;
    QString text;  // literal text, or the letters of an AM/PM or A/P code as written
};

// Indexed by QDate::dayOfWeek() minus one, which runs from Monday = 1 to Sunday = 7.
const char* const kShortDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
const char* const kLongDays[] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                 "Friday", "Saturday", "Sunday"};
const char* const kShortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kLongMonths[] = {"January",   "February", "March",    "April",
                                   "May",       "June",     "July",     "August",
                                   "September", "October",  "November", "December"};

bool startsWithCaseless(const QString& text, qsizetype at, const QString& prefix) {
    return QStringView(text).mid(at).startsWith(prefix, Qt::CaseInsensitive);
}

// Adjacent literal pieces merge into one token, so qtCode quotes a single run rather than many.
void appendLiteral(std::vector<Token>& tokens, const QString& text) {
    if (text.isEmpty()) return;
    if (!tokens.empty() && tokens.back().code == Code::Literal)
        tokens.back().text += text;
    else
        tokens.push_back({Code::Literal, 0, text});
}

// Works left to right. lastLetter keeps the last letter run, code or not. A non-letter such as the
// colon in "hh:mm" leaves it alone, so mm still reads as minutes, but any letter run in between
// resets it.
std::vector<Token> tokenize(const QString& format) {
    std::vector<Token> tokens;
    QChar lastLetter;
    qsizetype i = 0;
    while (i < format.size()) {
        const QChar c = format[i];
        if (c == u'"' || c == u'\'') {
            // A quote with no closing partner makes the rest of the format literal; i then passes
            // the end and the loop stops.
            const qsizetype end = format.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? format.size() : end;
            appendLiteral(tokens, format.mid(i + 1, stop - i - 1));
            i = stop + 1;
            continue;
        }
        if (!c.isLetter()) {
            appendLiteral(tokens, QString(c));
            ++i;
            continue;
        }
        // The AM/PM and A/P forms are matched before single letters. They set lastLetter to A, so
        // an m right after them reads as a month.
        if (startsWithCaseless(format, i, QStringLiteral("am/pm"))) {
            tokens.push_back({Code::AmPm, 5, format.mid(i, 5)});
            lastLetter = u'A';
            i += 5;
            continue;
        }
        if (startsWithCaseless(format, i, QStringLiteral("a/p"))) {
            tokens.push_back({Code::AP, 3, format.mid(i, 3)});
            lastLetter = u'A';
            i += 3;
            continue;
        }
        const QChar upper = c.toUpper();
        qsizetype run = 1;
        while (i + run < format.size() && format[i + run].toUpper() == upper) ++run;
        Code code = Code::Literal;
        switch (upper.unicode()) {
            case u'D':
                code = Code::Day;
                break;
            case u'M':
                code = lastLetter == u'H' ? Code::Minute : Code::Month;
                break;
            case u'N':
                code = Code::Minute;
                break;
            case u'Y':
                code = Code::Year;
                break;
            case u'H':
                code = Code::Hour;
                break;
            case u'S':
                code = Code::Second;
                break;
            case u'Z':
                code = Code::Milli;
                break;
            default:
                break;
        }
        // A letter run that is not a code, such as "x", stays in the output as written.
        if (code == Code::Literal)
            appendLiteral(tokens, format.mid(i, run));
        else
            tokens.push_back({code, int(run), {}});
        lastLetter = upper;
        i += run;
    }
    return tokens;
}

// Hours switch to a 12-hour clock only when the format holds an AM/PM or A/P code somewhere.
bool hasTwelveHourCode(const std::vector<Token>& tokens) {
    for (const Token& t : tokens)
        if (t.code == Code::AmPm || t.code == Code::AP) return true;
    return false;
}

QString twoDigits(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// Any count of two or more pads to two digits and a count of one adds no padding: 5 gives "5" or
// "05".
QString digits(int n, int count) {
    return count >= 2 ? twoDigits(n) : QString::number(n);
}

// The letters of "AM"/"PM" (or "A"/"P") in the case the format wrote them.
QString meridiem(const Token& t, bool pm) {
    // For "a/p" the letters sit at 0 and 2; for "am/pm" at 0 to 1 and 3 to 4. So "Am/Pm" gives
    // "Am" or "Pm" as written.
    if (t.code == Code::AP) return pm ? t.text.mid(2, 1) : t.text.left(1);
    return pm ? t.text.mid(3, 2) : t.text.left(2);
}

QString render(const Token& t, const QDate& date, const QTime& time, bool twelveHour) {
    switch (t.code) {
        case Code::Literal:
            return t.text;
        case Code::Day:
            if (t.count <= 2) return digits(date.day(), t.count);
            // Three letters give the short name, and four or more give the long name.
            return QString::fromLatin1(t.count == 3 ? kShortDays[date.dayOfWeek() - 1]
                                                    : kLongDays[date.dayOfWeek() - 1]);
        case Code::Month:
            if (t.count <= 2) return digits(date.month(), t.count);
            return QString::fromLatin1(t.count == 3 ? kShortMonths[date.month() - 1]
                                                    : kLongMonths[date.month() - 1]);
        case Code::Year:
            // Counts of one and two both give the last two digits (2007 gives "07"); three or more
            // give four digits, padded with zeros.
            if (t.count <= 2) return twoDigits(date.year() % 100);
            return QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
        case Code::Hour: {
            int hour = time.hour();
            // Hours 0 and 12 both show as 12, and 13 shows as 1.
            if (twelveHour) hour = hour % 12 == 0 ? 12 : hour % 12;
            return digits(hour, t.count);
        }
        case Code::Minute:
            return digits(time.minute(), t.count);
        case Code::Second:
            return digits(time.second(), t.count);
        case Code::Milli:
            // One or two z give the milliseconds unpadded; three or more pad to three digits, so 7
            // becomes "007".
            return t.count >= 3 ? QStringLiteral("%1").arg(time.msec(), 3, 10, QLatin1Char('0'))
                                : QString::number(time.msec());
        case Code::AmPm:
        case Code::AP:
            return meridiem(t, time.hour() >= 12);
    }
    return {};
}

QString qtCode(const Token& t) {
    // Counts are capped at four, the longest day and month codes Qt knows.
    const int n = std::min(t.count, 4);
    switch (t.code) {
        case Code::Literal: {
            QString quoted = t.text;
            // A single quote inside a Qt literal is written twice: o'clock becomes 'o''clock'.
            quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
            return QLatin1Char('\'') + quoted + QLatin1Char('\'');
        }
        case Code::Day:
            return QString(n, u'd');
        case Code::Month:
            return QString(n, u'M');
        case Code::Year:
            return t.count <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
        case Code::Hour:
            return QString(std::min(n, 2), u'h');
        case Code::Minute:
            return QString(std::min(n, 2), u'm');
        case Code::Second:
            return QString(std::min(n, 2), u's');
        case Code::Milli:
            return t.count >= 3 ? QStringLiteral("zzz") : QStringLiteral("z");
        case Code::AmPm:
        case Code::AP:
            // The case of the first letter as written chooses lower-case "ap" or upper-case "AP".
            return t.text.at(0).isLower() ? QStringLiteral("ap") : QStringLiteral("AP");
    }
    return {};
}

bool isDigitCode(QChar c) {
    return c == u'0' || c == u'#';
}

}  // namespace

// Takes the token list from the cache or builds it, then appends each token's rendering in order.
QString formatDateTime(const QDateTime& value, const QString& format) {
    // A report formats every line with the same few formats: each is read once.
    thread_local QHash<QString, std::vector<Token>> known;
    auto it = known.constFind(format);
    if (it == known.cend()) {
        // Once 64 formats are held, the whole cache is dropped, which bounds its size. Being
        // thread_local, it needs no locking.
        if (known.size() >= 64) known.clear();
        it = known.insert(format, tokenize(format));
    }
    const std::vector<Token>& tokens = *it;
    const bool twelveHour = hasTwelveHourCode(tokens);
    const QDate date = value.date();
    const QTime time = value.time();
    QString out;
    out.reserve(format.size() + 8);
    for (const Token& t : tokens) out += render(t, date, time, twelveHour);
    return out;
}

// Not cached: each call tokenizes the format again.
QString qtDateTimeFormat(const QString& classicFormat) {
    QString out;
    for (const Token& t : tokenize(classicFormat)) out += qtCode(t);
    return out;
}

QString formatNumber(double value, const QString& format) {
    // first stops at the first 0, #, . or , in the format; everything before it is the prefix,
    // such as "$" in "$#,##0.00".
    qsizetype first = 0;
    while (first < format.size() && !isDigitCode(format[first]) && format[first] != u'.' &&
           format[first] != u',')
        ++first;
    qsizetype last = format.size();
    while (last > first && !isDigitCode(format[last - 1]) && format[last - 1] != u'.') --last;
    const QString prefix = format.left(first);
    const QString suffix = format.mid(last);
    const QString body = format.mid(first, last - first);

    const qsizetype point = body.indexOf(u'.');
    const QString whole = point < 0 ? body : body.left(point);
    const QString decimals = point < 0 ? QString() : body.mid(point + 1);
    // Only zeros set the minimum number of whole digits; a # there only holds a place.
    const int minWhole = int(whole.count(u'0'));
    const bool grouped = whole.contains(u',');
    const int maxDecimals = int(decimals.count(u'0') + decimals.count(u'#'));
    const int minDecimals = int(decimals.count(u'0'));

    // The magnitude is scaled and rounded, then the sign is put back, so halves go away from zero:
    // 0.125 with "0.00" gives 12.5, rounded to 13, shown as "0.13".
    const double scale = std::pow(10.0, maxDecimals);
    const double scaled = std::round(std::fabs(value) * scale);
    // A negative value that rounds to zero is shown without a minus sign.
    const bool negative = value < 0 && scaled > 0;
    const double wholeValue = std::floor(scaled / scale);
    const qint64 fraction = qint64(scaled - wholeValue * scale);

    // A whole part of zero shows nothing unless the format has a 0 there: 0.5 with "#.00" gives
    // ".50".
    QString wholeText = wholeValue == 0 ? QString() : QString::number(wholeValue, 'f', 0);
    while (wholeText.size() < minWhole) wholeText.prepend(u'0');
    if (grouped)
        for (qsizetype at = wholeText.size() - 3; at > 0; at -= 3) wholeText.insert(at, u',');

    // The fraction is padded to the most decimals, then trailing zeros are cut back to the fewest:
    // 1.5 with "0.0#" gives "50", cut to "5", shown as "1.5".
    QString fractionText =
        maxDecimals > 0 ? QStringLiteral("%1").arg(fraction, maxDecimals, 10, QLatin1Char('0'))
                        : QString();
    while (fractionText.size() > minDecimals && fractionText.endsWith(u'0')) fractionText.chop(1);

    QString out = prefix;
    if (negative) out += u'-';
    out += wholeText;
    if (!fractionText.isEmpty()) out += u'.' + fractionText;
    return out + suffix;
}

}  // namespace ui
