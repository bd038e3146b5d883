#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <optional>
#include <vector>

namespace ui {

// Typing a date and time into a picker the way its text reads, section by
// section (a section is one field of the display format: month, day, hour ...).
// Digits fill the section under the caret and move on to the next one as soon
// as the section can take no more; a separator ends a section, and one typed
// right after such a move is the separator the text shows and is passed over,
// so "12/14/26 11:30 PM" and "121426 1130PM" give the same value. "A" and "P"
// set the half of the day. A weekday (or any name) is shown, never typed.
//
// A year takes two or four digits in either width of field: in a four-digit
// field "19" or "20" waits for two more digits, any other pair is a year of the
// window; in a two-digit field "19" or "20" followed by two digits and the
// separator after the year reads as the four-digit year ("12/14/2026 ").
// A 12-hour field also takes the hours 13 to 23 as 24-hour time ("2330"), with
// PM; when only one minute digit follows ("230P"), the hour was the first digit
// alone. A digit that does not fit the section being typed ends it and goes on
// to the next one: no digit is dropped.
//
// The fields are kept as typed, so a day that the month lacks is refused when
// the value is taken, never moved to another day. The value is a wall-clock
// time without a zone (a Qt::UTC date-time): a time that daylight saving skips
// is a time like any other.
class DateTimeTyping {
public:
    // qtFormat is a display format in Qt's notation ("MM/dd/yy (ddd) hh:mm AP").
    DateTimeTyping(const QString& qtFormat, const QLocale& locale, const QDateTime& value);

    // What a typed character did.
    enum class Result { Ignored, Typed, SectionDone };
    Result type(QChar c);
    // Takes back the digit before the caret: the last one of the section being
    // typed, else the last one of the section before, which is typed again.
    void backspace();
    // The caret was put elsewhere: the section under it is the one typed next.
    void moveTo(int caret);
    // Ends the typing: the section being typed, and what its digits mean.
    void finish();
    // Replaces every field (the value was held within its range).
    void setValue(const QDateTime& value);

    QString text() const;
    // The section being typed, as a range of text().
    int selectionStart() const;
    int selectionLength() const;
    // The typed value; none when the text names no date and time.
    std::optional<QDateTime> value() const;

private:
    enum class Kind {
        Literal,
        Day,
        DayName,
        Month,
        MonthName,
        Year,
        Hour12,
        Hour24,
        Minute,
        Second,
        Milli,
        AmPm
    };
    struct Token {
        Kind kind = Kind::Literal;
        int count = 0;
        QString text;  // a literal, or the letters of an AM/PM code as written
    };
    struct Fields {
        int year = 0, month = 0, day = 0;
        int hour = 0;  // 1..12 with a half of the day, else 0..23
        int minute = 0, second = 0, msec = 0;
        bool pm = false;
    };

    void parseFormat(const QString& format);
    QString render(const Token& t) const;
    bool typable(int token) const;
    int nextTypable(int token, int step) const;
    int tokenAt(int caret) const;
    int startOf(int token) const;
    // The last token of the kind; -1 when the format has none.
    int tokenOf(Kind kind) const;
    int maxOf(const Token& t) const;
    int digitsOf(const Token& t) const;
    int* fieldOf(Kind kind);
    void applyBuffer();
    void finishSection();
    Result typeDigit(int digit);
    Result typeSeparator(QChar c);
    Result typeHalfOfDay(bool pm);
    Result advance();
    bool overflows(const Token& t, const QString& digits) const;
    bool waitsForMore(const Token& t) const;
    void dropCarries();
    bool rereadFourDigitYear(QChar terminator);
    void rereadShortHour();

    QLocale m_locale;
    std::vector<Token> m_tokens;
    bool m_twelveHour = false;
    Fields m_fields;
    int m_current = -1;             // token being typed
    QString m_buffer;               // its digits typed so far
    int m_savedField = 0;           // its value before the digits
    bool m_justMoved = false;       // the last digit moved on by itself
    bool m_halfOfDayTyped = false;  // "A" or "P" typed last: an "M" after it is passed over
    bool m_shortYear = false;       // a year given three digits

    // Typed digits that may belong elsewhere, decided by what follows them.
    struct YearCarry {  // "20" ended a two-digit year: "26 " after it makes 2026
        bool active = false;
        Fields after;     // the fields right after the year
        int century = 0;  // 19 or 20
        QString digits;   // digits typed since
    } m_yearCarry;
    struct HourCarry {  // "23" read as a 24-hour hour: "230P" is 2:30 PM
        bool active = false;
        int first = 0, second = 0;
        bool pm = false;  // the half of the day before the hour was typed
    } m_hourCarry;
};

}  // namespace ui
