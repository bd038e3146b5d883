#include "platform/export/dbase_writer.h"

#include <shapefil.h>

#include <QFile>
#include <QSet>
#include <cerrno>
#include <cstdio>

#include "platform/engine/day_count.h"
#include "platform/export/export_error.h"
#include "platform/export/windows_1252.h"

namespace exporter {

namespace {

constexpr int kMaxText = 254;
constexpr int kMaxNumber = 19;  // what dBase readers take for an N field
constexpr int kMaxName = XBASE_FLDNAME_LEN_WRITE;

// shapelib reports failed writes only through its hooks, which carry no context;
// one dBase file is written at a time on the GUI thread.
thread_local int t_writeError = 0;

SAOffset checkedWrite(void* data, SAOffset size, SAOffset count, SAFile file)
{
    const SAOffset written = std::fwrite(data, size, count, reinterpret_cast<FILE*>(file));
    if (written != count && t_writeError == 0) t_writeError = errno ? errno : EIO;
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
    const int result = std::fclose(reinterpret_cast<FILE*>(file));
    if (result != 0 && t_writeError == 0) t_writeError = errno ? errno : EIO;
    return result;
}

void ignoreMessage(const char*) {}

SAHooks checkedHooks()
{
    SAHooks hooks;
    SASetupDefaultHooks(&hooks);
    hooks.FWrite = checkedWrite;
    hooks.FSeek = checkedSeek;
    hooks.FFlush = checkedFlush;
    hooks.FClose = checkedClose;
    hooks.Error = ignoreMessage;
    return hooks;
}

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

// Characters of the number before the point (sign included) and after it.
std::pair<int, int> numberShape(const QString& fixed)
{
    const qsizetype point = fixed.indexOf(QLatin1Char('.'));
    if (point < 0) return {int(fixed.size()), 0};
    return {int(point), int(fixed.size() - point - 1)};
}

}  // namespace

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
    switch (column.type) {
    case ColumnType::Integer:
    case ColumnType::Float:
    case ColumnType::Currency: return {Kind::Number, 1, 0, 1};
    case ColumnType::Boolean: return {Kind::Logical, 1, 0, 1};
    case ColumnType::Date: return {Kind::Date, 8, 0, 1};
    case ColumnType::DateTime:
        if (m_options.dbaseDateTime == DBaseDateTime::DayCount) return {Kind::Number, 1, 0, 1};
        return {Kind::Text, 1, 0, 1};
    case ColumnType::Text: return {Kind::Text, std::clamp(column.size, 1, kMaxText), 0, 1};
    case ColumnType::Memo:
    case ColumnType::Time: return {Kind::Text, 1, 0, 1};
    }
    return {};
}

void DBaseWriter::measure(Field& field, const Column& column, const QVariant& value, qint64 row) const
{
    if (isNull(value)) return;
    if (field.kind == Kind::Text) {
        const QString text = m_text.text(column, value);
        checkWindows1252(text, column, row,
                         QStringLiteral("A dBase file holds Windows-1252 characters only: choose the "
                                        "text, Excel or XML format with the UTF-8 character set."));
        if (text.size() > kMaxText) {
            throwCellError(column, row,
                           QStringLiteral("the text is %1 characters long; a dBase field holds %2 at "
                                          "most. Choose the text, Excel or XML format.")
                               .arg(text.size())
                               .arg(kMaxText));
        }
        field.width = std::max(field.width, int(text.size()));
    } else if (field.kind == Kind::Number) {
        const QString fixed = column.type == ColumnType::Integer ? QString::number(value.toLongLong())
                                                                 : shortestFixed(value.toDouble());
        const auto [whole, decimals] = numberShape(fixed);
        if (whole > kMaxNumber) {
            throwCellError(column, row,
                           QStringLiteral("the number %1 has more than %2 digits, more than a dBase "
                                          "number field holds.")
                               .arg(fixed)
                               .arg(kMaxNumber));
        }
        field.wholeWidth = std::max(field.wholeWidth, whole);
        field.decimals = std::max(field.decimals, decimals);
    }
}

void DBaseWriter::check(const ExportScope& scope)
{
    m_fields.clear();
    for (int c = 0; c < scope.columnCount(); ++c) m_fields.push_back(fieldFor(scope.column(c)));
    for (qint64 row = 0; row < scope.rowCount; ++row) {
        for (int c = 0; c < scope.columnCount(); ++c) {
            measure(m_fields[std::size_t(c)], scope.column(c), scope.value(row, c), row);
        }
    }
    for (Field& field : m_fields) {
        if (field.kind != Kind::Number) continue;
        // Every decimal the values hold, as far as 19 characters allow: a double's
        // last digits beyond that are the only thing a dBase number cannot keep.
        if (field.decimals > kMaxNumber - 1 - field.wholeWidth) {
            ++field.wholeWidth;  // room for a carry of the rounding (9.99… to 10.0…)
            field.decimals = std::max(kMaxNumber - 1 - field.wholeWidth, 0);
        }
        field.width = field.wholeWidth + (field.decimals > 0 ? field.decimals + 1 : 0);
    }
}

QByteArray DBaseWriter::cell(const Field& field, const Column& column, const QVariant& value) const
{
    switch (field.kind) {
    case Kind::Text: return toWindows1252(m_text.text(column, value));
    case Kind::Logical: return value.toBool() ? "T" : "F";
    case Kind::Date: return engine::fromDays(value.toDouble()).date().toString(QStringLiteral("yyyyMMdd")).toLatin1();
    case Kind::Number: {
        const QString fixed = column.type == ColumnType::Integer
                                  ? QString::number(value.toLongLong())
                                  : QString::number(value.toDouble(), 'f', field.decimals);
        return fixed.rightJustified(field.width).toLatin1();
    }
    }
    return {};
}

void DBaseWriter::write(const ExportScope& scope, const QString& path, const Progress& progress)
{
    SAHooks hooks = checkedHooks();
    t_writeError = 0;
    DBFHandle dbf = DBFCreateLL(QFile::encodeName(path).constData(), "LDID/87", &hooks);
    if (!dbf) throwWriteError(t_writeError ? t_writeError : EIO);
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
                    DBFWriteAttributeDirectly(dbf, record, c, const_cast<char*>("        "));
                } else {
                    DBFWriteNULLAttribute(dbf, record, c);
                }
            } else {
                QByteArray bytes = cell(field, scope.column(c), value);
                DBFWriteAttributeDirectly(dbf, record, c, bytes.data());
            }
        }
        if (t_writeError) throwWriteError(t_writeError);
    }
    DBFClose(dbf);
    dbf = nullptr;
    if (t_writeError) throwWriteError(t_writeError);
    ticker.finished();
}

}  // namespace exporter
