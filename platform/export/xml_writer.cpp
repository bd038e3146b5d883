/*
 * Writes the rows as XML through QXmlStreamWriter. Before that, check() refuses any column name or
 * cell text that XML 1.0 cannot carry, using the same ValueText conversion the writer uses.
 * QXmlStreamWriter throws no exceptions, so SinkDevice catches the FileSink's ExportError inside
 * writeData, and write() rethrows it after each row and at the end, before the sink is closed.
 */
#include "platform/export/xml_writer.h"

#include <QIODevice>
#include <QXmlStreamWriter>
#include <optional>

#include "platform/export/export_error.h"

namespace exporter {

namespace {

// Index of the first character that XML 1.0 cannot carry, or -1.
qsizetype firstNonXml(const QString& text, bool inAttribute)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const bool control = c < 0x20 && c != 0x9 && c != 0xA && c != 0xD;
        const bool lineBreakInName = inAttribute && c < 0x20;  // would read back as a blank
        // U+FFFE and U+FFFF are not XML characters either, and in an attribute even tab, line feed
        // and carriage return are refused.
        if (control || lineBreakInName || c == 0xFFFE || c == 0xFFFF) return i;
        if (QChar::isHighSurrogate(c)) {
            // A high half followed by a low half stands for one character beyond U+FFFF and is
            // allowed; the low half is then skipped.
            if (i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                ++i;
                continue;
            }
            return i;
        }
        // A low half with no high half before it is refused.
        if (QChar::isLowSurrogate(c)) return i;
    }
    return -1;
}

void checkXml(const QString& text, const Column& column, qint64 row, bool inAttribute)
{
    const qsizetype at = firstNonXml(text, inAttribute);
    if (at < 0) return;
    // The code shown is one UTF-16 unit, padded to four hex digits: 0x1 gives "U+0001".
    throwCellError(column, row,
                   QStringLiteral("the character U+%1 cannot be written in an XML file.")
                       .arg(int(text[at].unicode()), 4, 16, QLatin1Char('0')));
}

// Hands what the XML writer produces to a FileSink, keeping its error for later.
class SinkDevice : public QIODevice {
public:
    // Opened at once, since QIODevice takes writes only on an open device.
    explicit SinkDevice(FileSink& sink) : m_sink(sink) { open(QIODevice::WriteOnly); }
    void rethrow() const
    {
        if (m_error) throw *m_error;
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        // The ExportError is stored and the write reported as -1, instead of letting the exception
        // run through Qt's writer; rethrow() raises it afterwards.
        try {
            m_sink.append(data, size);
            return size;
        } catch (const ExportError& e) {
            m_error = e;
            return -1;
        }
    }

private:
    FileSink& m_sink;
    std::optional<ExportError> m_error;
};

// A carriage return goes as a character reference: a bare one would read back
// as a line feed.
void writeText(QXmlStreamWriter& xml, const QString& text)
{
    // Example: "a\r\nb" splits into "a" and "\nb", written as a, the reference, then the line feed
    // and b.
    const auto parts = text.split(QLatin1Char('\r'));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        // writeEntityReference adds the ampersand and semicolon, giving &#13;.
        if (i > 0) xml.writeEntityReference(QStringLiteral("#13"));
        if (!parts[i].isEmpty()) xml.writeCharacters(parts[i]);
    }
}

}  // namespace

void XmlWriter::check(const ExportScope& scope)
{
    // Names are checked as attributes, since each one is written in one; row -1 marks the title.
    for (int c = 0; c < scope.columnCount(); ++c) checkXml(scope.column(c).name, scope.column(c), -1, true);
    for (qint64 row = 0; row < scope.rowCount; ++row) {
        for (int c = 0; c < scope.columnCount(); ++c) {
            checkXml(m_text.text(scope.column(c), scope.value(row, c)), scope.column(c), row, false);
        }
    }
}

void XmlWriter::write(const ExportScope& scope, const QString& path, const Progress& progress)
{
    FileSink sink(path);
    SinkDevice device(sink);
    QXmlStreamWriter xml(&device);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("export"));
    xml.writeStartElement(QStringLiteral("columns"));
    for (int c = 0; c < scope.columnCount(); ++c) {
        const Column& column = scope.column(c);
        xml.writeEmptyElement(QStringLiteral("column"));
        xml.writeAttribute(QStringLiteral("name"), column.name);
        xml.writeAttribute(QStringLiteral("type"), columnTypeName(column.type));
        xml.writeAttribute(QStringLiteral("size"), QString::number(column.size));
    }
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("rows"));
    ProgressTicker ticker(progress, scope.rowCount);
    for (qint64 row = 0; row < scope.rowCount; ++row) {
        ticker.row(row);
        xml.writeStartElement(QStringLiteral("row"));
        for (int c = 0; c < scope.columnCount(); ++c) {
            xml.writeStartElement(QStringLiteral("field"));
            xml.writeAttribute(QStringLiteral("name"), scope.column(c).name);
            writeText(xml, m_text.text(scope.column(c), scope.value(row, c)));
            xml.writeEndElement();
        }
        xml.writeEndElement();
        // Checked after each row, so a failed write stops the export within one row.
        device.rethrow();
    }
    xml.writeEndDocument();
    // Checked again after the closing tags, the last bytes written, before the sink is closed.
    device.rethrow();
    sink.close();
    ticker.finished();
}

}  // namespace exporter
