/*
 * Writes an Excel workbook of one sheet through libxlsxwriter, then reopens the finished zip to
 * make sure the sheet came out whole. check() refuses a scope with more sheet rows than Excel
 * allows, counting the title row, and any text cell longer than a cell holds. write() builds
 * number formats from the options, writes an optional title row of column names, then writes each
 * row's non-null values by type, and checks every library result. After the close, it counts the
 * rows in the zipped sheet and compares them with the rows that had at least one value.
 */
#include "platform/export/excel_writer.h"

#include <xlsxwriter.h>
#include <zip.h>

#include <QFile>
#include <QRegularExpression>

#include "platform/export/export_error.h"

namespace exporter {

namespace {

bool isNull(const QVariant& value)
{
    return !value.isValid() || value.isNull();
}

// Only these become string cells; times and dates are numbers with a format.
bool isText(ColumnType type)
{
    return type == ColumnType::Text || type == ColumnType::Memo;
}

// A separator as literal characters of a number format.
QString literal(const QString& text)
{
    // Each character is escaped with a backslash, so "/" becomes "\/" and a separator never reads
    // as a format code.
    QString quoted;
    for (QChar c : text) quoted += QLatin1Char('\\') + c;
    return quoted;
}

QString quotedLiteral(const QString& text)
{
    // Double quotes are dropped so they cannot end the quoted part early. For example "$" becomes
    // "\"$\"".
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QString());
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// The sheet reads "_x0041_" in a text as the character it names; a text that
// holds such a sequence gets its underscore escaped ("_x005F_") so that it reads
// back as written.
QByteArray cellText(const QString& text)
{
    // For example "a_x0041_b" becomes "a_x005F_x0041_b". A text without "_x" skips the regex.
    static const QRegularExpression escape(QStringLiteral("_(x[0-9A-Fa-f]{4}_)"));
    if (!text.contains(QLatin1String("_x"))) return text.toUtf8();
    QString escaped = text;
    escaped.replace(escape, QStringLiteral("_x005F_\\1"));
    return escaped.toUtf8();
}

void checkResult(lxw_error error)
{
    if (error == LXW_NO_ERROR) return;
    // Failures of file and zip work are reported by the errno of the failing call, or EIO when
    // errno is zero; everything else gets the library's own message.
    if (error == LXW_ERROR_CREATING_XLSX_FILE || error == LXW_ERROR_CREATING_TMPFILE ||
        error == LXW_ERROR_ZIP_FILE_OPERATION || error == LXW_ERROR_ZIP_FILE_ADD ||
        error == LXW_ERROR_ZIP_CLOSE) {
        throwWriteError(errno ? errno : EIO);
    }
    throw ExportError(QStringLiteral("The Excel file could not be written: %1.").arg(QString::fromUtf8(lxw_strerror(error))));
}

// libxlsxwriter does not notice when a write to its temporary files fails and
// then zips a cut sheet; so the sheet is read back and its rows counted.
void verifySheetRows(const QString& path, qint64 expectedRows)
{
    // The sheet is read in 64 KiB pieces. The last four bytes of each piece are kept so that a
    // "<row " split between pieces is still counted, and four bytes never hold a whole one, so
    // nothing counts twice. A read error, or a sheet that does not end in "</worksheet>", counts
    // as incomplete. So does an archive or sheet that cannot be opened.
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    bool whole = false;
    qint64 rows = 0;
    if (archive) {
        if (zip_file_t* sheet = zip_fopen(archive, "xl/worksheets/sheet1.xml", 0)) {
            static const QByteArray kRow = "<row ";
            QByteArray carry;   // too short to hold a whole "<row ": nothing counts twice
            QByteArray ending;  // the last bytes of the sheet
            char buffer[64 * 1024];
            zip_int64_t read = 0;
            while ((read = zip_fread(sheet, buffer, sizeof buffer)) > 0) {
                const QByteArray piece(buffer, qsizetype(read));
                const QByteArray text = carry + piece;
                rows += text.count(kRow);
                carry = text.right(kRow.size() - 1);
                ending = (ending + piece).right(64);
            }
            whole = read == 0 && ending.trimmed().endsWith("</worksheet>");
            zip_fclose(sheet);
        }
        zip_discard(archive);
    }
    if (!whole || rows != expectedRows) {
        throw ExportError(QStringLiteral("The file could not be written: the sheet came out incomplete "
                                         "(the disk may be full)."));
    }
}

}  // namespace

QString ExcelWriter::dateFormat(const ExportOptions& options)
{
    // The order is always month, day, year. For example, with leading zeros, four-digit years and
    // "/" this gives "mm\/dd\/yyyy".
    const QString day = options.leadingZeros ? QStringLiteral("dd") : QStringLiteral("d");
    const QString month = options.leadingZeros ? QStringLiteral("mm") : QStringLiteral("m");
    const QString year = options.fourDigitYears ? QStringLiteral("yyyy") : QStringLiteral("yy");
    const QString sep = literal(options.dateSeparator);
    return month + sep + day + sep + year;
}

QString ExcelWriter::timeFormat(const ExportOptions& options)
{
    const QString sep = literal(options.timeSeparator);
    // Minutes and seconds always have two digits; only the hours follow the leading-zeros option.
    // For example "hh\:mm\:ss".
    return (options.leadingZeros ? QStringLiteral("hh") : QStringLiteral("h")) + sep + QStringLiteral("mm") + sep +
           QStringLiteral("ss");
}

void ExcelWriter::check(const ExportScope& scope)
{
    // The title row counts toward the limit. For example 1,048,576 data rows plus a title row make
    // 1,048,577 rows, which is refused.
    const qint64 rows = scope.rowCount + (m_options.titleRow ? 1 : 0);
    if (rows > kMaxRows) {
        throw ExportError(QStringLiteral("The export has %1 rows; an Excel sheet holds %2 at most.")
                              .arg(rows)
                              .arg(kMaxRows));
    }
    for (qint64 row = 0; row < scope.rowCount; ++row) {
        for (int c = 0; c < scope.columnCount(); ++c) {
            const Column& column = scope.column(c);
            if (!isText(column.type)) continue;
            const QVariant value = scope.value(row, c);
            if (isNull(value)) continue;
            // Counted in code points, so a character outside the Basic Multilingual Plane counts
            // once.
            const qsizetype length = value.toString().toUcs4().size();
            if (length > kMaxText) {
                throwCellError(column, row,
                               QStringLiteral("the text is %1 characters long; an Excel cell holds %2 "
                                              "at most. Choose the text or XML format.")
                                   .arg(length)
                                   .arg(kMaxText));
            }
        }
    }
}

void ExcelWriter::write(const ExportScope& scope, const QString& path, const Progress& progress)
{
    lxw_workbook_options options{};
    // In constant-memory mode, rows go to disk as they are written, so they must be written in
    // order, which the loop below does.
    options.constant_memory = LXW_TRUE;
    errno = 0;
    lxw_workbook* book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    // Closes the workbook when an exception leaves write() early.
    if (!book) throwWriteError(errno ? errno : EIO);
    struct Closer {
        lxw_workbook*& book;
        ~Closer()
        {
            if (book) workbook_close(book);
        }
    } closer{book};

    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    const auto numberFormat = [&](const QString& format) {
        lxw_format* f = workbook_add_format(book);
        format_set_num_format(f, format.toUtf8().constData());
        return f;
    };
    lxw_format* dateTimeFormat = numberFormat(dateFormat(m_options) + QLatin1Char(' ') + timeFormat(m_options));
    lxw_format* onlyDate = numberFormat(dateFormat(m_options));
    lxw_format* onlyTime = numberFormat(timeFormat(m_options));
    // With no thousands separator the amount has no grouping. Otherwise the sheet groups it with
    // its own separator.
    const QString grouping = m_options.thousandsSeparator.isEmpty() ? QStringLiteral("0") : QStringLiteral("#,##0");
    lxw_format* money = numberFormat(quotedLiteral(m_options.currencyString) + grouping + QStringLiteral(".00"));
    const auto formatOf = [&](ColumnType type) -> lxw_format* {
        switch (type) {
        case ColumnType::DateTime: return dateTimeFormat;
        case ColumnType::Date: return onlyDate;
        case ColumnType::Time: return onlyTime;
        case ColumnType::Currency: return money;
        // Other numbers get no format and show in the sheet's general style.
        default: return nullptr;
        }
    };

    lxw_row_t sheetRow = 0;
    if (m_options.titleRow) {
        for (int c = 0; c < scope.columnCount(); ++c) {
            checkResult(worksheet_write_string(sheet, sheetRow, lxw_col_t(c), cellText(scope.column(c).name).constData(), nullptr));
        }
        ++sheetRow;
    }
    qint64 writtenRows = sheetRow;  // a row of NULLs alone leaves no row in the sheet
    ProgressTicker ticker(progress, scope.rowCount);
    // sheetRow advances for every row, so a row that is NULL throughout stays a blank line in the
    // sheet without being counted.
    for (qint64 row = 0; row < scope.rowCount; ++row, ++sheetRow) {
        ticker.row(row);
        bool anyValue = false;
        for (int c = 0; c < scope.columnCount(); ++c) {
            const QVariant value = scope.value(row, c);
            if (isNull(value)) continue;
            anyValue = true;
            const ColumnType type = scope.column(c).type;
            const lxw_col_t col = lxw_col_t(c);
            if (isText(type)) {
                checkResult(worksheet_write_string(sheet, sheetRow, col, cellText(value.toString()).constData(), nullptr));
            } else if (type == ColumnType::Boolean) {
                checkResult(worksheet_write_boolean(sheet, sheetRow, col, value.toBool() ? 1 : 0, nullptr));
            } else {
                checkResult(worksheet_write_number(sheet, sheetRow, col, value.toDouble(), formatOf(type)));
            }
        }
        if (anyValue) ++writtenRows;
    }
    // errno is cleared so that a failed close reports its own cause.
    errno = 0;
    lxw_workbook* closing = book;
    // Cleared before the close so the closer does not close the workbook a second time.
    book = nullptr;
    checkResult(workbook_close(closing));
    // The zip exists only after the close, so the check comes last.
    verifySheetRows(path, writtenRows);
    ticker.finished();
}

}  // namespace exporter
