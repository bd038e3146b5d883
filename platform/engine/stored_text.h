#pragma once

#include <QByteArray>
#include <QString>

namespace engine {

// A text as the file holds it, every character kept. QString::fromUtf8 drops a
// leading byte-order mark (U+FEFF), so a key read back would differ from the key
// stored: a search for it would miss it, and a walk in key order would meet it again.
inline QString storedText(const char* utf8, qsizetype size)
{
    qsizetype marks = 0;
    while (size - 3 * marks >= 3 && quint8(utf8[3 * marks]) == 0xEF && quint8(utf8[3 * marks + 1]) == 0xBB &&
           quint8(utf8[3 * marks + 2]) == 0xBF)
        ++marks;
    if (marks == 0) return QString::fromUtf8(utf8, size);
    return QString(marks, QChar(0xFEFF)) + QString::fromUtf8(utf8 + 3 * marks, size - 3 * marks);
}

inline QString storedText(const QByteArray& utf8)
{
    return storedText(utf8.constData(), utf8.size());
}

}  // namespace engine
