/*
 * Exercises IniFile: loading under a size cap, case-blind lookup of sections and keys, values
 * taken verbatim after the first '=', rewrites that touch only the edited line and keep the file's
 * line endings and byte order mark, UTF-8 or else Latin-1 decoding, integer and boolean parsing,
 * refusal of unwritable names, failed saves that leave the old file whole, and file rights. Most
 * tests write raw bytes into the fixture's temporary folder, load them, then compare what is read
 * or the exact bytes a save leaves. Tests without the fixture build an IniFile on a path they
 * never load or save, so every read comes from values written in memory.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <functional>
#include <limits>
#include <optional>
#include <string>

#include "platform/ini/ini_file.h"
#include "support/qt_printers.h"
#include "support/umask_scope.h"

using ini::IniError;
using ini::IniFile;

namespace {

// ASSERT inside this void helper ends only the helper on failure, not the calling test, so a
// failed write shows up later as a wrong load.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

std::string readBytes(const QString& path) {
    QFile file(path);
    // Returns a marker instead of empty text, so a comparison against expected bytes fails visibly
    // rather than matching an empty file.
    if (!file.open(QIODevice::ReadOnly)) return "<unreadable>";
    return file.readAll().toStdString();
}

// Builds the array from an explicit length, so NUL bytes inside the view are kept instead of
// ending the data.
QByteArray bytesOf(std::string_view text) {
    return QByteArray(text.data(), qsizetype(text.size()));
}

// A settings file in a folder of its own.
class IniTest : public ::testing::Test {
protected:
    // Each test gets a fresh fixture and so a fresh temporary folder, which means this path never
    // carries a file over from another test.
    QString path() const { return m_dir.filePath(QStringLiteral("settings.ini")); }

    // EXPECT rather than ASSERT lets the caller go on with the possibly empty IniFile, which is
    // returned by value.
    IniFile loaded(const QByteArray& content) const {
        writeBytes(path(), content);
        IniFile file(path());
        EXPECT_TRUE(file.load());
        return file;
    }

    QTemporaryDir m_dir;
};

// A file far beyond any settings file is neither read into memory nor written over.
TEST_F(IniTest, AFileBeyondTheSizeLimitIsRefusedByName) {
    const QByteArray line("[S]\nK=v\n");
    QByteArray atLimit = line;
    // The 8-byte entry plus kMaxFileSize - 8 semicolons makes a file of exactly kMaxFileSize
    // bytes, so the limit itself must still load.
    atLimit.append(QByteArray(IniFile::kMaxFileSize - line.size(), ';'));
    IniFile fits = loaded(atLimit);
    EXPECT_EQ(fits.readString(QStringLiteral("S"), QStringLiteral("K")), QStringLiteral("v"));
    EXPECT_TRUE(fits.loadError().isEmpty());

    // A sparse file of 959 MB: refused at once, without the memory to hold it.
    {
        QFile big(path());
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        big.write(line);
        // The entry at the start is still a valid "K=v", so hasKey being false below proves
        // nothing from the file was parsed.
        ASSERT_TRUE(big.resize(959LL * 1024 * 1024));
    }
    struct rusage before {};
    getrusage(RUSAGE_SELF, &before);
    IniFile file(path());
    EXPECT_FALSE(file.load());
    struct rusage after {};
    getrusage(RUSAGE_SELF, &after);
    // ru_maxrss is a peak that only grows, so the difference is how much the new peak rose; 64 *
    // 1024 KiB is 64 MiB, far below the 959 MiB a full read would need.
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024) << "kilobytes of peak memory";
    // The error names the file in the platform's native separators.
    EXPECT_TRUE(file.loadError().contains(QDir::toNativeSeparators(path()))) << file.loadError().toStdString();
    EXPECT_FALSE(file.hasKey(QStringLiteral("S"), QStringLiteral("K")));

    file.writeString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("w"));
    // The refusal outlives the load: even after a write in memory, saving throws instead of
    // replacing the oversized file.
    EXPECT_THROW(file.save(), IniError);
    EXPECT_EQ(QFileInfo(path()).size(), 959LL * 1024 * 1024) << "a refused file is not written over";

    // A missing file is no refusal.
    IniFile missing(m_dir.filePath(QStringLiteral("missing.ini")));
    // An absent file fails to load but leaves loadError empty, which tells a missing file apart
    // from a refused one.
    EXPECT_FALSE(missing.load());
    EXPECT_TRUE(missing.loadError().isEmpty());
}

// Matching ignores case beyond ASCII as well: "üBER" finds the section spelled "Über". Blanks and
// tabs around the queried names are ignored.
TEST_F(IniTest, SectionsAndKeysMatchWithoutRegardToCase) {
    const IniFile file = loaded(
        "[Clock]\nRoundMinutes=15\n[\xC3\x9C"
        "ber]\nZone=7\n");
    struct Case {
        QString section, key;
        std::optional<QString> value;  // none: not found
    };
    const Case cases[] = {
        {"Clock", "RoundMinutes", "15"},
        {"clock", "roundminutes", "15"},
        {"CLOCK", "ROUNDMINUTES", "15"},
        {" Clock ", "\tRoundMinutes ", "15"},
        {QString::fromUtf8("\xC3\xBC"
                           "BER"),
         "zone", "7"},
        {"Clock", "Round", std::nullopt},
        {"Clocks", "RoundMinutes", std::nullopt},
        {QString::fromUtf8("\xC3\x9C"
                           "ber"),
         "RoundMinutes", std::nullopt},
        {"", "RoundMinutes", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(("[" + c.section + "] " + c.key).toStdString());
        // "none" serves both as the default passed in and as the expected value of a row with no
        // value, so a miss must return the caller's default.
        EXPECT_EQ(file.readString(c.section, c.key, "none"), c.value.value_or("none"));
        EXPECT_EQ(file.hasKey(c.section, c.key), c.value.has_value());
    }
}

// Lines before any section, comment lines, lines without '=' and a "[]" header add nothing. A
// repeated section name, in any case, is listed once under its first spelling, and keys under the
// repeat are not seen.
TEST_F(IniTest, ListsSectionsAndKeysInFileOrderAndSpellingOnce) {
    const IniFile file =
        loaded("Stray=1\n[Zeta]\nb=1\nA=2\n; c=3\nB=4\nno equals\n[alpha]\n[ZETA]\nlate=5\n[]\n");
    EXPECT_EQ(file.sections(), (QStringList{"Zeta", "alpha"}));
    // "B" is not listed because "b" already names that key without regard to case, and readString
    // below returns the first one's value.
    EXPECT_EQ(file.keys("zeta"), (QStringList{"b", "A"}));
    EXPECT_EQ(file.keys("Alpha"), QStringList());
    EXPECT_EQ(file.keys("Missing"), QStringList());
    // The first section and the first key of a name are the ones that count.
    EXPECT_EQ(file.readString("Zeta", "B"), "1");
    EXPECT_FALSE(file.hasKey("Zeta", "late"));
}

// Neither quotes, semicolons, percent signs nor backslashes are interpreted. Only blanks and tabs
// at both ends of key and value are cut, so "  two  blanks  inside  " keeps its inner double
// spaces.
TEST_F(IniTest, ValuesAreTheTextAfterTheFirstEqualsSignVerbatim) {
    struct Case {
        QByteArray line;
        QString value;
    };
    const Case cases[] = {
        {"Company=Acme, Inc.", "Acme, Inc."},
        {"List=a,b,,c", "a,b,,c"},
        {"Expr=x = y = z", "x = y = z"},
        {"Path=C:\\Time Clock\\data;D:\\backup", "C:\\Time Clock\\data;D:\\backup"},
        {"Quoted=\"a, b\"", "\"a, b\""},
        {"Single='x'", "'x'"},
        {"Semi=; not a comment", "; not a comment"},
        {"Text=%HOME% \\n #1 [x]", "%HOME% \\n #1 [x]"},
        {"  Padded  =  two  blanks  inside  ", "two  blanks  inside"},
        {"Tabs=\tv\t", "v"},
        {"Empty=", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        // The key is the text before the first '=', trimmed; for example, "  Padded  =..." gives
        // "Padded".
        const QString key = QString::fromUtf8(c.line.left(c.line.indexOf('='))).trimmed();
        EXPECT_EQ(loaded("[S]\n" + c.line + "\n").readString("S", key, "default"), c.value);

        // And what is written comes back the same.
        IniFile written(path());
        written.writeString("Other", key, c.value);
        written.save();
        IniFile reread(path());
        ASSERT_TRUE(reread.load());
        EXPECT_EQ(reread.readString("Other", key, "default"), c.value);
    }
}

// Each expected file is the original with one substring replaced, or with text appended, so any
// other change to the bytes makes the comparison fail.
TEST_F(IniTest, RewriteChangesOnlyTheEditedLine) {
    const std::string original =
        "; Quorvane settings\n"
        "Orphan=before any section\n"
        "\n"
        "[General]\n"
        "; the company name shows in the title bar\n"
        "Company = Acme, Inc.;  \"Main\"\n"
        "  Rounding=15\n"
        "not a key line\n"
        "\n"
        "[Printer]\n"
        "Name=HP;LaserJet\n"
        "Copies=2\n"
        "[Empty]\n";
    struct Case {
        const char* what;
        std::function<void(IniFile&)> edit;
        std::string from;  // replaced once by `to`; empty: `to` is appended
        std::string to;
    };
    // The rows pin down where edits land. A replaced line keeps the file's spelling of the key,
    // its indent and its " = " spacing. A new key goes right after the section's last key line,
    // ahead of a trailing non-key line or the next header. A new section gets a blank line before
    // it. Erasing drops the whole line, and "Orphan" before any header belongs to no section.
    const Case cases[] = {
        {"nothing", [](IniFile&) {}, "", ""},
        {"replace, other case",
         [](IniFile& f) { f.writeString("general", "COMPANY", "Quorvane, Ltd."); },
         "Company = Acme, Inc.;  \"Main\"\n", "Company = Quorvane, Ltd.\n"},
        {"replace indented", [](IniFile& f) { f.writeString("GENERAL", "rounding", "30"); },
         "  Rounding=15\n", "  Rounding=30\n"},
        {"new key after the last key",
         [](IniFile& f) { f.writeString("General", "Language", "de"); }, "  Rounding=15\n",
         "  Rounding=15\nLanguage=de\n"},
        {"new key before the next section",
         [](IniFile& f) { f.writeString("printer", "Duplex", "1"); }, "Copies=2\n",
         "Copies=2\nDuplex=1\n"},
        {"new key in the last, empty section",
         [](IniFile& f) { f.writeString("EMPTY", "First", "x"); }, "", "First=x\n"},
        {"new section", [](IniFile& f) { f.writeString("Network", "Port", "8080"); }, "",
         "\n[Network]\nPort=8080\n"},
        {"erase", [](IniFile& f) { f.eraseKey("PRINTER", "name"); }, "Name=HP;LaserJet\n", ""},
        {"erase missing", [](IniFile& f) { f.eraseKey("Printer", "Orphan"); }, "", ""},
    };
    // Every case runs twice, once with LF and once with CRLF endings, so an edit must keep
    // whichever ending the file uses.
    for (const std::string lineEnd : {"\n", "\r\n"}) {
        const auto withLineEnds = [&](std::string text) {
            // The search resumes after the inserted ending, so the '\n' inside a new "\r\n" is not
            // replaced again; "a\nb" becomes "a\r\nb", and the next search starts at 3 and finds
            // nothing.
            for (size_t at = text.find('\n'); at != std::string::npos;
                 at = text.find('\n', at + lineEnd.size()))
                text.replace(at, 1, lineEnd);
            return text;
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (lineEnd == "\n" ? ", LF" : ", CRLF"));
            const std::string before = withLineEnds(original);
            std::string expected = before;
            if (c.from.empty()) {
                expected += withLineEnds(c.to);
            } else {
                // A row whose text is missing from the original ends that case at once instead of
                // comparing against a wrong expectation.
                const size_t at = expected.find(withLineEnds(c.from));
                ASSERT_NE(at, std::string::npos);
                expected.replace(at, withLineEnds(c.from).size(), withLineEnds(c.to));
            }

            IniFile file = loaded(bytesOf(before));
            EXPECT_EQ(file.readString("Printer", "Copies"), "2");
            // Trailing blanks are cut, but the semicolon and the quotes stay part of the value.
            EXPECT_EQ(file.readString("General", "Company"), "Acme, Inc.;  \"Main\"");
            EXPECT_FALSE(file.hasKey("General", "Orphan"));
            c.edit(file);
            file.save();
            EXPECT_EQ(readBytes(path()), expected);
        }
    }
}

// A file that ends without a line break keeps that when its last line is replaced. Before anything
// is appended, a break in the file's own style is added first. A new file uses LF, and a leading
// UTF-8 byte order mark is kept.
TEST_F(IniTest, KeepsTheFilesOwnEndingAndByteOrderMark) {
    struct Case {
        const char* what;
        std::optional<std::string> before;  // none: no file
        std::function<void(IniFile&)> edit;
        std::string after;
    };
    const auto writeB = [](IniFile& f) { f.writeString("S", "B", "2"); };
    const Case cases[] = {
        {"new file", std::nullopt, writeB, "[S]\nB=2\n"},
        {"empty file", "", writeB, "[S]\nB=2\n"},
        {"replace in last line without break", "[S]\nA=1",
         [](IniFile& f) { f.writeString("s", "a", "2"); }, "[S]\nA=2"},
        {"add after last line without break", "[S]\nA=1", writeB, "[S]\nA=1\nB=2\n"},
        {"add after CRLF line without break", "[S]\r\nA=1", writeB, "[S]\r\nA=1\r\nB=2\r\n"},
        {"new section after last line without break", "[T]\r\nA=1", writeB,
         "[T]\r\nA=1\r\n\r\n[S]\r\nB=2\r\n"},
        {"new section after a blank line", "[T]\nA=1\n\n", writeB, "[T]\nA=1\n\n[S]\nB=2\n"},
        {"byte order mark", "\xEF\xBB\xBF[S]\r\nB=1\r\n", writeB, "\xEF\xBB\xBF[S]\r\nB=2\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(path());
        if (c.before) writeBytes(path(), bytesOf(*c.before));
        IniFile file(path());
        // An empty existing file loads successfully; only a missing file makes load return false.
        EXPECT_EQ(file.load(), c.before.has_value());
        c.edit(file);
        file.save();
        EXPECT_EQ(readBytes(path()), c.after);
    }
}

// A file that is not valid UTF-8 as a whole is read as Latin-1, and any save writes UTF-8. A
// single cut sequence at the end is enough: the lone 0xC3 becomes U+00C3, written back as two
// bytes.
TEST_F(IniTest, ReadsUtf8OrElseLatin1AndWritesUtf8) {
    struct Case {
        const char* what;
        QByteArray before;
        QString value;
        std::string after;  // once saved unchanged
    };
    const Case cases[] = {
        {"UTF-8", "[S]\nName=M\xC3\xBCller\n", QString::fromUtf8("M\xC3\xBCller"),
         "[S]\nName=M\xC3\xBCller\n"},
        {"Latin-1", "[S]\nName=M\xFCller\n", QString::fromUtf8("M\xC3\xBCller"),
         "[S]\nName=M\xC3\xBCller\n"},
        {"cut UTF-8 sequence", "[S]\nName=Caf\xC3", QString::fromUtf8("Caf\xC3\x83"),
         "[S]\nName=Caf\xC3\x83"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const IniFile file = loaded(c.before);
        EXPECT_EQ(file.readString("S", "Name"), c.value);
        file.save();
        EXPECT_EQ(readBytes(path()), c.after);
    }
}

// Accepted forms: an optional sign, blanks around the number, and hex with "0x", "0X" or "$". Hex
// covers 32 bits and wraps to signed, so "0xFFFFFFFF" gives -1, and leading zeros may exceed eight
// digits. Signed hex, overflow, trailing text and empty text give the default. Lookup here is also
// case-blind.
TEST(IniInt32, FollowsTheProfileRules) {
    constexpr qint32 dflt = 4242;
    struct Case {
        QString text;
        qint32 value;
    };
    const Case cases[] = {
        {"12", 12},
        {"-5", -5},
        {"+5", 5},
        {"007", 7},
        {" 7 ", 7},
        {"0", 0},
        {"2147483647", std::numeric_limits<qint32>::max()},
        {"-2147483648", std::numeric_limits<qint32>::min()},
        {"0x1F", 31},
        {"0X1f", 31},
        {"$ff", 255},
        {"$FF", 255},
        {"0xFFFFFFFF", -1},
        {"0x80000000", std::numeric_limits<qint32>::min()},
        {"0x000000010", 16},
        {"2147483648", dflt},
        {"-2147483649", dflt},
        {"99999999999999999999", dflt},
        {"0x100000000", dflt},
        {"0x", dflt},
        {"$", dflt},
        {"-", dflt},
        {"-0x10", dflt},
        {"0x1G", dflt},
        {"abc", dflt},
        {"yes", dflt},
        {"12abc", dflt},
        {"1 2", dflt},
        {"1.5", dflt},
        {"", dflt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // Nothing is ever loaded from or saved to this path; the value lives only in memory.
        IniFile file(QStringLiteral("unused.ini"));
        file.writeString("S", "K", c.text);
        EXPECT_EQ(file.readInt32("s", "k", dflt), c.value);
    }
    EXPECT_EQ(IniFile(QStringLiteral("unused.ini")).readInt32("S", "Missing", dflt), dflt);
}

// Each row runs with both defaults, so a text that falls back to the default cannot pass by
// matching the expected value by chance.
TEST(IniBool, IsAnIntegerWhereNonzeroIsTrue) {
    struct Case {
        QString text;
        std::optional<bool> value;  // none: the default
    };
    const Case cases[] = {
        {"1", true},        {"0", false},          {"2", true},
        {"-1", true},       {" 0 ", false},        {"0x0", false},
        {"$10", true},      {"yes", std::nullopt}, {"true", std::nullopt},
        {"", std::nullopt}, {"1x", std::nullopt},
    };
    for (const Case& c : cases) {
        for (const bool dflt : {false, true}) {
            SCOPED_TRACE(c.text.toStdString() + (dflt ? ", default true" : ", default false"));
            IniFile file(QStringLiteral("unused.ini"));
            file.writeString("S", "K", c.text);
            EXPECT_EQ(file.readBool("S", "K", dflt), c.value.value_or(dflt));
        }
    }
}

// Written integers come back as signed decimal, even for the minimum, and booleans as "1" and "0".
TEST(IniTypedWrites, AreSignedDecimalAndOneOrZero) {
    struct Case {
        std::function<void(IniFile&)> write;
        QString text;
    };
    const Case cases[] = {
        {[](IniFile& f) { f.writeInt32("S", "K", 42); }, "42"},
        {[](IniFile& f) { f.writeInt32("S", "K", -1); }, "-1"},
        {[](IniFile& f) { f.writeInt32("S", "K", std::numeric_limits<qint32>::min()); },
         "-2147483648"},
        {[](IniFile& f) { f.writeBool("S", "K", true); }, "1"},
        {[](IniFile& f) { f.writeBool("S", "K", false); }, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        IniFile file(QStringLiteral("unused.ini"));
        c.write(file);
        EXPECT_EQ(file.readString("S", "K"), c.text);
    }
}

// Writing refuses, with std::invalid_argument, any of these: an empty or blank section, an empty
// key, a ']' in a section, an '=' in a key, a key starting with ';' or '[', and any line break in
// a name. The refused write adds no section.
TEST_F(IniTest, RefusesNamesThatCannotBeWrittenAndBreaksNoLines) {
    struct Case {
        QString section, key;
    };
    const Case cases[] = {
        {"", "K"},   {"  ", "K"}, {"S", ""},     {"S]", "K"},    {"S", "a=b"},
        {"S", ";K"}, {"S", "[K"}, {"S\nT", "K"}, {"S", "K\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(("[" + c.section + "] " + c.key).toStdString());
        IniFile file(path());
        EXPECT_THROW(file.writeString(c.section, c.key, "v"), std::invalid_argument);
        EXPECT_EQ(file.sections(), QStringList());
    }

    // A line break in a value would make the rest of it pass for further entries.
    IniFile file(path());
    // Each CR and LF in a value becomes a space, so "\r\n" gives two spaces. The injected header
    // therefore stays inside the value, and the reread lists only "S".
    file.writeString("S", "K", "x\r\n[Evil]\nB=1");
    file.save();
    IniFile reread(path());
    ASSERT_TRUE(reread.load());
    EXPECT_EQ(reread.readString("S", "K"), "x  [Evil] B=1");
    EXPECT_EQ(reread.sections(), QStringList{"S"});
}

TEST_F(IniTest, MissingOrUnreadableFileReadsAsEmpty) {
    IniFile missing(m_dir.filePath("missing.ini"));
    EXPECT_FALSE(missing.load());
    EXPECT_EQ(missing.readString("S", "K", "d"), "d");
    EXPECT_EQ(missing.sections(), QStringList());

    // A path that names a folder does not load either.
    IniFile folder(m_dir.path());
    EXPECT_FALSE(folder.load());

    // Loading again forgets what the file held before.
    IniFile file = loaded("[S]\nK=1\n");
    ASSERT_TRUE(QFile::remove(path()));
    EXPECT_FALSE(file.load());
    EXPECT_FALSE(file.hasKey("S", "K"));
}

TEST_F(IniTest, GarbageReadsAsDefaultsAndCanBeWrittenOver) {
    QByteArray noise;
    // The generator has a fixed seed, so the same 256 KiB of noise is produced on every run; each
    // step keeps the top byte of the state.
    quint32 seed = 12345;
    for (int i = 0; i < 256 * 1024; ++i) {
        seed = seed * 1664525u + 1013904223u;
        noise.append(char(seed >> 24));
    }
    // Huge, yet within the size a settings file may have.
    const QByteArray hugeValue(IniFile::kMaxFileSize / 2, 'x');
    struct Case {
        const char* what;
        QByteArray content;
    };
    const Case cases[] = {
        {"random bytes", noise},
        {"NULs only", QByteArray(4096, '\0')},
        {"huge line without break", QByteArray(IniFile::kMaxFileSize - 64, '[')},
        {"huge line of '='", QByteArray(IniFile::kMaxFileSize - 64, '=')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IniFile file = loaded(c.content);
        EXPECT_EQ(file.readString("Clock", "Interval", "d"), "d");
        EXPECT_EQ(file.readInt32("Clock", "Interval", 7), 7);
        // The lists are only walked, with results discarded; the loop checks that listing and key
        // lookup finish on garbage.
        for (const QString& section : file.sections()) file.keys(section);

        // Writing over the garbage and saving must produce a file whose value reads back as 30 on
        // a fresh load.
        file.writeInt32("Clock", "Interval", 30);
        file.save();
        IniFile reread(path());
        ASSERT_TRUE(reread.load());
        EXPECT_EQ(reread.readInt32("Clock", "Interval", 7), 30);
    }

    // NULs and a huge value inside real entries neither cut nor hide anything.
    const IniFile file = loaded(QByteArray("[S]\nA=x\0y\n", 10) + "Big=" + hugeValue + "\nB=2\n");
    EXPECT_EQ(file.readString("S", "A"), QString::fromLatin1("x\0y", 3));
    EXPECT_EQ(file.readString("S", "Big").size(), hugeValue.size());
    EXPECT_EQ(file.readString("S", "B"), "2");
}

// Lowers the file size limit of this process, so that writing more fails the
// way a full disk does, even for root.
class FileSizeLimit {
public:
    // SIGXFSZ is ignored before the soft limit is lowered, so a write past the limit fails with an
    // error instead of killing the test process. Only rlim_cur changes; the hard limit stays as it
    // was.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = m_saved;
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    // Puts back the saved limit first, then the old handler.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }

private:
    rlimit m_saved{};
    void (*m_handler)(int) = nullptr;
};

// A parent that is a plain file and a parent that does not exist both make save throw IniError,
// whose path() and message carry the target path.
TEST_F(IniTest, FailedSaveThrowsWithThePathAndLeavesTheOldFileWhole) {
    writeBytes(m_dir.filePath("plain"), "not a folder");
    const QString unwritable[] = {
        m_dir.filePath("plain/settings.ini"),
        m_dir.filePath("no such folder/settings.ini"),
    };
    for (const QString& target : unwritable) {
        SCOPED_TRACE(target.toStdString());
        IniFile file(target);
        file.writeString("S", "K", "v");
        try {
            file.save();
            ADD_FAILURE() << "saved";
        } catch (const IniError& e) {
            EXPECT_EQ(e.path(), target);
            EXPECT_NE(std::string(e.what()).find(target.toStdString()), std::string::npos)
                << e.what();
        }
    }

    // Running out of room halfway through the new content.
    const std::string before = "; kept\n[S]\nK=small\n";
    IniFile file = loaded(bytesOf(before));
    // The 64 KiB value far exceeds the 4096-byte limit set below, so the save fails partway
    // through writing the new content.
    file.writeString("S", "K", QString(64 * 1024, u'v'));
    {
        FileSizeLimit limit(4096);
        EXPECT_THROW(file.save(), IniError);
    }
    // The old bytes are still in place, and the listing, hidden files included, shows nothing left
    // behind by the failed save.
    EXPECT_EQ(readBytes(path()), before);
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"plain", "settings.ini"}));
}

}  // namespace

namespace {

// A settings file of a folder shared by a group opens for the folder's writers
// whatever the writer's umask; any other file keeps the umask's rights.
TEST(IniRights, ASharedSettingsFileTakesTheFolderRightsAndNoOtherDoes) {
    struct Case {
        bool takesFolderRights;
        mode_t expected;
    };
    // The folder is 0770 and the umask 077. With folder rights taken, the file gets the folder's
    // read and write bits, 0660; without them, the umask leaves 0600.
    for (const Case c : {Case{true, 0660}, Case{false, 0600}}) {
        SCOPED_TRACE(c.takesFolderRights);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0770), 0);
        const qctest::UmaskScope strict(077);
        IniFile file(dir.filePath(QStringLiteral("QVNE.ini")));
        file.setTakesFolderRights(c.takesFolderRights);
        file.writeString(QStringLiteral("Quorvane"), QStringLiteral("MT"), QStringLiteral("1"));
        // The check runs after both saves: the first creates the file, the second writes over it
        // and must not fall back to the umask's rights.
        for (int save = 0; save < 2; ++save) {  // made, then written over
            file.save();
            struct stat info {};
            ASSERT_EQ(::stat(QFile::encodeName(file.path()).constData(), &info), 0);
            EXPECT_EQ(info.st_mode & 0777, c.expected) << save;
        }
    }
}

}  // namespace
