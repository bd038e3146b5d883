#include "data/SettingsUnit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <variant>

#include "data/DMUnit.h"
#include "data/DataPathUnit.h"
#include "data/Setfonts.h"
#include "platform/ini/ini_file.h"

TSettingsForm* SettingsForm = nullptr;

const char* const TSettingsForm::kDefaultTablePassword = "qvempkey";

namespace {

const QString kSharedSection = QStringLiteral("Quorvane");
const QString kWorkstationSection = QStringLiteral("QVNE");
const QString kSettingsFileName = QStringLiteral("QVNE.ini");

// Loads a settings file; one refused for its size is named in a message, and its
// keys read as their defaults.
void loadSettingsFile(ini::IniFile& file)
{
    if (!file.load() && !file.loadError().isEmpty() && DM) DM->ShowSystemMessage(file.loadError());
}

QString& workstationFileOverride()
{
    static QString path;
    return path;
}

struct Int8Member {
    qint8 TSettingsRecord::*member;
};
struct FontMember {
    std::optional<TFont> TSettingsRecord::*member;
};

using Member = std::variant<bool TSettingsRecord::*, qint32 TSettingsRecord::*, QString TSettingsRecord::*, Int8Member,
                            FontMember>;

struct KeySpec {
    const char* key;
    Member member;
    qint32 defaultNumber;  // bools and numbers; texts default to ""
};

// The 38 keys of the shared file.
const KeySpec kKeys[] = {
    {"ON", &TSettingsRecord::OrganizationName, 0},
    {"CF", FontMember{&TSettingsRecord::CaptionFont}, 0},
    {"FF", FontMember{&TSettingsRecord::FieldFont}, 0},
    {"PF", FontMember{&TSettingsRecord::PrinterFont}, 0},
    {"UPW", &TSettingsRecord::UsePassword, 0},
    {"EIO", &TSettingsRecord::EmployeeInOut, 0},
    {"OT", &TSettingsRecord::OverrideTime, 0},
    {"ET", &TSettingsRecord::EditTime, 0},
    {"OD", &TSettingsRecord::OverrideDept, 0},
    {"OW", &TSettingsRecord::OverrideWorkClass, 0},
    {"OL", &TSettingsRecord::OverrideLoc, 0},
    {"PR", &TSettingsRecord::Printing, 0},
    {"MA", &TSettingsRecord::MaintainLists, 0},
    {"AR", &TSettingsRecord::Archive, 0},
    {"UT", &TSettingsRecord::Utilities, 0},
    {"VT", &TSettingsRecord::ViewTime, 0},
    {"CIO", &TSettingsRecord::ConfirmInOut, 0},
    {"ST", &TSettingsRecord::UseServerTime, 0},
    {"SVN", &TSettingsRecord::TimeServerName, 0},
    {"MO", &TSettingsRecord::MemosOnEntries, 1},
    {"ML", &TSettingsRecord::MemoLookup, 1},
    {"TL", &TSettingsRecord::TrxLogging, 0},
    {"UD", &TSettingsRecord::UseDepartments, 0},
    {"UL", &TSettingsRecord::UseLocations, 0},
    {"SH", &TSettingsRecord::ShowHints, 1},
    {"JT", &TSettingsRecord::JobTitles, 0},
    {"H1", &TSettingsRecord::Hrs100ths, 1},
    {"MT", &TSettingsRecord::MinimizeToTray, 0},
    {"MS", &TSettingsRecord::MinimizeOnStartup, 0},
    {"SR", &TSettingsRecord::ShadeLines, 1},
    {"DL", &TSettingsRecord::DisableEmployeeLookup, 0},
    {"FTM", &TSettingsRecord::FullTextMemos, 1},
    {"SV", &TSettingsRecord::SupervisorDigest, 0},
    {"EM", &TSettingsRecord::PWTimeout, 0},
    {"TLD", &TSettingsRecord::DaysLogHistory, 30},
    {"USL", &TSettingsRecord::UseStaticLocation, 0},
    {"SL", &TSettingsRecord::StaticLocation, 0},
    {"RS", Int8Member{&TSettingsRecord::RoundingIndex}, 0},
};

const char* const kLoadOrder[] = {"OT", "ET", "ST", "OD", "OL", "OW", "SVN", "PR", "UT", "AR",  "MA", "CIO", "MO",
                                  "ML", "UD", "UL", "SH", "H1", "MT", "MS",  "USL", "SL", "SR", "DL",  "VT", "SV",
                                  "UPW", "FTM", "TL", "EIO", "EM", "TLD", "ON", "JT", "RS", "PF", "CF",  "FF"};
const char* const kSaveOrder[] = {"OT", "ET",  "ST", "OD", "OL",  "OW", "SVN", "PR", "AR",  "UT", "MA", "CIO", "MO",
                                  "ML", "UD",  "UL", "SH", "USL", "SL", "H1",  "MT", "MS",  "SR", "DL", "VT",  "SV",
                                  "TLD", "PF", "CF", "FF", "UPW", "TL", "FTM", "EIO", "JT", "EM", "RS", "ON"};

const KeySpec& keyNamed(const char* key)
{
    for (const auto& k : kKeys)
        if (qstrcmp(k.key, key) == 0) return k;
    Q_UNREACHABLE();
}

// A file path made by appending a name to a folder text, found whatever the case of
// the name on disk.
bool fileExistsAnyCase(const QString& path)
{
    const QFileInfo info(path);
    if (info.isFile()) return true;
    const QDir dir = info.dir();
    if (!dir.exists()) return false;
    for (const auto& entry : dir.entryList(QDir::Files | QDir::Hidden))
        if (entry.compare(info.fileName(), Qt::CaseInsensitive) == 0) return true;
    return false;
}

}  // namespace

TSettingsForm::TSettingsForm(QWidget* parent) : QDialog(parent)
{
    SetDialogFont(DesignFont());
}

void TSettingsForm::SetDialogFont(const TFont& font)
{
    // A member that no longer holds the dialog's font has been given one of its own.
    for (auto member : std::as_const(FontsFollowingDialog))
        if (this->*member == DialogFont) this->*member = font;
    DialogFont = font;
    ApplyFont(this, font);
}

TSettingsForm::~TSettingsForm()
{
    if (SettingsForm == this) SettingsForm = nullptr;
}

QString TSettingsForm::WorkstationFileName()
{
    if (!workstationFileOverride().isEmpty()) return workstationFileOverride();
    return QCoreApplication::applicationDirPath() + QStringLiteral("/") + kSettingsFileName;
}

void TSettingsForm::SetWorkstationFileName(const QString& path)
{
    workstationFileOverride() = path;
}

QString TSettingsForm::TablePassword()
{
    ini::IniFile file(WorkstationFileName());
    file.load();
    const QString password = file.readString(kWorkstationSection, QStringLiteral("TP"));
    return password.isEmpty() ? QString::fromLatin1(kDefaultTablePassword) : password;
}

bool TSettingsForm::CheckDataPath()
{
    ini::IniFile workstation(WorkstationFileName());
    loadSettingsFile(workstation);
    const QString dp = workstation.readString(kWorkstationSection, QStringLiteral("DP"));
    if (!dp.isEmpty()) {
        DataPath = dp;
        if (fileExistsAnyCase(dp + QStringLiteral("EMPL.DAT"))) return true;
        DM->ShowSystemMessage(
            QStringLiteral("0001 - The current data path (") + dp +
            QStringLiteral(") is inaccessible at this time or does not contain a proper database for the program.  "
                           "This may be due to network or file server problems, or could result from recent changes "
                           "to your network configuration.  You may need to contact your system administrator or "
                           "Information Technology professional for assistance with this issue."));
        return false;
    }
    QString chosen;
    int answer = 2;
    if (ExecuteDataPathDialog) {
        answer = ExecuteDataPathDialog(chosen);
    } else if (DataPathForm) {
        answer = DataPathForm->Execute(QString());
        chosen = DataPathForm->GetPathName();
    }
    if (answer == 1) {
        DataPath = chosen;
        return true;
    }
    DM->ShowSystemMessage(QStringLiteral("0002 - Program cannot run at this time due to missing or inaccessible data path."));
    return false;
}

bool TSettingsForm::LoadSettings()
{
    if (!CheckDataPath()) return false;
    ini::IniFile file(DataPath + kSettingsFileName);
    loadSettingsFile(file);  // a missing or unreadable file gives every default
    for (const char* key : kLoadOrder) {
        const KeySpec& k = keyNamed(key);
        const QString name = QString::fromLatin1(k.key);
        std::visit(
            [&](auto member) {
                using M = decltype(member);
                if constexpr (std::is_same_v<M, bool TSettingsRecord::*>) {
                    this->*member = file.readBool(kSharedSection, name, k.defaultNumber != 0);
                } else if constexpr (std::is_same_v<M, qint32 TSettingsRecord::*>) {
                    this->*member = file.readInt32(kSharedSection, name, k.defaultNumber);
                } else if constexpr (std::is_same_v<M, QString TSettingsRecord::*>) {
                    this->*member = file.readString(kSharedSection, name);
                } else if constexpr (std::is_same_v<M, Int8Member>) {
                    // Only the low byte counts, read as a signed value: 264 is 8, 255 is -1.
                    this->*member.member = qint8(quint8(file.readInt32(kSharedSection, name, k.defaultNumber) & 0xFF));
                } else {
                    const QString text = file.readString(kSharedSection, name);
                    this->*member.member = StringToFont(text, DialogFont);
                    FontsFollowingDialog.removeAll(member.member);
                    if (text.size() < 10) FontsFollowingDialog.append(member.member);
                }
            },
            k.member);
    }
    return true;
}

void TSettingsForm::SaveSettings()
{
    ControlsToSettings();
    ini::IniFile file(DataPath + kSettingsFileName);
    file.load();  // other sections and keys stay as they stand
    for (const char* key : kSaveOrder) {
        const KeySpec& k = keyNamed(key);
        const QString name = QString::fromLatin1(k.key);
        std::visit(
            [&](auto member) {
                using M = decltype(member);
                if constexpr (std::is_same_v<M, bool TSettingsRecord::*>) {
                    file.writeBool(kSharedSection, name, this->*member);
                } else if constexpr (std::is_same_v<M, qint32 TSettingsRecord::*>) {
                    file.writeInt32(kSharedSection, name, this->*member);
                } else if constexpr (std::is_same_v<M, QString TSettingsRecord::*>) {
                    file.writeString(kSharedSection, name, this->*member);
                } else if constexpr (std::is_same_v<M, Int8Member>) {
                    file.writeInt32(kSharedSection, name, this->*member.member);
                } else {
                    file.writeString(kSharedSection, name, FontToString((this->*member.member).value_or(DialogFont)));
                }
            },
            k.member);
    }
    file.save();  // a new file is written whole and put in place of the old one
}

QString TSettingsForm::GetUserIniFileName() const
{
    return DataPath + QStringLiteral("/") + TDM::GetUserID() + QStringLiteral(".ini");
}

QString TSettingsForm::FontToString(const TFont& font)
{
    // Joined, not filled into a pattern: a face name may itself hold "%1".
    return QStringList{font.Name,
                       QString::number(font.Color),
                       QString::number(font.Height),
                       QString::number(font.Pitch),
                       QString::number(font.Size),
                       font.Bold ? QStringLiteral("B") : QStringLiteral(" "),
                       font.Italic ? QStringLiteral("I") : QStringLiteral(" ")}
        .join(u':');
}

TFont TSettingsForm::StringToFont(const QString& text, const TFont& defaultFont)
{
    if (text.size() < 10) return defaultFont;
    QString rest = text;
    QString fields[6];
    for (auto& field : fields) {
        const qsizetype colon = rest.indexOf(':');
        if (colon < 0) {
            field.clear();  // no ":" left: the field is empty and the rest stays whole
        } else {
            field = rest.left(colon);
            rest = rest.mid(colon + 1, 255);
        }
    }
    auto number = [](const QString& s) {
        bool ok = false;
        const int value = s.toInt(&ok);
        return ok ? value : 0;
    };
    TFont font;
    font.Name = fields[0];
    font.Color = number(fields[1]);
    font.Height = number(fields[2]);
    font.Pitch = number(fields[3]);
    font.SetSize(number(fields[4]));  // the size decides the height
    font.Bold = fields[5].startsWith('B');
    font.Italic = rest.startsWith('I');
    return font;
}
