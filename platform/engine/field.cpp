/*
 * Converts values set on a data set's current row into the stored form of each field type, and
 * reads them back in the forms callers ask for. Field::setValue requires the owning DataSet to be
 * editing, runs normalized() and writes straight into the owner's m_values before notifying it;
 * the readers look at the same vector in place. normalized() turns empty text and empty bytes into
 * NULL, turns dates and times into canonical day counts through daysOf, and refuses values it
 * cannot convert with InvalidValue.
 */
#include "platform/engine/field.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/engine/data_set.h"
#include "platform/engine/day_count.h"
#include "platform/engine/engine_error.h"
#include "platform/engine/stored_text.h"
#include "platform/text/text_rules.h"

namespace engine {

// Both an invalid QVariant and a valid one holding a null, such as a null QString, count as NULL.
bool isNullValue(const QVariant& value)
{
    return !value.isValid() || value.isNull();
}

// The display properties start from the definition: the field name as label, the definition's
// required flag as mark, and the field's own index as its place among the columns.
Field::Field(DataSet& owner, int index, FieldDef def) : m_owner(owner), m_index(index), m_def(std::move(def))
{
    displayLabel = m_def.name;
    requiredMark = m_def.required;
    displayIndex = index;
}

namespace {

// Shows the offending value as text in the message; it is noreturn, so callers need no return
// after calling it.
[[noreturn]] void invalid(const FieldDef& def, const QVariant& value)
{
    throw EngineError(InvalidValue,
                      QStringLiteral("'%1' is not a valid value for field '%2'").arg(value.toString(), def.name));
}

// Case-insensitive and blind to surrounding blanks: " Yes " gives true and "0" gives false, while
// anything else, such as "maybe", gives no value, which normalized turns into InvalidValue.
std::optional<bool> boolFromText(const QString& text)
{
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("true") || t == QLatin1String("t") || t == QLatin1String("y") ||
        t == QLatin1String("yes") || t == QLatin1String("1"))
        return true;
    if (t == QLatin1String("false") || t == QLatin1String("f") || t == QLatin1String("n") ||
        t == QLatin1String("no") || t == QLatin1String("0"))
        return false;
    return std::nullopt;
}

// A QDateTime, QDate or QTime goes through its own day-count conversion. Any other value must
// convert to a number, which is passed through canonicalDays so that the same minute always has
// the same bits.
double daysOf(const FieldDef& def, const QVariant& value)
{
    switch (value.typeId()) {
        case QMetaType::QDateTime:
            return toDays(value.toDateTime());
        case QMetaType::QDate:
            return toDays(value.toDate());
        case QMetaType::QTime:
            return timeToDays(value.toTime());
        default: {
            bool ok = false;
            const double days = value.toDouble(&ok);
            if (!ok) invalid(def, value);
            return canonicalDays(days);
        }
    }
}

// A character that shows as nothing or as a break: controls, line and paragraph
// separators, and format characters (a byte-order mark, a zero-width space, a
// direction override ...), also those beyond the first 65,536.
bool isInvisibleCharacter(char32_t c)
{
    // QChar::category takes a char32_t here, so characters beyond the first 65,536 are classified
    // as well.
    const auto category = QChar::category(c);
    return category == QChar::Other_Control || category == QChar::Separator_Line ||
           category == QChar::Separator_Paragraph || category == QChar::Other_Format;
}

}  // namespace

QString keyText(const FieldDef& def, const QString& text)
{
    // Two keys that look alike must be one key: blanks around it are no part of it,
    // and characters that show as nothing or as a break are refused.
    const QList<uint> characters = text.toUcs4();
    // Checks whole code points from toUcs4 rather than UTF-16 units, so a format character outside
    // the first 65,536 is seen as one character and not as two surrogates.
    if (std::any_of(characters.cbegin(), characters.cend(), [](uint c) { return isInvisibleCharacter(c); }))
        throw EngineError(InvalidValue, QStringLiteral("The value of field '%1' cannot hold control characters such "
                                                       "as tabs or line breaks.  Please type letters, digits and "
                                                       "punctuation only.")
                                            .arg(def.name));
    // Only the blanks at the ends are removed; blanks inside, as in "A B", stay.
    return text::withoutSurroundingBlanks(text);
}

QVariant Field::normalized(const QVariant& value) const
{
    if (isNullValue(value)) return {};
    switch (m_def.type) {
        case FieldType::String:
        case FieldType::Memo: {
            // Bytes are decoded with storedText, the way the file holds text; any other value goes
            // through QVariant's text conversion.
            QString text = value.typeId() == QMetaType::QByteArray ? storedText(value.toByteArray())
                                                                   : value.toString();
            // The key rule runs before the cut, so blanks trimmed from the ends do not use up the
            // width. Upper-casing keeps the length, so it cannot change what the cut keeps.
            if (m_def.key) text = keyText(m_def, text);
            if (m_def.upperCase) text = text::toUpperSameLength(text);
            // Cut last, after every change of the text.
            if (m_def.type == FieldType::String && m_def.size > 0) text = text::cutToWidth(text, m_def.size);
            // A text that ends up empty, including a key made only of blanks, is stored as NULL,
            // so a required field left blank still counts as empty.
            return text.isEmpty() ? QVariant() : QVariant(text);
        }
        case FieldType::Blob: {
            // A string given for a blob is stored as its UTF-8 bytes.
            const QByteArray bytes = value.typeId() == QMetaType::QString ? value.toString().toUtf8() : value.toByteArray();
            return bytes.isEmpty() ? QVariant() : QVariant(bytes);
        }
        case FieldType::Boolean: {
            // Text is read as a word: empty text is NULL, and any other text must be one of
            // boolFromText's words.
            if (value.typeId() == QMetaType::QString) {
                if (value.toString().isEmpty()) return {};
                const auto flag = boolFromText(value.toString());
                if (!flag) invalid(m_def, value);
                return *flag;
            }
            bool ok = false;
            const qint64 number = value.toLongLong(&ok);
            // A bool is taken as it is. Any other value must convert to an integer, and then any
            // non-zero number is true, so 2 reads as true and 0 as false.
            if (value.typeId() != QMetaType::Bool && !ok) invalid(m_def, value);
            return value.typeId() == QMetaType::Bool ? value.toBool() : number != 0;
        }
        case FieldType::SmallInt:
        case FieldType::Integer:
        case FieldType::AutoInc: {
            // Only an all-blank text is NULL. The number must be finite and whole, so "12" and
            // 12.0 both give 12, while "12.5" is refused.
            if (value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty()) return {};
            bool ok = false;
            const double number = value.toDouble(&ok);
            if (!ok || !std::isfinite(number) || number != std::floor(number)) invalid(m_def, value);
            return QVariant(qint64(number));
        }
        case FieldType::Float:
        case FieldType::Decimal: {
            if (value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty()) return {};
            bool ok = false;
            double number = value.toDouble(&ok);
            if (!ok || !std::isfinite(number)) invalid(m_def, value);
            if (m_def.type == FieldType::Decimal) {
                // Rounds to the field's scale: with scale 2, 3.14159 becomes round(314.159) / 100
                // = 3.14.
                const double scale = std::pow(10.0, m_def.scale);
                number = std::round(number * scale) / scale;
            }
            return number;
        }
        case FieldType::Timestamp:
            if (value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty()) return {};
            return daysOf(m_def, value);
        case FieldType::Date:
            if (value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty()) return {};
            // Drops the time of day, so 45000.75 becomes 45000.
            return std::floor(daysOf(m_def, value));
        case FieldType::Time: {
            if (value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty()) return {};
            const double days = daysOf(m_def, value);
            // From a date-time only the fraction, the time of day, is kept, and it is
            // canonicalised again: 45000.25 gives 0.25. Other values stay as daysOf returned them.
            return value.typeId() == QMetaType::QDateTime ? canonicalDays(days - std::floor(days)) : days;
        }
    }
    // Reached only for a type value outside the cases above, which is then kept unchanged.
    return value;
}

QVariant Field::value() const
{
    return currentValue();
}

const QVariant& Field::currentValue() const
{
    // Read in place: the accessors below run for every value of a walk over many rows.
    static const QVariant null;
    // Reads the owner's vector directly. An index past its end, as when the data set holds no row
    // values, gives the shared static null.
    const auto& values = m_owner.m_values;
    return m_index < values.size() ? values[m_index] : null;
}

void Field::setValue(const QVariant& value)
{
    // Nothing is stored unless the owner is in edit or insert mode.
    if (!m_owner.isEditing())
        throw EngineError(InvalidState, QStringLiteral("Data set is not in edit or insert mode"));
    // The value is stored already normalized, so every reader sees the field's own form. If
    // normalized throws, nothing is written and the owner is not notified.
    m_owner.m_values[m_index] = normalized(value);
    m_owner.notifyContentChanged();
}

bool Field::isNull() const
{
    return isNullValue(value());
}

void Field::clear()
{
    setValue(QVariant());
}

QString Field::asString() const
{
    const QVariant& v = currentValue();
    const int type = v.typeId();
    const bool textField = m_def.type != FieldType::Boolean && m_def.type != FieldType::Blob;
    // The text of a field that is neither a flag nor a blob is returned from the stored QString,
    // with no conversion.
    if (type == QMetaType::QString && textField) return *static_cast<const QString*>(v.constData());
    if (type == QMetaType::UnknownType || isNullValue(v)) return {};
    if (m_def.type == FieldType::Boolean) return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    if (m_def.type == FieldType::Blob) return storedText(v.toByteArray());
    // Other forms use QVariant's text conversion: a stored qint64 12 gives "12", and a day count
    // gives its number.
    return v.toString();
}

qint64 Field::asInteger() const
{
    const QVariant& v = currentValue();
    // A stored qint64 is read directly. Any other form falls back to QVariant's conversion, which
    // gives 0 for NULL.
    if (v.typeId() == QMetaType::LongLong) return *static_cast<const qint64*>(v.constData());
    return v.toLongLong();
}

double Field::asFloat() const
{
    // The forms the fields' values take, without QVariant's general conversion.
    const QVariant& v = currentValue();
    switch (v.typeId()) {
        case QMetaType::Double:
            return *static_cast<const double*>(v.constData());
        case QMetaType::LongLong:
            return double(*static_cast<const qint64*>(v.constData()));
        case QMetaType::Bool:
            return *static_cast<const bool*>(v.constData()) ? 1.0 : 0.0;
        case QMetaType::UnknownType:
            return 0.0;  // NULL
        default:
            // Texts and any other forms use QVariant's general conversion.
            return v.toDouble();
    }
}

bool Field::asBoolean() const
{
    const QVariant& v = currentValue();
    // A stored bool is read directly; numbers and texts go through QVariant's conversion.
    if (v.typeId() == QMetaType::Bool) return *static_cast<const bool*>(v.constData());
    return v.toBool();
}

}  // namespace engine
