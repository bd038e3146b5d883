#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "data/FontValue.h"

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

class TSettingsForm : public QDialog, public TSettingsRecord {
    Q_OBJECT
public:
    explicit TSettingsForm(QWidget* parent = nullptr);
    ~TSettingsForm() override;

    bool LoadSettings();
    void SaveSettings();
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

protected:
    // Copies the dialog's controls into the members before a save.
    virtual void ControlsToSettings() {}

private:
    // The font settings that took the dialog's font at the last load.
    QList<std::optional<TFont> TSettingsRecord::*> FontsFollowingDialog;
};

extern TSettingsForm* SettingsForm;
