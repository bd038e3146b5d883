#pragma once

#include <QVariant>
#include <vector>

#include "platform/export/column.h"

namespace exporter {

// The rows an export writes: fixed columns and rows already read, reachable by
// number (the writers go over them twice: once to check and size, once to write).
class RowSource {
public:
    virtual ~RowSource() = default;

    virtual int columnCount() const = 0;
    virtual const Column& column(int index) const = 0;
    virtual qint64 rowCount() const = 0;
    // The value of one cell, typed as the column's type says; invalid for NULL.
    virtual QVariant value(qint64 row, int column) const = 0;
};

// Rows held in memory, for callers that build them and for tests.
class MemoryRowSource : public RowSource {
public:
    MemoryRowSource(std::vector<Column> columns, std::vector<std::vector<QVariant>> rows = {});

    void appendRow(std::vector<QVariant> row);

    int columnCount() const override { return int(m_columns.size()); }
    const Column& column(int index) const override { return m_columns.at(std::size_t(index)); }
    qint64 rowCount() const override { return qint64(m_rows.size()); }
    QVariant value(qint64 row, int column) const override;

private:
    std::vector<Column> m_columns;
    std::vector<std::vector<QVariant>> m_rows;
};

}  // namespace exporter
