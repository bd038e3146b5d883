/*
 * Reads and edits an INI settings file as a list of lines, each keeping its own text and line
 * ending, so lines no edit touches are written back with the same text. load() splits the file and
 * classifies each line as blank, comment, section header or entry. Lookups match section and key
 * names case-insensitively after trimming blanks, and a section runs to the next header. Writes
 * edit, insert or append lines in place. save() writes every line through QSaveFile and puts back
 * any byte order mark.
 */
#include "platform/ini/ini_file.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <optional>
#include <utility>

#include "platform/os/folder_rights.h"

namespace ini {

namespace {

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

bool isBlank(QChar c) {
    // Carriage return counts as a blank, so stray ones at a line's end are trimmed as well.
    return c == u' ' || c == u'\t' || c == u'\r';
}

QStringView trimBlanks(QStringView s) {
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && isBlank(s[begin])) ++begin;
    while (end > begin && isBlank(s[end - 1])) --end;
    return s.sliced(begin, end - begin);
}

bool sameName(QStringView a, QStringView b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool hasLineBreak(QStringView s) {
    return s.contains(u'\n') || s.contains(u'\r');
}

int hexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

std::optional<qint32> parseInt32(QStringView text) {
    // Hex takes no sign and keeps 32 bits: "$FFFFFFFF" gives -1 and "0x80000000" gives
    // -2147483648.
    if (text.startsWith(u"0x", Qt::CaseInsensitive) || text.startsWith(u'$')) {
        const QStringView digits = text.sliced(text.startsWith(u'$') ? 1 : 2);
        if (digits.isEmpty()) return std::nullopt;
        quint64 value = 0;
        for (QChar c : digits) {
            const int d = hexDigit(c.unicode());
            if (d < 0) return std::nullopt;
            value = value * 16 + d;
            if (value > 0xFFFFFFFFu) return std::nullopt;
        }
        // The 32 bits as they stand: 0xFFFFFFFF is -1.
        return static_cast<qint32>(static_cast<quint32>(value));
    }

    bool negative = false;
    if (text.startsWith(u'+') || text.startsWith(u'-')) {
        negative = text.startsWith(u'-');
        text = text.sliced(1);
    }
    if (text.isEmpty()) return std::nullopt;
    // The negative limit is one larger: "-2147483648" is read, while "2147483648" gives nullopt.
    const quint64 limit = negative ? 2147483648u : 2147483647u;
    quint64 value = 0;
    for (QChar c : text) {
        // Any other character, as in "12abc", makes the whole text unreadable, and the callers
        // fall back to their default.
        if (c < u'0' || c > u'9') return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
        if (value > limit) return std::nullopt;
    }
    return static_cast<qint32>(negative ? -static_cast<qint64>(value) : static_cast<qint64>(value));
}

QString decode(const QByteArray& bytes) {
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                    QStringConverter::Flag::ConvertInitialBom);
    QString text = utf8.decode(bytes);
    // Bytes that are not valid UTF-8 make the whole file read as Latin-1, one character per byte;
    // save() writes UTF-8 either way.
    if (utf8.hasError()) text = QString::fromLatin1(bytes);
    return text;
}

}  // namespace

IniError::IniError(const QString& path, const QString& reason)
    : std::runtime_error(
          QStringLiteral("Cannot write the file \"%1\": %2").arg(path, reason).toStdString()),
      m_path(path) {}

IniFile::IniFile(QString path) : m_path(std::move(path)) {}

IniFile::Line IniFile::parseLine(QString text, QString lineEnd) {
    Line line;
    line.text = std::move(text);
    line.lineEnd = std::move(lineEnd);
    const QStringView t = trimBlanks(line.text);
    if (t.isEmpty()) {
        line.kind = Kind::Blank;
    } else if (t.front() == u';') {
        line.kind = Kind::Other;
    } else if (t.front() == u'[') {
        // The name runs to the first ']', or to the end of a line that has none.
        QStringView name = t.sliced(1);
        const qsizetype close = name.indexOf(u']');
        if (close >= 0) name = name.first(close);
        line.kind = Kind::Section;
        // Blanks around the name go: "[ Main ]" names Main.
        line.name = trimBlanks(name).toString();
    } else if (const qsizetype eq = t.indexOf(u'='); eq > 0) {
        line.kind = Kind::Entry;
        line.name = trimBlanks(t.first(eq)).toString();
    }
    return line;
}

bool IniFile::load() {
    m_lines.clear();
    m_newLine = QStringLiteral("\n");
    m_byteOrderMark = false;
    m_loadError.clear();
    m_refusedForSize = false;

    QFile file(m_path);
    // A missing or unreadable file gives false with no load error and no lines, so writes start a
    // new file.
    if (!file.open(QIODevice::ReadOnly)) return false;
    // Read no more than the limit allows, also of a file that grows meanwhile.
    QByteArray bytes = file.read(kMaxFileSize + 1);
    if (file.error() != QFileDevice::NoError) return false;
    if (bytes.size() > kMaxFileSize) {
        // Makes save() throw, so the oversized file is never replaced by the empty line list.
        m_refusedForSize = true;
        m_loadError = QStringLiteral("The settings file %1 is larger than %2 MB, far beyond any settings file, and was "
                                     "not read.  Its settings are not used and it is not changed.")
                          .arg(QDir::toNativeSeparators(m_path))
                          .arg(kMaxFileSize / (1024 * 1024));
        return false;
    }

    // Removed before decoding and remembered, so save() puts it back.
    if (bytes.startsWith(kByteOrderMark)) {
        m_byteOrderMark = true;
        bytes.remove(0, qstrlen(kByteOrderMark));
    }
    const QString text = decode(bytes);
    bytes.clear();

    qsizetype start = 0;
    while (start < text.size()) {
        const qsizetype newLine = text.indexOf(u'\n', start);
        if (newLine < 0) {
            // The last line keeps an empty ending when the file has none, so save() adds none.
            m_lines.append(parseLine(text.sliced(start), {}));
            break;
        }
        // The CR must lie inside this line: "a\r\nb\n" gives "a" ending "\r\n" and "b" ending
        // "\n", and a file that ends in a line break yields no empty last line.
        const bool crlf = newLine > start && text[newLine - 1] == u'\r';
        const qsizetype end = crlf ? newLine - 1 : newLine;
        m_lines.append(parseLine(text.sliced(start, end - start),
                                 crlf ? QStringLiteral("\r\n") : QStringLiteral("\n")));
        start = newLine + 1;
    }
    // New lines take the first line's ending; a file of one unended line, or of none, keeps "\n".
    if (!m_lines.isEmpty() && !m_lines.front().lineEnd.isEmpty())
        m_newLine = m_lines.front().lineEnd;
    return true;
}

void IniFile::save() const {
    if (m_refusedForSize) throw IniError(m_path, QStringLiteral("the file is too large to be a settings file"));
    QString text;
    for (const Line& line : m_lines) {
        text += line.text;
        text += line.lineEnd;
    }
    QByteArray bytes = m_byteOrderMark ? QByteArray(kByteOrderMark) : QByteArray();
    bytes += text.toUtf8();

    // QSaveFile writes beside the file and replaces it only on commit(); cancelWriting() drops the
    // partial copy.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly)) throw IniError(m_path, file.errorString());
    if (m_takesFolderRights) os::shareWithFolderWriters(file.handle(), QFile::encodeName(m_path));
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw IniError(m_path, reason);
    }
    if (!file.commit()) throw IniError(m_path, file.errorString());
}

qsizetype IniFile::findSection(const QString& section) const {
    const QStringView name = trimBlanks(section);
    // A blank name matches nothing, not even a "[]" header.
    if (name.isEmpty()) return -1;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        // The first header of that name wins; lines under a later header of the same name are
        // invisible to lookups and writes.
        if (m_lines[i].kind == Kind::Section && sameName(m_lines[i].name, name)) return i;
    }
    return -1;
}

qsizetype IniFile::sectionEnd(qsizetype header) const {
    // Stops at the next header or at the end of the file.
    qsizetype i = header + 1;
    while (i < m_lines.size() && m_lines[i].kind != Kind::Section) ++i;
    return i;
}

qsizetype IniFile::findKey(qsizetype header, const QString& key) const {
    const QStringView name = trimBlanks(key);
    if (header < 0 || name.isEmpty()) return -1;
    const qsizetype end = sectionEnd(header);
    for (qsizetype i = header + 1; i < end; ++i) {
        if (m_lines[i].kind == Kind::Entry && sameName(m_lines[i].name, name)) return i;
    }
    return -1;
}

QString IniFile::readString(const QString& section, const QString& key,
                            const QString& defaultValue) const {
    const qsizetype i = findKey(findSection(section), key);
    if (i < 0) return defaultValue;
    const QString& text = m_lines[i].text;
    // The value is everything after the first '=', trimmed: "Path = a=b " gives "a=b".
    return trimBlanks(QStringView(text).sliced(text.indexOf(u'=') + 1)).toString();
}

bool IniFile::hasKey(const QString& section, const QString& key) const {
    return findKey(findSection(section), key) >= 0;
}

QStringList IniFile::sections() const {
    QStringList names;
    for (const Line& line : m_lines) {
        if (line.kind == Kind::Section && !line.name.isEmpty() &&
            !names.contains(line.name, Qt::CaseInsensitive)) {
            names.append(line.name);
        }
    }
    return names;
}

QStringList IniFile::keys(const QString& section) const {
    QStringList names;
    const qsizetype header = findSection(section);
    if (header < 0) return names;
    const qsizetype end = sectionEnd(header);
    for (qsizetype i = header + 1; i < end; ++i) {
        const Line& line = m_lines[i];
        if (line.kind == Kind::Entry && !names.contains(line.name, Qt::CaseInsensitive)) {
            names.append(line.name);
        }
    }
    return names;
}

qint32 IniFile::readInt32(const QString& section, const QString& key, qint32 defaultValue) const {
    // A missing key, an empty value or text such as "abc" gives the default.
    return parseInt32(readString(section, key)).value_or(defaultValue);
}

bool IniFile::readBool(const QString& section, const QString& key, bool defaultValue) const {
    const std::optional<qint32> value = parseInt32(readString(section, key));
    // Any nonzero number is true; a word such as "yes" gives the default.
    return value ? *value != 0 : defaultValue;
}

void IniFile::appendLine(QString text) {
    // An unended last line gets the file's ending first, or save() would join it with the new
    // line.
    if (!m_lines.isEmpty() && m_lines.back().lineEnd.isEmpty()) m_lines.back().lineEnd = m_newLine;
    m_lines.append(parseLine(std::move(text), m_newLine));
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value) {
    const QString sectionName = trimBlanks(section).toString();
    const QString keyName = trimBlanks(key).toString();
    // These would read back as something else: ']' ends a header early, '=' splits the key, and a
    // leading ';' or '[' makes a comment or a header.
    if (sectionName.isEmpty() || keyName.isEmpty() || hasLineBreak(sectionName) ||
        hasLineBreak(keyName) || sectionName.contains(u']') || keyName.contains(u'=') ||
        keyName.startsWith(u';') || keyName.startsWith(u'[')) {
        throw std::invalid_argument(
            QStringLiteral("Key \"%1\" of section \"%2\" cannot be written to \"%3\"")
                .arg(key, section, m_path)
                .toStdString());
    }
    // A line break would end the entry early and let the rest pass for other entries.
    QString text = value;
    // Each CR and LF becomes a blank, so "a\r\nb" is stored as "a  b".
    text.replace(u'\r', u' ').replace(u'\n', u' ');

    const qsizetype header = findSection(sectionName);
    if (header < 0) {
        // A blank line sets the new section apart, unless the file is empty or already ends in
        // one.
        if (!m_lines.isEmpty() && m_lines.back().kind != Kind::Blank) appendLine({});
        appendLine(u'[' + sectionName + u']');
        appendLine(keyName + u'=' + text);
        return;
    }

    if (const qsizetype i = findKey(header, keyName); i >= 0) {
        // Everything up to the old value stays: the key's spelling and the blanks around '='.
        Line& line = m_lines[i];
        // Blanks after '=' stay too: "Key = old" becomes "Key = new"; kind and name need no
        // reparse, as they stay the same.
        qsizetype valueStart = line.text.indexOf(u'=') + 1;
        while (valueStart < line.text.size() && isBlank(line.text[valueStart])) ++valueStart;
        line.text = line.text.first(valueStart) + text;
        return;
    }

    // The new key goes after the section's last entry, before trailing blanks and comments, or
    // straight after the header when the section has no entry.
    qsizetype last = header;
    const qsizetype end = sectionEnd(header);
    for (qsizetype i = header + 1; i < end; ++i) {
        if (m_lines[i].kind == Kind::Entry) last = i;
    }
    // At the end of the file, appendLine also gives the old last line an ending if it has none.
    if (last + 1 == m_lines.size()) {
        appendLine(keyName + u'=' + text);
    } else {
        // In the middle, the line before already has an ending, since only the last line can lack
        // one.
        m_lines.insert(last + 1, parseLine(keyName + u'=' + text, m_newLine));
    }
}

void IniFile::writeInt32(const QString& section, const QString& key, qint32 value) {
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString& section, const QString& key, bool value) {
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::eraseKey(const QString& section, const QString& key) {
    const qsizetype header = findSection(section);
    const QStringView name = trimBlanks(key);
    if (header < 0 || name.isEmpty()) return;
    // Goes backwards, so removeAt shifts only lines already visited; every copy of the key in the
    // first matching section is removed.
    for (qsizetype i = sectionEnd(header) - 1; i > header; --i) {
        if (m_lines[i].kind == Kind::Entry && sameName(m_lines[i].name, name)) m_lines.removeAt(i);
    }
}

}  // namespace ini
