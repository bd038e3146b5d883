#pragma once

#include <QString>
#include <QVariant>

#include "platform/export/column.h"
#include "platform/export/export_options.h"

namespace exporter {

// The text of one value as the options ask: dates month/day/year with their
// separator, times 24-hour (milliseconds only when there are any), numbers with
// their separators and every digit they hold, flags as the true/false texts.
// NULL gives an empty text.
class ValueText {
public:
    explicit ValueText(const ExportOptions& options) : m_options(options) {}

    QString text(const Column& column, const QVariant& value) const;
    // The characters the column's text takes at most, from its type and size and
    // these options alone, so that every export with the same options lays its
    // columns out alike: texts their size, integers 32-bit (or their size), numbers
    // kFixedNumberWidth, flags the longer of their texts, dates and times their
    // widest form, memos kMemoWidth.
    int width(const Column& column) const;
    // Whether every text of the column is plain ASCII whatever the values: numbers,
    // dates, times and flags whose separators and texts are ASCII. Texts and memos
    // may hold any character.
    bool asciiOnly(const Column& column) const;

    QString date(double days) const;
    QString time(double days) const;
    QString dateTime(double days) const;
    // Every digit that the double needs to be read back the same.
    QString number(double value) const;
    QString currency(double value) const;

private:
    void appendDate(QString& text, qint64 day) const;
    void appendTime(QString& text, qint64 ms) const;
    QString grouped(QString digits, const QString& fraction, bool negative) const;

    const ExportOptions& m_options;
};

// Fixed widths of the kinds of value whose text has no natural size.
inline constexpr int kFixedNumberWidth = 24;
inline constexpr int kMemoWidth = 254;
inline constexpr int kIntegerWidth = 11;  // "-2147483648"

// The shortest fixed-point text ("1234.5", "-0.25") that reads back as value.
QString shortestFixed(double value);

}  // namespace exporter
