/*
 * Turns keystrokes into a date and time laid out by a Qt display format, section by section, so
 * that the text shown follows what was typed. parseFormat splits the format into tokens. m_fields
 * holds the value the typable tokens edit, and m_buffer holds the digits typed into the current
 * token m_current. type sends each character to the digit, separator or half-of-day path, and a
 * section ends when its digits can grow no more, when a separator or an overflowing digit comes,
 * or on finish, which moveTo and the picker call before the value is taken. Two carries keep a
 * provisional reading that later keys may revise: a two-digit hour that may prove to be an hour
 * and a minute digit, and a century typed into a two-digit year field that may begin a four-digit
 * year. render and text rebuild the shown text from the fields, and startOf gives the positions
 * the picker selects.
 */
#include "platform/ui/date_time_typing.h"

#include "platform/ui/date_time_picker.h"

#include <algorithm>

namespace ui {

// The format is parsed before setValue, since setValue asks which tokens exist; typing starts on
// the first typable section, or at -1 when there is none, which makes type ignore every key.
DateTimeTyping::DateTimeTyping(const QString& qtFormat, const QLocale& locale,
                               const QDateTime& value)
    : m_locale(locale) {
    parseFormat(qtFormat);
    setValue(value);
    m_current = nextTypable(-1, 1);
}

void DateTimeTyping::parseFormat(const QString& format) {
    // Adjacent literals merge into one token, so the separator after a section is one token whose
    // first character rereadFourDigitYear compares.
    const auto literal = [this](const QString& text) {
        if (!m_tokens.empty() && m_tokens.back().kind == Kind::Literal)
            m_tokens.back().text += text;
        else
            m_tokens.push_back({Kind::Literal, 0, text});
    };
    qsizetype i = 0;
    while (i < format.size()) {
        const QChar c = format[i];
        // Quoted text is literal: a doubled quote inside it gives one quote, an empty pair gives
        // one quote too, and an unclosed quote takes the rest of the format.
        if (c == u'\'') {
            QString text;
            qsizetype j = i + 1;
            for (; j < format.size(); ++j) {
                if (format[j] != u'\'') {
                    text += format[j];
                } else if (j + 1 < format.size() && format[j + 1] == u'\'') {
                    text += u'\'';
                    ++j;
                } else {
                    break;
                }
            }
            literal(i + 1 == j ? QStringLiteral("'") : text);
            i = j + 1;
            continue;
        }
        // A run of one letter is one section with the run as its count: dd is a padded day, ddd or
        // longer a day name, yyy or longer a four-digit year.
        qsizetype run = 1;
        while (i + run < format.size() && format[i + run] == c) ++run;
        Kind kind = Kind::Literal;
        switch (c.unicode()) {
            case u'd':
                kind = run >= 3 ? Kind::DayName : Kind::Day;
                break;
            case u'M':
                kind = run >= 3 ? Kind::MonthName : Kind::Month;
                break;
            case u'y':
                kind = Kind::Year;
                break;
            case u'h':
                kind = Kind::Hour12;  // 24 hours unless the format has a half of the day
                break;
            case u'H':
                kind = Kind::Hour24;
                break;
            case u'm':
                kind = Kind::Minute;
                break;
            case u's':
                kind = Kind::Second;
                break;
            case u'z':
                kind = Kind::Milli;
                break;
            case u'A':
            case u'a':
                kind = Kind::AmPm;
                // AP or ap is one two-letter token and a lone A one letter, whatever run was
                // counted; the case of its first letter sets the case render gives.
                run = (i + 1 < format.size() && format[i + 1].toUpper() == u'P') ? 2 : 1;
                break;
            default:
                break;
        }
        // Letters not handled above stay in the literal text.
        if (kind == Kind::Literal)
            literal(format.mid(i, run));
        else
            m_tokens.push_back({kind, int(run), format.mid(i, run)});
        if (kind == Kind::AmPm) m_twelveHour = true;
        i += run;
    }
    // Without a half of the day an h section is read as H, so it then takes 0 to 23.
    if (!m_twelveHour)
        for (Token& t : m_tokens)
            if (t.kind == Kind::Hour12) t.kind = Kind::Hour24;
}

void DateTimeTyping::setValue(const QDateTime& value) {
    const QDate d = value.date();
    const QTime t = value.time();
    m_fields = {d.year(),   d.month(),  d.day(),  t.hour(),
                t.minute(), t.second(), t.msec(), t.hour() >= 12};
    // Stored as the hour shows: 0 becomes 12 and 15 becomes 3, with pm taken from the 24-hour
    // hour; value() maps it back.
    if (m_twelveHour) m_fields.hour = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
    // What the text does not show is not part of a typed value.
    if (tokenOf(Kind::Second) < 0) m_fields.second = 0;
    if (tokenOf(Kind::Milli) < 0) m_fields.msec = 0;
    m_buffer.clear();
    m_shortYear = false;
    // Carries from earlier typing refer to the old value, so both are dropped.
    dropCarries();
}

// Literals, day names and milliseconds are passed over by the caret and never typed into.
bool DateTimeTyping::typable(int token) const {
    switch (m_tokens[size_t(token)].kind) {
        case Kind::Literal:
        case Kind::DayName:
        case Kind::Milli:
            return false;
        default:
            return true;
    }
}

// Searches from the token after (step 1) or before (step -1) the one given; -1 with step 1 gives
// the first typable section, the token count with step -1 the last.
int DateTimeTyping::nextTypable(int token, int step) const {
    for (int i = token + step; i >= 0 && i < int(m_tokens.size()); i += step)
        if (typable(i)) return i;
    return -1;
}

// Scans from the end, so with two sections of one kind the last is found.
int DateTimeTyping::tokenOf(Kind kind) const {
    for (int i = int(m_tokens.size()) - 1; i >= 0; --i)
        if (m_tokens[size_t(i)].kind == kind) return i;
    return -1;
}

// Bounds used while typing only; whether the day fits its month is left to value(), which then
// gives no value.
int DateTimeTyping::maxOf(const Token& t) const {
    switch (t.kind) {
        case Kind::Day:
            return 31;
        case Kind::Month:
        case Kind::MonthName:
            return 12;
        case Kind::Hour12:
            // A 12-hour field also takes a 24-hour hour.
            return m_twelveHour ? 23 : 12;
        case Kind::Year:
            return 9999;
        case Kind::Hour24:
            return 23;
        case Kind::Minute:
        case Kind::Second:
            return 59;
        default:
            return 0;
    }
}

int DateTimeTyping::digitsOf(const Token& t) const {
    return t.kind == Kind::Year ? 4 : 2;
}

// Example: a month with 1 typed then 3 gives 13, above 12, so it overflows and the 3 begins the
// next section.
bool DateTimeTyping::overflows(const Token& t, const QString& digits) const {
    return digits.size() > digitsOf(t) || digits.toInt() > maxOf(t);
}

// Whether the section may take another digit: a month with 1 waits, since 10 is within 12, but 2
// ends it at once; a 24-hour hour waits only on 0, 1 or 2.
bool DateTimeTyping::waitsForMore(const Token& t) const {
    if (t.kind == Kind::Year) {
        // Below two digits or at three a year waits for four; in a yyyy field 2024 waits after 20
        // and ends after 4, while 87 ends at once as 1987.
        if (m_buffer.size() != 2) return m_buffer.size() < 4;
        // Only a century begins a four-digit year; a two-digit field reads one
        // afterwards, from the separator that follows it.
        const int typed = m_buffer.toInt();
        return t.count >= 3 && (typed == 19 || typed == 20);
    }
    return m_buffer.size() < 2 && m_buffer.toInt() * 10 <= maxOf(t);
}

namespace {

QString padded(int n, int width) {
    return QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0'));
}

}  // namespace

QString DateTimeTyping::render(const Token& t) const {
    const Fields& f = m_fields;
    // A day name needs the whole date, so one not valid yet (day 31 with month 2) shows dashes.
    const QDate date(f.year, f.month, f.day);
    const auto width = [&](int n) { return t.count >= 2 ? padded(n, 2) : QString::number(n); };
    switch (t.kind) {
        case Kind::Literal:
            return t.text;
        case Kind::Day:
            return width(f.day);
        case Kind::DayName:
            return date.isValid()
                       ? m_locale.dayName(date.dayOfWeek(),
                                          t.count == 3 ? QLocale::ShortFormat : QLocale::LongFormat)
                       : QString(t.count == 3 ? 3 : 6, u'-');
        case Kind::Month:
            return width(f.month);
        case Kind::MonthName:
            return f.month >= 1 && f.month <= 12
                       ? m_locale.monthName(
                             f.month, t.count == 3 ? QLocale::ShortFormat : QLocale::LongFormat)
                       : QString(3, u'-');
        case Kind::Year:
            // A short year shows its last two digits; the double modulo keeps them within 0 to 99
            // for a negative year.
            return t.count >= 3 ? padded(f.year, 4) : padded(((f.year % 100) + 100) % 100, 2);
        case Kind::Hour12:
        case Kind::Hour24:
            return width(f.hour);
        case Kind::Minute:
            return width(f.minute);
        case Kind::Second:
            return width(f.second);
        case Kind::Milli:
            return t.count >= 3 ? padded(f.msec, 3) : QString::number(f.msec);
        case Kind::AmPm: {
            const QString half = f.pm ? m_locale.pmText() : m_locale.amText();
            return t.text.at(0).isLower() ? half.toLower() : half.toUpper();
        }
    }
    return {};
}

QString DateTimeTyping::text() const {
    QString out;
    for (const Token& t : m_tokens) out += render(t);
    return out;
}

// Positions count the rendered text, so a month name or AM text of any length shifts the sections
// after it.
int DateTimeTyping::startOf(int token) const {
    int at = 0;
    for (int i = 0; i < token; ++i) at += int(render(m_tokens[size_t(i)]).size());
    return at;
}

int DateTimeTyping::selectionStart() const {
    return m_current < 0 ? 0 : startOf(m_current);
}

int DateTimeTyping::selectionLength() const {
    return m_current < 0 ? 0 : int(render(m_tokens[size_t(m_current)]).size());
}

int DateTimeTyping::tokenAt(int caret) const {
    // The section that begins at the caret, else the one the caret is in or
    // ends, else the next one.
    int at = 0;
    int inside = -1;
    for (int i = 0; i < int(m_tokens.size()); ++i) {
        const int length = int(render(m_tokens[size_t(i)]).size());
        if (typable(i)) {
            // Example: with MM/dd shown as 03/15, caret 3 picks the day, and caret 2, at the
            // month's end, picks the month through inside.
            if (caret == at) return i;
            if (inside < 0 && caret > at && caret <= at + length) inside = i;
        }
        at += length;
    }
    if (inside >= 0) return inside;
    at = 0;
    for (int i = 0; i < int(m_tokens.size()); ++i) {
        if (typable(i) && at >= caret) return i;
        at += int(render(m_tokens[size_t(i)]).size());
    }
    // A caret past every section selects the last typable one.
    return nextTypable(int(m_tokens.size()), -1);
}

void DateTimeTyping::moveTo(int caret) {
    // Finishing first commits the digits typed in the old section before another becomes current.
    finish();
    m_current = tokenAt(caret);
    m_justMoved = m_halfOfDayTyped = false;
}

void DateTimeTyping::finish() {
    finishSection();
    // With no separator to check, a pending century is read as a four-digit year when the value is
    // taken.
    rereadFourDigitYear(QChar());
    dropCarries();
}

void DateTimeTyping::finishSection() {
    if (m_buffer.isEmpty()) return;
    const Token& t = m_tokens[size_t(m_current)];
    const int typed = m_buffer.toInt();
    // One minute digit after an hour carry shows that the hour had one digit too.
    if (t.kind == Kind::Minute && m_hourCarry.active && m_buffer.size() == 1) rereadShortHour();
    m_hourCarry.active = false;
    // Example: in h:mm AP, 23 completes the hour as 23 and sets PM, but keeps the digits 2 and 3
    // and the old half of the day in case the next section proves them an hour and a minute.
    if (t.kind == Kind::Hour12 && m_twelveHour && m_buffer.size() == 2 && typed >= 13) {
        m_hourCarry = {true, m_buffer[0].digitValue(), m_buffer[1].digitValue(), m_fields.pm};
        m_fields.pm = true;
    }
    // Three year digits mark a year value() refuses.
    if (t.kind == Kind::Year) m_shortYear = m_buffer.size() == 3;
    m_buffer.clear();
    // In a two-digit field 19 or 20 may be a century: the fields are saved so that
    // rereadFourDigitYear can undo what the following digits do to later sections.
    if (t.kind == Kind::Year && t.count < 3 && (typed == 19 || typed == 20) && !m_shortYear)
        m_yearCarry = {true, m_fields, typed, {}};
}

void DateTimeTyping::dropCarries() {
    m_yearCarry.active = false;
    m_hourCarry.active = false;
}

void DateTimeTyping::rereadShortHour() {
    // "230": the minutes have one digit, so the hour had one too.
    const int minuteDigit = m_buffer.toInt();
    // Example: 230 then finishing gives hour 2, minute 30 and the half of the day as it was before
    // the 23 set PM.
    m_fields.hour = m_hourCarry.first;
    m_fields.minute = m_hourCarry.second * 10 + minuteDigit;
    m_fields.pm = m_hourCarry.pm;
}

bool DateTimeTyping::rereadFourDigitYear(QChar terminator) {
    if (!m_yearCarry.active) return false;
    const YearCarry carry = m_yearCarry;
    m_yearCarry.active = false;
    // One or two digits after the century make the year; none keeps the windowed year, such as
    // 2020 for 20.
    if (carry.digits.isEmpty() || carry.digits.size() > 2) return false;
    const int year = tokenOf(Kind::Year);
    if (year < 0) return false;
    // The separator typed must be the one after the year; none when the value is taken.
    if (!terminator.isNull()) {
        // Example: in yy/MM/dd, 20 then 24 and a slash gives 2024, not 2020 with month 2 and day
        // 4; when no literal follows the year, only finish rereads it.
        const bool literalAfter = year + 1 < int(m_tokens.size()) && m_tokens[size_t(year + 1)].kind == Kind::Literal;
        if (!literalAfter || m_tokens[size_t(year + 1)].text.at(0) != terminator) return false;
    }
    m_fields = carry.after;
    m_fields.year = carry.century * 100 + carry.digits.toInt();
    m_shortYear = carry.digits.size() == 1;  // "203 ": three digits name no year
    m_buffer.clear();
    m_hourCarry.active = false;
    const int next = nextTypable(year, 1);
    // Typing goes on at the section after the year, or at the year when it is the last.
    m_current = next >= 0 ? next : year;
    m_justMoved = false;
    return true;
}

int* DateTimeTyping::fieldOf(Kind kind) {
    switch (kind) {
        case Kind::Day:
            return &m_fields.day;
        case Kind::Month:
        case Kind::MonthName:
            return &m_fields.month;
        case Kind::Year:
            return &m_fields.year;
        case Kind::Hour12:
        case Kind::Hour24:
            return &m_fields.hour;
        case Kind::Minute:
            return &m_fields.minute;
        case Kind::Second:
            return &m_fields.second;
        default:
            return nullptr;
    }
}

void DateTimeTyping::applyBuffer() {
    const Token& t = m_tokens[size_t(m_current)];
    int* field = fieldOf(t.kind);
    if (!field) return;
    // Backspacing every digit away restores the value the section had before typing began in it.
    if (m_buffer.isEmpty()) {
        *field = m_savedField;
    } else {
        // Two digits, also in a four-digit year, are read in the picker's window.
        const int typed = m_buffer.toInt();
        *field = t.kind == Kind::Year && m_buffer.size() <= 2 ? DateTimePicker::windowedYear(typed)
                                                              : typed;
    }
}

// On the last section m_current stays, so a later overflowing digit is dropped.
DateTimeTyping::Result DateTimeTyping::advance() {
    finishSection();
    const int next = nextTypable(m_current, 1);
    if (next >= 0) m_current = next;
    m_justMoved = true;
    return Result::SectionDone;
}

DateTimeTyping::Result DateTimeTyping::typeDigit(int digit) {
    const Token& t = m_tokens[size_t(m_current)];
    if (t.kind == Kind::AmPm) return Result::Ignored;
    if (m_buffer.isEmpty()) {
        if (const int* field = fieldOf(t.kind)) m_savedField = *field;
    }
    const QString typed = m_buffer + QChar(u'0' + digit);
    if (overflows(t, typed)) {
        // No such month, hour ...: the digits before end the section and this
        // one begins the next.
        const int section = m_current;
        if (m_buffer.isEmpty()) return Result::Ignored;
        advance();
        // On the last section the overflowing digit has nowhere to go and is dropped, the section
        // keeping its digits.
        if (m_current == section) return Result::Ignored;
        m_justMoved = false;
        // One level only: the next section's buffer is empty, so the digit either fits there or is
        // dropped.
        return typeDigit(digit);
    }
    m_buffer = typed;
    applyBuffer();
    if (!waitsForMore(t)) return advance();
    return Result::Typed;
}

DateTimeTyping::Result DateTimeTyping::typeSeparator(QChar c) {
    // A separator first gets the chance to close a four-digit year begun in a two-digit field.
    if (rereadFourDigitYear(c)) return Result::SectionDone;
    if (!m_buffer.isEmpty()) {
        advance();
        m_justMoved = false;
        return Result::SectionDone;
    }
    // After a section ended by its own digits, the separator typed to end it is absorbed instead
    // of skipping the next section, and an hour typed as 23 stays 23.
    if (m_justMoved) {
        m_justMoved = false;  // the separator after a section that was full
        m_hourCarry.active = false;  // which the hour ends as typed
        return Result::Typed;
    }
    // A separator on a section with no digits typed skips it, keeping its value.
    return advance();
}

// A or P sets the half of the day from any section and moves past the AM/PM section; a format
// without one ignores the letter.
DateTimeTyping::Result DateTimeTyping::typeHalfOfDay(bool pm) {
    const int half = tokenOf(Kind::AmPm);
    if (half < 0) return Result::Ignored;
    finishSection();
    dropCarries();
    m_fields.pm = pm;
    m_current = half;
    advance();
    m_halfOfDayTyped = true;
    return Result::SectionDone;
}

DateTimeTyping::Result DateTimeTyping::type(QChar c) {
    if (m_current < 0) return Result::Ignored;
    const bool afterHalfOfDay = m_halfOfDayTyped;
    m_halfOfDayTyped = false;
    if (c.isDigit()) {
        m_justMoved = false;
        // Digits after a century are collected for rereadFourDigitYear while they also go into the
        // following sections; a third ends the carry.
        if (m_yearCarry.active && (m_yearCarry.digits += c).size() > 2) m_yearCarry.active = false;
        return typeDigit(c.digitValue());
    }
    const QChar upper = c.toUpper();
    if (upper == u'A' || upper == u'P') return typeHalfOfDay(upper == u'P');
    if (upper == u'M' && afterHalfOfDay) return Result::Typed;  // the M of "AM"/"PM"
    // Other letters, such as a month name's, are dropped: a month name section takes digits.
    if (c.isLetter()) return Result::Ignored;
    return typeSeparator(c);
}

void DateTimeTyping::backspace() {
    m_justMoved = m_halfOfDayTyped = false;
    dropCarries();
    // Example: with the minute section untouched after the hour 10 completed itself, Backspace
    // returns to the hour and leaves 1 in it; a month name or AM text there only moves the caret.
    if (m_buffer.isEmpty()) {
        // The section before is typed again, as it shows, less its last digit.
        const int before = nextTypable(m_current, -1);
        if (before < 0) return;
        m_current = before;
        const Token& t = m_tokens[size_t(m_current)];
        const int* field = fieldOf(t.kind);
        const QString shown = render(t);
        if (!field || shown.isEmpty() || !std::all_of(shown.begin(), shown.end(), [](QChar c) { return c.isDigit(); }))
            return;
        m_savedField = *field;
        m_buffer = shown;
    }
    m_buffer.chop(1);
    applyBuffer();
}

std::optional<QDateTime> DateTimeTyping::value() const {
    const Fields& f = m_fields;
    // A four-digit year of three digits reads as no year.
    const bool threeDigitYear =
        m_buffer.size() == 3 && m_tokens[size_t(m_current)].kind == Kind::Year;
    if (m_shortYear || threeDigitYear) return std::nullopt;
    const QDate date(f.year, f.month, f.day);
    int hour = f.hour;
    if (m_twelveHour) {
        // A 24-hour hour in a twelve-hour format is taken as it is, and only with PM, which
        // finishSection set when it was typed.
        if (hour >= 13 && hour <= 23) {
            if (!f.pm) return std::nullopt;  // a 24-hour afternoon hour with AM typed
        } else {
            if (hour < 1 || hour > 12) return std::nullopt;
            // 12 AM gives 0, 12 PM gives 12, 3 PM gives 15.
            hour = hour % 12 + (f.pm ? 12 : 0);
        }
    }
    const QTime time(hour, f.minute, f.second, f.msec);
    // A date such as 31 February or a time out of range ends here as no value, which acceptInput
    // refuses with a message.
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    // Held in UTC, the date and time stay as typed, in the spec the picker keeps its value in.
    return QDateTime(date, time, Qt::UTC);
}

}  // namespace ui
