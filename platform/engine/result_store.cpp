#include "platform/engine/result_store.h"

#include <cstring>

#include "platform/engine/engine_error.h"

namespace engine {

namespace {

enum Tag : char { NullTag = 0, IntegerTag = 1, RealTag = 2, TextTag = 3, BlobTag = 4 };

void putVarint(std::vector<char>& out, quint64 value)
{
    while (value >= 0x80) {
        out.push_back(char((value & 0x7f) | 0x80));
        value >>= 7;
    }
    out.push_back(char(value));
}

quint64 getVarint(const char*& in)
{
    quint64 value = 0;
    int shift = 0;
    for (;;) {
        const auto byte = quint8(*in++);
        value |= quint64(byte & 0x7f) << shift;
        if (!(byte & 0x80)) return value;
        shift += 7;
    }
}

quint64 zigzag(qint64 value) { return (quint64(value) << 1) ^ quint64(value >> 63); }
qint64 unzigzag(quint64 value) { return qint64(value >> 1) ^ -qint64(value & 1); }

// Skips one encoded value.
const char* skipValue(const char* p)
{
    switch (*p++) {
        case IntegerTag:
            getVarint(p);
            return p;
        case RealTag:
            return p + sizeof(double);
        case TextTag:
        case BlobTag: {
            const quint64 size = getVarint(p);
            return p + size;
        }
        default:
            return p;
    }
}

// Decodes one value in its stored form and moves past it.
QVariant decodeValue(const char*& p)
{
    switch (*p++) {
        case IntegerTag:
            return QVariant(unzigzag(getVarint(p)));
        case RealTag: {
            double value;
            std::memcpy(&value, p, sizeof value);
            p += sizeof value;
            return QVariant(value);
        }
        case TextTag: {
            const auto size = qsizetype(getVarint(p));
            QString text = QString::fromUtf8(p, size);
            p += size;
            return QVariant(text);
        }
        case BlobTag: {
            const auto size = qsizetype(getVarint(p));
            QByteArray bytes(p, size);
            p += size;
            return QVariant(bytes);
        }
        default:
            return {};
    }
}

}  // namespace

const char* ResultStore::seek(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        throw EngineError(InvalidValue, QStringLiteral("No value at row %1, column %2").arg(row).arg(column));
    const char* p = m_bytes.data() + m_rowStart[size_t(row)];
    for (int c = 0; c < column; ++c) p = skipValue(p);
    return p;
}

QVariant ResultStore::storedValue(int row, int column) const
{
    const char* p = seek(row, column);
    return decodeValue(p);
}

QVector<QVariant> ResultStore::storedRow(int row) const
{
    QVector<QVariant> values(columnCount());
    const char* p = seek(row, 0);
    for (auto& value : values) value = decodeValue(p);
    return values;
}

QVariant ResultStore::value(int row, int column) const
{
    return m_columns.fieldValue(column, storedValue(row, column));
}

QVariant ResultStore::value(int row, const QString& column) const
{
    return value(row, m_columns.require(column));
}

bool ResultStore::isNull(int row, int column) const
{
    return *seek(row, column) == NullTag;
}

QString ResultStore::text(int row, int column) const
{
    return value(row, column).toString();
}

qint64 ResultStore::integer(int row, int column) const
{
    return storedValue(row, column).toLongLong();
}

double ResultStore::number(int row, int column) const
{
    return storedValue(row, column).toDouble();
}

bool ResultStore::flag(int row, int column) const
{
    return storedValue(row, column).toLongLong() != 0;
}

qint64 ResultStore::memoryBytes() const
{
    return qint64(m_bytes.capacity() + m_rowStart.capacity() * sizeof(quint64));
}

void ResultStore::beginRow()
{
    m_rowStart.push_back(m_bytes.size());
}

void ResultStore::addNull()
{
    m_bytes.push_back(NullTag);
}

void ResultStore::addInteger(qint64 value)
{
    m_bytes.push_back(IntegerTag);
    putVarint(m_bytes, zigzag(value));
}

void ResultStore::addReal(double value)
{
    m_bytes.push_back(RealTag);
    const auto* raw = reinterpret_cast<const char*>(&value);
    m_bytes.insert(m_bytes.end(), raw, raw + sizeof value);
}

void ResultStore::addText(const char* utf8, qint64 size)
{
    m_bytes.push_back(TextTag);
    putVarint(m_bytes, quint64(size));
    m_bytes.insert(m_bytes.end(), utf8, utf8 + size);
}

void ResultStore::addBlob(const char* data, qint64 size)
{
    m_bytes.push_back(BlobTag);
    putVarint(m_bytes, quint64(size));
    m_bytes.insert(m_bytes.end(), data, data + size);
}

void ResultStore::addStored(const QVariant& value)
{
    if (!value.isValid() || value.isNull()) {
        addNull();
        return;
    }
    switch (value.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            addInteger(value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            addReal(value.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            addBlob(bytes.constData(), bytes.size());
            break;
        }
        default: {
            const QByteArray utf8 = value.toString().toUtf8();
            addText(utf8.constData(), utf8.size());
            break;
        }
    }
}

void ResultStore::appendRow(const QVector<QVariant>& stored)
{
    beginRow();
    for (int c = 0; c < columnCount(); ++c) addStored(stored.value(c));
}

void ResultStore::insertRow(int row, const QVector<QVariant>& stored)
{
    appendRow(stored);
    const quint64 start = m_rowStart.back();
    m_rowStart.pop_back();
    m_rowStart.insert(m_rowStart.begin() + row, start);
}

void ResultStore::replaceRow(int row, const QVector<QVariant>& stored)
{
    // The new values go to the end of the buffer; the old ones stay unused.
    appendRow(stored);
    m_rowStart[size_t(row)] = m_rowStart.back();
    m_rowStart.pop_back();
}

void ResultStore::removeRow(int row)
{
    m_rowStart.erase(m_rowStart.begin() + row);
}

void ResultStore::clear()
{
    std::vector<char>().swap(m_bytes);
    std::vector<quint64>().swap(m_rowStart);
}

void ResultStore::squeeze()
{
    m_bytes.shrink_to_fit();
    m_rowStart.shrink_to_fit();
}

}  // namespace engine
