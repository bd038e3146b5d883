#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class TSettingsForm;

namespace Ui {
class TDataPathForm;
}

// The dialog "Select Data Path": the user picks the shared data folder of the
// system. A folder holding a whole database is taken as it is; a folder without
// any of its data files (or one that does not exist yet) gets a new, empty
// database; a folder holding only part of one is refused. The folder chosen is
// written to the workstation file, so that later starts find it.
//
// Callers read the folder chosen from GetPathName() once Execute has returned.
class TDataPathForm : public QDialog {
    Q_OBJECT
public:
    explicit TDataPathForm(QWidget* parent = nullptr);
    ~TDataPathForm() override;

    static constexpr int HelpContext = 10020;
    // The nine data files of a database, in the order they are looked for.
    static const char* const DataFileNames[9];

    // Runs the dialog until a folder is accepted (1) or the user cancels (2).
    // path: the data folder in use, empty when none is set yet.
    int Execute(const QString& path);
    QString GetPathName() const;

    // How many of the nine data files the folder holds, whatever the case of their
    // names: 0 none, 1 some, 2 all nine.
    static int CheckDatabaseFiles(const QString& folder);
    // Makes the folder of PathName, with every missing parent, and a new database
    // in it. Refuses a folder that holds any of the data files. A creation that
    // fails shows the reason (when there is one to show) and takes away what it
    // made, so that the folder is left as it was.
    bool CreateDatabase();
    static void SetDataPathSetting(TSettingsForm* settings, const QString& path);
    // Writes PathName to the workstation file; message 0005 when that fails.
    void WriteDataPathToIni();
    // The desktop's folder picker; the folder chosen with a trailing "/", or an
    // empty text when the picker was cancelled.
    QString BrowseForDataPath();

    void InstallTypeRadiosClick();
    void PathNameExit();
    void FindButtonClick();
    void FormActivate();
    void HelpButtonClick();

    // The path given to the current Execute.
    QString PreviousPath;

protected:
    // OK: the folder is checked, and taken or created; the dialog stays open
    // while it is refused or cannot be created.
    void accept() override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Steps of OK; true when a folder was set.
    bool AcceptPathName();
    void SetHints(bool on);
    // Puts the shared folder of this computer into PathName, saying at once
    // when this user cannot create it.
    void ProposeSharedFolder(const QString& folder);
    static QString FolderNotCreatedMessage(const QString& folder, const QString& reason);

    struct Hint {
        QPointer<QWidget> widget;
        QString toolTip;
        QString statusTip;
    };

    std::unique_ptr<Ui::TDataPathForm> m_ui;
    QList<Hint> m_hints;
};

extern TDataPathForm* DataPathForm;
