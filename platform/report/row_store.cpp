#include "platform/report/row_store.h"

#include <QDateTime>

#include "platform/engine/day_count.h"
#include "platform/engine/field.h"
#include "platform/engine/query.h"
#include "platform/engine/table.h"

namespace report {

RowStore::RowStore(const QStringList& columns) : m_columns(columns)
{
    for (int i = 0; i < m_columns.size(); ++i) m_index.insert(m_columns[i].toLower(), i);
}

int RowStore::columnIndex(const QString& name) const
{
    return m_index.value(name.toLower(), -1);
}

void RowStore::reserve(int rows)
{
    m_cells.reserve(size_t(rows) * size_t(m_columns.size()));
}

void RowStore::appendRow(const QVariantList& values)
{
    QVariantList padded = values;
    while (padded.size() < m_columns.size()) padded.append(QVariant());
    appendRow(padded.constData());
}

void RowStore::appendRow(const QVariant* values)
{
    for (int c = 0; c < m_columns.size(); ++c) {
        const QVariant& v = values[c];
        Cell cell{};
        if (engine::isNullValue(v)) {
            cell.kind = Kind::Null;
        } else {
            switch (v.typeId()) {
                case QMetaType::Bool:
                    cell.kind = Kind::Bool;
                    cell.integer = v.toBool() ? 1 : 0;
                    break;
                case QMetaType::Int:
                case QMetaType::UInt:
                case QMetaType::LongLong:
                case QMetaType::ULongLong:
                case QMetaType::Short:
                case QMetaType::UShort:
                    cell.kind = Kind::Integer;
                    cell.integer = v.toLongLong();
                    break;
                case QMetaType::Double:
                case QMetaType::Float:
                    cell.kind = Kind::Number;
                    cell.number = v.toDouble();
                    break;
                case QMetaType::QDateTime:
                    cell.kind = Kind::Number;
                    cell.number = engine::toDays(v.toDateTime());
                    break;
                case QMetaType::QByteArray:
                default: {
                    const QString text = v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray())
                                                                              : v.toString();
                    cell.kind = Kind::Text;
                    cell.text.offset = quint32(m_texts.size());
                    cell.text.length = quint32(text.size());
                    m_texts.append(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()));
                    break;
                }
            }
        }
        m_cells.push_back(cell);
    }
}

bool RowStore::isNull(int row, int column) const
{
    return cell(row, column).kind == Kind::Null;
}

QVariant RowStore::value(int row, int column) const
{
    const Cell& c = cell(row, column);
    switch (c.kind) {
        case Kind::Null: return {};
        case Kind::Bool: return c.integer != 0;
        case Kind::Integer: return c.integer;
        case Kind::Number: return c.number;
        case Kind::Text:
            return QString(reinterpret_cast<const QChar*>(m_texts.data() + c.text.offset), qsizetype(c.text.length));
    }
    return {};
}

RowStore rowsOfDataSet(engine::DataSet& dataSet)
{
    QStringList names;
    for (const auto& field : dataSet.fields()) names << field->name();
    RowStore rows(names);

    auto* query = qobject_cast<engine::Query*>(&dataSet);
    auto* table = qobject_cast<engine::Table*>(&dataSet);
    const bool hadRow = dataSet.hasCurrentRow();
    const qint64 rowId = dataSet.currentRowId();
    const int position = query ? query->currentPosition() : -1;
    if (query) rows.reserve(query->rowCount());

    auto restore = [&] {
        if (!hadRow) return;
        if (table) {
            table->gotoRow(rowId);
        } else {
            dataSet.first();
            if (position > 0) dataSet.moveBy(position);
        }
    };
    dataSet.disableControls();
    try {
        for (dataSet.first(); !dataSet.eof(); dataSet.next()) rows.appendRow(dataSet.currentValues().constData());
        restore();
    } catch (...) {
        dataSet.enableControls();
        throw;
    }
    dataSet.enableControls();
    return rows;
}

}  // namespace report
