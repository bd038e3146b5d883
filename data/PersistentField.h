#pragma once

#include <QString>

#include "platform/engine/data_set.h"
#include "platform/engine/engine_error.h"

// A field that a module declares by name before its table opens, so that callers can
// write `TrxDM->TrxEmployeeID->asString()`. It finds the table's own field object at
// every use (one index check when nothing changed), so it never refers to the field
// object of an earlier opening. The module checks at open that the table has it.
class TPersistentField {
public:
    TPersistentField(const engine::DataSet& dataSet, QString fieldName, engine::FieldType type, int size = 0)
        : m_dataSet(dataSet), m_fieldName(std::move(fieldName)), m_type(type), m_size(size)
    {
    }
    TPersistentField(const TPersistentField&) = delete;
    TPersistentField& operator=(const TPersistentField&) = delete;

    engine::Field* operator->() const { return &Field(); }
    engine::Field& operator*() const { return Field(); }

    // Throws the engine's FieldNotFound when the data set has no such field.
    engine::Field& Field() const
    {
        if (m_index >= 0 && m_index < m_dataSet.fieldCount()) {
            engine::Field& field = m_dataSet.field(m_index);
            if (field.name() == m_fieldName) return field;
        }
        engine::Field& field = m_dataSet.fieldByName(m_fieldName);
        m_index = field.index();
        return field;
    }

    const QString& FieldName() const { return m_fieldName; }

    // Throws when the open data set lacks the field or holds it with another type or
    // width: the program would otherwise read and write the wrong kind of value.
    void CheckDefinition() const
    {
        const engine::FieldDef& def = Field().def();
        if (def.type != m_type || (m_size > 0 && def.size != m_size))
            throw engine::EngineError(engine::InvalidValue,
                                      QStringLiteral("Field '%1' is %2(%3), expected %4(%5)")
                                          .arg(m_fieldName, engine::fieldTypeName(def.type))
                                          .arg(def.size)
                                          .arg(engine::fieldTypeName(m_type))
                                          .arg(m_size));
    }

private:
    const engine::DataSet& m_dataSet;
    QString m_fieldName;
    engine::FieldType m_type;
    int m_size;
    mutable int m_index = -1;
};
