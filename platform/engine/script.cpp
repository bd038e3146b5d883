/*
 * Runs a small table-definition script of DROP TABLE, CREATE TABLE, CREATE INDEX and ALTER TABLE …
 * ENCRYPTED WITH statements. ScriptReader turns the text into tokens with one token of lookahead,
 * and ScriptRunner parses statements from it. CREATE TABLE builds a pending TableDef that the
 * following index and password statements must name and extend. The database creates that table
 * only when finishTable runs: at the next CREATE TABLE or DROP TABLE, or at the end of the script.
 * A table kept through IF NOT EXISTS swallows its later index and password statements unchanged.
 * Syntax errors throw EngineError with the current line and token.
 */
#include "platform/engine/script.h"

#include <optional>

#include "platform/engine/engine_error.h"

namespace engine {

namespace {

struct Token {
    // Identifier is double-quoted text, Text single-quoted, Word a bare name, and Parameter a
    // colon name without its colon.
    enum Kind { Word, Identifier, Text, Number, Parameter, Symbol, End } kind = End;
    QString text;
};

class ScriptReader {
public:
    // Holds only a reference to the script, which must outlive the reader; the first token is read
    // at once so that peek is always valid.
    explicit ScriptReader(const QString& script) : m_text(script) { advance(); }

    const Token& peek() const { return m_token; }
    int line() const { return m_line; }

    Token take()
    {
        Token t = m_token;
        advance();
        return t;
    }

    bool atWord(const char* word) const
    {
        // Only bare words match, so a quoted "table" is never taken for the keyword; the match
        // ignores case.
        return m_token.kind == Token::Word && m_token.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }

    bool acceptWord(const char* word)
    {
        if (!atWord(word)) return false;
        advance();
        return true;
    }

    void expectWord(const char* word)
    {
        if (!acceptWord(word)) fail(QStringLiteral("%1 expected").arg(QLatin1String(word)));
    }

    bool acceptSymbol(QChar c)
    {
        if (m_token.kind != Token::Symbol || m_token.text != QString(c)) return false;
        advance();
        return true;
    }

    void expectSymbol(QChar c)
    {
        if (!acceptSymbol(c)) fail(QStringLiteral("'%1' expected").arg(c));
    }

    QString name()
    {
        // Bare words count as names too, so keywords may name tables and fields.
        if (m_token.kind != Token::Identifier && m_token.kind != Token::Word) fail(QStringLiteral("name expected"));
        return take().text;
    }

    QString text()
    {
        // Double-quoted text is accepted as text as well as single-quoted.
        if (m_token.kind != Token::Text && m_token.kind != Token::Identifier) fail(QStringLiteral("text expected"));
        return take().text;
    }

    int number()
    {
        if (m_token.kind != Token::Number) fail(QStringLiteral("number expected"));
        // toInt gives 0 for a token it cannot read whole, such as "1.5".
        return take().text.toInt();
    }

    [[noreturn]] void fail(const QString& why) const
    {
        throw EngineError(SqlError, QStringLiteral("Script error on line %1 near '%2': %3")
                                        .arg(m_line)
                                        .arg(m_token.text, why));
    }

private:
    void advance()
    {
        const int n = int(m_text.size());
        while (m_pos < n) {
            const QChar c = m_text[m_pos];
            if (c == '\n') {
                ++m_line;
                ++m_pos;
            } else if (c.isSpace()) {
                ++m_pos;
            } else if (c == '-' && m_pos + 1 < n && m_text[m_pos + 1] == '-') {
                while (m_pos < n && m_text[m_pos] != '\n') ++m_pos;
            } else if (c == '/' && m_pos + 1 < n && m_text[m_pos + 1] == '*') {
                const int end = m_text.indexOf(QStringLiteral("*/"), m_pos + 2);
                const int stop = end < 0 ? n : end + 2;
                m_line += int(m_text.mid(m_pos, stop - m_pos).count('\n'));
                m_pos = stop;
            } else {
                break;
            }
        }
        if (m_pos >= n) {
            m_token = {Token::End, QString()};
            return;
        }
        const QChar c = m_text[m_pos];
        // A doubled quote inside stands for one quote: 'it''s' reads as it's.
        if (c == '"' || c == '\'') {
            QString value;
            ++m_pos;
            while (m_pos < n) {
                if (m_text[m_pos] == c) {
                    if (m_pos + 1 < n && m_text[m_pos + 1] == c) {
                        value += c;
                        m_pos += 2;
                        continue;
                    }
                    break;
                }
                if (m_text[m_pos] == '\n') ++m_line;
                value += m_text[m_pos++];
            }
            if (m_pos >= n) {
                // The token becomes the opening quote, so the error message shows that quote.
                m_token = {Token::Symbol, QString(c)};
                fail(QStringLiteral("unterminated quote"));
            }
            ++m_pos;
            m_token = {c == '"' ? Token::Identifier : Token::Text, value};
        } else if (c == ':' && m_pos + 1 < n && (m_text[m_pos + 1].isLetter() || m_text[m_pos + 1] == '_')) {
            const int start = ++m_pos;
            while (m_pos < n && (m_text[m_pos].isLetterOrNumber() || m_text[m_pos] == '_')) ++m_pos;
            m_token = {Token::Parameter, m_text.mid(start, m_pos - start)};
        } else if (c.isDigit() || (c == '-' && m_pos + 1 < n && m_text[m_pos + 1].isDigit())) {
            const int start = m_pos++;
            while (m_pos < n && (m_text[m_pos].isDigit() || m_text[m_pos] == '.')) ++m_pos;
            m_token = {Token::Number, m_text.mid(start, m_pos - start)};
        } else if (c.isLetter() || c == '_') {
            const int start = m_pos;
            while (m_pos < n && (m_text[m_pos].isLetterOrNumber() || m_text[m_pos] == '_')) ++m_pos;
            m_token = {Token::Word, m_text.mid(start, m_pos - start)};
        } else {
            m_token = {Token::Symbol, QString(c)};
            ++m_pos;
        }
    }

    const QString& m_text;
    int m_pos = 0;
    int m_line = 1;
    Token m_token;
};

class ScriptRunner {
public:
    ScriptRunner(Database& database, const QString& script, const QVariantMap& params)
        : m_database(database), m_reader(script), m_params(params)
    {
    }

    void run()
    {
        // Empty statements are skipped, and a semicolon is required between statements but not
        // after the last one.
        while (m_reader.peek().kind != Token::End) {
            if (m_reader.acceptSymbol(';')) continue;
            statement();
            if (m_reader.peek().kind != Token::End) m_reader.expectSymbol(';');
        }
        // Creates the last pending table.
        finishTable();
    }

private:
    void statement()
    {
        if (m_reader.acceptWord("drop")) {
            m_reader.expectWord("table");
            bool ifExists = false;
            if (m_reader.acceptWord("if")) {
                m_reader.expectWord("exists");
                ifExists = true;
            }
            const QString name = m_reader.name();
            // The pending table is created first, so a script can drop a table it has just
            // defined.
            finishTable();
            if (!m_database.tableExists(name)) {
                if (!ifExists) throw EngineError(TableNotFound, QStringLiteral("Table %1 does not exist").arg(name));
                return;
            }
            m_database.dropTable(name);
        } else if (m_reader.acceptWord("create")) {
            // Modifiers may come in any order and may repeat; a following TABLE ignores them.
            bool unique = false;
            bool nocase = false;
            while (true) {
                if (m_reader.acceptWord("unique")) unique = true;
                else if (m_reader.acceptWord("nocase")) nocase = true;
                else break;
            }
            if (m_reader.acceptWord("table")) createTable();
            else if (m_reader.acceptWord("index")) createIndex(unique, nocase);
            else m_reader.fail(QStringLiteral("TABLE or INDEX expected"));
        } else if (m_reader.acceptWord("alter")) {
            m_reader.expectWord("table");
            // Must name the pending table, if there is one.
            const QString name = currentTableNamed(m_reader.name());
            m_reader.expectWord("encrypted");
            m_reader.expectWord("with");
            if (m_reader.peek().kind == Token::Parameter) {
                const QString param = m_reader.take().text;
                if (!m_params.contains(param)) m_reader.fail(QStringLiteral("parameter %1 has no value").arg(param));
                // A parameter must be present in params, and its value is taken as UTF-8 text.
                m_password = m_params.value(param).toString().toUtf8();
            } else {
                m_password = m_reader.text().toUtf8();
            }
            if (m_password.isEmpty()) m_reader.fail(QStringLiteral("a table password must not be empty"));
            m_reader.acceptWord("nobackup");
            // With no pending table, a table kept through IF NOT EXISTS has its password
            // discarded; otherwise the statement is an error.
            if (!m_pending) {
                if (name.compare(m_keptTable, Qt::CaseInsensitive) == 0) m_password.clear();  // kept as it is
                else m_reader.fail(QStringLiteral("table %1 is not being defined").arg(name));
            }
        } else {
            m_reader.fail(QStringLiteral("statement expected"));
        }
    }

    bool ifNotExists()
    {
        if (!m_reader.acceptWord("if")) return false;
        m_reader.expectWord("not");
        m_reader.expectWord("exists");
        return true;
    }

    // When `descending` is given, each field's DESC/ASC choice is added to it in field order.
    QStringList fieldList(QList<bool>* descending = nullptr)
    {
        QStringList fields;
        m_reader.expectSymbol('(');
        do {
            fields << m_reader.name();
            bool desc = false;
            if (m_reader.acceptWord("desc")) desc = true;
            else m_reader.acceptWord("asc");
            if (descending) *descending << desc;
        } while (m_reader.acceptSymbol(','));
        m_reader.expectSymbol(')');
        return fields;
    }

    void skipCompress()
    {
        // COMPRESS and the name after it are read and ignored.
        if (m_reader.acceptWord("compress")) m_reader.name();
    }

    FieldDef column()
    {
        FieldDef f;
        f.name = m_reader.name();
        const QString typeName = m_reader.name().toUpper();
        // CHAR, VARCHAR, INT and BOOL are accepted alongside the names fieldTypeFromName knows.
        if (typeName == QLatin1String("CHAR") || typeName == QLatin1String("VARCHAR")) f.type = FieldType::String;
        else if (typeName == QLatin1String("INT")) f.type = FieldType::Integer;
        else if (typeName == QLatin1String("BOOL")) f.type = FieldType::Boolean;
        else if (auto t = fieldTypeFromName(typeName)) f.type = *t;
        else m_reader.fail(QStringLiteral("unknown type"));
        if (m_reader.acceptSymbol('(')) {
            const int first = m_reader.number();
            int second = 0;
            if (m_reader.acceptSymbol(',')) second = m_reader.number();
            m_reader.expectSymbol(')');
            // For Decimal the second number is the scale and the first is dropped; for other types
            // the first is the size: VARCHAR(40) gives size 40, DECIMAL(10,2) scale 2.
            if (f.type == FieldType::Decimal) f.scale = second;
            else f.size = first;
        }
        if (f.type == FieldType::String && f.size <= 0) m_reader.fail(QStringLiteral("a text field needs a width"));
        while (true) {
            if (m_reader.acceptWord("not")) {
                m_reader.expectWord("null");
                f.required = true;
            } else if (m_reader.acceptWord("charcase")) {
                m_reader.expectWord("upper");
                f.upperCase = true;
            } else if (m_reader.acceptWord("default")) {
                const Token value = m_reader.take();
                // Numbers become doubles whatever the field type.
                if (value.kind == Token::Number) f.defaultValue = value.text.toDouble();
                else if (value.kind == Token::Word && value.text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
                    f.defaultValue = true;
                else if (value.kind == Token::Word && value.text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
                    f.defaultValue = false;
                else if (value.kind == Token::Text || value.kind == Token::Identifier) {
                    // DEFAULT "true" as the original dialect writes flags.
                    if (f.type == FieldType::Boolean) f.defaultValue = value.text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
                    else f.defaultValue = value.text;
                } else m_reader.fail(QStringLiteral("default value expected"));
            } else if (m_reader.acceptWord("description")) {
                f.description = m_reader.text();
            } else {
                break;
            }
        }
        return f;
    }

    void createTable()
    {
        // A table still pending is created before this one is read, so tables are created in
        // script order.
        finishTable();
        const bool skipExisting = ifNotExists();
        TableDef def;
        m_keptTable.clear();
        def.name = m_reader.name();
        m_reader.expectSymbol('(');
        do {
            bool nocase = false;
            bool desc = false;
            while (true) {
                // NOCASE and DESC prefixes are valid only before PRIMARY KEY; before a column they
                // fail.
                if (m_reader.acceptWord("nocase")) nocase = true;
                else if (m_reader.acceptWord("desc")) desc = true;
                else break;
            }
            if (m_reader.acceptWord("primary")) {
                m_reader.expectWord("key");
                def.primaryKey.fields = fieldList();
                def.primaryKey.caseInsensitive = nocase;
                def.primaryKey.descending = desc;
                def.primaryKey.unique = true;
                skipCompress();
            } else {
                if (nocase || desc) m_reader.fail(QStringLiteral("PRIMARY KEY expected"));
                def.fields << column();
            }
        } while (m_reader.acceptSymbol(','));
        m_reader.expectSymbol(')');
        // Table options may come in any order, and a repeated one overwrites the earlier value.
        while (true) {
            if (m_reader.acceptWord("description")) {
                def.description = m_reader.text();
            } else if (m_reader.acceptWord("blob")) {
                m_reader.expectWord("block");
                m_reader.expectWord("size");
                def.properties[QStringLiteral("BLOB BLOCK SIZE")] = QString::number(m_reader.number());
            } else if (m_reader.acceptWord("language")) {
                def.properties[QStringLiteral("LANGUAGE")] = m_reader.text();
            } else if (m_reader.acceptWord("sort")) {
                def.properties[QStringLiteral("SORT")] = m_reader.text();
            } else if (m_reader.acceptWord("user")) {
                m_reader.expectWord("major");
                m_reader.expectWord("version");
                def.properties[QStringLiteral("USER MAJOR VERSION")] = QString::number(m_reader.number());
            } else if (m_reader.acceptWord("file")) {
                def.fileName = m_reader.text();
            } else {
                break;
            }
        }
        for (const auto& key : def.primaryKey.fields)
            if (def.fieldIndex(key) < 0) m_reader.fail(QStringLiteral("unknown key field %1").arg(key));
        m_keptTable.clear();
        // Existence is checked by the data file name, not by the table name.
        if (m_database.tableExists(def.dataFileName())) {
            if (skipExisting) {
                m_keptTable = def.name;
                return;
            }
            throw EngineError(TableExists, QStringLiteral("Table %1 already exists").arg(def.name));
        }
        // Nothing is created yet: indexes and a password may still follow.
        m_pending = def;
    }

    void createIndex(bool unique, bool nocase)
    {
        const bool skipExisting = ifNotExists();
        IndexDef index;
        index.name = m_reader.name();
        index.unique = unique;
        index.caseInsensitive = nocase;
        m_reader.expectWord("on");
        const QString table = currentTableNamed(m_reader.name());
        QList<bool> descending;
        index.fields = fieldList(&descending);
        // The whole index counts as descending when any of its fields is DESC.
        index.descending = descending.contains(true);
        skipCompress();
        if (m_reader.acceptWord("where")) {
            // The rest of the statement is a filter over the table's fields.
            QStringList parts;
            // The filter's tokens are joined with spaces, identifiers in brackets and texts
            // re-quoted with doubled quotes: WHERE "Amount" > 0 becomes [Amount] > 0. Comments are
            // dropped.
            while (m_reader.peek().kind != Token::End &&
                   !(m_reader.peek().kind == Token::Symbol && m_reader.peek().text == QLatin1String(";"))) {
                const Token t = m_reader.take();
                parts << (t.kind == Token::Identifier ? QStringLiteral("[%1]").arg(t.text)
                          : t.kind == Token::Text      ? QStringLiteral("'%1'").arg(QString(t.text).replace('\'', "''"))
                                                       : t.text);
            }
            index.condition = parts.join(' ');
        }
        // Without a pending table, the index is read but not applied.
        if (!m_pending) return;  // the table existed and was kept
        for (const auto& f : index.fields)
            if (m_pending->fieldIndex(f) < 0) m_reader.fail(QStringLiteral("unknown field %1").arg(f));
        // Index names are compared without regard to case; IF NOT EXISTS turns a duplicate into a
        // no-op.
        for (const auto& existing : m_pending->indexes)
            if (existing.name.compare(index.name, Qt::CaseInsensitive) == 0) {
                if (skipExisting) return;
                m_reader.fail(QStringLiteral("index %1 already exists").arg(index.name));
            }
        Q_UNUSED(table);
        m_pending->indexes << index;
    }

    QString currentTableNamed(const QString& name)
    {
        // With no pending table, any name is accepted here.
        if (m_pending && m_pending->name.compare(name, Qt::CaseInsensitive) != 0)
            m_reader.fail(QStringLiteral("statement for %1 while %2 is being defined").arg(name, m_pending->name));
        return name;
    }

    void finishTable()
    {
        if (!m_pending) return;
        // The state is cleared before createTable runs, so neither the definition nor its password
        // carries over to the next table.
        TableDef def = *m_pending;
        const QByteArray password = m_password;
        m_pending.reset();
        m_password.clear();
        m_database.createTable(def, password);
    }

    Database& m_database;
    ScriptReader m_reader;
    QVariantMap m_params;
    std::optional<TableDef> m_pending;
    QByteArray m_password;
    QString m_keptTable;  // created before and left alone through IF NOT EXISTS
};

}  // namespace

void runScript(Database& database, const QString& script, const QVariantMap& params)
{
    // Statements before an error have already been applied, so tables created or dropped before a
    // throw stay that way.
    ScriptRunner(database, script, params).run();
}

}  // namespace engine
