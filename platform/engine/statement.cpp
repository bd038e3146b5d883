/*
 * Wraps SQLite's prepared statements and turns its result codes into EngineError. A Statement owns
 * one prepared handle for its whole life, and each use goes through a Statement::Run. The Run
 * marks the statement in use, binds values in their stored form, steps rows and reads them back
 * typed by storage class. When it ends it resets the statement and clears the bindings, unless
 * keepRead was called. Every failing SQLite call goes to throwSqliteError, which first turns
 * refusals by the file system into messages about the database's folder. A thread-local flag
 * tells, during a step, whether a read outside a transaction is being retried from here instead of
 * waiting inside SQLite.
 */
#include "platform/engine/statement.h"

#include <sqlcipher/sqlite3.h>

#include <QDate>
#include <QDeadlineTimer>
#include <QThread>
#include <algorithm>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTime>

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/engine/day_count.h"
#include "platform/engine/engine_error.h"
#include "platform/engine/stored_text.h"

namespace engine {

namespace {

// Why the folder of the connection's files cannot be written, in words; empty when
// nothing stops a write there.
QString whyFolderIsNotWritable(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    struct statvfs fs {};
    // A failing statvfs is not decided here; the access check below gives the answer.
    if (::statvfs(path.constData(), &fs) == 0 && (fs.f_flag & ST_RDONLY)) return QStringLiteral("the file system is read-only");
    // AT_EACCESS checks with the effective IDs, the ones the process opens files with. The errno
    // of a refusal becomes the reason text.
    if (::faccessat(AT_FDCWD, path.constData(), W_OK, AT_EACCESS) != 0) return systemReason(errno);
    return {};
}

// Whether the file system of the folder has no room left for this process.
bool noRoomLeft(const QString& folder)
{
    struct statvfs fs {};
    if (::statvfs(QFile::encodeName(folder).constData(), &fs) != 0) return false;
    // The superuser may use blocks reserved for it, so f_bfree counts for root and f_bavail for
    // everyone else. A failing statvfs counts as room left.
    return (::geteuid() == 0 ? fs.f_bfree : fs.f_bavail) == 0;
}

// A write refused by the file system: one message naming the data folder and the
// reason, instead of the database engine's own words.
void throwIfNotWritable(sqlite3* db, int rc)
{
    // An extended code carries its primary code in the low byte. For example, SQLITE_IOERR_WRITE
    // is 778, and 778 & 0xff is 10, which is SQLITE_IOERR.
    const int primary = rc & 0xff;
    if (!db || (primary != SQLITE_READONLY && primary != SQLITE_PERM && primary != SQLITE_CANTOPEN &&
                primary != SQLITE_IOERR && primary != SQLITE_FULL))
        return;
    const char* mainFile = sqlite3_db_filename(db, "main");
    // A database without a file name has no folder to name, so its error goes to the general
    // mapping.
    if (!mainFile || !*mainFile) return;
    const QString folder = QFileInfo(QString::fromUtf8(mainFile)).absolutePath();
    // A full disk fails a write as SQLITE_FULL, or the journal's creation as an
    // error of opening or writing.
    if (primary == SQLITE_FULL || noRoomLeft(folder)) throw diskFull(folder);
    QString reason = whyFolderIsNotWritable(folder);
    // When the folder itself can be written, a READONLY result is put down to a file inside it.
    if (reason.isEmpty() && primary == SQLITE_READONLY) reason = QStringLiteral("a table file there is read-only");
    // A failure of the other codes while the folder is writable and has room is left to the
    // general mapping.
    if (reason.isEmpty()) return;
    throw folderNotWritable(folder, reason);
}

}  // namespace

void throwSqliteError(sqlite3* db, int rc, const QString& context)
{
    throwIfNotWritable(db, rc);
    // With no connection, the message comes from the result code alone.
    const QString text = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    const QString message = context.isEmpty() ? text : context + QStringLiteral(": ") + text;
    switch (rc) {
        // Whole extended codes are matched first. A key violation drops the context from its
        // message, a NOT NULL violation becomes RequiredValue, and other constraint codes fall
        // through to SqlError.
        case SQLITE_CONSTRAINT_PRIMARYKEY:
        case SQLITE_CONSTRAINT_UNIQUE:
            throw EngineError(KeyViolation, QStringLiteral("Key violation: %1").arg(text));
        case SQLITE_CONSTRAINT_NOTNULL:
            throw EngineError(RequiredValue, message);
        default:
            break;
    }
    // The remaining codes are mapped by their primary code. IoError is reached only when
    // throwIfNotWritable found nothing to name.
    switch (rc & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            throw EngineError(RecordLocked, message);
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            throw EngineError(TableDamaged, message);
        case SQLITE_CANTOPEN:
            throw EngineError(TableNotFound, message);
        case SQLITE_IOERR:
        case SQLITE_FULL:
        case SQLITE_READONLY:
        case SQLITE_PERM:
            throw EngineError(IoError, message);
        default:
            throw EngineError(SqlError, message);
    }
}

QVariant toStorage(const QVariant& value)
{
    // A null of any kind becomes an invalid QVariant, which binds as NULL.
    if (!value.isValid() || value.isNull()) return {};
    switch (value.typeId()) {
        case QMetaType::Bool:
            return qint64(value.toBool() ? 1 : 0);
        case QMetaType::QDateTime:
            // Dates, times and date-times leave as the day counts that toDays and timeToDays give.
            return toDays(value.toDateTime());
        case QMetaType::QDate:
            return toDays(value.toDate());
        case QMetaType::QTime:
            return timeToDays(value.toTime());
        case QMetaType::QString:
            // An empty text becomes NULL, so an empty text and a NULL cannot be told apart once
            // stored.
            return value.toString().isEmpty() ? QVariant() : value;
        default:
            return value;
    }
}

Statement::Statement(sqlite3* db, const QString& sql) : m_db(db), m_sql(sql)
{
    const QByteArray utf8 = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &m_stmt, nullptr);
    // On failure, whatever prepare left is finalized and the error is thrown, so no Statement is
    // ever constructed without a prepared handle.
    if (rc != SQLITE_OK) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throwSqliteError(db, rc);
    }
}

Statement::~Statement()
{
    // Finalizing also ends a read that a keepRead run left open.
    sqlite3_finalize(m_stmt);
}

Statement::Run::Run(Statement& statement) : m_statement(statement), m_stmt(statement.m_stmt)
{
    // The statement counts as in use from here until the Run's destructor resets it, and for good
    // after keepRead.
    m_statement.m_inUse = true;
}

Statement::Run::~Run()
{
    if (m_keepRead) return;  // still in use: its row holds the read
    // The reset ends the read and gives up its locks. Clearing the bindings makes any parameter
    // the next Run leaves unbound NULL, not a value left from this run.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    m_statement.m_inUse = false;
}

namespace {

int bindText(sqlite3_stmt* stmt, int position, const QString& text)
{
    // SQLITE_TRANSIENT makes SQLite take its own copy, which is needed because utf8 is freed when
    // this function returns.
    const QByteArray utf8 = text.toUtf8();
    return sqlite3_bind_text64(stmt, position, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT,
                               SQLITE_UTF8);
}

int bindValue(sqlite3_stmt* stmt, int position, const QVariant& raw)
{
    // The forms a row's values mostly come in are bound as they are, without the
    // copy that the conversion to the stored form makes.
    if (raw.isNull()) return sqlite3_bind_null(stmt, position);  // a typed null too
    switch (raw.typeId()) {
        case QMetaType::QString: {
            // The QString is read in place, without copying it out of the QVariant.
            const QString& text = *static_cast<const QString*>(raw.constData());
            // An empty text binds as NULL, as toStorage would give it.
            return text.isEmpty() ? sqlite3_bind_null(stmt, position) : bindText(stmt, position, text);
        }
        case QMetaType::Double:
            return sqlite3_bind_double(stmt, position, *static_cast<const double*>(raw.constData()));
        case QMetaType::LongLong:
            return sqlite3_bind_int64(stmt, position, *static_cast<const qint64*>(raw.constData()));
        default:
            break;
    }
    // Other types go through toStorage: true becomes qint64 1, and a QDate becomes its day count.
    const QVariant value = toStorage(raw);
    if (!value.isValid() || value.isNull()) return sqlite3_bind_null(stmt, position);
    switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::Short:
        case QMetaType::UShort:
            return sqlite3_bind_int64(stmt, position, value.toLongLong());
        case QMetaType::Double:
        case QMetaType::Float:
            return sqlite3_bind_double(stmt, position, value.toDouble());
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            // SQLITE_TRANSIENT again, because bytes is a local copy.
            return sqlite3_bind_blob64(stmt, position, bytes.constData(), sqlite3_uint64(bytes.size()),
                                       SQLITE_TRANSIENT);
        }
        default:
            // Any type not listed binds as its toString text.
            return bindText(stmt, position, value.toString());
    }
}

}  // namespace

void Statement::Run::bind(int position, const QVariant& raw)
{
    const int rc = bindValue(m_stmt, position, raw);
    // The context is put before SQLite's message, for example "bind: column index out of range".
    if (rc != SQLITE_OK) throwSqliteError(m_statement.m_db, rc, QStringLiteral("bind"));
}

void Statement::Run::bind(const QString& name, const QVariant& value)
{
    QByteArray key = name.toUtf8();
    // The name may be given with or without its colon: "id" and ":id" find the same parameter.
    if (!key.startsWith(':')) key.prepend(':');
    const int position = sqlite3_bind_parameter_index(m_stmt, key.constData());
    // Index 0 is SQLite's answer for a name the statement does not have.
    if (position == 0) throw EngineError(SqlError, QStringLiteral("Unknown parameter %1").arg(name));
    bind(position, value);
}

void Statement::Run::bindAll(const QVariantList& values)
{
    // Positions are 1-based: values[0] binds ?1. A value beyond the statement's parameters fails
    // in bind with SQLITE_RANGE and is thrown as SqlError.
    for (int i = 0; i < values.size(); ++i) bind(i + 1, values[i]);
}

void Statement::Run::bindNamed(const QVariantMap& values)
{
    // A plain ? has an empty name, so it takes the value stored under an empty key.
    const QStringList& names = m_statement.parameterNames();
    for (int i = 0; i < names.size(); ++i) {
        const auto value = values.constFind(names[i]);
        if (value == values.cend())
            throw EngineError(SqlError, QStringLiteral("Parameter %1 has no value").arg(names[i]));
        // Keys of values that name no parameter of the statement are ignored.
        bind(i + 1, *value);
    }
}

const QStringList& Statement::parameterNames()
{
    // Read once: a cached statement is bound again at every run.
    if (!m_parameterNamesRead) {
        const int count = sqlite3_bind_parameter_count(m_stmt);
        for (int i = 1; i <= count; ++i) {
            const char* name = sqlite3_bind_parameter_name(m_stmt, i);
            // SQLite's names keep their prefix character, and mid(1) drops it, so :id is stored as
            // id.
            m_parameterNames << (name ? QString::fromUtf8(name).mid(1) : QString());
        }
        m_parameterNamesRead = true;
    }
    return m_parameterNames;
}

namespace {
// Thread-local, so each thread's step sets only its own flag. readerWaitsOutside reads it on the
// same thread while sqlite3_step runs.
thread_local bool t_readerWaitsOutside = false;
}

bool Statement::readerWaitsOutside()
{
    return t_readerWaitsOutside;
}

bool Statement::readOnly() const
{
    return sqlite3_stmt_readonly(m_stmt) != 0;
}

int Statement::Run::stepOnce(bool restartable)
{
    // Set just before the step and cleared just after it, so the flag is true only during this
    // call.
    t_readerWaitsOutside = restartable;
    const int rc = sqlite3_step(m_stmt);
    t_readerWaitsOutside = false;
    return rc;
}

bool Statement::Run::step()
{
    // A read outside a transaction takes the read locks of all its files as it
    // starts. When one is refused, the statement lets go of the others and starts
    // again a moment later, until the busy timeout: a commit that waits for one of
    // those files is never held up by a reader that waits for another.
    const bool restartable = !m_stepped && sqlite3_column_count(m_stmt) > 0 && sqlite3_stmt_readonly(m_stmt) &&
                             sqlite3_get_autocommit(m_statement.m_db);
    int rc = stepOnce(restartable);
    if (restartable && (rc & 0xff) == SQLITE_BUSY) {
        // The deadline is m_busyTimeout milliseconds, 15000 unless setBusyTimeout changed it.
        const QDeadlineTimer deadline(m_statement.m_busyTimeout);
        int pauseUs = 100;
        while ((rc & 0xff) == SQLITE_BUSY && !deadline.hasExpired()) {
            // The reset lets go of the locks already taken before the pause.
            sqlite3_reset(m_stmt);
            QThread::usleep(pauseUs);
            // The pause doubles from 100 µs to 200, 400, 800 and 1600, then stays at 2000.
            pauseUs = std::min(pauseUs * 2, 2000);
            rc = stepOnce(true);
        }
    }
    m_stepped = true;
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // The extended code is used so that codes such as SQLITE_CONSTRAINT_UNIQUE reach their own
    // cases in throwSqliteError. When it is zero, the step's own code is used.
    const int extended = sqlite3_extended_errcode(m_statement.m_db);
    throwSqliteError(m_statement.m_db, extended ? extended : rc);
}

void Statement::Run::execute()
{
    // The rows are stepped through and discarded.
    while (step()) {
    }
}

int Statement::Run::columnCount() const { return sqlite3_column_count(m_stmt); }

QString Statement::Run::columnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(m_stmt, column));
}

QVariant Statement::Run::value(int column) const
{
    switch (sqlite3_column_type(m_stmt, column)) {
        case SQLITE_INTEGER:
            // Every integer comes back as qint64, whatever its stored width.
            return QVariant(qint64(sqlite3_column_int64(m_stmt, column)));
        case SQLITE_FLOAT:
            return QVariant(sqlite3_column_double(m_stmt, column));
        case SQLITE_TEXT: {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
            // storedText keeps leading byte-order marks that fromUtf8 would drop.
            return QVariant(storedText(text, sqlite3_column_bytes(m_stmt, column)));
        }
        case SQLITE_BLOB: {
            const auto* data = static_cast<const char*>(sqlite3_column_blob(m_stmt, column));
            return QVariant(QByteArray(data, sqlite3_column_bytes(m_stmt, column)));
        }
        default:
            // SQLITE_NULL gives an invalid QVariant.
            return {};
    }
}

qint64 Statement::Run::int64(int column) const { return sqlite3_column_int64(m_stmt, column); }

QString Statement::Run::originTable(int column) const
{
    const char* name = sqlite3_column_table_name(m_stmt, column);
    // For a column that is an expression or a literal, SQLite gives no table and the result is
    // empty.
    return name ? QString::fromUtf8(name) : QString();
}

QString Statement::Run::originColumn(int column) const
{
    const char* name = sqlite3_column_origin_name(m_stmt, column);
    return name ? QString::fromUtf8(name) : QString();
}

int Statement::Run::parameterCount() const { return sqlite3_bind_parameter_count(m_stmt); }

QString Statement::Run::parameterName(int position) const
{
    const char* name = sqlite3_bind_parameter_name(m_stmt, position);
    // Unlike parameterNames, this keeps the prefix character, for example :id.
    return name ? QString::fromUtf8(name) : QString();
}

}  // namespace engine
