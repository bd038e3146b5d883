/*
 * Builds and reads SQL text without a full parser. quoteIdentifier and sqlLiteral produce pieces
 * of statement text. tablesNamedIn splits a statement into tokens and collects the plain table
 * names that follow FROM, JOIN, INTO and UPDATE, plus the other names in a FROM list. The
 * tokenizer drops spaces and comments, and it keeps each quoted literal or identifier as one token
 * with its doubled quotes folded, so a keyword inside a string or a quoted name is never taken as
 * a keyword.
 */
#include "platform/engine/sql_text.h"

#include <QSet>

namespace engine {

QString quoteIdentifier(const QString& identifier)
{
    // Built in one allocation: every statement text names its columns through here.
    QString quoted;
    quoted.reserve(identifier.size() + 2);
    quoted += u'"';
    for (const QChar ch : identifier) {
        // A double quote inside the name is doubled, the SQL escape for it, so a"b becomes "a""b".
        if (ch == u'"') quoted += u'"';
        quoted += ch;
    }
    quoted += u'"';
    return quoted;
}

QString sqlLiteral(const QVariant& value)
{
    // An invalid QVariant and a typed null both give the bare keyword NULL.
    if (!value.isValid() || value.isNull()) return QStringLiteral("NULL");
    switch (value.typeId()) {
        case QMetaType::Bool:
            // Flags are written as 1 and 0, the same form toStorage gives them for binding.
            return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
            // All three integer types pass through toLongLong, so an unsigned value keeps its full
            // magnitude.
            return QString::number(value.toLongLong());
        case QMetaType::Double:
            // Seventeen significant digits are enough for a double to read back as the same value;
            // 0.1 is written as 0.10000000000000001.
            return QString::number(value.toDouble(), 'g', 17);
        default: {
            QString text = value.toString();
            // Every other type goes through its text form with each single quote doubled, so it's
            // becomes 'it''s'.
            text.replace('\'', QStringLiteral("''"));
            return '\'' + text + '\'';
        }
    }
}

namespace {

// A token's text has its enclosing quotes or brackets removed for Literal and Identifier, and is
// the raw characters for Word and Symbol.
struct Token {
    enum Kind { Word, Identifier, Symbol, Literal } kind;
    QString text;
};

QList<Token> tokenize(const QString& sql)
{
    QList<Token> tokens;
    const int n = int(sql.size());
    int i = 0;
    // Reads from the opening character at i to the matching close. A doubled close character
    // stands for one of itself and does not end the token, so [a]]b] gives the identifier a]b. An
    // unclosed quote runs to the end of the text.
    auto quoted = [&](QChar close, Token::Kind kind) {
        QString text;
        ++i;
        while (i < n) {
            if (sql[i] == close) {
                if (i + 1 < n && sql[i + 1] == close) {
                    text += close;
                    i += 2;
                    continue;
                }
                ++i;
                break;
            }
            text += sql[i++];
        }
        tokens << Token{kind, text};
    };
    while (i < n) {
        const QChar c = sql[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            while (i < n && sql[i] != '\n') ++i;
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            const int end = sql.indexOf(QStringLiteral("*/"), i + 2);
            // An unterminated block comment swallows the rest of the text.
            i = end < 0 ? n : end + 2;
        } else if (c == '\'') {
            quoted('\'', Token::Literal);
        } else if (c == '"') {
            quoted('"', Token::Identifier);
        } else if (c == '`') {
            quoted('`', Token::Identifier);
        } else if (c == '[') {
            quoted(']', Token::Identifier);
        } else if (c.isLetter() || c == '_') {
            // A word starts with a letter or underscore and goes on through letters, digits,
            // underscores and dollar signs.
            const int start = i;
            while (i < n && (sql[i].isLetterOrNumber() || sql[i] == '_' || sql[i] == '$')) ++i;
            tokens << Token{Token::Word, sql.mid(start, i - start)};
        } else {
            // Every other character becomes a one-character Symbol, digits included, so 42 turns
            // into two symbols.
            tokens << Token{Token::Symbol, QString(c)};
            ++i;
        }
    }
    return tokens;
}

bool isWord(const Token& token, const char* word)
{
    // Only a bare Word can match a keyword: a quoted "from" is an Identifier and never does.
    return token.kind == Token::Word && token.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

}  // namespace

QStringList tablesNamedIn(const QString& sql)
{
    // These are words that end a FROM list or cannot be a table name. A bare word equal to one of
    // them, in any case, is never added as a name.
    static const QSet<QString> listEnders = {
        QStringLiteral("where"),  QStringLiteral("group"),     QStringLiteral("order"),  QStringLiteral("having"),
        QStringLiteral("limit"),  QStringLiteral("union"),     QStringLiteral("except"), QStringLiteral("intersect"),
        QStringLiteral("on"),     QStringLiteral("using"),     QStringLiteral("set"),    QStringLiteral("values"),
        QStringLiteral("select"), QStringLiteral("join"),      QStringLiteral("inner"),  QStringLiteral("left"),
        QStringLiteral("cross"),  QStringLiteral("natural"),   QStringLiteral("outer"),  QStringLiteral("default"),
    };
    const QList<Token> tokens = tokenize(sql);
    QStringList names;
    // Adds the token at i only when it is a word or quoted identifier, is not one of listEnders,
    // is not followed by a dot, and is not already listed, ignoring case. For FROM main.t, main is
    // followed by a dot and t is never looked at, so nothing is added.
    auto add = [&](int i) {
        if (i >= tokens.size()) return;
        const Token& t = tokens[i];
        if (t.kind != Token::Word && t.kind != Token::Identifier) return;
        if (t.kind == Token::Word && listEnders.contains(t.text.toLower())) return;
        if (i + 1 < tokens.size() && tokens[i + 1].kind == Token::Symbol && tokens[i + 1].text == QLatin1String("."))
            return;  // schema-qualified: leave it to the caller
        if (!names.contains(t.text, Qt::CaseInsensitive)) names << t.text;
    };
    int depth = 0;
    int fromDepth = -1;  // paren depth of the FROM list being read
    for (int i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        if (t.kind == Token::Symbol) {
            if (t.text == QLatin1String("(")) ++depth;
            else if (t.text == QLatin1String(")")) {
                // The parenthesis that closes the subquery holding the FROM ends its list. In
                // (SELECT a FROM t, u), FROM sits at depth 1, and the ) seen at depth 1 stops the
                // list.
                if (fromDepth == depth) fromDepth = -1;
                --depth;
            } else if (t.text == QLatin1String(",") && fromDepth == depth) {
                // Only a comma at the FROM list's own depth names another table. Commas inside
                // function arguments or subqueries sit deeper and are passed over.
                add(i + 1);
            }
            continue;
        }
        if (isWord(t, "from")) {
            // The depth is remembered so that later commas and closing parentheses can be matched
            // against this list.
            fromDepth = depth;
            add(i + 1);
        } else if (isWord(t, "join") || isWord(t, "into") || isWord(t, "update")) {
            add(i + 1);
        } else if (t.kind == Token::Word && fromDepth == depth && listEnders.contains(t.text.toLower()) &&
                   !isWord(t, "join")) {
            fromDepth = -1;
        }
    }
    return names;
}

}  // namespace engine
