// Sums of many lines, as the reports total elapsed times in days: no drift.

#include <gtest/gtest.h>

#include <QString>
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "platform/report/compensated_sum.h"

using report::CompensatedSum;

namespace {

// Days as whole hours and minutes, rounded to the millisecond first, as the reports
// print elapsed times.
QString hoursMinutes(double days) {
    const long long ms = std::llround(days * 86400000.0);
    return QStringLiteral("%1:%2").arg(ms / 3600000).arg(ms / 60000 % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

// A million four-hour lines make four million hours to the minute; a plain running
// sum of the same lines is off by some 47 ms and prints 3999999:59.
TEST(CompensatedSumTest, AMillionLinesOfFourHoursMakeFourMillionHours) {
    constexpr int kLines = 1000000;
    const double line = 240.0 / 1440;
    CompensatedSum sum;
    for (int i = 0; i < kLines; ++i) sum.add(line);
    EXPECT_EQ(hoursMinutes(sum.value()), QStringLiteral("4000000:00"));
    // The one rounding of the exact sum of the lines.
    EXPECT_EQ(sum.value(), kLines * line);
}

// Whole-minute lines of every length up to a day, in three orders and summed in parts
// that are then added together, give one and the same total: their minutes.
TEST(CompensatedSumTest, TheTotalIsTheSameInEveryOrderAndFromPartSums) {
    std::mt19937 random(38);
    std::vector<int> minutes(300000);
    long long exactMinutes = 0;
    for (int& m : minutes) {
        m = int(random() % 1440) + 1;
        exactMinutes += m;
    }
    auto total = [](const std::vector<int>& lines) {
        CompensatedSum sum;
        for (int m : lines) sum.add(m / 1440.0);
        return sum.value();
    };
    const double forward = total(minutes);
    EXPECT_EQ(std::llround(forward * 1440), exactMinutes);
    EXPECT_NEAR(forward * 1440, double(exactMinutes), 1e-6);

    std::vector<int> reversed(minutes.rbegin(), minutes.rend());
    EXPECT_EQ(total(reversed), forward);
    std::vector<int> shuffled = minutes;
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    EXPECT_EQ(total(shuffled), forward);
    std::vector<int> sorted = minutes;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(total(sorted), forward);

    // Sums per part (as per employee, then per department) added together.
    CompensatedSum ofParts;
    for (size_t first = 0; first < minutes.size(); first += 7001) {
        CompensatedSum part;
        for (size_t i = first; i < std::min(minutes.size(), first + 7001); ++i)
            part.add(minutes[i] / 1440.0);
        ofParts.add(part);
    }
    EXPECT_EQ(ofParts.value(), forward);
}

// Lines that cancel (a negative correction against its line) leave what is left.
TEST(CompensatedSumTest, CancellingLinesLeaveTheRest) {
    CompensatedSum sum;
    sum.add(1e6 / 6);
    for (int i = 0; i < 1000; ++i) sum.add(0.1);
    sum.add(-1e6 / 6);
    EXPECT_NEAR(sum.value(), 100.0, 1e-12);
    EXPECT_EQ(CompensatedSum().value(), 0.0);
}
