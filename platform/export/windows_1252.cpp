/*
 * Maps UTF-16 units to Windows-1252 bytes through byteOf. Units below 0x80 and from 0xA0 to 0xFF
 * are their own byte value. Any other unit is searched for in the table of bytes 0x80 to 0x9F, and
 * byteOf gives -1 when it is absent.
 */
#include "platform/export/windows_1252.h"

#include <array>

namespace exporter {

namespace {

// Bytes 0x80 to 0x9F; 0 where Windows-1252 leaves the byte undefined.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

int byteOf(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
    for (std::size_t i = 0; i < kHighControls.size(); ++i) {
        // Zero entries are skipped, so an undefined byte matches no character.
        if (kHighControls[i] != 0 && kHighControls[i] == c) return int(0x80 + i);
    }
    return -1;
}

}  // namespace

qsizetype firstNonWindows1252(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The index counts UTF-16 units, so a character beyond U+FFFF is reported at its first
        // half.
        if (byteOf(text[i].unicode()) < 0) return i;
    }
    return -1;
}

QByteArray toWindows1252(QStringView text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (QChar c : text) {
        const int b = byteOf(c.unicode());
        bytes.append(b < 0 ? '?' : char(b));
    }
    return bytes;
}

}  // namespace exporter
