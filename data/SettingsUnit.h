#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "data/FontValue.h"

class QCheckBox;
class QPushButton;

namespace Ui {
class TSettingsForm;
}

// Every setting of the system. Loaded from the shared settings file in the data
// folder, saved only by the settings dialog; everybody else reads the members.
struct TSettingsRecord {
    QString OrganizationName;
    std::optional<TFont> CaptionFont;
    std::optional<TFont> FieldFont;
    std::optional<TFont> PrinterFont;
    QString DataPath;
    bool UsePassword = false;
    bool EmployeeInOut = false;
    bool OverrideTime = false;
    bool EditTime = false;
    bool OverrideDept = false;
    bool OverrideWorkClass = false;
    bool OverrideLoc = false;
    bool Printing = false;
    bool MaintainLists = false;
    bool Archive = false;
    bool Utilities = false;
    bool ViewTime = false;
    bool ConfirmInOut = false;
    bool UseServerTime = false;
    QString TimeServerName;
    bool MemosOnEntries = false;
    bool MemoLookup = false;
    bool TrxLogging = false;
    bool UseDepartments = false;
    bool UseLocations = false;
    bool ShowHints = false;
    bool JobTitles = false;
    bool Hrs100ths = false;
    bool MinimizeToTray = false;
    bool MinimizeOnStartup = false;
    bool ShadeLines = false;
    bool DisableEmployeeLookup = false;
    bool FullTextMemos = false;
    QString SupervisorDigest;  // hash of the supervisor password (TPasswordForm::HashPassword); empty: none
    qint32 PWTimeout = 0;
    qint32 DaysLogHistory = 0;
    bool UseStaticLocation = false;
    QString StaticLocation;
    qint8 RoundingIndex = 0;
};

// The settings store, and the settings dialog that shows and edits the members
// on four tabs. The dialog reloads every member when it opens; its OK asks
// whether to make the changes permanent and then writes the shared file. Fonts,
// the rounding choice, a new supervisor password and a new data folder take
// effect in memory at once, whatever the answer.
class TSettingsForm : public QDialog, public TSettingsRecord {
    Q_OBJECT
public:
    explicit TSettingsForm(QWidget* parent = nullptr);
    ~TSettingsForm() override;

    bool LoadSettings();
    void SaveSettings();
    // The password settings (whether passwords are in use, which actions need
    // one, the supervisor password and its timeout) as the shared file holds them
    // now, for the gates: a value saved there since this workstation last loaded
    // or saved the settings (by another workstation, or by a restore) replaces
    // the member. The file is parsed again only when its content has changed.
    // Nothing else changes: the other members, and a value set here and not
    // saved while the file still holds the one it had, stay as they are. A file
    // that cannot be read, or lacks a key, changes nothing of it.
    void RefreshPasswordSettings();
    // Whether a gate's setting is on as the shared file holds it now.
    bool GateOn(bool TSettingsRecord::*setting);
    bool CheckDataPath();
    QString GetUserIniFileName() const;

    static QString FontToString(const TFont& font);
    static TFont StringToFont(const QString& text, const TFont& defaultFont);

    // The workstation file: beside the program, section "QVNE".
    static QString WorkstationFileName();
    static void SetWorkstationFileName(const QString& path);  // for tests
    // The employee table's password, key "TP" of the workstation file.
    static QString TablePassword();
    static const char* const kDefaultTablePassword;
    // The name of the shared settings file in the data folder and of the workstation file.
    static const char* const kSettingsFileName;

    // The data-folder dialog, asked when no data folder is set: 1 when a folder was
    // set (with its path), anything else when cancelled. Unset, the dialog
    // DataPathForm runs; tests answer it here.
    std::function<int(QString& chosenPath)> ExecuteDataPathDialog;

    // The dialog's own font: the default of a font setting whose text is too short.
    // Change it through SetDialogFont only.
    TFont DialogFont;
    // Gives the dialog its font. The font settings loaded from a text that was too
    // short are the dialog's font itself and follow it, until they are given a
    // font of their own.
    void SetDialogFont(const TFont& font);

    // Help contexts of the tabs; any other tab opens the dialog's own.
    static constexpr int HelpContext = 10600;
    static constexpr int FontsDataHelpContext = 10610;
    static constexpr int FeaturesHelpContext = 10620;
    static constexpr int PasswordsHelpContext = 10630;
    static constexpr int TimeSettingsHelpContext = 10640;
    // Opens the help file at a context; the help router unless replaced.
    static std::function<void(int context)> ShowHelpContext;

    // The texts of the rounding combo, in the order of RoundingIndex.
    static const QStringList RoundingTexts;

    // Handlers of the dialog.
    void FormShow();
    void FormActivate();
    void OKButtonClick();
    void CancelButtonClick();
    void HelpButtonClick();
    void CaptionFontButtonClick();
    void FieldFontButtonClick();
    void PrinterFontButtonClick();
    void SelectDataPathButtonClick();
    void DataPathExit();
    void MemosOnEntriesClick();
    void ResetMemoButtonClick();
    void UseLocationsClick();
    void UseStaticLocationClick();
    void UseStaticLocationExit();
    // Leaving the static location towards `next`.
    void LocationExit(QWidget* next);
    void TrxLoggingClick();
    void UsePasswordClick();
    void SVPass1Change();
    void RoundingComboEnter();
    void RoundingComboExit();
    void UseServerTimeClick();
    void TimeServerNameEnter();
    void TimeServerNameExit();
    void TestButtonClick();

protected:
    // Copies the dialog's controls into the members before a save.
    virtual void ControlsToSettings();
    void SettingsToControls();
    void TestTimeServer();
    int RoundingComboToIndex() const;
    void IndexToRoundingCombo(int index);

    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The settings as this workstation last loaded or saved them; none before
    // the first load. Of them, only the password settings are compared.
    std::optional<TSettingsRecord> LastStoredSettings;
    // A digest of the shared file's content when the password settings were
    // last read from it; empty: to be read.
    QByteArray LastReadFileDigest;
    void NoteStoredPasswordSettings();

    // The font settings that took the dialog's font at the last load.
    QList<std::optional<TFont> TSettingsRecord::*> FontsFollowingDialog;

    struct FontButton {
        QPushButton* button;
        std::optional<TFont> TSettingsRecord::*member;
        bool fixedPitchOnly;
        std::optional<TFont> shown;  // the copy of the member's font the button shows
    };
    void ConnectHandlers();
    void ApplyHints(bool show);
    void ApplyActivationEnabling();
    void PickFont(FontButton& fontButton);
    void ShowFontOnButton(FontButton& fontButton);
    void FillLocationList();
    // The eleven boxes that need a password, unticked when passwords are off.
    QList<QCheckBox*> PasswordBoxes() const;
    // Checks and stores the supervisor password of the two boxes; false (with the
    // message shown) when the dialog must stay open.
    bool TakeSupervisorPassword();
    void ClearPasswordBoxes();
    // The eleven boxes and the password edits are enabled only with passwords in
    // use; without, the boxes are unticked.
    void ApplyPasswordEnabling();
    // Why the static location shown cannot be saved (missing or dormant), or
    // empty when it can.
    QString StaticLocationRefusal() const;
    // The focus left `watched` for `next`, a control of this dialog.
    void ControlLeft(QObject* watched, QWidget* next);

    std::unique_ptr<Ui::TSettingsForm> ui;
    QList<FontButton> FontButtons;
    // The controls hold the settings once the dialog has shown them.
    bool ControlsHoldSettings = false;
};

extern TSettingsForm* SettingsForm;
