/*
 * Translates a filter expression into an SQL condition by recursive descent. OR binds loosest,
 * then AND, then NOT, then comparisons between operands. Field names, bracketed or bare, are
 * checked against the table definition and quoted. Texts, numbers and true/false become '?'
 * parameters collected in order, or SQL literals in inline mode. Flag fields are wrapped in
 * COALESCE so that NULL reads as false, and any error throws InvalidValue with a 1-based position.
 */
#include "platform/engine/filter_expression.h"

#include "platform/engine/engine_error.h"
#include "platform/engine/sql_text.h"

namespace engine {

namespace {

// Holds references to the text and the table, so both must outlive the parser; each parser serves
// a single parse().
class FilterParser {
public:
    FilterParser(const QString& text, const TableDef& table, bool inlineValues = false)
        : m_text(text), m_table(table), m_inline(inlineValues)
    {
    }

    FilterSql parse()
    {
        FilterSql result;
        skipSpace();
        // A blank expression gives an empty condition and no parameters, meaning no filter.
        if (m_pos >= m_text.size()) return result;
        result.condition = orExpression();
        skipSpace();
        // Text left over after a complete expression, such as a stray ')', is an error rather than
        // being ignored.
        if (m_pos < m_text.size()) fail(QStringLiteral("unexpected text"));
        result.params = m_params;
        return result;
    }

private:
    struct Operand {
        QString sql;
        bool isFlag = false;  // a flag field standing alone is a condition
        QVariant value;       // set for literal values
    };

    [[noreturn]] void fail(const QString& why) const
    {
        // Adding 1 to m_pos makes the position 1-based, and the message repeats the whole
        // expression.
        throw EngineError(InvalidValue, QStringLiteral("Filter expression error at position %1 (%2): %3")
                                            .arg(m_pos + 1)
                                            .arg(why, m_text));
    }

    void skipSpace()
    {
        while (m_pos < m_text.size() && m_text[m_pos].isSpace()) ++m_pos;
    }

    bool keyword(const char* word)
    {
        skipSpace();
        const QLatin1String w(word);
        // Matches case-insensitively and only as a whole word, so "order" does not match "or",
        // because the next character is a letter.
        if (m_text.mid(m_pos, w.size()).compare(w, Qt::CaseInsensitive) != 0) return false;
        const int end = m_pos + int(w.size());
        if (end < m_text.size() && (m_text[end].isLetterOrNumber() || m_text[end] == '_')) return false;
        m_pos = end;
        return true;
    }

    bool symbol(const QString& s)
    {
        skipSpace();
        // An exact match with no word-boundary check, which is why the longer operators have to be
        // tried first.
        if (m_text.mid(m_pos, s.size()) != s) return false;
        m_pos += int(s.size());
        return true;
    }

    QString condition(const Operand& operand) const
    {
        // A flag standing alone becomes a test against 0 with NULL read as 0, so "[Trx Open]"
        // holds only for a stored non-zero value.
        return operand.isFlag ? QStringLiteral("(COALESCE(%1, 0) <> 0)").arg(operand.sql) : operand.sql;
    }

    QString orExpression()
    {
        QString sql = andExpression();
        while (keyword("or")) sql = QStringLiteral("(%1 OR %2)").arg(sql, andExpression());
        return sql;
    }

    QString andExpression()
    {
        QString sql = notExpression();
        while (keyword("and")) sql = QStringLiteral("(%1 AND %2)").arg(sql, notExpression());
        return sql;
    }

    QString notExpression()
    {
        // Recurses so that "not not x" nests. NOT binds tighter than AND, so "not a and b" gives
        // "((NOT a) AND b)".
        if (keyword("not")) return QStringLiteral("(NOT %1)").arg(notExpression());
        return comparison();
    }

    QString comparison()
    {
        const Operand left = operand();
        if (keyword("is")) {
            const bool negated = keyword("not");
            if (!keyword("null")) fail(QStringLiteral("NULL expected"));
            // IS [NOT] NULL tests the raw column without COALESCE, so a flag's NULL is still found
            // as NULL.
            return QStringLiteral("(%1 IS %2NULL)").arg(left.sql, negated ? QStringLiteral("NOT ") : QString());
        }
        // Each two-character operator comes before its one-character prefix, so "<=" is not read
        // as "<" followed by "=".
        static const char* const operators[] = {"<>", "!=", "<=", ">=", "=", "<", ">"};
        for (const char* op : operators) {
            if (symbol(QString::fromLatin1(op))) {
                const Operand right = operand();
                // "flag = TRUE" needs no NULL handling, and its plain form lets an index
                // restricted to true flags serve it.
                const bool plainTrue = QString::fromLatin1(op) == QLatin1String("=") && left.isFlag &&
                                       right.value.typeId() == QMetaType::Bool && right.value.toBool();
                if (plainTrue) return QStringLiteral("(%1 = %2)").arg(left.sql, right.sql);
                // Otherwise each flag side reads NULL as 0, so "[Flag] = FALSE" also matches rows
                // where the flag is NULL.
                const QString l = left.isFlag ? QStringLiteral("COALESCE(%1, 0)").arg(left.sql) : left.sql;
                const QString r = right.isFlag ? QStringLiteral("COALESCE(%1, 0)").arg(right.sql) : right.sql;
                // "!=" is written as SQL's "<>".
                const QString sqlOp = QString::fromLatin1(op) == QLatin1String("!=") ? QStringLiteral("<>")
                                                                                     : QString::fromLatin1(op);
                return QStringLiteral("(%1 %2 %3)").arg(l, sqlOp, r);
            }
        }
        // With no operator, the operand itself is the condition.
        return condition(left);
    }

    Operand fieldOperand(const QString& name)
    {
        // The name is trimmed, so "[ Department ]" finds Department; an unknown name fails.
        const int index = m_table.fieldIndex(name.trimmed());
        if (index < 0) fail(QStringLiteral("unknown field %1").arg(name));
        const FieldDef& f = m_table.fields[index];
        // Only Boolean fields are marked as flags.
        return {quoteIdentifier(f.name), f.type == FieldType::Boolean, {}};
    }

    Operand bound(const QVariant& value)
    {
        // Inline mode writes the value as an SQL literal. The value is kept in the operand in both
        // modes, so comparison can still see a literal TRUE.
        if (m_inline) return {sqlLiteral(value), false, value};
        m_params << value;
        return {QStringLiteral("?"), false, value};
    }

    Operand operand()
    {
        skipSpace();
        if (m_pos >= m_text.size()) fail(QStringLiteral("operand expected"));
        const QChar c = m_text[m_pos];
        if (c == '(') {
            ++m_pos;
            const QString inner = orExpression();
            if (!symbol(QStringLiteral(")"))) fail(QStringLiteral("')' expected"));
            // A parenthesised subexpression is never a flag, so it is not wrapped again.
            return {QStringLiteral("(%1)").arg(inner), false, {}};
        }
        if (c == '[') {
            // A bracketed name runs to the first ']', so it may hold spaces but not ']'.
            const int end = m_text.indexOf(']', m_pos);
            if (end < 0) fail(QStringLiteral("']' expected"));
            const QString name = m_text.mid(m_pos + 1, end - m_pos - 1);
            m_pos = end + 1;
            return fieldOperand(name);
        }
        if (c == '\'' || c == '"') {
            QString value;
            ++m_pos;
            while (true) {
                if (m_pos >= m_text.size()) fail(QStringLiteral("unterminated text"));
                if (m_text[m_pos] == c) {
                    // A doubled quote inside the text stands for one quote: 'O''Brien' gives
                    // O'Brien. Either quote character may enclose a text.
                    if (m_pos + 1 < m_text.size() && m_text[m_pos + 1] == c) {
                        value += c;
                        m_pos += 2;
                        continue;
                    }
                    ++m_pos;
                    break;
                }
                value += m_text[m_pos++];
            }
            return bound(value);
        }
        if (c.isDigit() || ((c == '-' || c == '.') && m_pos + 1 < m_text.size() && m_text[m_pos + 1].isDigit())) {
            const int start = m_pos++;
            while (m_pos < m_text.size() && (m_text[m_pos].isDigit() || m_text[m_pos] == '.')) ++m_pos;
            bool ok = false;
            const double number = m_text.mid(start, m_pos - start).toDouble(&ok);
            if (!ok) fail(QStringLiteral("bad number"));
            return bound(number);
        }
        // true, false and null are tried before bare names, so a field called True has to be
        // written in brackets.
        if (keyword("true")) return bound(true);
        if (keyword("false")) return bound(false);
        // NULL is written into the SQL, not bound.
        if (keyword("null")) return {QStringLiteral("NULL"), false, {}};
        if (c.isLetter() || c == '_') {
            const int start = m_pos;
            while (m_pos < m_text.size() && (m_text[m_pos].isLetterOrNumber() || m_text[m_pos] == '_')) ++m_pos;
            // A bare name takes letters, digits and underscores only; any other name must be
            // bracketed.
            return fieldOperand(m_text.mid(start, m_pos - start));
        }
        fail(QStringLiteral("unexpected character"));
    }

    const QString& m_text;
    const TableDef& m_table;
    bool m_inline = false;
    int m_pos = 0;
    QVariantList m_params;
};

}  // namespace

FilterSql compileFilter(const QString& expression, const TableDef& table)
{
    // The values are bound in the order they appear in the expression.
    return FilterParser(expression, table).parse();
}

QString compileFilterInline(const QString& expression, const TableDef& table)
{
    // Only the condition is returned; no parameters are collected in inline mode.
    return FilterParser(expression, table, true).parse().condition;
}

}  // namespace engine
