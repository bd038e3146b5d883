#pragma once

#include <QDateTime>
#include <QTime>

namespace engine {

// Date-times are stored as day counts since 30 December 1899, the fraction being
// the time of day. Every value written or bound goes through canonicalDays() so
// that the same minute always has the same bits, whoever computed it.
double canonicalDays(double days);
double toDays(const QDateTime& local);
double toDays(const QDate& date);
double timeToDays(const QTime& time);
QDateTime fromDays(double days);
QTime timeFromDays(double days);

}  // namespace engine
