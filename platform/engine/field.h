#pragma once

#include <QString>
#include <QVariant>

#include "platform/engine/table_def.h"

namespace engine {

class DataSet;

// One column of a data set's current row. Setting a value converts it to the
// field's type, applies the key rule to key fields, upper-cases upper-case fields
// (keeping the text's length), cuts texts to the field's width and stores empty
// text as NULL, so that required fields stay required. NULL stays
// apart from false and 0.
class Field {
public:
    Field(DataSet& owner, int index, FieldDef def);

    const FieldDef& def() const { return m_def; }
    const QString& name() const { return m_def.name; }
    FieldType type() const { return m_def.type; }
    int size() const { return m_def.size; }
    int index() const { return m_index; }
    DataSet& dataSet() const { return m_owner; }

    QVariant value() const;  // invalid QVariant for NULL
    void setValue(const QVariant& value);
    bool isNull() const;
    void clear();

    QString asString() const;
    qint64 asInteger() const;
    double asFloat() const;  // date-times as day counts
    bool asBoolean() const;  // NULL reads as false
    void setAsString(const QString& text) { setValue(text); }

    // How screens show the field; the data layer sets these, grids and editors read them.
    QString displayLabel;
    QString displayFormat;
    QString displayValues;  // "Y;N" for flags
    bool visible = true;
    bool requiredMark = false;
    int displayWidth = 0;
    // Place among the columns that screens offer (grids, column chooser, printouts);
    // the table's own order until the data layer sets another. -1 keeps the field out
    // of every column list.
    int displayIndex = -1;

    // Converts a value to the field's type; throws InvalidValue.
    QVariant normalized(const QVariant& value) const;

private:
    const QVariant& currentValue() const;  // a null value while the data set holds no row values

    DataSet& m_owner;
    int m_index;
    FieldDef m_def;
};

bool isNullValue(const QVariant& value);

// A text as a key field holds it: without the blanks around it. Throws InvalidValue
// when it holds a character that shows as nothing or as a break (a tab, a line
// break, NUL, a byte-order mark, a zero-width space ...).
QString keyText(const FieldDef& def, const QString& text);

}  // namespace engine
