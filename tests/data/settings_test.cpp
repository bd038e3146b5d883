/*
 * Tests how the settings form loads and saves its settings. Defaults come back when the file is
 * missing or unreadable, every key survives a save and reload, stored text is parsed with
 * fallbacks, and the data path is checked before anything else. The fixture writes the shared
 * settings file straight into the test folder. Message boxes are answered in advance through
 * m_responder, and later tests point SettingsForm at a new form. The last test covers the
 * colon-separated text used to store fonts.
 */
#include <QFile>

#include "data_fixture.h"
#include "platform/ui/message_box.h"

namespace {

// Fixture whose every test starts with the base fixture's folder and a created database, and which
// can overwrite the shared settings file.
class SettingsTest : public DataModulesTest {
protected:
    void SetUp() override
    {
        DataModulesTest::SetUp();
        createDatabase();
    }

    // The loop in StoredValuesAreReadByTheWindowsRules writes a new one-line file for each case
    // and relies on each write taking the place of the previous content.
    void writeShared(const QByteArray& content) { m_folder.write(QStringLiteral("QVNE.ini"), content); }
};

TEST_F(SettingsTest, AFolderWithoutSettingsGivesTheDefaults)
{
    ASSERT_TRUE(SettingsForm->LoadSettings());
    EXPECT_EQ(SettingsForm->DataPath, dataPath());
    const TSettingsRecord& s = *SettingsForm;
    // With no shared file, exactly these six flags default to on and every flag listed next
    // defaults to off.
    for (bool on : {s.MemosOnEntries, s.MemoLookup, s.ShowHints, s.Hrs100ths, s.ShadeLines, s.FullTextMemos})
        EXPECT_TRUE(on);
    for (bool off : {s.UsePassword, s.EmployeeInOut, s.OverrideTime, s.EditTime, s.OverrideDept, s.OverrideWorkClass,
                     s.OverrideLoc, s.Printing, s.MaintainLists, s.Archive, s.Utilities, s.ViewTime, s.ConfirmInOut,
                     s.UseServerTime, s.TrxLogging, s.UseDepartments, s.UseLocations, s.JobTitles, s.MinimizeToTray,
                     s.MinimizeOnStartup, s.DisableEmployeeLookup, s.UseStaticLocation})
        EXPECT_FALSE(off);
    EXPECT_EQ(s.DaysLogHistory, 30);
    EXPECT_TRUE(s.SupervisorDigest.isEmpty());
    EXPECT_EQ(s.PWTimeout, 0);
    EXPECT_EQ(s.RoundingIndex, 0);
    EXPECT_TRUE(s.OrganizationName.isEmpty());
    EXPECT_EQ(s.CaptionFont, DesignFont());
    EXPECT_EQ(s.FieldFont, DesignFont());
    EXPECT_EQ(s.PrinterFont, DesignFont());
}

TEST_F(SettingsTest, EveryKeyRoundTripsAndOtherSectionsStay)
{
    // Seeds a comment, a foreign section whose value holds commas and spaces, and an unknown key
    // XX in the program's own section; the end of the test checks that saving leaves these alone.
    writeShared("; kept\n[Other]\nA=1, 2 ,3\n[Quorvane]\nXX=kept too\n");
    ASSERT_TRUE(SettingsForm->LoadSettings());
    TSettingsRecord& s = *SettingsForm;
    // The comma, semicolon, doubled space and quotes check that the name is stored and read back
    // unchanged.
    s.OrganizationName = QStringLiteral("Acme, Inc.;  \"Tools\"");
    // Every flag below is flipped from its default, so a key that was not written would read back
    // wrong.
    s.UsePassword = s.EmployeeInOut = s.OverrideTime = s.EditTime = s.OverrideDept = true;
    s.OverrideWorkClass = s.OverrideLoc = s.Printing = s.MaintainLists = s.Archive = s.Utilities = true;
    s.ViewTime = s.ConfirmInOut = s.UseServerTime = s.TrxLogging = s.UseDepartments = s.UseLocations = true;
    s.JobTitles = s.MinimizeToTray = s.MinimizeOnStartup = s.DisableEmployeeLookup = s.UseStaticLocation = true;
    s.MemosOnEntries = s.MemoLookup = s.ShowHints = s.Hrs100ths = s.ShadeLines = s.FullTextMemos = false;
    s.TimeServerName = QStringLiteral("ntp.example:123");
    s.SupervisorDigest = QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1$c2FsdHNhbHRzYWx0$aGFzaGhhc2hoYXNoaGFzaA");
    s.PWTimeout = 15;
    s.DaysLogHistory = 90;
    s.StaticLocation = QStringLiteral("NORTH");
    s.RoundingIndex = 5;
    TFont courier{QStringLiteral("Courier New"), 255, -16, 2, 12, true, true};
    courier.SetSize(12);
    s.CaptionFont = courier;
    // One font is left at the design font so a default font also round-trips.
    s.FieldFont = DesignFont();
    s.PrinterFont = courier;
    // A copy is taken before saving so the reloaded values are compared against what was saved,
    // not against the same object.
    const TSettingsRecord saved = s;
    SettingsForm->SaveSettings();

    // A fresh form replaces the global one, so the checks below see only what was read back from
    // disk.
    m_settings = std::make_unique<TSettingsForm>();
    SettingsForm = m_settings.get();
    ASSERT_TRUE(SettingsForm->LoadSettings());
    const TSettingsRecord& r = *SettingsForm;
    EXPECT_EQ(r.OrganizationName, saved.OrganizationName);
    EXPECT_EQ(r.TimeServerName, saved.TimeServerName);
    EXPECT_EQ(r.SupervisorDigest, saved.SupervisorDigest);
    EXPECT_EQ(r.PWTimeout, 15);
    EXPECT_EQ(r.DaysLogHistory, 90);
    EXPECT_EQ(r.StaticLocation, saved.StaticLocation);
    EXPECT_EQ(r.RoundingIndex, 5);
    EXPECT_EQ(r.CaptionFont, courier);
    EXPECT_EQ(r.PrinterFont, courier);
    EXPECT_EQ(r.FieldFont, DesignFont());
    const bool flags[] = {r.UsePassword, r.EmployeeInOut, r.OverrideTime, r.EditTime, r.OverrideDept,
                          r.OverrideWorkClass, r.OverrideLoc, r.Printing, r.MaintainLists, r.Archive, r.Utilities,
                          r.ViewTime, r.ConfirmInOut, r.UseServerTime, r.TrxLogging, r.UseDepartments, r.UseLocations,
                          r.JobTitles, r.MinimizeToTray, r.MinimizeOnStartup, r.DisableEmployeeLookup,
                          r.UseStaticLocation};
    for (bool on : flags) EXPECT_TRUE(on);
    for (bool off : {r.MemosOnEntries, r.MemoLookup, r.ShowHints, r.Hrs100ths, r.ShadeLines, r.FullTextMemos})
        EXPECT_FALSE(off);

    // Reads the file directly to check what was written, independent of the form's own reader.
    ini::IniFile file(dataPath() + QStringLiteral("QVNE.ini"));
    ASSERT_TRUE(file.load());
    EXPECT_EQ(file.readString(QStringLiteral("Other"), QStringLiteral("A")), QStringLiteral("1, 2 ,3"));
    EXPECT_EQ(file.readString(QStringLiteral("Quorvane"), QStringLiteral("XX")), QStringLiteral("kept too"));
    QStringList keys = file.keys(QStringLiteral("Quorvane"));
    keys.removeAll(QStringLiteral("XX"));
    // The program section then holds exactly 38 keys of its own besides the preserved XX.
    EXPECT_EQ(keys.size(), 38);
    EXPECT_EQ(keys.mid(0, 3), QStringList({"OT", "ET", "ST"})) << "written in the saving order";
    EXPECT_EQ(keys.last(), QStringLiteral("ON"));
    EXPECT_EQ(file.readString(QStringLiteral("Quorvane"), QStringLiteral("SV")), saved.SupervisorDigest);
    // Checks the design font text (see FontText) appears unchanged, including the space after its
    // last colon.
    EXPECT_TRUE(m_folder.read(QStringLiteral("QVNE.ini")).contains("\nFF=MS Sans Serif:-2147483640:-11:0:8: : \n"))
        << "the font text is written whole, with its closing blank";
}

TEST_F(SettingsTest, StoredValuesAreReadByTheWindowsRules)
{
    struct Case {
        const char* line;
        std::function<void(const TSettingsRecord&)> check;
    };
    // RS keeps -1, and both 264 and 255 come back as they would from a signed byte (264 to 8, 255
    // to -1). A boolean is on for any non-zero number. Non-numeric text falls back to that key's
    // own default, which is why "yes" turns MO on but leaves TL off. TLD accepts 0x and $ hex
    // prefixes, and values holding $, = or commas are read whole.
    const Case cases[] = {
        {"RS=-1", [](const TSettingsRecord& s) { EXPECT_EQ(s.RoundingIndex, -1); }},
        {"RS=264", [](const TSettingsRecord& s) { EXPECT_EQ(s.RoundingIndex, 8); }},
        {"RS=255", [](const TSettingsRecord& s) { EXPECT_EQ(s.RoundingIndex, -1); }},
        {"TL=2", [](const TSettingsRecord& s) { EXPECT_TRUE(s.TrxLogging); }},
        {"MO=yes", [](const TSettingsRecord& s) { EXPECT_TRUE(s.MemosOnEntries); }},
        {"TL=yes", [](const TSettingsRecord& s) { EXPECT_FALSE(s.TrxLogging); }},
        {"TLD=0x10", [](const TSettingsRecord& s) { EXPECT_EQ(s.DaysLogHistory, 16); }},
        {"TLD=$1F", [](const TSettingsRecord& s) { EXPECT_EQ(s.DaysLogHistory, 31); }},
        {"TLD=ten", [](const TSettingsRecord& s) { EXPECT_EQ(s.DaysLogHistory, 30); }},
        {"SV=$argon2id$v=19$m=65536,t=2,p=1$c2FsdHNhbHRzYWx0$aGFzaGhhc2hoYXNoaGFzaA",
         [](const TSettingsRecord& s) {
             EXPECT_EQ(s.SupervisorDigest, QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1$c2FsdHNhbHRzYWx0$aGFzaGhhc2hoYXNoaGFzaA"));
         }},
        {"ON=Acme, Inc.", [](const TSettingsRecord& s) { EXPECT_EQ(s.OrganizationName, QStringLiteral("Acme, Inc.")); }},
        {"CF=short", [](const TSettingsRecord& s) { EXPECT_EQ(s.CaptionFont, DesignFont()); }},
    };
    for (const auto& c : cases) {
        // The lower-case section header checks that the section name matches regardless of case;
        // each file holds only the one line, so every other key reads as its default.
        writeShared(QByteArray("[quorvane]\n") + c.line + "\n");
        ASSERT_TRUE(SettingsForm->LoadSettings());
        SCOPED_TRACE(c.line);
        c.check(*SettingsForm);
    }
}

TEST_F(SettingsTest, AGarbageFileLoadsTheDefaults)
{
    QByteArray garbage;
    // Because 7919 is odd, the bytes cycle through all 256 values sixteen times before the
    // readable tail is appended.
    for (int i = 0; i < 4096; ++i) garbage.append(char((i * 7919) % 256));
    // A key and its "=5" split across two lines must not set TLD to 5, so it keeps its default of
    // 30.
    garbage.append("\n[Quorvane]\nTLD\n=5\nMO==0\n");
    writeShared(garbage);
    ASSERT_TRUE(SettingsForm->LoadSettings());
    EXPECT_EQ(SettingsForm->DaysLogHistory, 30);
    EXPECT_TRUE(SettingsForm->ShowHints);
}

// A settings file grown far beyond any real size is named in a message and its keys
// read as their defaults; the workstation's file likewise.
TEST_F(SettingsTest, AnOversizedSettingsFileIsRefusedWithItsName)
{
    // The header plus kMaxFileSize bytes puts the file just over the limit.
    QByteArray huge("[Quorvane]\nTLD=5\n");
    huge.append(QByteArray(ini::IniFile::kMaxFileSize, 'x'));
    writeShared(huge);
    // The refusal is shown as a message naming the file and answered OK; loading still succeeds,
    // and TLD=5 is not read.
    m_responder.expectMessage(dataPath() + QStringLiteral("QVNE.ini"), ui::IDOK);
    ASSERT_TRUE(SettingsForm->LoadSettings());
    EXPECT_EQ(SettingsForm->DaysLogHistory, 30);

    QFile workstation(TSettingsForm::WorkstationFileName());
    ASSERT_TRUE(workstation.open(QIODevice::Append));
    // The workstation file is pushed over the same limit, so its keys, the data path among them,
    // are not read.
    workstation.write(QByteArray(ini::IniFile::kMaxFileSize, '\n'));
    workstation.close();
    m_responder.expectMessage(TSettingsForm::WorkstationFileName(), ui::IDOK);
    // With no data path read, the 0002 message follows and loading fails.
    m_responder.expectMessage(QStringLiteral("0002 - "), ui::IDOK);
    EXPECT_FALSE(SettingsForm->LoadSettings());
}

TEST_F(SettingsTest, TheDataFolderIsCheckedFirst)
{
    // dataPath() ends with a separator; chopping it gives a path the check reports as
    // inaccessible.
    const QString withoutSlash = dataPath().chopped(1);
    writeWorkstation(QStringLiteral("DP"), withoutSlash);
    // The answer 1 to the 0001 message still ends the load, and its caption is checked below.
    m_responder.expectMessage(QStringLiteral("0001 - The current data path (") + withoutSlash +
                                  QStringLiteral(") is inaccessible"),
                              1);
    // A value set before the failed load must survive it.
    SettingsForm->DaysLogHistory = 7;
    EXPECT_FALSE(SettingsForm->LoadSettings());
    EXPECT_EQ(SettingsForm->DaysLogHistory, 7) << "nothing is read after a failed check";
    EXPECT_EQ(m_responder.shown().back().caption, QStringLiteral("System Message"));

    // An empty data path produces the 0002 message instead.
    writeWorkstation(QStringLiteral("DP"), QString());
    m_responder.expectMessage(
        QStringLiteral("0002 - Program cannot run at this time due to missing or inaccessible data path."), 1);
    EXPECT_FALSE(SettingsForm->LoadSettings());

    // The data-path dialog is replaced: it supplies the test folder and returns 1, after which the
    // load succeeds.
    SettingsForm->ExecuteDataPathDialog = [&](QString& path) {
        path = dataPath();
        return 1;
    };
    EXPECT_TRUE(SettingsForm->LoadSettings());
    EXPECT_EQ(SettingsForm->DataPath, dataPath());
    EXPECT_EQ(SettingsForm->GetUserIniFileName(), dataPath() + QStringLiteral("/") + TDM::GetUserID() + ".ini");
}

TEST_F(SettingsTest, ProgramFolderAsDataFolderKeepsBothSectionsInOneFile)
{
    // Pointing the workstation file at the shared file puts the QVNE and Quorvane sections in the
    // same file.
    TSettingsForm::SetWorkstationFileName(dataPath() + QStringLiteral("QVNE.ini"));
    writeWorkstation(QStringLiteral("DP"), dataPath());
    ASSERT_TRUE(SettingsForm->LoadSettings());
    SettingsForm->SaveSettings();
    ini::IniFile file(dataPath() + QStringLiteral("QVNE.ini"));
    ASSERT_TRUE(file.load());
    EXPECT_EQ(file.readString(QStringLiteral("QVNE"), QStringLiteral("DP")), dataPath());
    EXPECT_TRUE(file.hasKey(QStringLiteral("Quorvane"), QStringLiteral("TLD")));
}

TEST(FontText, WrittenAndReadAsSevenFields)
{
    // Seven colon-separated fields, the last two blank: 13 characters of name plus 12, 4, 2, 2, 2
    // and 2 characters for the remaining fields make 37.
    EXPECT_EQ(TSettingsForm::FontToString(DesignFont()), QStringLiteral("MS Sans Serif:-2147483640:-11:0:8: : "));
    EXPECT_EQ(TSettingsForm::FontToString(DesignFont()).size(), 37);

    const TFont fallback = DesignFont();
    struct Case {
        const char* text;
        QString name;
        int size;
        bool bold;
        bool italic;
        bool isDefault;
    };
    const Case cases[] = {
        {"", {}, 0, false, false, true},
        {"Arial:0:0", {}, 0, false, false, true},
        {"Arial:0:-13:1:10:B:I", QStringLiteral("Arial"), 10, true, true, false},
        {"Arial:0:-99:1:10:Bold:Italic", QStringLiteral("Arial"), 10, true, true, false},
        {"Arial:0:-13:1:10:b: ", QStringLiteral("Arial"), 10, false, false, false},
        {"Italic font text", QString(), 0, false, true, false},
        {"Plain font text", QString(), 0, false, false, false},
        {"Arial:red:x:1:big: : ", QStringLiteral("Arial"), 0, false, false, false},
    };
    for (const auto& c : cases) {
        const TFont font = TSettingsForm::StringToFont(QString::fromLatin1(c.text), fallback);
        SCOPED_TRACE(c.text);
        if (c.isDefault) {
            EXPECT_EQ(font, fallback);
            continue;
        }
        EXPECT_EQ(font.Name, c.name);
        EXPECT_EQ(font.Size, c.size);
        // A stored height such as -99 is ignored and the height is derived from the size.
        EXPECT_EQ(font.Height, TFont::HeightForSize(c.size)) << "the size decides the height";
        EXPECT_EQ(font.Bold, c.bold);
        EXPECT_EQ(font.Italic, c.italic);
    }
}

}  // namespace
