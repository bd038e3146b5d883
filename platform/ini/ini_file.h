#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <stdexcept>

namespace ini {

// A file could not be written. The message names the file.
class IniError : public std::runtime_error {
public:
    IniError(const QString& path, const QString& reason);

    QString path() const { return m_path; }

private:
    QString m_path;
};

// One profile file ("[Section]" headers, "Key=Value" lines) held in memory,
// read and written by the rules of the Windows profile functions:
// - sections and keys are matched without regard to case; the first section of
//   a name, and within it the first key of a name, is the one that counts;
// - a value is the text after the first '=', verbatim except that blanks
//   around it (and around the key) are dropped;
// - lines starting with ';', blank lines, lines without '=' and anything before
//   the first section are not read, but survive a rewrite untouched, as does
//   the spelling, order and line ending of every line that is not changed.
// The file is read as UTF-8 when it is valid UTF-8, else as Latin-1, and is
// always written as UTF-8 (with the byte order mark it had, if any).
// Nothing reaches the disk before save().
class IniFile {
public:
    explicit IniFile(QString path);

    QString path() const { return m_path; }

    // No settings file comes near this size; a bigger one is not read at all.
    static constexpr qint64 kMaxFileSize = 1024 * 1024;

    // Replaces the content with the file's. False when the file is missing or
    // cannot be read, or is refused for its size; the content is then empty.
    bool load();
    // Why the last load refused an existing file, naming it; empty otherwise.
    QString loadError() const { return m_loadError; }

    // Writes the content atomically: a temporary file beside the target is
    // written, flushed to disk and renamed over it, so a failed save leaves the
    // old file whole. Throws IniError when the file cannot be written, or when
    // the last load refused it for its size: such a file is not written over.
    void save() const;
    // For a file in a folder shared by a group (the data folder's settings): save()
    // gives it the folder's rights whatever the umask (see os::shareWithFolderWriters),
    // so that every user who may write the folder reads and writes it. Off, the file
    // keeps the rights it has, and a new one gets those of the umask.
    void setTakesFolderRights(bool on) { m_takesFolderRights = on; }

    QString readString(const QString& section, const QString& key,
                       const QString& defaultValue = {}) const;
    bool hasKey(const QString& section, const QString& key) const;
    // In file order and spelling, each name once.
    QStringList sections() const;
    QStringList keys(const QString& section) const;

    // Decimal with an optional sign, or 32 hexadecimal bits after "0x", "0X"
    // or "$" ("0xFFFFFFFF" is -1). Anything else, a missing key included,
    // gives the default.
    qint32 readInt32(const QString& section, const QString& key, qint32 defaultValue) const;
    // The value read as readInt32 does: nonzero is true; no number gives the default.
    bool readBool(const QString& section, const QString& key, bool defaultValue) const;

    // Replaces the value of an existing key in place (the key keeps its
    // spelling), or adds the key after the last key of its section, or adds
    // the section at the end of the file. Line breaks in the value become
    // blanks. Throws std::invalid_argument for a section or key that cannot be
    // written as one: empty, containing a line break, a section containing
    // ']', a key containing '=' or starting with ';' or '['.
    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInt32(const QString& section, const QString& key, qint32 value);
    void writeBool(const QString& section, const QString& key, bool value);

    // Removes every line of the key from its section; the section stays.
    void eraseKey(const QString& section, const QString& key);

private:
    enum class Kind { Other, Blank, Section, Entry };

    struct Line {
        QString text;
        QString lineEnd;  // "\n", "\r\n", or empty on a last line without one
        Kind kind = Kind::Other;
        QString name;  // section name or key, blanks dropped
    };

    static Line parseLine(QString text, QString lineEnd);
    qsizetype findSection(const QString& section) const;
    qsizetype sectionEnd(qsizetype header) const;
    qsizetype findKey(qsizetype header, const QString& key) const;
    void appendLine(QString text);

    QString m_path;
    QList<Line> m_lines;
    QString m_newLine = QStringLiteral("\n");  // for added lines: the file's own style
    bool m_byteOrderMark = false;
    QString m_loadError;
    bool m_refusedForSize = false;
    bool m_takesFolderRights = false;
};

}  // namespace ini
