/*
 * Keeps a result's rows as one compact byte stream, each value a tag byte followed by its payload.
 * Rows are written by beginRow and then one add call per column in column order. extend hands out
 * room in the last chunk, and extendIntoNewChunk moves a half-written row into a fresh chunk so
 * that each row lies in a single chunk. Reads go through m_rowStart to the row's first byte and
 * then skip values up to the wanted column. insertRow, replaceRow and removeRow only rearrange
 * that index, and the bytes they leave behind stay held until clear.
 */
#include "platform/engine/result_store.h"

#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <cstring>

#include "platform/engine/engine_error.h"
#include "platform/engine/field.h"
#include "platform/engine/stored_text.h"

namespace engine {

namespace {

// storedType maps a tag to an SQLite class by using the tag as an array index, so these values
// must stay 0 to 4 in this order.
enum Tag : char { NullTag = 0, IntegerTag = 1, RealTag = 2, TextTag = 3, BlobTag = 4 };

// Chunks are 1 MiB, and a row that needs more gets a chunk of exactly its own size.
constexpr size_t kChunkBytes = 1 << 20;

// The chunk index goes in the high 32 bits and the offset in the low 32: chunk 2, offset 100 gives
// 0x200000064.
quint64 locator(size_t chunk, size_t offset)
{
    return (quint64(chunk) << 32) | quint64(offset);
}

// Reads a little-endian base-128 number (7 bits per byte, high bit set when more follow) and moves
// `in` past it: bytes 0xAC 0x02 give 44 + (2 << 7) = 300.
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

// Maps signed values to unsigned so that small negatives stay short as varints: 0→0, -1→1, 1→2,
// -2→3; unzigzag undoes it.
quint64 zigzag(qint64 value) { return (quint64(value) << 1) ^ quint64(value >> 63); }
qint64 unzigzag(quint64 value) { return qint64(value >> 1) ^ -qint64(value & 1); }

// Skips one encoded value.
const char* skipValue(const char* p)
{
    // NULL and unknown tags have no payload; texts and blobs skip their length prefix plus that
    // many bytes.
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
    // Integers come back as qint64 and NULL as an invalid QVariant, which is the stored form
    // storedRow documents.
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
            QString text = storedText(p, size);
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

// Writes a text over `value`. A plain ASCII text goes into the string the value
// already holds when nobody else shares it and it has room (a walk over many rows then
// allocates nothing for its texts); any other text is made as storedText makes it.
void setText(QVariant& value, const char* utf8, qsizetype size)
{
    // Only ASCII can be widened byte by byte into QChars. Requiring a detached string with enough
    // capacity means resize reuses the buffer instead of allocating.
    if (size > 0 && value.typeId() == QMetaType::QString) {
        auto& text = *static_cast<QString*>(value.data());
        if (text.isDetached() && text.capacity() >= size &&
            std::all_of(utf8, utf8 + size, [](char c) { return quint8(c) < 0x80; })) {
            if (text.size() != size) text.resize(size);
            QChar* out = text.data();
            for (qsizetype i = 0; i < size; ++i) out[i] = QChar(quint8(utf8[i]));
            return;
        }
    }
    value.setValue(storedText(utf8, size));
    // A text that isNullValue treats as NULL becomes an invalid value, the same as what a NULL tag
    // gives.
    if (isNullValue(value)) value = QVariant();
}

// Decodes one value straight into the form a field of `def`'s type gives it (the same
// value fieldValueOf gives for the stored form), written over `value` in place, and
// moves past it.
void decodeFieldValue(const char*& p, const FieldDef& def, QVariant& value)
{
    // The tag is only peeked, and p advances only on the direct paths, so each break leaves p on
    // the tag for the general decode at the end.
    switch (*p) {
        case NullTag:
            ++p;
            value.clear();
            return;
        // q is scratch: for String, Memo and Blob fields p must stay on the tag. An integer 5 in a
        // Float field takes the default branch and becomes 5.0.
        case IntegerTag: {
            const char* q = p + 1;
            const qint64 integer = unzigzag(getVarint(q));
            switch (def.type) {
                case FieldType::Boolean:
                    p = q;
                    value.setValue(integer != 0);
                    return;
                case FieldType::SmallInt:
                case FieldType::Integer:
                case FieldType::AutoInc:
                    p = q;
                    value.setValue(integer);
                    return;
                case FieldType::String:
                case FieldType::Memo:
                case FieldType::Blob:
                    break;
                default:
                    p = q;
                    value.setValue(double(integer));
                    return;
            }
            break;
        }
        case RealTag:
            // Reals go straight into these real-valued types; in any other field they are
            // converted by fieldValueOf below.
            if (def.type == FieldType::Float || def.type == FieldType::Decimal || def.type == FieldType::Timestamp ||
                def.type == FieldType::Date || def.type == FieldType::Time) {
                double real;
                std::memcpy(&real, p + 1, sizeof real);
                p += 1 + sizeof real;
                value.setValue(real);
                return;
            }
            break;
        case TextTag:
            if (def.type == FieldType::String || def.type == FieldType::Memo) {
                const char* q = p + 1;
                const auto size = qsizetype(getVarint(q));
                setText(value, q, size);
                p = q + size;
                return;
            }
            break;
        default:
            break;
    }
    // Handles blobs and every combination of tag and field type not handled above, decoding from
    // the tag onward.
    value = fieldValueOf(def, decodeValue(p));
}

// 64 bits at 7 bits per byte need at most 10 bytes.
constexpr size_t kMaxVarint = 10;

// Writes `value` as a varint at `at`; returns its length.
size_t putVarint(char* at, quint64 value)
{
    // Writes the getVarint form: 300 becomes 0xAC 0x02 and the function returns 2.
    size_t n = 0;
    while (value >= 0x80) {
        at[n++] = char((value & 0x7f) | 0x80);
        value >>= 7;
    }
    at[n++] = char(value);
    return n;
}

}  // namespace

const char* ResultStore::seek(int row, int column) const
{
    // Any out-of-range row or column throws rather than reading past the buffer.
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        throw EngineError(InvalidValue, QStringLiteral("No value at row %1, column %2").arg(row).arg(column));
    const quint64 start = m_rowStart[size_t(row)];
    const char* p = m_chunks[size_t(start >> 32)].data.get() + (start & 0xffffffffu);
    // The cost grows with the column index, since every earlier value is walked.
    for (int c = 0; c < column; ++c) p = skipValue(p);
    return p;
}

QVariant ResultStore::storedValue(int row, int column) const
{
    const char* p = seek(row, column);
    return decodeValue(p);
}

int ResultStore::storedType(int row, int column) const
{
    // The tags follow SQLite's classes, but in another order.
    static constexpr int kClass[] = {SQLITE_NULL, SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB};
    return kClass[int(*seek(row, column))];
}

QByteArrayView ResultStore::storedBytes(int row, int column) const
{
    const char* p = seek(row, column);
    // The view points into chunk memory, and appending may later move or free the part it points
    // to.
    if (*p != TextTag && *p != BlobTag) return {};
    ++p;
    const auto size = qsizetype(getVarint(p));
    return {p, size};
}

QVector<QVariant> ResultStore::storedRow(int row) const
{
    QVector<QVariant> values(columnCount());
    const char* p = seek(row, 0);
    for (auto& value : values) value = decodeValue(p);
    return values;
}

void ResultStore::fieldRow(int row, QVector<QVariant>& values) const
{
    values.resize(columnCount());
    const char* p = seek(row, 0);
    // The caller's vector is reused row after row, which is what lets setText write into the
    // strings it already holds.
    for (int c = 0; c < values.size(); ++c) decodeFieldValue(p, m_columns.def(c), values[c]);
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
    // integer, number and flag convert the stored form, not the field form, so an invalid NULL
    // gives 0 or false.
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
    // Counts allocated capacity, including reserved and abandoned bytes, not only the bytes in
    // use.
    qint64 bytes = qint64(m_rowStart.capacity() * sizeof(quint64) + m_chunks.capacity() * sizeof(Chunk));
    for (const Chunk& chunk : m_chunks) bytes += qint64(chunk.capacity);
    return bytes;
}

char* ResultStore::extendIntoNewChunk(size_t bytes)
{
    // A row never spans chunks: the part of it already written moves to a new chunk.
    size_t partial = 0;
    const char* partialData = nullptr;
    // A half-written row exists only when the last row starts in the last chunk; its bytes must
    // move so that seek can read the row from one chunk.
    if (!m_chunks.empty() && !m_rowStart.empty() && size_t(m_rowStart.back() >> 32) == m_chunks.size() - 1) {
        Chunk& last = m_chunks.back();
        const size_t offset = size_t(m_rowStart.back() & 0xffffffffu);
        partial = last.used - offset;
        partialData = last.data.get() + offset;
        // Dropping the partial row from the old chunk's used count. Example: used 1048500, row at
        // 1048400, 200 bytes asked → partial 100, new capacity 1 MiB, used 300, return points at
        // byte 100.
        last.used = offset;
    }
    Chunk chunk;
    chunk.capacity = std::max(kChunkBytes, partial + bytes);
    chunk.data = std::make_unique_for_overwrite<char[]>(chunk.capacity);  // written before read
    if (partial) std::memcpy(chunk.data.get(), partialData, partial);
    chunk.used = partial + bytes;
    // The row now starts at offset 0 of the new chunk, which gets index m_chunks.size() before the
    // push.
    if (!m_rowStart.empty() && partialData) m_rowStart.back() = locator(m_chunks.size(), 0);
    m_chunks.push_back(std::move(chunk));
    return m_chunks.back().data.get() + partial;
}

void ResultStore::append(const char* data, size_t bytes)
{
    std::memcpy(extend(bytes), data, bytes);
}

void ResultStore::appendVarint(quint64 value)
{
    char buffer[kMaxVarint];
    append(buffer, putVarint(buffer, value));
}

void ResultStore::beginRow()
{
    // The first chunk is created before the locator is taken, so the locator always names an
    // existing chunk.
    if (m_chunks.empty()) extend(0);
    m_rowStart.push_back(locator(m_chunks.size() - 1, m_chunks.back().used));
}

void ResultStore::addNull()
{
    const char tag = NullTag;
    append(&tag, 1);
}

void ResultStore::addInteger(qint64 value)
{
    // Room for the longest form in one step; what the varint did not need is given back.
    char* at = extend(1 + kMaxVarint);
    at[0] = IntegerTag;
    m_chunks.back().used -= kMaxVarint - putVarint(at + 1, zigzag(value));
}

void ResultStore::addReal(double value)
{
    char* at = extend(1 + sizeof value);
    at[0] = RealTag;
    std::memcpy(at + 1, &value, sizeof value);
}

void ResultStore::addText(const char* utf8, qint64 size)
{
    char* at = extend(1 + kMaxVarint + size_t(size));
    at[0] = TextTag;
    const size_t n = putVarint(at + 1, quint64(size));
    std::memcpy(at + 1 + n, utf8, size_t(size));
    m_chunks.back().used -= kMaxVarint - n;
}

void ResultStore::addBlob(const char* data, qint64 size)
{
    // Each of the three appends may open a new chunk, but the partial-row move keeps the blob with
    // the rest of its row.
    const char tag = BlobTag;
    append(&tag, 1);
    appendVarint(quint64(size));
    append(data, size_t(size));
}

void ResultStore::addStored(const QVariant& value)
{
    // Bool, the integer types and the real types keep their number. A QByteArray becomes a blob,
    // and any other type is stored as its toString text in UTF-8.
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
    // Missing trailing values come back invalid and are stored as NULL; values beyond columnCount
    // are ignored.
    for (int c = 0; c < columnCount(); ++c) addStored(stored.value(c));
}

void ResultStore::insertRow(int row, const QVector<QVariant>& stored)
{
    // The row's bytes go to the end of the buffer, and only its index entry is moved to position
    // `row`, which may equal rowCount.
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
    // Only the index entry goes; the row's bytes stay held until clear.
    m_rowStart.erase(m_rowStart.begin() + row);
}

void ResultStore::clear()
{
    // Swapping with empty vectors frees their memory, which vector::clear would keep.
    std::vector<Chunk>().swap(m_chunks);
    std::vector<quint64>().swap(m_rowStart);
}

void ResultStore::squeeze()
{
    // Only the last chunk is trimmed; earlier chunks keep any slack left when a row moved out.
    // Once trimmed, the last chunk is full, so the next value starts a new chunk.
    if (!m_chunks.empty() && m_chunks.back().used < m_chunks.back().capacity) {
        Chunk& last = m_chunks.back();
        auto fitted = std::make_unique_for_overwrite<char[]>(std::max<size_t>(last.used, 1));
        std::memcpy(fitted.get(), last.data.get(), last.used);
        last.data = std::move(fitted);
        last.capacity = std::max<size_t>(last.used, 1);
    }
    m_rowStart.shrink_to_fit();
}

}  // namespace engine
