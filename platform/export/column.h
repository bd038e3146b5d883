#pragma once

#include <QString>

namespace exporter {

// What a column holds; values come as QVariant of the matching C++ type
// (an invalid QVariant is NULL).
enum class ColumnType {
    Text,      // QString of up to `size` characters
    Memo,      // QString of any length
    Integer,   // qint64
    Float,     // double
    Currency,  // double, an amount of money
    Boolean,   // bool
    DateTime,  // double: days since 30 December 1899, the fraction the time of day
    Date,      // double: whole days since 30 December 1899
    Time,      // double: fraction of a day
};

struct Column {
    QString name;
    ColumnType type = ColumnType::Text;
    int size = 0;  // characters, for Text
};

QString columnTypeName(ColumnType type);

}  // namespace exporter
