#pragma once

#include "platform/export/file_writer.h"
#include "platform/export/value_text.h"

namespace exporter {

// An XML document in UTF-8:
//   <export><columns><column name="In Time" type="datetime" size="0"/>…</columns>
//   <rows><row><field name="In Time">12/14/2026 9:05:00</field>…</row>…</rows></export>
// Each name stands in an attribute, so names with blanks stay exact; values are
// the option's texts, NULL an empty field.
class XmlWriter : public FileWriter {
public:
    explicit XmlWriter(const ExportOptions& options) : m_text(options) {}

    void check(const ExportScope& scope) override;
    void write(const ExportScope& scope, const QString& path, const Progress& progress) override;

private:
    ValueText m_text;
};

}  // namespace exporter
