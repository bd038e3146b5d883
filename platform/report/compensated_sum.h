#pragma once

#include <cmath>

namespace report {

// A sum of doubles that does not drift: each addition's rounding error is kept in a
// second term (Neumaier's compensated summation) and added back once, when the sum is
// read. The result is the exact sum of the values added to within an ulp or so (and
// about n·2⁻¹⁰⁶ of the values' own size), whatever order they came in, so totals
// rounded to the millisecond agree; a plain running sum of a million lines can be off
// by more than a millisecond.
// Every printed or shown total of the reports is one of these.
class CompensatedSum {
public:
    CompensatedSum() = default;

    void add(double value) {
        const double sum = m_sum + value;
        // The part of the smaller term that the rounded sum lost.
        m_error +=
            std::fabs(m_sum) >= std::fabs(value) ? (m_sum - sum) + value : (value - sum) + m_sum;
        m_sum = sum;
    }
    // Adds another sum, its kept error included.
    void add(const CompensatedSum& other) {
        add(other.m_sum);
        m_error += other.m_error;
    }
    CompensatedSum& operator+=(double value) {
        add(value);
        return *this;
    }
    CompensatedSum& operator+=(const CompensatedSum& other) {
        add(other);
        return *this;
    }

    double value() const { return m_sum + m_error; }

private:
    double m_sum = 0;
    double m_error = 0;
};

}  // namespace report
