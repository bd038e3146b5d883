// Classic date-time and number formats, as printouts and grids write them.

#include <gtest/gtest.h>

#include "platform/ui/classic_format.h"
#include "support/qt_printers.h"

namespace {

struct DateCase {
    const char* format;
    QTime time;
    const char* expected;
};

// Wednesday 9 March 2005 at midnight, noon and 5:07 in the afternoon.
const QDate kDay(2005, 3, 9);

const DateCase kDateCases[] = {
    {"mm/dd/yyyy  hh:mmA/P", QTime(0, 0), "03/09/2005  12:00A"},
    {"mm/dd/yyyy  hh:mmA/P", QTime(12, 0), "03/09/2005  12:00P"},
    {"mm/dd/yyyy  hh:mmA/P", QTime(17, 7), "03/09/2005  05:07P"},
    {"MM/DD/YY HH:NNA/P (ddd)", QTime(0, 0), "03/09/05 12:00A (Wed)"},
    {"MM/DD/YY HH:NNA/P (ddd)", QTime(17, 7), "03/09/05 05:07P (Wed)"},
    {"MM/DD/YY HH:NNA/P", QTime(12, 0), "03/09/05 12:00P"},
    {"mm/dd/yy (ddd) hh:nnA/P", QTime(17, 7), "03/09/05 (Wed) 05:07P"},
    {"mm/dd/yy (ddd) hh:nna/p", QTime(0, 0), "03/09/05 (Wed) 12:00a"},
    {"mm/dd/yy hh:nna/p", QTime(17, 7), "03/09/05 05:07p"},
    {"hh:nna/p", QTime(12, 0), "12:00p"},
    {"mm/dd/yyyy (ddd) hh:nna/p", QTime(17, 7), "03/09/2005 (Wed) 05:07p"},
    {"mm/dd/yyyy hh:nna/p", QTime(0, 0), "03/09/2005 12:00a"},
    {"yyyy-mm-dd hh:nn:00 AM/PM", QTime(0, 0), "2005-03-09 12:00:00 AM"},
    {"yyyy-mm-dd hh:nn:59 AM/PM", QTime(17, 7), "2005-03-09 05:07:59 PM"},
    {"hh:nn am/pm", QTime(12, 0), "12:00 pm"},
    {"mm/dd/yy (ddd) hh:mmA/P - ", QTime(17, 7), "03/09/05 (Wed) 05:07P - "},
    {"hh:nn", QTime(17, 7), "17:07"},
    {"h:n", QTime(9, 5), "9:5"},
    {"m/d/yyyy", QTime(17, 7), "3/9/2005"},
    {"dddd, mmmm d", QTime(0, 0), "Wednesday, March 9"},
    {"\"Day\" d 'at' hh:nn", QTime(17, 7), "Day 9 at 17:07"},
};

TEST(ClassicFormatTest, DateTimes)
{
    for (const DateCase& c : kDateCases) {
        EXPECT_EQ(ui::formatDateTime(QDateTime(kDay, c.time), QString::fromLatin1(c.format)),
                  QString::fromLatin1(c.expected))
            << c.format << " at " << c.time.toString().toStdString();
    }
    // Two-digit years of either century.
    EXPECT_EQ(ui::formatDateTime(QDateTime(QDate(1999, 12, 31), QTime(23, 59)), QStringLiteral("mm/dd/yy hh:nnA/P")),
              QStringLiteral("12/31/99 11:59P"));
    EXPECT_EQ(ui::formatDateTime(QDateTime(QDate(2001, 1, 2), QTime(0, 0)), QStringLiteral("yy")), QStringLiteral("01"));
}

TEST(ClassicFormatTest, QtFormatsForWidgets)
{
    const struct {
        const char* classic;
        const char* qt;
    } cases[] = {
        {"mm/dd/yyyy", "MM'/'dd'/'yyyy"},
        {"mm/dd/yy hh:nna/p", "MM'/'dd'/'yy' 'hh':'mmap"},
        {"hh:mm AM/PM", "hh':'mm' 'AP"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ui::qtDateTimeFormat(QString::fromLatin1(c.classic)), QString::fromLatin1(c.qt)) << c.classic;
    // Qt reads the result back to the same text, months and minutes apart.
    const QDateTime at(kDay, QTime(17, 7));
    EXPECT_EQ(at.toString(ui::qtDateTimeFormat(QStringLiteral("mm/dd/yyyy hh:nn"))), QStringLiteral("03/09/2005 17:07"));
}

TEST(ClassicFormatTest, Numbers)
{
    const struct {
        double value;
        const char* format;
        const char* expected;
    } cases[] = {
        {0, "###", ""},          {8, "###", "8"},
        {40.5, "###", "41"},     {1234.567, "###,##0.00", "1,234.57"},
        {0, "###,##0.00", "0.00"}, {1234567.891, "###,##0.00", "1,234,567.89"},
        {-2.5, "###,##0.00", "-2.50"}, {0.125, "0.##", "0.13"},
        {3, "0.##", "3"},        {7.25, "Hours: 0.00", "Hours: 7.25"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ui::formatNumber(c.value, QString::fromLatin1(c.format)), QString::fromLatin1(c.expected))
            << c.value << " as " << c.format;
}

}  // namespace
