#pragma once

#include <QString>
#include <stdexcept>

#include "platform/export/column.h"

namespace exporter {

// An export that cannot go on; the message is for the user.
class ExportError : public std::runtime_error {
public:
    explicit ExportError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// The user stopped the export.
class ExportCancelled : public std::exception {};

// "Column "Memo", row 3: <problem>", rows counted from 1 among the rows written;
// row -1 is the title row.
[[noreturn]] void throwCellError(const Column& column, qint64 row, const QString& problem);

}  // namespace exporter
