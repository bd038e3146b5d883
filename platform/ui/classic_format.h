#pragma once

#include <QDateTime>
#include <QString>

namespace ui {

// Date-time and number formats written the classic way, as the forms, grids and
// printouts give them:
//   d dd ddd dddd    day, two-digit day, short and long day name ("Mon", "Monday")
//   m mm mmm mmmm    month, two-digit month, short and long month name; right after
//                    an hour code m and mm are minutes
//   yy yyyy          two- and four-digit year
//   h hh n nn s ss   hour, minute, second (one or two digits)
//   z zzz            milliseconds
//   AM/PM am/pm      "AM"/"PM" as written, with the hour on a 12-hour clock
//   A/P a/p          one letter, in the case written, on a 12-hour clock
// Codes are read in either case; any other text, and text in quotes, is kept as
// written ("mm/dd/yy (ddd) hh:mmA/P - "). Names are English whatever the locale.
QString formatDateTime(const QDateTime& value, const QString& format);

// Numbers: "0" a digit always shown, "#" a digit shown when significant, "," in
// the whole part groups thousands, "." starts the decimals ("###", "###,##0.00").
// The value is rounded half away from zero; other characters are kept.
QString formatNumber(double value, const QString& format);

// The same date-time format in Qt's notation, for widgets that take one (a date
// editor's display format). Qt has no one-letter A/P: it becomes "AP"/"ap".
QString qtDateTimeFormat(const QString& classicFormat);

}  // namespace ui
