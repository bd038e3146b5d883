#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonDocument>
#include <QProcess>
#include <QString>
#include <QStringList>

#include "platform/engine/day_count.h"
#include "platform/export/row_source.h"
#include "support/temp_data_folder.h"

namespace exporttest {

using exporter::Column;
using exporter::ColumnType;

inline double dayCount(int y, int m, int d, int h = 0, int min = 0, int s = 0)
{
    return engine::toDays(QDateTime(QDate(y, m, d), QTime(h, min, s)));
}

// A small column set of every type: a text with "é", a comma and a quote, an
// integer, floats, a date-time, an empty date, a flag, a memo with a line break,
// and a row of NULLs beside them.
inline exporter::MemoryRowSource sampleRows()
{
    exporter::MemoryRowSource rows({
        {QStringLiteral("Employee Name"), ColumnType::Text, 20},
        {QStringLiteral("Tiebreaker"), ColumnType::Integer, 0},
        {QStringLiteral("Elapsed"), ColumnType::Float, 0},
        {QStringLiteral("In Time"), ColumnType::DateTime, 0},
        {QStringLiteral("Out Time"), ColumnType::DateTime, 0},
        {QStringLiteral("Trx Open"), ColumnType::Boolean, 0},
        {QStringLiteral("Long Memo"), ColumnType::Memo, 0},
    });
    rows.appendRow({QStringLiteral("Café, \"Le\" Bon"), qint64(1234), 1.0 / 3.0,
                    dayCount(2026, 12, 14, 9, 5), QVariant(), true, QStringLiteral("first\r\nsecond")});
    rows.appendRow({QVariant(), QVariant(), QVariant(), dayCount(2026, 3, 1, 17, 30), dayCount(2026, 3, 2, 1, 0),
                    false, QVariant()});
    rows.appendRow({QStringLiteral("=1+2"), qint64(-7), 1234.5, dayCount(2025, 1, 2), QVariant(), QVariant(),
                    QStringLiteral("")});
    return rows;
}

inline QStringList columnNames(const exporter::RowSource& rows)
{
    QStringList names;
    for (int c = 0; c < rows.columnCount(); ++c) names << rows.column(c).name;
    return names;
}

// Every entry in the folder, hidden ones included: a temporary file left
// behind shows up here.
inline QStringList everyFile(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Runs a Debian Python script that prints JSON about the file and returns it.
inline QJsonDocument readWithPython(const char* script, const QString& path)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script), path});
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        ADD_FAILURE() << "python reader failed: " << python.readAllStandardError().toStdString();
        return {};
    }
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(python.readAllStandardOutput(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    return json;
}

}  // namespace exporttest
