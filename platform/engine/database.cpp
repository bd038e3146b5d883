#include "platform/engine/database.h"

#include <sqlcipher/sqlite3.h>

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <mutex>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/engine/copy_folder.h"
#include "platform/engine/engine_error.h"
#include "platform/engine/filter_expression.h"
#include "platform/engine/folder_vfs.h"
#include "platform/engine/snapshot_copies.h"
#include "platform/engine/sql_text.h"
#include "platform/os/folder_replacement.h"
#include "platform/os/folder_rights.h"
#include "platform/os/folders.h"

namespace engine {

namespace {

constexpr const char* kAnchorFileName = ".engine.db";
constexpr const char* kRebuildSuffix = ".rebuild";
constexpr const char* kDamagedSuffix = ".damaged";

QString affinityOf(FieldType type)
{
    switch (type) {
        case FieldType::String:
        case FieldType::Memo:
            return QStringLiteral("TEXT");
        case FieldType::Blob:
            return QStringLiteral("BLOB");
        case FieldType::Boolean:
        case FieldType::SmallInt:
        case FieldType::Integer:
        case FieldType::AutoInc:
            return QStringLiteral("INTEGER");
        default:
            return QStringLiteral("REAL");
    }
}

QString indexColumns(const TableDef& def, const IndexDef& index)
{
    QStringList columns;
    for (const auto& name : index.fields) {
        const int i = def.fieldIndex(name);
        const QString column = quoteIdentifier(i >= 0 ? def.fields[i].name : name);
        QString item = column;
        if (index.caseInsensitive && i >= 0 && isTextType(def.fields[i].type)) item += QStringLiteral(" COLLATE NOCASE");
        if (index.descending) item += QStringLiteral(" DESC");
        columns << item;
    }
    return columns.join(QStringLiteral(", "));
}

QStringList creationStatements(const TableDef& def, const QString& alias)
{
    const QString schema = quoteIdentifier(alias);
    const QString table = quoteIdentifier(def.name);
    QStringList columns;
    for (const auto& f : def.fields) {
        QString column = quoteIdentifier(f.name) + ' ' + affinityOf(f.type);
        if (f.required) column += QStringLiteral(" NOT NULL");
        if (f.defaultValue.isValid() && !f.defaultValue.isNull())
            column += QStringLiteral(" DEFAULT ") + sqlLiteral(toStorage(f.defaultValue));
        columns << column;
    }
    if (!def.primaryKey.fields.isEmpty())
        columns << QStringLiteral("PRIMARY KEY (%1)").arg(indexColumns(def, def.primaryKey));

    QStringList statements;
    statements << QStringLiteral("CREATE TABLE %1.%2 (%3)").arg(schema, table, columns.join(QStringLiteral(", ")));
    for (const auto& index : def.indexes) {
        QString sql = QStringLiteral("CREATE %1INDEX %2.%3 ON %4 (%5)")
                          .arg(index.unique ? QStringLiteral("UNIQUE ") : QString(), schema,
                               quoteIdentifier(index.name), table, indexColumns(def, index));
        if (!index.condition.isEmpty()) sql += QStringLiteral(" WHERE ") + compileFilterInline(index.condition, def);
        statements << sql;
    }
    statements << QStringLiteral("CREATE TABLE %1.\"_engine\" (\"key\" TEXT PRIMARY KEY, \"value\" TEXT)").arg(schema);
    statements << QStringLiteral("INSERT INTO %1.\"_engine\" VALUES ('table', %2)")
                      .arg(schema, sqlLiteral(QString::fromUtf8(def.toJson())));

    bool counters = false;
    for (const auto& f : def.fields) {
        if (f.type != FieldType::AutoInc) continue;
        if (!counters) {
            statements << QStringLiteral("CREATE TABLE %1.\"_autoinc\" (\"field\" TEXT PRIMARY KEY, \"last\" INTEGER NOT NULL)")
                              .arg(schema);
            counters = true;
        }
        const QString field = quoteIdentifier(f.name);
        const QString literal = sqlLiteral(f.name);
        statements << QStringLiteral("INSERT INTO %1.\"_autoinc\" VALUES (%2, 0)").arg(schema, literal);
        // Rows inserted by plain SQL that leave the number empty are numbered too.
        statements << QStringLiteral(
                          "CREATE TRIGGER %1.%2 AFTER INSERT ON %3 WHEN NEW.%4 IS NULL BEGIN "
                          "UPDATE \"_autoinc\" SET \"last\" = \"last\" + 1 WHERE \"field\" = %5; "
                          "UPDATE %3 SET %4 = (SELECT \"last\" FROM \"_autoinc\" WHERE \"field\" = %5) "
                          "WHERE rowid = NEW.rowid; END")
                          .arg(schema, quoteIdentifier(QStringLiteral("_number_") + f.name), table, field, literal);
    }
    return statements;
}

std::function<void(const QString&)>& repairStepHook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

void repairStepDone(const QString& step)
{
    if (repairStepHook()) repairStepHook()(step);
}

Database::ReadStepHook& readStepHook()
{
    static Database::ReadStepHook hook;
    return hook;
}

// Puts a rebuilt table file in the place of the original in one step: the original
// is first kept under a second name (a second link to the same file, or a copy
// where the file system has no links), then the rebuilt file is renamed over it. A
// crash at any moment leaves either the original or the rebuilt file at the
// table's name, never neither.
void replaceWithRebuilt(const QString& path, const QString& rebuiltPath, const QString& tableName)
{
    const QString damagedPath = path + QLatin1String(kDamagedSuffix);
    QFile::remove(damagedPath);
    const QByteArray original = QFile::encodeName(path);
    if (::link(original.constData(), QFile::encodeName(damagedPath).constData()) != 0 &&
        !QFile::copy(path, damagedPath))
        throw EngineError(IoError, QStringLiteral("A copy of the damaged file of %1 cannot be kept beside it; the "
                                                  "file was left as it was")
                                       .arg(tableName));
    repairStepDone(QStringLiteral("kept"));
    // The original was read whole just now, so any journal left beside it is not
    // one to play back, least of all into the rebuilt file.
    QFile::remove(path + QStringLiteral("-journal"));
    if (::rename(QFile::encodeName(rebuiltPath).constData(), original.constData()) != 0)
        throw EngineError(IoError, QStringLiteral("The repaired file of %1 cannot replace the damaged one: %2")
                                       .arg(tableName, QString::fromLocal8Bit(std::strerror(errno))));
    os::syncFolder(QFileInfo(path).absolutePath());
    repairStepDone(QStringLiteral("replaced"));
}

// A super-journal names the journals of the table files of one commit over several
// tables. It counts only while one of those journals is there to be played back,
// and its writer uses it only while it has those tables attached, and so holds
// their table locks. One that names no journal still present, of tables nobody
// uses now, is left from a killed process and goes; so does an empty one (killed
// before it named any) once it is older than any commit can take.
void removeStaleSuperJournals(const QString& directory)
{
    constexpr qint64 kEmptyAgeSeconds = 3600;
    constexpr qint64 kMaxListSize = 64 * 1024;  // a few paths; anything longer is not ours to judge
    const QDir dir(directory);
    const QStringList names = dir.entryList({QLatin1String(kAnchorFileName) + QStringLiteral("-mj*")},
                                            QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        const QString path = directory + name;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QByteArray content = file.read(kMaxListSize + 1);
        const QDateTime modified = QFileInfo(file).lastModified();
        file.close();
        if (content.size() > kMaxListSize) continue;

        QStringList journals;
        for (const QByteArray& entry : content.split('\0'))
            if (!entry.isEmpty()) journals << QFileInfo(QFile::decodeName(entry)).fileName();
        bool stale = !journals.isEmpty() || modified.secsTo(QDateTime::currentDateTime()) > kEmptyAgeSeconds;
        for (const QString& journal : std::as_const(journals)) {
            // Names are looked up in this folder: another machine may reach it by another path.
            if (!journal.endsWith(QLatin1String("-journal")) || QFileInfo::exists(directory + journal) ||
                TableLock::inUse(TableLock::lockFileFor(directory, journal.chopped(8)))) {
                stale = false;
                break;
            }
        }
        if (stale) QFile::remove(path);
    }
}

// The device and inode of the file at `path` (as the file system takes it); empty
// when no file is there.
QString fileIdentityOf(const QByteArray& path)
{
    struct stat info {};
    if (::stat(path.constData(), &info) != 0) return {};
    if (!S_ISREG(info.st_mode)) return {};
    // The change time too: a file made anew (a restore) may take a deleted one's number.
    char text[96];
    const int length = std::snprintf(text, sizeof text, "%llu:%llu:%lld.%ld", static_cast<unsigned long long>(info.st_dev),
                                     static_cast<unsigned long long>(info.st_ino),
                                     static_cast<long long>(info.st_ctim.tv_sec), static_cast<long>(info.st_ctim.tv_nsec));
    return QString::fromLatin1(text, length);
}

// An encrypted table file begins with random bytes, a plain one with this text.
bool hasPlainHeader(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(16) == QByteArray("SQLite format 3", 16);
}

bool fileExists(const QString& path)
{
    return QFileInfo(path).isFile();
}

// The copies of this user's programs that were killed take room in the temporary
// folder until something removes them: the first connection of a run does.
void removeAbandonedCopiesOnce()
{
    static std::once_flag done;
    std::call_once(done, &CopyFolder::removeAbandoned);
}

}  // namespace

// ---------------------------------------------------------------------------
AttachedTable::AttachedTable(Database& database, QString alias, TableDef def, QString path)
    : m_database(database), m_alias(std::move(alias)), m_def(std::move(def)), m_path(std::move(path))
{
}

AttachedTable::~AttachedTable()
{
    m_openingRead.reset();  // a file is detached only with no statement on it
    m_database.detach(*this);
}

QString AttachedTable::currentFileIdentity() const
{
    return fileIdentityOf(QFile::encodeName(m_path));
}

QString AttachedTable::qualifiedName() const
{
    return quoteIdentifier(m_alias) + '.' + quoteIdentifier(m_def.name);
}

// ---------------------------------------------------------------------------
namespace {
QHash<QString, Database*>& registry()
{
    static QHash<QString, Database*> databases;
    return databases;
}
}  // namespace

Database::Database() = default;

Database::~Database()
{
    close();
    setDatabaseName(QString());
}

void Database::setDatabaseName(const QString& name)
{
    if (!m_name.isEmpty() && registry().value(m_name.toLower()) == this) registry().remove(m_name.toLower());
    m_name = name;
    if (!m_name.isEmpty()) registry().insert(m_name.toLower(), this);
}

Database* Database::find(const QString& name)
{
    return registry().value(name.toLower());
}

void Database::setDirectory(const QString& directory)
{
    m_directory = directory;
    if (!m_directory.isEmpty() && !m_directory.endsWith('/')) m_directory += '/';
    m_encodedDirectory = QFile::encodeName(m_directory);
    m_replacementJournalName = m_directory.isEmpty() ? QByteArray() : os::replacementJournalName(m_directory);
    m_tableFileNames.clear();
}

void Database::addPassword(const QByteArray& password)
{
    if (!m_passwords.contains(password)) m_passwords << password;
}

void Database::setBusyTimeout(int milliseconds)
{
    m_busyTimeout = milliseconds;
}

void Database::open()
{
    if (m_db) return;
    if (m_directory.isEmpty() || !QFileInfo(m_directory).isDir())
        throw EngineError(TableNotFound, QStringLiteral("The data folder %1 does not exist").arg(m_directory));
    settleFileReplacement(true);
    removeStaleSuperJournals(m_directory);
    const QByteArray anchor = (m_directory + QLatin1String(kAnchorFileName)).toLocal8Bit();
    // Every file of the folder opens for every user who may write there (the engine
    // would make this one by the umask).
    os::createSharedFile(QString::fromLocal8Bit(anchor));
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(anchor.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                   folderVfsName());
    if (rc != SQLITE_OK) {
        const QString text = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close(db);
        throw EngineError(IoError, QStringLiteral("The data folder %1 cannot be used: %2").arg(m_directory, text));
    }
    m_db = db;
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_handler(m_db, &Database::waitWhileBusy, this);
    // The folder is shared between machines: a rollback journal, never WAL.
    execPlain(QStringLiteral("PRAGMA main.journal_mode = DELETE"));
    execPlain(QStringLiteral("PRAGMA main.synchronous = FULL"));
    // Sorts and temporary tables of decrypted rows never go to a file, whatever the
    // library was built with.
    execPlain(QStringLiteral("PRAGMA temp_store = MEMORY"));
    removeAbandonedCopiesOnce();
}

void Database::copiesUnavailable(const QString& reason)
{
    if (m_slowReadsTold || !m_slowReadNotice) return;
    m_slowReadsTold = true;
    m_slowReadNotice(QStringLiteral("Reports, the export and the archive read more slowly: the temporary folder %1 "
                                    "cannot hold private copies of the tables, so they read the data folder's files "
                                    "directly. %2")
                         .arg(CopyFolder::temporaryFolder(), reason));
}

// The folder's files are used only as a whole set: a replacement of them (a restore)
// that a dead process left half-way is finished first, and one under way now is
// waited for within the busy timeout.
void Database::settleFileReplacement(bool clearAbandoned)
{
    const QDeadlineTimer deadline(m_busyTimeout);
    for (;;) {
        QString reason;
        switch (os::settleReplacement(m_directory, clearAbandoned, &reason)) {
            case os::ReplacementState::Settled:
                return;
            case os::ReplacementState::Failed:
                throw EngineError(IoError, QStringLiteral("The data files in %1 were being replaced, and that cannot "
                                                          "be finished: %2")
                                               .arg(m_directory, reason));
            case os::ReplacementState::Busy:
                if (deadline.hasExpired())
                    throw EngineError(TableLocked, QStringLiteral("The data files in %1 are being replaced by "
                                                                  "another workstation")
                                                       .arg(m_directory));
                QThread::msleep(50);
                break;
        }
    }
}

void Database::close()
{
    if (!m_db) return;
    if (inTransaction()) sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    m_writeLock.release();
    clearStatementCache();
    m_attached.clear();  // handles still held elsewhere detach into a closed database: a no-op
    m_pendingDetach.clear();
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    m_snapshotCopies.reset();
}

SnapshotCopies& Database::snapshotCopies()
{
    if (!m_snapshotCopies) m_snapshotCopies = std::make_unique<SnapshotCopies>();
    return *m_snapshotCopies;
}

void Database::requireOpen() const
{
    if (!m_db) throw EngineError(TableNotOpen, QStringLiteral("The database is not connected"));
}

void Database::execPlain(const QString& sql)
{
    requireOpen();
    char* error = nullptr;
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    sqlite3_free(error);
    if (rc != SQLITE_OK) throwSqliteError(m_db, sqlite3_extended_errcode(m_db), sql.section(' ', 0, 1));
}

QString Database::canonicalDataFilePath(const QString& tableName) const
{
    return m_directory + (tableName.contains('.') ? tableName : tableName + QStringLiteral(".DAT")).toUpper();
}

const Database::TableFileNames& Database::tableFileNames(const QString& tableName) const
{
    auto names = m_tableFileNames.constFind(tableName);
    if (names == m_tableFileNames.cend()) {
        if (m_tableFileNames.size() >= 256) m_tableFileNames.clear();
        const QString dataFile = canonicalDataFilePath(tableName);
        const QString lockFile = TableLock::lockFileFor(m_directory, QFileInfo(dataFile).fileName());
        names = m_tableFileNames.insert(tableName,
                                        {dataFile, QFile::encodeName(dataFile), QFile::encodeName(lockFile)});
    }
    return *names;
}

QString Database::dataFilePath(const QString& tableName) const
{
    const QString wanted = tableName.contains('.') ? tableName : tableName + QStringLiteral(".DAT");
    // The name as the engine writes it is the usual case: one stat instead of a listing.
    const QString canonical = canonicalDataFilePath(tableName);
    if (QFileInfo(canonical).isFile()) return canonical;
    const QDir dir(m_directory);
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden);
    for (const auto& entry : entries)
        if (entry.compare(wanted, Qt::CaseInsensitive) == 0) return m_directory + entry;
    return canonical;
}

bool Database::tableExists(const QString& tableName) const
{
    return fileExists(dataFilePath(tableName));
}

void Database::attachFile(const QString& path, const QString& alias, const QByteArray& key)
{
    Statement statement(m_db, aliasTexts(alias).attach);
    Statement::Run run(statement);
    run.bind(1, path);
    run.bind(2, key.isEmpty() ? QVariant(QByteArray("")) : QVariant(key));
    run.execute();
}

bool Database::attachWithPasswords(const QString& path, const QString& alias)
{
    QList<QByteArray> keys{QByteArray()};
    keys << m_passwords;
    for (const auto& key : keys) {
        try {
            attachFile(path, alias, key);
            return !key.isEmpty();
        } catch (const EngineError& e) {
            // A file the system does not let this user open: its reason, which no key changes.
            if (e.code() == TableNotFound &&
                ::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), R_OK | W_OK, AT_EACCESS) != 0)
                throw tableFileNotOpened(path, systemReason(errno));
            if (e.code() != TableDamaged) throw;  // only "not a database" tries the next key
            // A file that begins as a plain table is no encrypted one: no key helps.
            if (hasPlainHeader(path))
                throw EngineError(TableDamaged, QStringLiteral("The table file %1 is damaged: %2")
                                                    .arg(QFileInfo(path).fileName(), e.message()));
        }
    }
    throw EngineError(WrongPassword, QStringLiteral("The table file %1 is encrypted and the password is missing "
                                                    "or wrong, or the file is damaged")
                                         .arg(QFileInfo(path).fileName()));
}

const Database::AliasTexts& Database::aliasTexts(const QString& alias)
{
    auto texts = m_aliasTexts.constFind(alias);
    if (texts == m_aliasTexts.cend()) {
        if (m_aliasTexts.size() >= 256) m_aliasTexts.clear();
        const QString schema = quoteIdentifier(alias);
        // The folder is shared between machines: a rollback journal, never WAL.
        texts = m_aliasTexts.insert(
            alias, {QStringLiteral("ATTACH DATABASE ?1 AS %1 KEY ?2").arg(schema),
                    QStringLiteral("PRAGMA %1.journal_mode = DELETE; PRAGMA %1.synchronous = FULL").arg(schema),
                    QStringLiteral("SELECT \"value\" FROM %1.\"_engine\" WHERE \"key\" = 'table'").arg(schema),
                    QStringLiteral("DETACH DATABASE %1").arg(schema).toUtf8()});
    }
    return *texts;
}

QString Database::uniqueAlias(const QString& base) const
{
    // SQLite finds a schema by name without regard to case, as it compares aliases;
    // every database attached here is a file, so a name in use has a file name.
    auto taken = [&](const QString& alias) {
        return alias.compare(QLatin1String("main"), Qt::CaseInsensitive) == 0 ||
               alias.compare(QLatin1String("temp"), Qt::CaseInsensitive) == 0 ||
               sqlite3_db_filename(m_db, alias.toUtf8().constData()) != nullptr;
    };
    QString alias = base;
    for (int n = 2; taken(alias); ++n) alias = base + QString::number(n);
    return alias;
}

TableHandle Database::acquireTable(const QString& tableName, bool exclusive, DescriptionRead descriptionRead)
{
    requireOpen();
    const QString key = tableName.toLower();
    if (auto existing = m_attached.value(key).lock()) {
        if (exclusive && !existing->exclusive() && !existing->m_lock.upgradeToExclusive())
            throw EngineError(TableLocked, QStringLiteral("Table %1 is in use by another workstation").arg(tableName));
        return existing;
    }
    if (auto pending = m_pendingDetach.find(key); pending != m_pendingDetach.end()) {
        auto table = std::make_shared<AttachedTable>(*this, pending->second.alias, pending->second.def,
                                                     pending->second.path);
        table->m_columnList = pending->second.columnList;
        table->m_key = key;
        table->m_lock = std::move(pending->second.lock);
        table->m_encrypted = pending->second.encrypted;
        table->m_fileIdentity = pending->second.fileIdentity;
        m_pendingDetach.erase(pending);
        m_attached.insert(key, table);
        if (exclusive && !table->exclusive() && !table->m_lock.upgradeToExclusive())
            throw EngineError(TableLocked, QStringLiteral("Table %1 is in use by another workstation").arg(tableName));
        return table;
    }
    if (inTransaction())
        throw EngineError(InvalidState,
                          QStringLiteral("Table %1 must be opened before a transaction starts").arg(tableName));
    // One look for a replacement's journal: a connection made before a restore was
    // cut short must not open a table of the half-replaced set.
    if (os::replacementPendingAt(m_replacementJournalName)) settleFileReplacement(false);
    // The name as the engine writes it is the usual case: one look at the folder.
    const TableFileNames& canonical = tableFileNames(tableName);
    QString identity = fileIdentityOf(canonical.encodedDataFile);
    const QString path = identity.isEmpty() ? dataFilePath(tableName) : canonical.dataFile;
    if (identity.isEmpty() && path != canonical.dataFile) identity = fileIdentityOf(QFile::encodeName(path));
    if (identity.isEmpty())
        throw EngineError(TableNotFound, QStringLiteral("Table %1 does not exist in %2").arg(tableName, m_directory));

    auto table = std::make_shared<AttachedTable>(*this, uniqueAlias(tableName), TableDef{}, path);
    table->m_key = key;
    const auto mode = exclusive ? TableLock::Mode::Exclusive : TableLock::Mode::Shared;
    const QByteArray lockFile = path == canonical.dataFile
                                    ? canonical.encodedLockFile
                                    : QFile::encodeName(TableLock::lockFileFor(m_directory, QFileInfo(path).fileName()));
    if (!table->m_lock.acquire(lockFile, m_encodedDirectory, mode)) {
        table->m_alias.clear();  // nothing attached yet
        throw EngineError(TableLocked, exclusive
                                           ? QStringLiteral("Table %1 is in use by another workstation").arg(tableName)
                                           : QStringLiteral("Table %1 is in exclusive use by another workstation")
                                                 .arg(tableName));
    }
    readStepDone(QStringLiteral("attaching"), path);
    try {
        table->m_encrypted = attachWithPasswords(path, table->m_alias);
        table->m_fileIdentity = identity;
    } catch (...) {
        table->m_alias.clear();
        throw;
    }
    const AliasTexts& texts = aliasTexts(table->m_alias);
    try {
        execPlain(texts.setUp);
        auto statement = std::make_unique<Statement>(m_db, texts.description);
        statement->setBusyTimeout(m_busyTimeout);
        Statement::Run run(*statement);
        if (!run.step()) throw EngineError(TableDamaged, QStringLiteral("%1 holds no table description").arg(path));
        // Parsing the description costs more than attaching the file: a text parsed
        // before is taken from the cache instead.
        // The stored bytes are looked up as they stand, without a copy.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(run.handle(), 0));
        const QByteArray description = QByteArray::fromRawData(text, sqlite3_column_bytes(run.handle(), 0));
        auto parsed = m_descriptions.constFind(description);
        if (parsed == m_descriptions.cend()) {
            if (m_descriptions.size() >= 256) m_descriptions.clear();
            const QByteArray kept(description.constData(), description.size());
            Description parsedDescription{TableDef::fromJson(kept), {}};
            QStringList columns;
            for (const auto& f : parsedDescription.def.fields) columns << quoteIdentifier(f.name);
            parsedDescription.columnList = columns.join(QStringLiteral(", "));
            parsed = m_descriptions.insert(kept, parsedDescription);
        }
        table->m_def = parsed->def;
        table->m_columnList = parsed->columnList;
        if (descriptionRead == DescriptionRead::KeepForFirstRows) {
            run.keepRead();
            table->m_openingRead = std::move(statement);
        }
    } catch (const EngineError& e) {
        if (e.code() == SqlError || e.code() == TableDamaged)
            throw EngineError(TableDamaged, QStringLiteral("Table %1 cannot be read: %2").arg(tableName, e.message()));
        throw;
    }
    m_attached.insert(key, table);
    return table;
}

bool Database::isAttached(const QString& tableName) const
{
    return !m_attached.value(tableName.toLower()).expired();
}

void Database::detach(AttachedTable& table)
{
    if (!m_db || table.m_alias.isEmpty()) return;
    for (auto it = m_attached.begin(); it != m_attached.end();) {
        if (it.value().expired()) it = m_attached.erase(it);
        else ++it;
    }
    if (inTransaction()) {
        m_pendingDetach[table.m_key] = PendingDetach{table.m_alias,           table.m_def, table.m_columnList,
                                                     table.m_path,            std::move(table.m_lock),
                                                     table.m_encrypted, table.m_fileIdentity};
        table.m_alias.clear();
        return;
    }
    clearStatementCache();
    sqlite3_exec(m_db, aliasTexts(table.m_alias).detach.constData(), nullptr, nullptr, nullptr);
    table.m_alias.clear();
}

void Database::detachPending()
{
    if (m_pendingDetach.empty() || inTransaction()) return;
    clearStatementCache();
    for (const auto& [key, pending] : m_pendingDetach) {
        sqlite3_exec(m_db, aliasTexts(pending.alias).detach.constData(), nullptr, nullptr, nullptr);
    }
    m_pendingDetach.clear();  // releases their locks
}

TableDef Database::tableDef(const QString& tableName)
{
    return acquireTable(tableName, false)->def();
}

void Database::createTable(const TableDef& def, const QByteArray& password)
{
    requireOpen();
    const QString path = m_directory + def.dataFileName();
    if (tableExists(def.dataFileName()))
        throw EngineError(TableExists, QStringLiteral("Table %1 already exists in %2").arg(def.name, m_directory));
    const QString alias = uniqueAlias(QStringLiteral("_new_") + def.name);
    // Made empty first, with the folder's rights: the engine would make it by the umask.
    os::createSharedFile(path);
    try {
        attachFile(path, alias, password);
        TransactionScope transaction(*this);
        for (const auto& statement : creationStatements(def, alias)) execPlain(statement);
        transaction.commit();
    } catch (...) {
        sqlite3_exec(m_db, QStringLiteral("DETACH DATABASE %1").arg(quoteIdentifier(alias)).toUtf8().constData(),
                     nullptr, nullptr, nullptr);
        QFile::remove(path);
        QFile::remove(path + QStringLiteral("-journal"));
        throw;
    }
    clearStatementCache();
    execPlain(QStringLiteral("DETACH DATABASE %1").arg(quoteIdentifier(alias)));
}

void Database::dropTable(const QString& tableName)
{
    requireOpen();
    if (isAttached(tableName))
        throw EngineError(InvalidState, QStringLiteral("Table %1 is in use and cannot be dropped").arg(tableName));
    const QString path = dataFilePath(tableName);
    if (!fileExists(path)) return;
    TableLock lock;
    if (!lock.acquire(TableLock::lockFileFor(m_directory, QFileInfo(path).fileName()), TableLock::Mode::Exclusive))
        throw EngineError(TableLocked, QStringLiteral("Table %1 is in use by another workstation").arg(tableName));
    if (!QFile::remove(path))
        throw EngineError(IoError, QStringLiteral("Table file %1 cannot be deleted").arg(path));
    QFile::remove(path + QStringLiteral("-journal"));
}

void Database::startTransaction()
{
    requireOpen();
    if (inTransaction()) throw EngineError(InvalidState, QStringLiteral("A transaction is already active"));
    beginWrite();
}

void Database::commit()
{
    requireOpen();
    if (!inTransaction()) throw EngineError(InvalidState, QStringLiteral("No transaction is active"));
    try {
        execPlain(QStringLiteral("COMMIT"));
    } catch (...) {
        // A refused commit leaves the transaction to the caller's rollback, unless
        // the engine already rolled it back.
        if (!inTransaction()) endWrite();
        throw;
    }
    endWrite();
    detachPending();
}

void Database::rollback()
{
    requireOpen();
    try {
        if (inTransaction()) execPlain(QStringLiteral("ROLLBACK"));
    } catch (...) {
        endWrite();
        throw;
    }
    endWrite();
    detachPending();
}

bool Database::inTransaction() const
{
    const bool running = m_db && !sqlite3_get_autocommit(m_db);
    if (!running && m_writeLock.held()) m_writeLock.release();  // ended by the engine itself
    return running;
}

void Database::beginWrite()
{
    if (!m_writeLock.acquire(m_directory, m_busyTimeout))
        throw EngineError(RecordLocked, QStringLiteral("The data files are being written by another workstation "
                                                       "and were not free within %1 seconds")
                                            .arg(m_busyTimeout / 1000.0));
    try {
        execPlain(QStringLiteral("BEGIN"));
    } catch (...) {
        m_writeLock.release();
        throw;
    }
}

void Database::endWrite()
{
    m_writeLock.release();
}

int Database::waitWhileBusy(void* database, int count)
{
    auto* self = static_cast<Database*>(database);
    // A read outside a transaction waits with its locks let go (see Statement::Run::step):
    // waiting here while holding one file could hold up a commit that holds another.
    if (Statement::readerWaitsOutside()) return 0;
    const qint64 now = QDeadlineTimer::current().deadline();
    if (count == 0) self->m_busySince = now;
    if (now - self->m_busySince >= self->m_busyTimeout) return 0;
    QThread::usleep(count < 20 ? 200 : 1000);
    return 1;
}

QList<TableHandle> Database::acquireTablesOf(const QString& sql)
{
    // A statement run again and again (a batch, a clock-in) names the same tables each
    // time: its text is read once, and a table already attached needs no look in the folder.
    auto named = m_tablesNamed.constFind(sql);
    if (named == m_tablesNamed.cend()) {
        if (m_tablesNamed.size() >= 256) m_tablesNamed.clear();
        named = m_tablesNamed.insert(sql, tablesNamedIn(sql));
    }
    QList<TableHandle> handles;
    for (const auto& name : *named) {
        if (auto attached = m_attached.value(name.toLower()).lock()) handles << attached;
        else if (tableExists(name)) handles << acquireTable(name, false);
    }
    return handles;
}

int Database::execute(const QString& sql, const QVariantMap& params)
{
    requireOpen();
    const auto tables = acquireTablesOf(sql);
    Statement& statement = prepare(sql);
    std::optional<TransactionScope> transaction;
    if (!statement.readOnly()) transaction.emplace(*this);
    int changed = 0;
    {
        Statement::Run run(statement);
        run.bindNamed(params);
        run.execute();
        changed = changes();
    }
    if (transaction) transaction->commit();
    return changed;
}

Statement& Database::prepare(const QString& sql)
{
    requireOpen();
    if (Statement* cached = m_statements.value(sql); cached && !cached->inUse()) {
        cached->setBusyTimeout(m_busyTimeout);
        return *cached;
    }
    if (m_statementOrder.size() > 256) clearStatementCache();
    auto* statement = new Statement(m_db, sql);
    statement->setBusyTimeout(m_busyTimeout);
    if (!m_statements.contains(sql)) m_statements.insert(sql, statement);
    m_statementOrder << statement;
    return *statement;
}

Statement& Database::prepare(const QString& sql, PreparedSlot& slot)
{
    requireOpen();
    if (slot.statement && slot.generation == m_statementGeneration && !slot.statement->inUse()) {
        slot.statement->setBusyTimeout(m_busyTimeout);
        return *slot.statement;
    }
    Statement& statement = prepare(sql);
    slot = {&statement, m_statementGeneration};
    return statement;
}

void Database::clearStatementCache()
{
    ++m_statementGeneration;  // every slot kept by a caller is looked up again
    QList<Statement*> keep;
    for (Statement* statement : std::as_const(m_statementOrder)) {
        if (statement->inUse()) keep << statement;
        else delete statement;
    }
    m_statementOrder = keep;
    m_statements.clear();
    for (Statement* statement : std::as_const(keep)) m_statements.insert(statement->sql(), statement);
}

qint64 Database::lastInsertRowId() const { return sqlite3_last_insert_rowid(m_db); }

int Database::changes() const { return sqlite3_changes(m_db); }

QString Database::integrityProblem(const AttachedTable& table)
{
    try {
        Statement statement(m_db, QStringLiteral("PRAGMA %1.integrity_check").arg(quoteIdentifier(table.alias())));
        Statement::Run run(statement);
        if (!run.step()) return QStringLiteral("the check gave no answer");
        const QString first = run.value(0).toString();
        if (first == QLatin1String("ok") && !run.step()) return {};
        return first;
    } catch (const EngineError& e) {
        return e.message();
    }
}

QString Database::checkTable(const QString& tableName)
{
    requireOpen();
    try {
        const TableHandle table = acquireTable(tableName, false);
        if (table->def().name.compare(tableName, Qt::CaseInsensitive) != 0)
            return QStringLiteral("the file holds the table %1").arg(table->def().name);
        return integrityProblem(*table);
    } catch (const EngineError& e) {
        return e.message();
    }
}

void Database::setRepairStepHook(std::function<void(const QString& step)> hook)
{
    repairStepHook() = std::move(hook);
}

void Database::setReadStepHook(ReadStepHook hook)
{
    readStepHook() = std::move(hook);
}

void Database::readStepDone(const QString& step, const QString& path)
{
    if (readStepHook()) readStepHook()(step, path);
}

Database::RepairOutcome Database::repairTable(const QString& tableName, const ProgressCallback& progress)
{
    requireOpen();
    auto report = [&](const QString& step, int percent) {
        if (progress) progress(step, percent);
    };
    if (isAttached(tableName))
        throw EngineError(InvalidState, QStringLiteral("Table %1 is in use and cannot be repaired").arg(tableName));

    report(QStringLiteral("Checking %1").arg(tableName), 0);
    TableHandle table = acquireTable(tableName, true);
    const QString schema = quoteIdentifier(table->alias());
    if (integrityProblem(*table).isEmpty()) {
        report(QStringLiteral("Rebuilding %1").arg(tableName), 50);
        execPlain(QStringLiteral("VACUUM %1").arg(schema));
        report(QStringLiteral("%1 repaired").arg(tableName), 100);
        return RepairOutcome::Sound;
    }

    // Copy every row into a fresh file, which also rebuilds every index. Only a complete
    // copy replaces the original, which is kept beside it; a failed copy leaves it untouched.
    report(QStringLiteral("Copying the rows of %1").arg(tableName), 40);
    const TableDef def = table->def();
    const QString path = table->path();
    const QString rebuiltPath = path + QLatin1String(kRebuildSuffix);
    QFile::remove(rebuiltPath);
    QByteArray key;
    for (const auto& password : m_passwords) {
        // The copy keeps the original's encryption: find the key that opened it.
        try {
            const QString probe = uniqueAlias(QStringLiteral("_probe"));
            attachFile(path, probe, password);
            sqlite3_exec(m_db, QStringLiteral("DETACH DATABASE %1").arg(quoteIdentifier(probe)).toUtf8().constData(),
                         nullptr, nullptr, nullptr);
            key = password;
            break;
        } catch (const EngineError&) {
        }
    }
    TableDef copyDef = def;
    copyDef.fileName = QFileInfo(rebuiltPath).fileName();
    createTable(copyDef, key);
    const QString copyAlias = uniqueAlias(QStringLiteral("_copy"));
    try {
        attachFile(rebuiltPath, copyAlias, key);
        QStringList columns;
        for (const auto& f : def.fields) columns << quoteIdentifier(f.name);
        execPlain(QStringLiteral("INSERT INTO %1.%2 (%3) SELECT %3 FROM %4")
                      .arg(quoteIdentifier(copyAlias), quoteIdentifier(def.name), columns.join(','),
                           table->qualifiedName()));
        // The copy's numbering starts at 0: it goes on after the highest number in use,
        // or after the original's count when that can still be read.
        for (const auto& f : def.fields) {
            if (f.type != FieldType::AutoInc) continue;
            qint64 original = 0;
            try {
                Statement statement(m_db, QStringLiteral("SELECT \"last\" FROM %1.\"_autoinc\" WHERE \"field\" = ?")
                                              .arg(quoteIdentifier(table->alias())));
                Statement::Run run(statement);
                run.bind(1, f.name);
                if (run.step()) original = run.int64(0);
            } catch (const EngineError&) {
            }
            Statement statement(m_db, QStringLiteral("UPDATE %1.\"_autoinc\" SET \"last\" = max(?, "
                                                     "(SELECT ifnull(max(%2), 0) FROM %1.%3)) WHERE \"field\" = ?")
                                          .arg(quoteIdentifier(copyAlias), quoteIdentifier(f.name),
                                               quoteIdentifier(def.name)));
            Statement::Run run(statement);
            run.bind(1, original);
            run.bind(2, f.name);
            run.execute();
        }
        execPlain(QStringLiteral("DETACH DATABASE %1").arg(quoteIdentifier(copyAlias)));
        repairStepDone(QStringLiteral("copied"));
    } catch (const EngineError& e) {
        sqlite3_exec(m_db, QStringLiteral("DETACH DATABASE %1").arg(quoteIdentifier(copyAlias)).toUtf8().constData(),
                     nullptr, nullptr, nullptr);
        QFile::remove(rebuiltPath);
        throw EngineError(TableDamaged, QStringLiteral("Table %1 is damaged and could not be repaired; its file was "
                                                       "left as it was: %2")
                                            .arg(tableName, e.message()));
    }
    report(QStringLiteral("Replacing %1").arg(tableName), 90);
    // The table's own exclusive lock stays held while the files change places: taken
    // over from the handle, as a second lock on the same file would refuse this process.
    TableLock keep = std::move(table->m_lock);
    table.reset();
    replaceWithRebuilt(path, rebuiltPath, tableName);
    report(QStringLiteral("%1 repaired").arg(tableName), 100);
    return RepairOutcome::Rebuilt;
}

// ---------------------------------------------------------------------------
TransactionScope::TransactionScope(Database& database) : m_database(database)
{
    if (!m_database.inTransaction()) {
        m_database.beginWrite();
        m_own = true;
    }
}

TransactionScope::~TransactionScope()
{
    if (m_own && !m_done && m_database.inTransaction())
        sqlite3_exec(m_database.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    if (m_own) {
        m_database.endWrite();
        m_database.detachPending();
    }
}

void TransactionScope::commit()
{
    if (m_own && !m_done) {
        m_database.execPlain(QStringLiteral("COMMIT"));  // a refused commit is rolled back by the destructor
        m_database.endWrite();
        m_database.detachPending();
    }
    m_done = true;
}

}  // namespace engine
