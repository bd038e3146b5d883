/*
 * Writes a dBase table through shapelib, with I/O hooks that keep the first failure of any write,
 * seek, flush or close in a thread-local error code, and pace the file's writeback as records go
 * out. check() builds one field shape per column from the column and the options, then tests every
 * non-null value against it and throws on the first misfit. write() relies on those shapes: it
 * makes the fields under cleaned, unique names, writes each row's cells as fixed bytes and stops
 * after any row during which a hook saw a failure. check() must therefore run on the same scope
 * before write().
 */
#include "platform/export/dbase_writer.h"

#include <shapefil.h>

#include <QFile>
#include <QSet>
#include <cerrno>
#include <cstdio>
#include <optional>

#include "platform/engine/day_count.h"
#include "platform/export/export_error.h"
#include "platform/export/windows_1252.h"
#include "platform/os/paced_writeback.h"

namespace exporter {

namespace {

// Widest text field; a text column's width is capped here.
constexpr int kMaxText = 254;
constexpr int kMaxNumber = 19;  // what dBase readers take for an N field
// Decimals of an N field for a float (a day count to a microsecond, with seven
// characters before the point) and for an amount of money.
constexpr int kNumberDecimals = 11;
// Four decimals fit amounts of money to a hundredth of a cent.
constexpr int kCurrencyDecimals = 4;
// shapelib's limit on the length of a field name it writes.
constexpr int kMaxName = XBASE_FLDNAME_LEN_WRITE;

// shapelib reports failed writes only through its hooks, which carry no context;
// one dBase file is written at a time on the GUI thread.
thread_local int t_writeError = 0;

// The file being written is sent to disk in steady slices as its records go out
// (see os::PacedWriteback).
struct Pacing {
    // The stream that the writeback below belongs to; a different stream gets a new one.
    FILE* file = nullptr;
    std::optional<os::PacedWriteback> writeback;
};
// Shared by the write and close hooks, so pacing follows the stream from its first write to its
// close.
thread_local Pacing t_pacing;

// Only the first failure is kept, and a failure that left errno at zero is kept as EIO. After each
// write, the stream's position is passed to the pacer as the number of bytes written so far, and a
// failure it reports is kept too.
SAOffset checkedWrite(void* data, SAOffset size, SAOffset count, SAFile file)
{
    auto* stream = reinterpret_cast<FILE*>(file);
    const SAOffset written = std::fwrite(data, size, count, stream);
    if (written != count && t_writeError == 0) t_writeError = errno ? errno : EIO;
    if (t_pacing.file != stream) {
        t_pacing.file = stream;
        t_pacing.writeback.emplace(::fileno(stream));
    }
    if (const long end = std::ftell(stream); end > 0)
        if (const int error = t_pacing.writeback->written(end); error && t_writeError == 0) t_writeError = error;
    return written;
}

// A seek writes out what the stream holds, and fails when that write fails.
SAOffset checkedSeek(SAFile file, SAOffset offset, int whence)
{
    const int result = std::fseek(reinterpret_cast<FILE*>(file), long(offset), whence);
    if (result != 0 && t_writeError == 0) t_writeError = errno ? errno : EIO;
    return SAOffset(result);
}

int checkedFlush(SAFile file)
{
    const int result = std::fflush(reinterpret_cast<FILE*>(file));
    if (result != 0 && t_writeError == 0) t_writeError = errno ? errno : EIO;
    return result;
}

int checkedClose(SAFile file)
{
    // Dropped before the close, so the pacer never outlives its descriptor and the next file
    // starts with a fresh one.
    if (t_pacing.file == reinterpret_cast<FILE*>(file)) t_pacing = Pacing{};
    const int result = std::fclose(reinterpret_cast<FILE*>(file));
    if (result != 0 && t_writeError == 0) t_writeError = errno ? errno : EIO;
    return result;
}

// shapelib's messages are dropped; failures reach the caller through the hooks' error code.
void ignoreMessage(const char*) {}

SAHooks checkedHooks()
{
    // The default hooks are kept for everything not overridden, reading and opening among them.
    SAHooks hooks;
    SASetupDefaultHooks(&hooks);
    hooks.FWrite = checkedWrite;
    hooks.FSeek = checkedSeek;
    hooks.FFlush = checkedFlush;
    hooks.FClose = checkedClose;
    hooks.Error = ignoreMessage;
    return hooks;
}

// Any character that is not an ASCII letter, digit or underscore becomes '_', and a name that is
// empty or does not start with a letter gets an 'F' in front. For example "2nd Größe" becomes
// "2nd_Gr__e" and then "F2nd_Gr__e".
QByteArray cleanName(const QString& name)
{
    QByteArray clean;
    for (QChar c : name) {
        const bool plain = c.unicode() < 0x80 && (c.isLetterOrNumber() || c == QLatin1Char('_'));
        clean.append(plain ? char(c.unicode()) : '_');
    }
    if (clean.isEmpty() || !std::isalpha(static_cast<unsigned char>(clean[0]))) clean.prepend('F');
    return clean;
}

bool isNull(const QVariant& value)
{
    return !value.isValid() || value.isNull();
}

}  // namespace

// Names are compared upper-cased, because dBase field names do not tell case apart. A clash is
// resolved by cutting the clean name short enough for "_1", "_2" and so on to fit within kMaxName.
// For example, "Quantity" followed by "QUANTITY" gives "Quantity" and "QUANTITY_1".
std::vector<QByteArray> DBaseWriter::fieldNames(const std::vector<QString>& columnNames)
{
    std::vector<QByteArray> names;
    QSet<QByteArray> taken;
    for (const QString& columnName : columnNames) {
        const QByteArray clean = cleanName(columnName);
        QByteArray name = clean.left(kMaxName);
        for (int n = 1; taken.contains(name.toUpper()); ++n) {
            const QByteArray suffix = '_' + QByteArray::number(n);
            name = clean.left(kMaxName - suffix.size()) + suffix;
        }
        taken.insert(name.toUpper());
        names.push_back(name);
    }
    return names;
}

DBaseWriter::Field DBaseWriter::fieldFor(const Column& column) const
{
    // Every field's shape comes from the column and the options alone, so that the
    // table's structure is the same for every export.
    const auto text = [this, &column] { return Field{Kind::Text, std::min(m_text.width(column), kMaxText), 0}; };
    // Integer widths come from the column, uncapped. Floats, currencies and day-count date-times
    // take the full 19 characters, and dates take the eight characters of yyyyMMdd.
    switch (column.type) {
    case ColumnType::Integer: return {Kind::Number, m_text.width(column), 0};
    case ColumnType::Float: return {Kind::Number, kMaxNumber, kNumberDecimals};
    case ColumnType::Currency: return {Kind::Number, kMaxNumber, kCurrencyDecimals};
    case ColumnType::Boolean: return {Kind::Logical, 1, 0};
    case ColumnType::Date: return {Kind::Date, 8, 0};
    case ColumnType::DateTime:
        if (m_options.dbaseDateTime == DBaseDateTime::DayCount) return {Kind::Number, kMaxNumber, kNumberDecimals};
        return text();
    case ColumnType::Text:
    case ColumnType::Memo:
    case ColumnType::Time: return text();
    }
    // Reached only by a value outside the enum; it gives a text field one character wide.
    return {};
}

void DBaseWriter::checkFits(const Field& field, const Column& column, const QVariant& value, qint64 row) const
{
    // NULL always fits, since it is written as a blank field.
    if (isNull(value)) return;
    if (field.kind == Kind::Text) {
        const QString text = m_text.text(column, value);
        checkWindows1252(text, column, row,
                         QStringLiteral("A dBase file holds Windows-1252 characters only: choose the "
                                        "text, Excel or XML format with the UTF-8 character set."));
        // The length is counted in UTF-16 units before conversion; this equals the byte count
        // after it, because the conversion check above admits only characters that take one unit.
        if (text.size() > field.width) {
            throwCellError(column, row,
                           QStringLiteral("the text is %1 characters long; a dBase field holds %2 at "
                                          "most. Choose the text, Excel or XML format.")
                               .arg(text.size())
                               .arg(field.width));
        }
    } else if (field.kind == Kind::Number) {
        // cell() pads but never cuts, so a number too wide comes out longer than its field. For
        // example, the float 12345678 with 11 decimals gives "12345678.00000000000", which is 20
        // characters against 19.
        const QByteArray fixed = cell(field, column, value);
        if (fixed.size() > field.width) {
            throwCellError(column, row,
                           QStringLiteral("the number %1 is wider than its dBase field of %2 characters. "
                                          "Choose the text, Excel or XML format.")
                               .arg(QString::fromLatin1(fixed.trimmed()))
                               .arg(field.width));
        }
    }
}

void DBaseWriter::check(const ExportScope& scope)
{
    // Rebuilt on every check, so write() always uses the shapes of the last checked scope.
    m_fields.clear();
    for (int c = 0; c < scope.columnCount(); ++c) m_fields.push_back(fieldFor(scope.column(c)));
    for (qint64 row = 0; row < scope.rowCount; ++row) {
        for (int c = 0; c < scope.columnCount(); ++c) {
            checkFits(m_fields[std::size_t(c)], scope.column(c), scope.value(row, c), row);
        }
    }
}

QByteArray DBaseWriter::cell(const Field& field, const Column& column, const QVariant& value) const
{
    switch (field.kind) {
    case Kind::Text: return toWindows1252(m_text.text(column, value));
    case Kind::Logical: return value.toBool() ? "T" : "F";
    // The day count becomes its calendar date; any fraction of a day is dropped.
    case Kind::Date: return engine::fromDays(value.toDouble()).date().toString(QStringLiteral("yyyyMMdd")).toLatin1();
    case Kind::Number: {
        const QString fixed = column.type == ColumnType::Integer
                                  ? QString::number(value.toLongLong())
                                  : QString::number(value.toDouble(), 'f', field.decimals);
        // Spaces pad on the left up to the field's width, and a longer text is kept whole.
        return fixed.rightJustified(field.width).toLatin1();
    }
    }
    return {};
}

void DBaseWriter::write(const ExportScope& scope, const QString& path, const Progress& progress)
{
    SAHooks hooks = checkedHooks();
    // Cleared before the file is made, so a failure while creating it is reported with its own
    // cause.
    t_writeError = 0;
    DBFHandle dbf = DBFCreateLL(QFile::encodeName(path).constData(), "LDID/87", &hooks);
    if (!dbf) throwWriteError(t_writeError ? t_writeError : EIO);
    // Closes the file when an exception leaves write() early; the normal path closes it itself and
    // clears the handle.
    struct Closer {
        DBFHandle& handle;
        ~Closer()
        {
            if (handle) DBFClose(handle);
        }
    } closer{dbf};

    std::vector<QString> columnNames;
    for (int c = 0; c < scope.columnCount(); ++c) columnNames.push_back(scope.column(c).name);
    const auto names = fieldNames(columnNames);
    for (int c = 0; c < scope.columnCount(); ++c) {
        const Field& field = m_fields[std::size_t(c)];
        // Indexed by Kind, so this order must follow the enum: Text, Number, Logical, Date.
        static const char kTypes[] = {'C', 'N', 'L', 'D'};
        if (DBFAddNativeFieldType(dbf, names[std::size_t(c)].constData(), kTypes[int(field.kind)], field.width,
                                  field.decimals) < 0) {
            throw ExportError(QStringLiteral("The dBase field for column \"%1\" could not be made.")
                                  .arg(scope.column(c).name));
        }
    }

    ProgressTicker ticker(progress, scope.rowCount);
    for (qint64 row = 0; row < scope.rowCount; ++row) {
        ticker.row(row);
        for (int c = 0; c < scope.columnCount(); ++c) {
            const QVariant value = scope.value(row, c);
            const Field& field = m_fields[std::size_t(c)];
            const int record = int(row);
            if (isNull(value)) {
                if (field.kind == Kind::Date) {
                    // A NULL date is written directly as eight blanks, its whole field width.
                    DBFWriteAttributeDirectly(dbf, record, c, const_cast<char*>("        "));
                } else {
                    DBFWriteNULLAttribute(dbf, record, c);
                }
            } else {
                QByteArray bytes = cell(field, scope.column(c), value);
                DBFWriteAttributeDirectly(dbf, record, c, bytes.data());
            }
        }
        // Checked after every row, so a failed write stops the export at once instead of after all
        // the rows.
        if (t_writeError) throwWriteError(t_writeError);
    }
    // The close flushes what is left, so its failures are read only after it.
    DBFClose(dbf);
    dbf = nullptr;
    if (t_writeError) throwWriteError(t_writeError);
    ticker.finished();
}

}  // namespace exporter
