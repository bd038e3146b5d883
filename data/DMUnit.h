#pragma once

#include <QObject>
#include <QString>

#include "platform/engine/database.h"
#include "platform/os/exclusive_lock_file.h"

class QObject;

// What the caller of HandleEngineError does next.
enum TDataAction { daFail = 0, daAbort = 1, daRetry = 2 };

// The database module: the one connection and the services every part calls.
class TDM : public QObject {
    Q_OBJECT
public:
    explicit TDM(QObject* parent = nullptr);
    ~TDM() override;

    // The database component "DB"; its folder is the data folder, set at each connect.
    engine::Database DB;

    bool OpenAllTables();
    void CloseAllTables();
    void SetExclusive(bool on);
    void DBBeforeConnect();

    static QString GetUserID();
    static QString GetWorkstationID();

    int ShowMessageBox(const QString& text, const QString& caption, unsigned flags);
    bool ConfirmAction(const QString& text);
    bool ConfirmDelete();
    bool ShowSystemMessage(const QString& text);
    // The same box with details behind it: the reason a failure gives.
    bool ShowSystemMessage(const QString& text, const QString& details);
    TDataAction HandleEngineError(int code, const QString& text);

    QString GetLockFilePath() const;
    bool LockFileExists();
    // `reason` gets the system's words when the file cannot be made or opened (and
    // is left alone when another workstation holds it).
    bool CreateLockFile(QString* reason = nullptr);
    void CloseLockFile();

    // Ctrl+F (character 6) opens the drop-down of a lookup, date-time or combo control.
    bool HandleLookupKey(int& key, QObject* sender);

    bool IsUnreferencedInTrx(const QString& fieldName, const QString& value);
    bool IsUnreferencedInEmpl(const QString& fieldName, const QString& value);

    static QString GetMyDocumentsPath();
    static QString GetCommonAppDataPath();
    static QString GetTempFolder();

private:
    os::ExclusiveLockFile LockFileHandle;
};

extern TDM* DM;

inline const QString kRequiredFilesMessage = QStringLiteral("Required data files cannot be opened at this time.");
