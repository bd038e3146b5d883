#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

// A prepared statement. Values are always bound, never pasted into the text.
// Use it through a Statement::Run, which resets the statement when it goes out
// of scope, so that no read stays open between user actions.
class Statement {
public:
    Statement(sqlite3* db, const QString& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    const QString& sql() const { return m_sql; }
    bool inUse() const { return m_inUse; }
    bool readOnly() const;
    // How long a read outside a transaction keeps trying to take its locks.
    void setBusyTimeout(int milliseconds) { m_busyTimeout = milliseconds; }

    // True while a read outside a transaction takes its locks: it then waits with
    // every lock let go (reset and tried again), never inside the engine, where it
    // would keep the locks of files it already holds.
    static bool readerWaitsOutside();

    class Run {
    public:
        explicit Run(Statement& statement);
        ~Run();
        Run(const Run&) = delete;
        Run& operator=(const Run&) = delete;

        void bind(int position, const QVariant& value);  // 1-based
        void bind(const QString& name, const QVariant& value);  // ":name"
        void bindAll(const QVariantList& values);
        // Binds every ":name" of the statement from `values` (keys without the colon);
        // a parameter without a value is refused with SqlError.
        void bindNamed(const QVariantMap& values);
        bool step();  // true while a row is available
        void execute();  // steps to the end
        int columnCount() const;
        QString columnName(int column) const;
        QVariant value(int column) const;  // typed by what is stored
        qint64 int64(int column) const;
        QString originTable(int column) const;
        QString originColumn(int column) const;
        int parameterCount() const;
        QString parameterName(int position) const;
        sqlite3_stmt* handle() const { return m_stmt; }
        // Leaves the statement on its row when this run ends: its read of the files
        // stays open, for the statements that follow, until the statement is finalized.
        void keepRead() { m_keepRead = true; }

    private:
        int stepOnce(bool restartable);
        Statement& m_statement;
        sqlite3_stmt* m_stmt;
        bool m_stepped = false;
        bool m_keepRead = false;
    };

private:
    friend class Run;
    // The names of the parameters by position, without their ":"; empty for "?".
    const QStringList& parameterNames();

    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
    QString m_sql;
    bool m_inUse = false;
    QStringList m_parameterNames;
    bool m_parameterNamesRead = false;
    int m_busyTimeout = 15000;
};

// Raises the EngineError that matches an SQLite result code.
[[noreturn]] void throwSqliteError(sqlite3* db, int rc, const QString& context = {});
// Binding form of a value: flags 0/1, texts UTF-8 with empty as NULL, date-times as day counts.
QVariant toStorage(const QVariant& value);

}  // namespace engine
