/*
 * Keeps the program's shared settings in the TSettingsRecord members of TSettingsForm and runs the
 * dialog that edits them. kKeys ties each short key of section "Quorvane" to a record member
 * through a variant of member pointers. LoadSettings and SaveSettings walk that table in their own
 * key orders, in the file of the data folder that CheckDataPath takes from the workstation file.
 * RefreshPasswordSettings re-reads only the password-gate keys when the file's content changes,
 * and GateOn runs it before each answer. Showing the dialog loads the settings and copies them
 * into the controls; OK checks the static location and the supervisor password, then saves only if
 * the user confirms.
 */
#include "data/SettingsUnit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QShowEvent>
#include <QSpinBox>
#include <QStatusTipEvent>
#include <QStyle>
#include <exception>
#include <variant>

#include "data/DMUnit.h"
#include "data/DataPathUnit.h"
#include "data/ListModule.h"
#include "data/LocDMUnit.h"
#include "data/MemoDMUnit.h"
#include "data/PWUnit.h"
#include "data/Setfonts.h"
#include "data/Timeutilities.h"
#include "platform/engine/engine_error.h"
#include "platform/ini/ini_file.h"
#include "platform/ui/help_router.h"
#include "platform/ui/lookup_combo.h"
#include "platform/ui/message_box.h"
#include "platform/ui/prompts.h"
#include "platform/ui/window_size.h"
#include "ui_SettingsUnit.h"

// The dialog's global instance; the destructor sets it back to null only while it still points at
// the dialog being destroyed.
TSettingsForm* SettingsForm = nullptr;

// A replaceable hook for help: HelpButtonClick calls it only while it holds a target, so an empty
// function makes the Help button do nothing.
std::function<void(int)> TSettingsForm::ShowHelpContext = [](int context) { ui::showHelpContext(context); };

// A text's position is the stored rounding index (key "RS"): 0 is no rounding, 5 is "15 Minutes",
// 8 is "60 Minutes". RoundingComboToIndex and IndexToRoundingCombo translate through this list.
const QStringList TSettingsForm::RoundingTexts = {
    QStringLiteral("No Rounding"), QStringLiteral("5 Minutes"),  QStringLiteral("6 Minutes"),
    QStringLiteral("10 Minutes"),  QStringLiteral("12 Minutes"), QStringLiteral("15 Minutes"),
    QStringLiteral("20 Minutes"),  QStringLiteral("30 Minutes"), QStringLiteral("60 Minutes")};

// Returned by TablePassword whenever the workstation file gives an empty "TP" value or none.
const char* const TSettingsForm::kDefaultTablePassword = "qvempkey";
// Names both the workstation file beside the executable and the shared file in the data folder.
// The shared one is built as DataPath plus this name with no separator, so DataPath must end in
// "/".
const char* const TSettingsForm::kSettingsFileName = "QVNE.ini";

namespace {

// Section of the shared file that holds every key of kKeys.
const QString kSharedSection = QStringLiteral("Quorvane");
// Section of the workstation file that holds the data path "DP" and the table password "TP".
const QString kWorkstationSection = QStringLiteral("QVNE");

// Loads a settings file; one refused for its size is named in a message, and its
// keys read as their defaults.
void loadSettingsFile(ini::IniFile& file)
{
    // The message appears only when the load failed, the file gave a reason and DM already exists;
    // a failure without a reason passes silently.
    if (!file.load() && !file.loadError().isEmpty() && DM) DM->ShowSystemMessage(file.loadError());
}

QString& workstationFileOverride()
{
    // Empty means WorkstationFileName uses the default beside the executable. A function-local
    // static exists from its first use, whatever the order of static initialisation.
    static QString path;
    return path;
}

// The wrapper gives qint8 members their own alternative in Member, so std::visit can send them to
// the low-byte read and the 32-bit write.
struct Int8Member {
    qint8 TSettingsRecord::*member;
};
// Font members get their own alternative: readKey skips them, and LoadSettings and SaveSettings
// convert them through StringToFont and FontToString.
struct FontMember {
    std::optional<TFont> TSettingsRecord::*member;
};

using Member = std::variant<bool TSettingsRecord::*, qint32 TSettingsRecord::*, QString TSettingsRecord::*, Int8Member,
                            FontMember>;

// One key of the shared file: its name, the member it fills, and the number that a missing bool or
// number key reads as.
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

// Each of the 38 keys of kKeys appears exactly once in each order list, so load and save cover the
// same members. The fonts come last when loading.
const char* const kLoadOrder[] = {"OT", "ET", "ST", "OD", "OL", "OW", "SVN", "PR", "UT", "AR",  "MA", "CIO", "MO",
                                  "ML", "UD", "UL", "SH", "H1", "MT", "MS",  "USL", "SL", "SR", "DL",  "VT", "SV",
                                  "UPW", "FTM", "TL", "EIO", "EM", "TLD", "ON", "JT", "RS", "PF", "CF",  "FF"};
const char* const kSaveOrder[] = {"OT", "ET",  "ST", "OD", "OL",  "OW", "SVN", "PR", "AR",  "UT", "MA", "CIO", "MO",
                                  "ML", "UD",  "UL", "SH", "USL", "SL", "H1",  "MT", "MS",  "SR", "DL", "VT",  "SV",
                                  "TLD", "PF", "CF", "FF", "UPW", "TL", "FTM", "EIO", "JT", "EM", "RS", "ON"};

// Linear search by name. Every caller passes a name from kLoadOrder, kSaveOrder or kPasswordKeys,
// all of which are in kKeys, so the end is never reached.
const KeySpec& keyNamed(const char* key)
{
    for (const auto& k : kKeys)
        if (qstrcmp(k.key, key) == 0) return k;
    Q_UNREACHABLE();
}

// Reads a key other than a font into its member of the record, with its default.
void readKey(const ini::IniFile& file, const KeySpec& k, TSettingsRecord& record)
{
    const QString name = QString::fromLatin1(k.key);
    // The lambda's branch is chosen at compile time by the member pointer's type; a FontMember
    // matches no branch, and its member is left unchanged.
    std::visit(
        [&](auto member) {
            using M = decltype(member);
            if constexpr (std::is_same_v<M, bool TSettingsRecord::*>) {
                // A bool's default comes from defaultNumber: "MO" with 1 reads as true when the
                // key is missing, and "UPW" with 0 reads as false.
                record.*member = file.readBool(kSharedSection, name, k.defaultNumber != 0);
            } else if constexpr (std::is_same_v<M, qint32 TSettingsRecord::*>) {
                record.*member = file.readInt32(kSharedSection, name, k.defaultNumber);
            } else if constexpr (std::is_same_v<M, QString TSettingsRecord::*>) {
                // A missing text key reads as an empty text; defaultNumber plays no part.
                record.*member = file.readString(kSharedSection, name);
            } else if constexpr (std::is_same_v<M, Int8Member>) {
                // Only the low byte counts, read as a signed value: 264 is 8, 255 is -1.
                record.*member.member = qint8(quint8(file.readInt32(kSharedSection, name, k.defaultNumber) & 0xFF));
            }
        },
        k.member);
}

// The keys that decide the password gates: passwords in use, the actions that
// need one, the supervisor password and its timeout.
const char* const kPasswordKeys[] = {"UPW", "EIO", "OT", "ET", "OD", "OW", "OL", "PR",
                                     "MA",  "AR",  "UT", "VT", "SV", "EM"};

// Whether a member holds the same value in both records.
bool sameValue(const KeySpec& k, const TSettingsRecord& a, const TSettingsRecord& b)
{
    // Font members compare as optionals: two empty ones are equal, and an empty one differs from
    // any font.
    return std::visit(
        [&](auto member) {
            using M = decltype(member);
            if constexpr (std::is_same_v<M, Int8Member> || std::is_same_v<M, FontMember>)
                return a.*member.member == b.*member.member;
            else
                return a.*member == b.*member;
        },
        k.member);
}

// Moves a single key's value between records and leaves every other member of the target alone,
// which RefreshPasswordSettings relies on.
void copyValue(const KeySpec& k, const TSettingsRecord& from, TSettingsRecord& to)
{
    std::visit(
        [&](auto member) {
            using M = decltype(member);
            if constexpr (std::is_same_v<M, Int8Member> || std::is_same_v<M, FontMember>)
                to.*member.member = from.*member.member;
            else
                to.*member = from.*member;
        },
        k.member);
}

// A file path made by appending a name to a folder text, found whatever the case of
// the name on disk.
bool fileExistsAnyCase(const QString& path)
{
    // The exact path is tried first, so the folder scan below runs only when the case differs or
    // the file is absent.
    const QFileInfo info(path);
    if (info.isFile()) return true;
    const QDir dir = info.dir();
    // The folder itself must be found as written; only the file name is matched without regard to
    // case.
    if (!dir.exists()) return false;
    // Hidden files are listed too. On a case-sensitive disk, "empl.dat" satisfies a search for
    // "EMPL.DAT".
    for (const auto& entry : dir.entryList(QDir::Files | QDir::Hidden))
        if (entry.compare(info.fileName(), Qt::CaseInsensitive) == 0) return true;
    return false;
}

}  // namespace

TSettingsForm::TSettingsForm(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TSettingsForm>())
{
    ui->setupUi(this);
    // Title bar with a close box only; keyPressEvent and CancelButtonClick decide what Esc and
    // Cancel do.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // One icon for each tab, in tab order. The loop indexes this array by tab, so the tab widget
    // may have at most four pages.
    const QStyle::StandardPixmap tabImages[] = {QStyle::SP_DriveHDIcon, QStyle::SP_FileDialogDetailedView,
                                                QStyle::SP_DialogApplyButton, QStyle::SP_BrowserReload};
    for (int i = 0; i < ui->PageControl1->count(); ++i)
        ui->PageControl1->setTabIcon(i, style()->standardIcon(tabImages[i]));
    ui->SelectDataPathButton->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    // The box stays in kCheckBoxes, so FullTextMemos is still loaded into it and saved from it
    // while it cannot be seen.
    ui->FullTextMemos->hide();
    // No light shows until TestTimeServer has run.
    for (QWidget* light : {ui->StatusGreen, ui->StatusYellow, ui->StatusRed}) light->hide();
    // The column order matches the rows FillLocationList builds: location ID first, then
    // description.
    ui->Location->setColumns({{QStringLiteral("Location ID"), 12}, {QStringLiteral("Description"), 35}});
    // Key handling in the lookup is left to DM; with no DM the key is not handled.
    ui->Location->setLookupKey([](int& key, QObject* sender) { return DM && DM->HandleLookupKey(key, sender); });
    // The order is fixed, because the three font-button handlers reach these entries as indices 0,
    // 1 and 2. Only the printer font is limited to fixed pitch.
    FontButtons = {{ui->CaptionFontButton, &TSettingsRecord::CaptionFont, false, {}},
                   {ui->FieldFontButton, &TSettingsRecord::FieldFont, false, {}},
                   {ui->PrinterFontButton, &TSettingsRecord::PrinterFont, true, {}}};
    ConnectHandlers();
    // DesignFont becomes DialogFont, the font a font setting takes while the shared file holds
    // none for it.
    SetDialogFont(DesignFont());
}

void TSettingsForm::SetDialogFont(const TFont& font)
{
    // A member that no longer holds the dialog's font has been given one of its own.
    for (auto member : std::as_const(FontsFollowingDialog))
        if (this->*member == DialogFont) this->*member = font;
    // Set only after the loop, which compares each member with the old dialog font.
    DialogFont = font;
    // The whole dialog takes the font; FormActivate later lays the caption and field fonts over
    // it.
    ApplyFont(this, font);
}

TSettingsForm::~TSettingsForm()
{
    // Typed supervisor text is wiped before the controls go.
    ClearPasswordBoxes();
    if (SettingsForm == this) SettingsForm = nullptr;
}

QString TSettingsForm::WorkstationFileName()
{
    // An override, once set, wins.
    if (!workstationFileOverride().isEmpty()) return workstationFileOverride();
    // Default: QVNE.ini in the executable's folder.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/") + kSettingsFileName;
}

void TSettingsForm::SetWorkstationFileName(const QString& path)
{
    // An empty path restores the default location.
    workstationFileOverride() = path;
}

QString TSettingsForm::TablePassword()
{
    // The file is read fresh at each call. A load failure shows no message and yields the default
    // below.
    ini::IniFile file(WorkstationFileName());
    file.load();
    const QString password = file.readString(kWorkstationSection, QStringLiteral("TP"));
    return password.isEmpty() ? QString::fromLatin1(kDefaultTablePassword) : password;
}

bool TSettingsForm::CheckDataPath()
{
    ini::IniFile workstation(WorkstationFileName());
    loadSettingsFile(workstation);
    // "DP" is the folder of the shared data; file names are joined to it with no separator added.
    const QString dp = workstation.readString(kWorkstationSection, QStringLiteral("DP"));
    if (!dp.isEmpty()) {
        // DataPath takes the stored folder even when the check below fails.
        DataPath = dp;
        // A folder without EMPL.DAT counts as holding no database. DM must exist here, since the
        // message goes through it unchecked.
        if (fileExistsAnyCase(dp + QStringLiteral("EMPL.DAT"))) return true;
        DM->ShowSystemMessage(
            QStringLiteral("0001 - The current data path (") + dp +
            QStringLiteral(") is inaccessible at this time or does not contain a proper database for the program.  "
                           "This may be due to network or file server problems, or could result from recent changes "
                           "to your network configuration.  You may need to contact your system administrator or "
                           "Information Technology professional for assistance with this issue."));
        return false;
    }
    // With no folder stored, the user is asked. The ExecuteDataPathDialog hook is preferred to
    // DataPathForm, and with neither the answer stays 2, a refusal.
    QString chosen;
    int answer = 2;
    if (ExecuteDataPathDialog) {
        answer = ExecuteDataPathDialog(chosen);
    } else if (DataPathForm) {
        answer = DataPathForm->Execute(QString());
        chosen = DataPathForm->GetPathName();
    }
    // Only 1 accepts. The chosen folder is neither checked for EMPL.DAT nor written to the
    // workstation file here.
    if (answer == 1) {
        DataPath = chosen;
        return true;
    }
    DM->ShowSystemMessage(QStringLiteral("0002 - Program cannot run at this time due to missing or inaccessible data path."));
    return false;
}

bool TSettingsForm::LoadSettings()
{
    // On failure every setting keeps its value, though DataPath may already hold the stored
    // folder.
    if (!CheckDataPath()) return false;
    ini::IniFile file(DataPath + kSettingsFileName);
    loadSettingsFile(file);  // a missing or unreadable file gives every default
    // Font keys hold text, so they are parsed here rather than in readKey.
    for (const char* key : kLoadOrder) {
        const KeySpec& k = keyNamed(key);
        if (const auto* font = std::get_if<FontMember>(&k.member)) {
            const QString text = file.readString(kSharedSection, QString::fromLatin1(k.key));
            // After this every font member holds a value: a text shorter than 10 characters,
            // including the empty text of a missing key, gives DialogFont.
            this->*font->member = StringToFont(text, DialogFont);
            // Removing first keeps a member in the list at most once, and drops it when the file
            // now holds a font of its own.
            FontsFollowingDialog.removeAll(font->member);
            // Example: with "CF" missing, CaptionFont becomes DialogFont and follows it through
            // later SetDialogFont calls.
            if (text.size() < 10) FontsFollowingDialog.append(font->member);
        } else {
            readKey(file, k, *this);
        }
    }
    // The loaded values become the baseline against which RefreshPasswordSettings detects changes
    // made elsewhere.
    NoteStoredPasswordSettings();
    return true;
}

void TSettingsForm::SaveSettings()
{
    // The members take what the dialog shows, so the file lands in the folder shown in the data
    // path box. Before the first show this changes nothing.
    ControlsToSettings();
    ini::IniFile file(DataPath + kSettingsFileName);
    file.load();  // other sections and keys stay as they stand
    file.setTakesFolderRights(true);  // every workstation of the data folder reads it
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
                    // The qint8 is widened with its sign, so -1 is written as -1 and reads back as
                    // -1 through the low byte.
                    file.writeInt32(kSharedSection, name, this->*member.member);
                } else {
                    // A font member without a value stores DialogFont in full. FontToString's text
                    // is always at least 12 characters long, so the next load no longer treats
                    // that font as following the dialog.
                    file.writeString(kSharedSection, name, FontToString((this->*member.member).value_or(DialogFont)));
                }
            },
            k.member);
    }
    file.save();  // a new file is written whole and put in place of the old one
    // The values just written become the baseline. Clearing the digest makes the next refresh read
    // the file again.
    NoteStoredPasswordSettings();
}

void TSettingsForm::NoteStoredPasswordSettings()
{
    // Only the TSettingsRecord part of the dialog is copied.
    LastStoredSettings = static_cast<const TSettingsRecord&>(*this);
    // An empty digest never matches, so the next refresh always re-reads the file.
    LastReadFileDigest.clear();
}

void TSettingsForm::RefreshPasswordSettings()
{
    // With no folder known yet, the gates keep their current values.
    if (DataPath.isEmpty()) return;
    const QString path = DataPath + kSettingsFileName;
    // The content, not the file's times, tells whether it changed: two saves
    // within one tick of a file server's clock look alike by their times.
    QFile raw(path);
    // A file that cannot be opened changes nothing.
    if (!raw.open(QIODevice::ReadOnly)) return;
    // The read stops one byte past ini::IniFile::kMaxFileSize, so a huge file is not read whole
    // only to be hashed.
    const QByteArray bytes = raw.read(ini::IniFile::kMaxFileSize + 1);
    raw.close();
    const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    // When the content is unchanged, the gate values already reflect it.
    if (!LastReadFileDigest.isEmpty() && digest == LastReadFileDigest) return;

    ini::IniFile file(path);
    // A failed load keeps the old digest, so the next call tries the file again.
    if (!file.load()) return;
    LastReadFileDigest = digest;
    // The baseline is the last stored or read values; when there are none yet, the current members
    // stand in.
    TSettingsRecord stored = LastStoredSettings.value_or(static_cast<const TSettingsRecord&>(*this));
    TSettingsRecord read = stored;
    for (const char* key : kPasswordKeys) {
        const KeySpec& k = keyNamed(key);
        // A key that is missing tells nothing: a damaged or half-copied file must
        // not take the password away.
        if (!file.hasKey(kSharedSection, QString::fromLatin1(k.key))) continue;
        readKey(file, k, read);
        // A key takes the file's value only when there is no baseline or the file's value differs
        // from the baseline. Example: with a baseline UPW of true, a file turned false copies
        // false into the member. A file still holding true leaves the member as it is, even if it
        // differs.
        if (!LastStoredSettings || !sameValue(k, read, stored)) copyValue(k, read, *this);
        // The baseline follows the file, so the same change is not applied twice and a later local
        // change survives the next read.
        copyValue(k, read, stored);
    }
    LastStoredSettings = stored;
}

bool TSettingsForm::GateOn(bool TSettingsRecord::*setting)
{
    // While the file is unchanged, each gate answer costs one read and one hash.
    RefreshPasswordSettings();
    return this->*setting;
}

QString TSettingsForm::GetUserIniFileName() const
{
    // One file per user in the data folder, named after TDM::GetUserID().
    return DataPath + QStringLiteral("/") + TDM::GetUserID() + QStringLiteral(".ini");
}

// Seven fields joined by ':': face, colour, height, pitch, size, then "B" or a space and "I" or a
// space. Arial with colour 0, height -13, size 10, bold and not italic gives "Arial:0:-13:0:10:B:
// ".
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
    // Shorter texts, such as the empty text of a missing key, give the default font.
    if (text.size() < 10) return defaultFont;
    QString rest = text;
    // Six fields are cut at colons, and whatever follows the sixth colon stays in rest and decides
    // italic below. "Arial:0:-13:0:10:B: " gives Arial, 0, -13, 0, 10 and B, and leaves " ", so
    // the font is not italic.
    QString fields[6];
    for (auto& field : fields) {
        const qsizetype colon = rest.indexOf(':');
        if (colon < 0) {
            field.clear();  // no ":" left: the field is empty and the rest stays whole
        } else {
            field = rest.left(colon);
            // Each remainder is capped at 255 characters.
            rest = rest.mid(colon + 1, 255);
        }
    }
    // An empty or non-numeric field reads as 0.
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

// ---------------------------------------------------------------------------
// The settings dialog

namespace {

// Shown by TakeSupervisorPassword when the two boxes differ, or when both are empty and no
// supervisor password is stored.
const QString kMismatchMessage = QStringLiteral("Supervisor passwords mismatch.  Please try again.");
const QString kRequiredMessage =
    QStringLiteral("Supervisor password required if passwords are used. Please try again.");
const QString kDataErrorCaption = QStringLiteral("Data Error");
// Asked before each save from OK; only Yes writes the shared file.
const QString kMakePermanentQuestion =
    QStringLiteral("Make Changes Permanent (this will make these settings effective for ALL network users)?");
const QString kExitQuestion = QStringLiteral("Exit Without Saving Changes?");
const QString kConfirmCaption = QStringLiteral("Confirm Action");
const QString kNoStaticLocationMessage = QStringLiteral("Location must be selected to use a static location");
const QString kCreateFolderQuestion = QStringLiteral(
    "0019 - Specified data path doesn't exist.  Do you want to create the specified folder now?");
const QString kFolderNotCreatedMessage = QStringLiteral("0020 - Could not create folder.");
const QString kSystemMessageCaption = QStringLiteral("System Message");
const QString kFontDialogCaption = QStringLiteral("Font");

using Form = Ui::TSettingsForm;

// The controls that show a member as they stand, in the order the tabs list them.
struct CheckBoxSetting {
    // Pointers to members of both the generated form and the record, so one loop moves every box
    // in each direction.
    QCheckBox* Form::*control;
    bool TSettingsRecord::*member;
};
// Every bool key of kKeys has a box here. The order counts in SettingsToControls, because each
// tick that changes a box runs its rule. So UseLocations precedes UseStaticLocation,
// MemosOnEntries precedes MemoLookup, and UsePassword precedes the password boxes.
// ApplyActivationEnabling then reapplies the rules to boxes ticked afterwards.
const CheckBoxSetting kCheckBoxes[] = {
    {&Form::UseDepartments, &TSettingsRecord::UseDepartments},
    {&Form::UseLocations, &TSettingsRecord::UseLocations},
    {&Form::UseStaticLocation, &TSettingsRecord::UseStaticLocation},
    {&Form::TrxLogging, &TSettingsRecord::TrxLogging},
    {&Form::MemosOnEntries, &TSettingsRecord::MemosOnEntries},
    {&Form::MemoLookup, &TSettingsRecord::MemoLookup},
    {&Form::DisableEmployeeLookup, &TSettingsRecord::DisableEmployeeLookup},
    {&Form::MinimizeToTray, &TSettingsRecord::MinimizeToTray},
    {&Form::MinimizeOnStartup, &TSettingsRecord::MinimizeOnStartup},
    {&Form::ConfirmInOut, &TSettingsRecord::ConfirmInOut},
    {&Form::ShowHints, &TSettingsRecord::ShowHints},
    {&Form::ShadeLines, &TSettingsRecord::ShadeLines},
    {&Form::JobTitles, &TSettingsRecord::JobTitles},
    {&Form::FullTextMemos, &TSettingsRecord::FullTextMemos},
    {&Form::UsePassword, &TSettingsRecord::UsePassword},
    {&Form::OverrideLoc, &TSettingsRecord::OverrideLoc},
    {&Form::Printing, &TSettingsRecord::Printing},
    {&Form::OverrideDept, &TSettingsRecord::OverrideDept},
    {&Form::Archive, &TSettingsRecord::Archive},
    {&Form::MaintainLists, &TSettingsRecord::MaintainLists},
    {&Form::OverrideWorkClass, &TSettingsRecord::OverrideWorkClass},
    {&Form::OverrideTime, &TSettingsRecord::OverrideTime},
    {&Form::EditTime, &TSettingsRecord::EditTime},
    {&Form::Utilities, &TSettingsRecord::Utilities},
    {&Form::EmployeeInOut, &TSettingsRecord::EmployeeInOut},
    {&Form::ViewTime, &TSettingsRecord::ViewTime},
    {&Form::Hrs100ths, &TSettingsRecord::Hrs100ths},
    {&Form::UseServerTime, &TSettingsRecord::UseServerTime},
};

struct TextSetting {
    QLineEdit* Form::*control;
    QString TSettingsRecord::*member;
};
// The DataPath box feeds the DataPath member, so what it holds at OK decides where SaveSettings
// writes.
const TextSetting kTexts[] = {
    {&Form::DataPath, &TSettingsRecord::DataPath},
    {&Form::OrganizationName, &TSettingsRecord::OrganizationName},
    {&Form::TimeServerName, &TSettingsRecord::TimeServerName},
};

struct NumberSetting {
    QSpinBox* Form::*control;
    qint32 TSettingsRecord::*member;
};
// Spin boxes hold the days of log history and the password timeout in minutes.
const NumberSetting kNumbers[] = {
    {&Form::DaysLogHistory, &TSettingsRecord::DaysLogHistory},
    {&Form::PWTimeout, &TSettingsRecord::PWTimeout},
};

// Entering or leaving a control, not the dialog losing or regaining the focus
// to another window or a drop-down list.
bool movesWithinWindow(const QFocusEvent* event)
{
    // Window activation and drop-down lists are excluded, so opening the location list or
    // switching windows runs no enter or leave rule.
    return event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason;
}

// Empties an edit, its undo history included.
void clearEdit(QLineEdit* edit)
{
    edit->clear();
    edit->setText(QString());
}

}  // namespace

void TSettingsForm::ConnectHandlers()
{
    connect(ui->OKButton, &QPushButton::clicked, this, &TSettingsForm::OKButtonClick);
    connect(ui->CancelButton, &QPushButton::clicked, this, &TSettingsForm::CancelButtonClick);
    connect(ui->HelpButton, &QPushButton::clicked, this, &TSettingsForm::HelpButtonClick);
    connect(ui->CaptionFontButton, &QPushButton::clicked, this, &TSettingsForm::CaptionFontButtonClick);
    connect(ui->FieldFontButton, &QPushButton::clicked, this, &TSettingsForm::FieldFontButtonClick);
    connect(ui->PrinterFontButton, &QPushButton::clicked, this, &TSettingsForm::PrinterFontButtonClick);
    connect(ui->SelectDataPathButton, &QToolButton::clicked, this, &TSettingsForm::SelectDataPathButtonClick);
    connect(ui->ResetMemoButton, &QPushButton::clicked, this, &TSettingsForm::ResetMemoButtonClick);
    connect(ui->TestButton, &QPushButton::clicked, this, &TSettingsForm::TestButtonClick);
    // The rules of the boxes run whenever a box changes, by a click or by the
    // settings being shown, as a click would run them.
    connect(ui->MemosOnEntries, &QCheckBox::toggled, this, &TSettingsForm::MemosOnEntriesClick);
    connect(ui->UseLocations, &QCheckBox::toggled, this, &TSettingsForm::UseLocationsClick);
    connect(ui->UseStaticLocation, &QCheckBox::toggled, this, &TSettingsForm::UseStaticLocationClick);
    connect(ui->TrxLogging, &QCheckBox::toggled, this, &TSettingsForm::TrxLoggingClick);
    connect(ui->UseServerTime, &QCheckBox::toggled, this, &TSettingsForm::UseServerTimeClick);
    connect(ui->UsePassword, &QCheckBox::toggled, this, &TSettingsForm::UsePasswordClick);
    // Any change to the first box, including the clearing of a filled box, forgets a supervisor
    // validation at once.
    connect(ui->SVPass1, &QLineEdit::textChanged, this, &TSettingsForm::SVPass1Change);
    // Only these six controls have enter or leave rules, and eventFilter routes their focus
    // changes.
    for (QWidget* w : {static_cast<QWidget*>(ui->OrganizationName), static_cast<QWidget*>(ui->DataPath),
                       static_cast<QWidget*>(ui->UseStaticLocation), static_cast<QWidget*>(ui->Location),
                       static_cast<QWidget*>(ui->RoundingCombo), static_cast<QWidget*>(ui->TimeServerName)})
        w->installEventFilter(this);
}

// Opening

void TSettingsForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A show made by the window system, such as a restore from minimised, neither reloads the
    // settings nor resizes or moves the dialog.
    if (event->spontaneous()) return;
    FormShow();
    FormActivate();
    // The dialog is sized once the controls hold the settings and fonts, then centred, since its
    // size may have changed.
    ui::sizeToShowEveryControl(this);
    ui::centreOnScreen(this);
}

void TSettingsForm::FormShow()
{
    // Runs before the settings are loaded; ApplyActivationEnabling sets it again from the loaded
    // box.
    ui->TimeServerName->setEnabled(ui->UseServerTime->isChecked());
}

void TSettingsForm::FormActivate()
{
    LoadSettings();  // a failed check keeps the members as they were
    // Hints follow the ShowHints value just loaded, not the box.
    ApplyHints(ShowHints);
    // The location list is filled before SettingsToControls puts the stored location into the
    // lookup.
    FillLocationList();
    SettingsToControls();
    // The caption font goes to the whole dialog first. SetFonts then gives the entry controls the
    // field font, so they end with it.
    if (CaptionFont) ApplyFont(this, *CaptionFont);
    SetFonts(this, FieldFont);
    ui->DaysLogHistory->setEnabled(ui->TrxLogging->isChecked());
    // No password is ever shown: the boxes open empty, and stay so to keep the
    // stored password.
    ClearPasswordBoxes();
    // A status message left from an earlier opening is removed.
    ui->StatusBar1->clearMessage();
}

void TSettingsForm::SettingsToControls()
{
    if (CaptionFont) ApplyFont(this, *CaptionFont);
    // Besides these three edits, FormActivate's SetFonts gives the dialog's other entry controls
    // the field font.
    if (FieldFont)
        for (QWidget* w : {ui->DataPath, ui->SVPass1, ui->SVPass2}) ApplyFont(w, *FieldFont);
    // A tick that changes a box emits toggled and runs that box's rule.
    for (const auto& box : kCheckBoxes) (ui.get()->*box.control)->setChecked(this->*box.member);
    for (const auto& text : kTexts) (ui.get()->*text.control)->setText(this->*text.member);
    // Set after the boxes, whose rules may empty the location text.
    ui->Location->setEditText(StaticLocation);
    for (const auto& number : kNumbers) (ui.get()->*number.control)->setValue(this->*number.member);
    // A stored index outside the list shows as no rounding.
    IndexToRoundingCombo(RoundingIndex);
    for (FontButton& fontButton : FontButtons) {
        // May be empty when no font was loaded; the button then keeps its font.
        fontButton.shown = this->*fontButton.member;
        ShowFontOnButton(fontButton);
    }
    ApplyActivationEnabling();
    // From here on, ControlsToSettings copies the controls back into the members.
    ControlsHoldSettings = true;
}

void TSettingsForm::ApplyActivationEnabling()
{
    // The click rule: a disabled memo lookup is unticked, also when the stored
    // settings hold it on while memos are off (no click runs then).
    MemosOnEntriesClick();
    ui->UseStaticLocation->setEnabled(ui->UseLocations->isChecked());
    ui->Location->setEnabled(ui->UseLocations->isChecked() && ui->UseStaticLocation->isChecked());
    ui->DaysLogHistory->setEnabled(ui->TrxLogging->isChecked());
    ui->TimeServerName->setEnabled(ui->UseServerTime->isChecked());
    ApplyPasswordEnabling();
}

void TSettingsForm::ControlsToSettings()
{
    // Before the dialog has first shown the settings, its controls hold none of
    // them: the members stand as they are.
    if (!ControlsHoldSettings) return;
    for (const auto& box : kCheckBoxes) this->*box.member = (ui.get()->*box.control)->isChecked();
    for (const auto& text : kTexts) this->*text.member = (ui.get()->*text.control)->text();
    // Taken from the lookup's text even when it is disabled; the click rules empty it when the
    // static location is off.
    StaticLocation = ui->Location->currentText();
    for (const auto& number : kNumbers) this->*number.member = (ui.get()->*number.control)->value();
    // Typed text that matches no rounding text stores 0.
    RoundingIndex = qint8(RoundingComboToIndex());
    // Only fonts shown or picked here are written back; an empty one leaves its member as it is.
    for (const FontButton& fontButton : FontButtons)
        if (fontButton.shown) this->*fontButton.member = fontButton.shown;
}

void TSettingsForm::FillLocationList()
{
    QList<QStringList> rows;
    // LocDM must exist, and the loop moves the cursor of this filtered table.
    engine::Table& locations = LocDM->LocDormantFiltered;
    if (locations.isActive()) {
        try {
            for (locations.first(); !locations.eof(); locations.next())
                rows.push_back({locations.fieldByName(QStringLiteral("Location ID")).asString(),
                                locations.fieldByName(QStringLiteral("Description")).asString()});
        } catch (const engine::EngineError&) {
            // A list that cannot be read leaves the location to be typed.
        }
    }
    // Rows read before a failure are still shown.
    ui->Location->setRows(rows);
}

// Hints

void TSettingsForm::ApplyHints(bool show)
{
    // A hint is the dynamic property "hint", with short and long parts separated by '|'.
    // "Path|Folder of the shared data" shows "Path" as the tooltip and the rest in the status bar;
    // a hint without '|' uses one text for both.
    for (QWidget* w : findChildren<QWidget*>()) {
        const QString hint = w->property("hint").toString();
        if (hint.isEmpty()) continue;
        const QString shortPart = hint.section(u'|', 0, 0);
        const QString longPart = hint.contains(u'|') ? hint.section(u'|', 1) : shortPart;
        // "hintAlways" keeps a hint even while ShowHints is off.
        const bool always = w->property("hintAlways").toBool();
        // The three buttons below the tabs show no tooltip, only their long part.
        const bool isDialogButton = w == ui->OKButton || w == ui->CancelButton || w == ui->HelpButton;
        w->setToolTip(!isDialogButton && (show || always) ? shortPart : QString());
        w->setStatusTip(isDialogButton || show || always ? longPart : QString());
    }
    // Switching hints off also removes a status message that is still showing.
    if (!show) ui->StatusBar1->clearMessage();
}

bool TSettingsForm::event(QEvent* event)
{
    // The long part of a hint goes to the status bar.
    if (event->type() == QEvent::StatusTip) {
        // Handled here so the tip reaches the dialog's own status bar; an empty tip empties the
        // bar.
        ui->StatusBar1->showMessage(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QDialog::event(event);
}

// Entering and leaving controls

bool TSettingsForm::eventFilter(QObject* watched, QEvent* event)
{
    // Entering the rounding combo or the time server name runs their enter rules.
    if (event->type() == QEvent::FocusIn && movesWithinWindow(static_cast<QFocusEvent*>(event))) {
        if (watched == ui->RoundingCombo) RoundingComboEnter();
        if (watched == ui->TimeServerName) TimeServerNameEnter();
    } else if (event->type() == QEvent::FocusOut && movesWithinWindow(static_cast<QFocusEvent*>(event))) {
        // The control that gets the focus is known by now.
        QWidget* next = QApplication::focusWidget();
        auto* left = static_cast<QWidget*>(watched);
        // Focus moving into a part of the control itself, such as a combo's line edit, or to
        // another window does not count as leaving.
        if (next && next->window() == this && next != left && !left->isAncestorOf(next)) ControlLeft(watched, next);
    }
    return QDialog::eventFilter(watched, event);
}

void TSettingsForm::ControlLeft(QObject* watched, QWidget* next)
{
    // Leaving either the organisation name or the data path box runs the data path rule.
    if (watched == ui->OrganizationName || watched == ui->DataPath) DataPathExit();
    if (watched == ui->UseStaticLocation) UseStaticLocationExit();
    // The next control is passed so that LocationExit can let the focus go to the static location
    // box.
    if (watched == ui->Location) LocationExit(next);
    if (watched == ui->RoundingCombo) RoundingComboExit();
    if (watched == ui->TimeServerName) TimeServerNameExit();
}

// Enabling rules

void TSettingsForm::MemosOnEntriesClick()
{
    const bool on = ui->MemosOnEntries->isChecked();
    ui->MemoLookup->setEnabled(on);
    // The memo lookup box cannot stay ticked while it is disabled.
    if (!on) ui->MemoLookup->setChecked(false);
}

void TSettingsForm::UseLocationsClick()
{
    const bool on = ui->UseLocations->isChecked();
    ui->UseStaticLocation->setEnabled(on);
    if (!on) {
        ui->UseStaticLocation->setChecked(false);
        // The location is emptied together with the static location box.
        ui->Location->setEditText(QString());
    }
    // The location is chosen only for a static location.
    ui->Location->setEnabled(on && ui->UseStaticLocation->isChecked());
}

void TSettingsForm::UseStaticLocationClick()
{
    const bool on = ui->UseStaticLocation->isChecked();
    ui->Location->setEnabled(on && ui->UseLocations->isChecked());
    // Unticking empties the location, so ControlsToSettings stores none.
    if (!on) ui->Location->setEditText(QString());
}

void TSettingsForm::TrxLoggingClick()
{
    ui->DaysLogHistory->setEnabled(ui->TrxLogging->isChecked());
}

void TSettingsForm::UseServerTimeClick()
{
    ui->TimeServerName->setEnabled(ui->UseServerTime->isChecked());
}

void TSettingsForm::UsePasswordClick()
{
    // Runs first, so unticking passwords unticks every password option.
    ApplyPasswordEnabling();
    if (!ui->UsePassword->isChecked()) return;
    // Ticking empties both password boxes; the focus goes to the first box only when the passwords
    // tab is showing.
    ClearPasswordBoxes();
    if (ui->PageControl1->currentWidget() == ui->PasswordsTab) ui->SVPass1->setFocus(Qt::OtherFocusReason);
}

void TSettingsForm::ApplyPasswordEnabling()
{
    // Without passwords OK stores every password option off: the dialog shows
    // them so, and they cannot be ticked.
    const bool on = ui->UsePassword->isChecked();
    for (QCheckBox* box : PasswordBoxes()) {
        if (!on) box->setChecked(false);
        box->setEnabled(on);
    }
    ui->SVPass1->setEnabled(on);
    ui->SVPass2->setEnabled(on);
}

void TSettingsForm::SVPass1Change()
{
    // Typing in the first box forgets any supervisor validation already given, so the next gate
    // asks again.
    if (PasswordForm) PasswordForm->ResetPasswords();
}

// The static location

void TSettingsForm::UseStaticLocationExit()
{
    // Leaving the ticked box sends the focus to the location, wherever it was going.
    if (ui->UseStaticLocation->isChecked() && ui->Location->isEnabled()) ui->Location->setFocus(Qt::OtherFocusReason);
}

void TSettingsForm::LocationExit(QWidget* next)
{
    // Towards its box the location may stay empty, so that the box can be unticked.
    if (next == ui->UseStaticLocation || !ui->Location->isEnabled() || !ui->Location->isVisible()) return;
    QString refusal;
    // An empty location is refused whenever it is left for any control but its box, OK included.
    if (ui->Location->currentText().isEmpty())
        refusal = kNoStaticLocationMessage;
    else if (next != ui->OKButton)  // OK checks it itself
        refusal = StaticLocationRefusal();
    if (refusal.isEmpty()) return;
    // The focus goes back, so the location cannot be left until it passes or the focus goes to its
    // box.
    DM->ShowSystemMessage(refusal);
    ui->Location->setFocus(Qt::OtherFocusReason);
}

QString TSettingsForm::StaticLocationRefusal() const
{
    // Without a static location there is nothing to check.
    if (!ui->UseStaticLocation->isChecked() || !ui->Location->isEnabled()) return {};
    const QString id = ui->Location->currentText();
    // Only a typed id is looked up, and only while LocDM exists.
    if (id.isEmpty() || !LocDM) return {};
    try {
        // Every clock event would be refused with message 0006.
        if (!LocDM->FindLocation(id)) return NotOnFileMessage(QStringLiteral("Location"), id);
        // Read from LocDM->Loc after FindLocation has found the id.
        if (LocDM->Loc.fieldByName(QStringLiteral("Location Dormant")).asBoolean())
            return QStringLiteral("Location \"%1\" is dormant.  Please choose one from the list (Ctrl+F).").arg(id);
    } catch (const engine::EngineError&) {
        // A list that cannot be read refuses nothing: the clock checks again.
    }
    return {};
}

// Rounding

int TSettingsForm::RoundingComboToIndex() const
{
    // "No Rounding" and any typed text give none.
    const int index = int(RoundingTexts.indexOf(ui->RoundingCombo->currentText()));
    // indexOf gives -1 for text not in the list: "15 Minutes" gives 5, and "7 Minutes" gives 0.
    return index > 0 ? index : 0;
}

void TSettingsForm::IndexToRoundingCombo(int index)
{
    // A stored index outside 0 to 8, such as -1 or 9, shows "No Rounding".
    if (index < 0 || index >= RoundingTexts.size()) index = 0;
    ui->RoundingCombo->setCurrentIndex(index);
    // The combo is editable, so its text is set as well as its index.
    ui->RoundingCombo->setEditText(RoundingTexts[index]);
}

void TSettingsForm::RoundingComboEnter()
{
    // Entering shows the stored index again and discards any text typed since.
    IndexToRoundingCombo(RoundingIndex);
}

void TSettingsForm::RoundingComboExit()
{
    // Leaving stores the rounding in the member at once, before OK.
    RoundingIndex = qint8(RoundingComboToIndex());
}

// Time server

void TSettingsForm::TimeServerNameEnter()
{
    // The server is tested each time the name box is entered, and again when it is left.
    TestTimeServer();
}

void TSettingsForm::TimeServerNameExit()
{
    TestTimeServer();
}

void TSettingsForm::TestButtonClick()
{
    TestTimeServer();
}

void TSettingsForm::TestTimeServer()
{
    const QString name = ui->TimeServerName->text();
    // An empty name shows red without asking any server.
    if (name.isEmpty()) {
        ui->StatusRed->show();
        ui->StatusYellow->hide();
        ui->StatusGreen->hide();
        return;
    }
    // The yellow light shows while the server is asked; nothing typed or clicked
    // meanwhile is taken.
    ui->StatusYellow->show();
    // Lets the yellow light paint before the server is asked.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    TServerTimeRecord record;
    const bool answered = GetServerTime(name, record);
    ui->StatusRed->setVisible(!answered);
    ui->StatusGreen->setVisible(answered);
    ui->StatusYellow->hide();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Fonts

void TSettingsForm::CaptionFontButtonClick()
{
    // Index 0 is the caption font entry built in the constructor.
    PickFont(FontButtons[0]);
}

void TSettingsForm::FieldFontButtonClick()
{
    PickFont(FontButtons[1]);
}

void TSettingsForm::PrinterFontButtonClick()
{
    PickFont(FontButtons[2]);
}

void TSettingsForm::PickFont(FontButton& fontButton)
{
    // Starts from the member's font, or from DialogFont when the member holds none.
    const TFont preset = (this->*fontButton.member).value_or(DialogFont);
    // Only the printer button limits the choice to fixed-pitch faces.
    const std::optional<QFont> picked =
        ui::pickFont(kFontDialogCaption, ToQFont(preset), fontButton.fixedPitchOnly, this);
    // Cancelled, the dialog still holds the preset font, and the member takes that.
    const TFont font = picked ? FromQFont(*picked, preset.Color) : preset;
    // The colour stays the preset's, since the font dialog picks none; the member changes at once,
    // before OK.
    this->*fontButton.member = font;
    fontButton.shown = font;
    ShowFontOnButton(fontButton);
}

void TSettingsForm::ShowFontOnButton(FontButton& fontButton)
{
    // A button without a shown font keeps its own.
    if (fontButton.shown) ApplyFont(fontButton.button, *fontButton.shown);
}

// Data folder

void TSettingsForm::SelectDataPathButtonClick()
{
    // Without DataPathForm the button does nothing.
    if (!DataPathForm) return;
    // Only an answer of 1 accepts the choice.
    if (DataPathForm->Execute(ui->DataPath->text()) != 1) return;
    const QString path = DataPathForm->GetPathName();
    ui->DataPath->setText(path);
    // The workstation file names the new folder by now: this run works there
    // too from now on, whatever becomes of the other changes.
    TDataPathForm::SetDataPathSetting(this, path);
}

void TSettingsForm::DataPathExit()
{
    QString path = ui->DataPath->text();
    // An empty box becomes the executable's folder with a trailing slash.
    if (path.isEmpty()) {
        ui->DataPath->setText(QCoreApplication::applicationDirPath() + u'/');
        return;
    }
    // File names are appended to the path with no separator, so it must end in "/".
    if (!path.endsWith(u'/')) {
        path += u'/';
        ui->DataPath->setText(path);
    }
    // An existing folder needs nothing more.
    if (QFileInfo(path).isDir()) return;
    // Answering No leaves the path as typed and the folder absent.
    if (DM->ShowMessageBox(kCreateFolderQuestion, kSystemMessageCaption, ui::MB_YESNO | ui::MB_ICONSTOP) != ui::IDYES)
        return;
    // mkpath also creates missing parent folders; success is judged by whether the folder exists
    // afterwards.
    QDir().mkpath(path);
    if (!QFileInfo(path).isDir())
        DM->ShowMessageBox(kFolderNotCreatedMessage, kSystemMessageCaption, ui::MB_OK | ui::MB_ICONSTOP);
}

// Memo list

void TSettingsForm::ResetMemoButtonClick()
{
    // Without MemoDM nothing happens.
    if (!MemoDM) return;
    try {
        MemoDM->ResetMemoList();
    } catch (const engine::EngineError& e) {
        // Engine failures go to DM's error handling instead of leaving the click.
        DM->HandleEngineError(e.code(), e.message());
    }
}

// Passwords

QList<QCheckBox*> TSettingsForm::PasswordBoxes() const
{
    // The eleven actions a password can guard: kPasswordKeys without UPW, SV and EM.
    return {ui->OverrideTime, ui->EmployeeInOut, ui->ViewTime,          ui->EditTime, ui->OverrideDept,  ui->OverrideLoc,
            ui->OverrideWorkClass, ui->Printing, ui->Archive,           ui->MaintainLists, ui->Utilities};
}

void TSettingsForm::ClearPasswordBoxes()
{
    clearEdit(ui->SVPass1);
    clearEdit(ui->SVPass2);
}

bool TSettingsForm::TakeSupervisorPassword()
{
    // Four cases. Boxes that differ are refused, and so are two empty boxes when no password is
    // stored. Two empty boxes with a password stored keep it, and the same text in both is hashed.
    // A digest of only spaces counts as none stored.
    const QString typed = ui->SVPass1->text();
    QString problem;
    if (typed != ui->SVPass2->text())
        problem = kMismatchMessage;
    else if (typed.isEmpty() && SupervisorDigest.trimmed().isEmpty())
        problem = kRequiredMessage;  // empty boxes keep a password only where one is stored
    if (!problem.isEmpty()) {
        DM->ShowMessageBox(problem, kDataErrorCaption, ui::MB_OK | ui::MB_ICONSTOP);
        // The user is taken to the boxes to type again.
        ui->PageControl1->setCurrentWidget(ui->PasswordsTab);
        ui->SVPass1->setFocus(Qt::OtherFocusReason);
        return false;
    }
    // Empty boxes keep the password stored.
    if (typed.isEmpty()) return true;
    try {
        // HashPassword salts each hash, so storing the same password again gives another digest.
        SupervisorDigest = TPasswordForm::HashPassword(typed);
    } catch (const std::exception& e) {
        // Nothing is saved without the password the supervisor asked for.
        DM->ShowMessageBox(QString::fromUtf8(e.what()), kDataErrorCaption, ui::MB_OK | ui::MB_ICONSTOP);
        return false;
    }
    return true;
}

// OK, Cancel and Help

void TSettingsForm::OKButtonClick()
{
    try {
        // The static location is checked first; a refusal keeps the dialog open on the features
        // tab.
        if (const QString refusal = StaticLocationRefusal(); !refusal.isEmpty()) {
            DM->ShowSystemMessage(refusal);
            ui->PageControl1->setCurrentWidget(ui->FeaturesTab);
            ui->Location->setFocus(Qt::OtherFocusReason);
            return;
        }
        if (ui->UsePassword->isChecked()) {
            // A refused password keeps the dialog open with nothing saved.
            if (!TakeSupervisorPassword()) return;
        } else {
            // Without passwords every action is saved unguarded and the boxes are emptied; the
            // stored supervisor password stays.
            for (QCheckBox* box : PasswordBoxes()) box->setChecked(false);
            ClearPasswordBoxes();
        }
        // Only Yes saves.
        if (DM->ShowMessageBox(kMakePermanentQuestion, kConfirmCaption, ui::MB_YESNO | ui::MB_ICONQUESTION) ==
            ui::IDYES)
            SaveSettings();
    } catch (const std::exception& e) {
        // A failed write: the members keep what the dialog shows, the keys
        // written stay written, and the message names the file.
        DM->ShowMessageBox(QString::fromUtf8(e.what()), QCoreApplication::applicationName(),
                           ui::MB_OK | ui::MB_ICONSTOP);
    }
    // The dialog closes after a save, a declined save or a failed write alike.
    accept();
}

void TSettingsForm::CancelButtonClick()
{
    // No is the default button.
    if (DM->ShowMessageBox(kExitQuestion, kConfirmCaption, ui::MB_YESNO | ui::MB_ICONQUESTION | ui::MB_DEFBUTTON2) !=
        ui::IDYES)
        return;
    reject();
}

void TSettingsForm::keyPressEvent(QKeyEvent* event)
{
    // Esc asks as the Cancel button does; the close box closes without a word.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        CancelButtonClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TSettingsForm::hideEvent(QHideEvent* event)
{
    // Every way of closing, whether OK, Cancel or the close box, empties the password boxes.
    ClearPasswordBoxes();
    QDialog::hideEvent(event);
}

void TSettingsForm::HelpButtonClick()
{
    // The help topic follows the tab on show; a tab that matches none of these uses HelpContext.
    int context = HelpContext;
    const QWidget* tab = ui->PageControl1->currentWidget();
    if (tab == ui->FontsDataTab) context = FontsDataHelpContext;
    if (tab == ui->FeaturesTab) context = FeaturesHelpContext;
    if (tab == ui->PasswordsTab) context = PasswordsHelpContext;
    if (tab == ui->TimeSettings) context = TimeSettingsHelpContext;
    // With no hook, no help is shown.
    if (ShowHelpContext) ShowHelpContext(context);
}
