#pragma once

#include <QByteArray>
#include <vector>

#include "platform/export/file_writer.h"
#include "platform/export/value_text.h"

namespace exporter {

// A dBase table in Windows-1252 (code page mark LDID 87). Texts are C fields of
// their column's size (memos 254 characters), integers N fields of 11 digits,
// other numbers N fields of 19 characters, flags L fields, dates D fields; the
// structure never depends on the rows. A date-time is never a D field (that would drop its time): it
// is its text, or its day count as a number, as the options say. Field names are
// cut to 10 characters and made unique.
class DBaseWriter : public FileWriter {
public:
    explicit DBaseWriter(const ExportOptions& options) : m_options(options), m_text(options) {}

    void check(const ExportScope& scope) override;
    void write(const ExportScope& scope, const QString& path, const Progress& progress) override;

    // The field names written for these column names, in their order.
    static std::vector<QByteArray> fieldNames(const std::vector<QString>& columnNames);

private:
    enum class Kind { Text, Number, Logical, Date };
    struct Field {
        Kind kind = Kind::Text;
        int width = 1;
        int decimals = 0;
    };

    Field fieldFor(const Column& column) const;
    // A value that its field cannot hold whole stops the export with a message.
    void checkFits(const Field& field, const Column& column, const QVariant& value, qint64 row) const;
    QByteArray cell(const Field& field, const Column& column, const QVariant& value) const;

    const ExportOptions& m_options;
    ValueText m_text;
    std::vector<Field> m_fields;
};

}  // namespace exporter
