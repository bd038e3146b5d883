#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QCheckBox;
namespace engine {
class Table;
}

namespace Ui {
class TUtilitiesForm;
}

// "Utilities": backs the data folder up into a ZIP archive, restores such an archive
// and repairs the tables a supervisor ticks. It proves first that no workstation uses
// a table (all nine opened exclusively), takes the maintenance lock and then works
// with every table closed; the lock alone keeps the other workstations out until the
// dialog closes. When the proof fails the dialog says why and closes itself.
class TUtilitiesForm : public QDialog {
    Q_OBJECT
public:
    explicit TUtilitiesForm(QWidget* parent = nullptr);
    ~TUtilitiesForm() override;

    static constexpr int kHelpContext = 10400;
    // The data folder's files a backup takes and a restore puts back, in this order.
    static const QStringList ArchiveMasks;

    void FormActivate();
    void FormClose();
    void FindButtonClick();
    void BackupRadioButtonClick();
    void RestoreRadioButtonClick();
    void BeginButtonClick();
    void SelectAllButtonClick();
    void ClearAllClick();
    void HelpButtonClick();
    // Progress of the archive: the item's name as the status text.
    void ZipKitArchiveItemProgress(const QString& FileName);
    // Progress of a table repair, 0 to 100.
    void ShowRepairProgress(int Percent);

    // False (after the workstation is back in shared mode) when some table could
    // not be opened exclusively.
    bool OpenTablesExclusive();
    void ShowExclusiveAccessMessage();
    void BackupData();
    void RestoreData();
    void RepairTables();
    // Repairs one closed table; engine errors reach the caller.
    void RepairOneTable(const QString& Name, engine::Table& Table,
                        const std::function<void(const QString&, int)>& Progress);

    // The archive name proposed for a backup made now: "B20061002-Mon-141505.zip".
    static QString ProposedBackupName();
    // Whether a file of the data folder belongs in a backup: a table's data file or
    // a settings file, as the masks find them.
    static bool IsBackupFile(const QString& FileName);
    // Whether a restore puts a file of the archive back: one a backup writes, that
    // is a table's data file, the shared settings file or a per-user layout file
    // (named as the program names them).
    static bool IsRestoredFile(const QString& FileName);

    bool HoldsLock() const { return m_lockTaken; }
    bool Working() const { return m_working; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

public slots:
    // Every way of closing comes here; it does nothing while an operation runs.
    void done(int result) override;

private:
    class TWorking;
    void PostClose();
    void BackToSharedMode();
    void SetAllBoxes(bool checked);
    void ShowProgressPanel();
    // The tables must all be closed here before their files are touched.
    void RequireTablesClosed() const;
    void ShowFailure(const std::exception& error);
    // False (after saying why, or after the user declined) when the backup must not
    // be written at that path.
    bool BackupTargetAllowed(const QString& Target);

    std::unique_ptr<Ui::TUtilitiesForm> ui;
    bool m_lockTaken = false;
    bool m_working = false;
};

extern TUtilitiesForm* UtilitiesForm;
