// Classic date-time and number formats, as printouts and grids write them.

#include <gtest/gtest.h>

#include "platform/ui/classic_format.h"
#include "support/qt_printers.h"

namespace {

// Every format the printouts and screens write, at midnight, noon and 5:07 in the
// afternoon of Wednesday 9 March 2005.
struct DateCase {
    // A classic pattern, passed unchanged to ui::formatDateTime; each of the three expected
    // strings is compared against it at one time of day.
    const char* format;
    const char* atMidnight;
    const char* atNoon;
    // The expected text at 17:07: "05:07P" where the pattern has an A/P or AM/PM marker (12-hour),
    // "17:07" where it has none, as with "m/d/yyyy h:nn".
    const char* at1707;
};

// After "hh:", "mm" is read as minutes, like "nn", so "hh:mmA/P" gives 05:07P. Literal digits such
// as ":00" and ":59" pass through, and so does quoted text such as "at". A single "n" or "h"
// leaves out the leading zero, giving "0:0" at midnight.
const DateCase kDateCases[] = {
    {"mm/dd/yyyy  hh:mmA/P", "03/09/2005  12:00A", "03/09/2005  12:00P", "03/09/2005  05:07P"},
    {"MM/DD/YY HH:NNA/P (ddd)", "03/09/05 12:00A (Wed)", "03/09/05 12:00P (Wed)",
     "03/09/05 05:07P (Wed)"},
    {"MM/DD/YY HH:NNA/P", "03/09/05 12:00A", "03/09/05 12:00P", "03/09/05 05:07P"},
    {"mm/dd/yy (ddd) hh:nnA/P", "03/09/05 (Wed) 12:00A", "03/09/05 (Wed) 12:00P",
     "03/09/05 (Wed) 05:07P"},
    {"mm/dd/yy (ddd) hh:nna/p", "03/09/05 (Wed) 12:00a", "03/09/05 (Wed) 12:00p",
     "03/09/05 (Wed) 05:07p"},
    {"mm/dd/yy hh:nna/p", "03/09/05 12:00a", "03/09/05 12:00p", "03/09/05 05:07p"},
    {"mm/dd/yyyy (ddd) hh:nna/p", "03/09/2005 (Wed) 12:00a", "03/09/2005 (Wed) 12:00p",
     "03/09/2005 (Wed) 05:07p"},
    {"mm/dd/yyyy hh:nna/p", "03/09/2005 12:00a", "03/09/2005 12:00p", "03/09/2005 05:07p"},
    {"mm/dd/yy (ddd) hh:mmA/P - ", "03/09/05 (Wed) 12:00A - ", "03/09/05 (Wed) 12:00P - ",
     "03/09/05 (Wed) 05:07P - "},
    {"hh:nna/p", "12:00a", "12:00p", "05:07p"},
    {"hh:nn AM/PM", "12:00 AM", "12:00 PM", "05:07 PM"},
    {"hh:nn am/pm", "12:00 am", "12:00 pm", "05:07 pm"},
    {"yyyy-mm-dd hh:nn:00 AM/PM", "2005-03-09 12:00:00 AM", "2005-03-09 12:00:00 PM",
     "2005-03-09 05:07:00 PM"},
    {"yyyy-mm-dd hh:nn:59 AM/PM", "2005-03-09 12:00:59 AM", "2005-03-09 12:00:59 PM",
     "2005-03-09 05:07:59 PM"},
    {"m/d/yyyy h:nn", "3/9/2005 0:00", "3/9/2005 12:00", "3/9/2005 17:07"},
    {"dddd, mmmm d \"at\" h:n", "Wednesday, March 9 at 0:0", "Wednesday, March 9 at 12:0",
     "Wednesday, March 9 at 17:7"},
};

TEST(ClassicFormatTest, DateTimes) {
    const QDate day(2005, 3, 9);
    // Streaming c.format after each expectation names the pattern that failed, since every case
    // runs inside one test.
    for (const DateCase& c : kDateCases) {
        const QString format = QString::fromLatin1(c.format);
        EXPECT_EQ(ui::formatDateTime(QDateTime(day, QTime(0, 0)), format),
                  QString::fromLatin1(c.atMidnight))
            << c.format;
        EXPECT_EQ(ui::formatDateTime(QDateTime(day, QTime(12, 0)), format),
                  QString::fromLatin1(c.atNoon))
            << c.format;
        EXPECT_EQ(ui::formatDateTime(QDateTime(day, QTime(17, 7)), format),
                  QString::fromLatin1(c.at1707))
            << c.format;
    }
    // Two-digit years of either century.
    EXPECT_EQ(ui::formatDateTime(QDateTime(QDate(1999, 12, 31), QTime(23, 59)),
                                 QStringLiteral("mm/dd/yy hh:nnA/P")),
              QStringLiteral("12/31/99 11:59P"));
    // "yy" on its own keeps the leading zero: 2001 gives "01", not "1".
    EXPECT_EQ(ui::formatDateTime(QDateTime(QDate(2001, 1, 2), QTime(0, 0)), QStringLiteral("yy")),
              QStringLiteral("01"));
}

// Literal separators come back quoted. Classic "mm" maps to Qt months (MM) in the date part and to
// Qt minutes (mm) after "hh:". a/p maps to "ap", and AM/PM maps to "AP".
TEST(ClassicFormatTest, QtFormatsForWidgets) {
    const struct {
        const char* classic;
        const char* qt;
    } cases[] = {
        {"mm/dd/yyyy", "MM'/'dd'/'yyyy"},
        {"mm/dd/yy hh:nna/p", "MM'/'dd'/'yy' 'hh':'mmap"},
        {"hh:mm AM/PM", "hh':'mm' 'AP"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ui::qtDateTimeFormat(QString::fromLatin1(c.classic)), QString::fromLatin1(c.qt))
            << c.classic;
    // Qt reads the result back to the same text, months and minutes apart.
    const QDateTime at(QDate(2005, 3, 9), QTime(17, 7));
    // "hh" with no marker stays 24-hour in Qt, so 17:07 prints as "17:07", not "05:07".
    EXPECT_EQ(at.toString(ui::qtDateTimeFormat(QStringLiteral("mm/dd/yyyy hh:nn"))),
              QStringLiteral("03/09/2005 17:07"));
}

// A "#" prints no digit for zero, so 0 as "###" is empty; a "0" always prints one. A comma groups
// thousands. Halves round up: 40.5 gives 41 and 0.125 gives 0.13. Unused "#" decimals and their
// point drop, so 3 as "0.##" is "3". Text before the digits, such as "Hours: ", is kept.
TEST(ClassicFormatTest, Numbers) {
    const struct {
        double value;
        const char* format;
        const char* expected;
    } cases[] = {
        {0, "###", ""},
        {8, "###", "8"},
        {40.5, "###", "41"},
        {1234.567, "###,##0.00", "1,234.57"},
        {0, "###,##0.00", "0.00"},
        {1234567.891, "###,##0.00", "1,234,567.89"},
        {-2.5, "###,##0.00", "-2.50"},
        {0.125, "0.##", "0.13"},
        {3, "0.##", "3"},
        {7.25, "Hours: 0.00", "Hours: 7.25"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ui::formatNumber(c.value, QString::fromLatin1(c.format)),
                  QString::fromLatin1(c.expected))
            << c.value << " as " << c.format;
}

}  // namespace
