#pragma once

#include <QDialog>
#include <QSet>
#include <QString>
#include <memory>

#include "platform/engine/table.h"

namespace Ui {
class TFileMaintForm;
}
namespace ui {
class DataGrid;
}
class TListModule;

// "Maintain Lists": one tab per list (employees, departments, locations, work classes,
// job titles; three of them shown by the settings), a grid over the list's shared full
// table, and the buttons that create, change and delete entries through the list's
// edit dialog and module. The clock screen's Maintain Lists button opens the global
// FileMaintForm modally (behind the supervisor password when the settings ask for it).
// Each user's grid layouts are kept in his own INI file in the data folder.
class TFileMaintForm : public QDialog {
    Q_OBJECT
public:
    explicit TFileMaintForm(QWidget* parent = nullptr);
    ~TFileMaintForm() override;

    // The component name of the active tab ("Empl", "Dept", "Loc", "WC", "JobTitle").
    QString ActiveListName;

    void FormActivate();
    void PageControl1Change();
    void NewButtonClick();
    void EditButtonClick();
    void DeleteButtonClick();
    void TitleButtonClick(const QString& fieldName);
    void EmplGridIButtonClick();
    void DeptGridIButtonClick();
    void LocGridIButtonClick();
    void WCGridIButtonClick();
    void JobTitleGridButtonClick();
    void PrintButtonClick();
    void HelpButtonClick();
    void FormClose();

    void ApplyTabVisibility();
    void EditListItem(bool isNew);
    void SaveGridLayouts();
    void LoadGridLayouts();

    Ui::TFileMaintForm* Controls() const { return ui.get(); }
    ui::DataGrid* GridOf(const QString& listName) const;

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct List {
        const char* name;     // tab component name
        const char* section;  // layout section of the per-user file
    };
    engine::Table* TableOf(const QString& listName) const;
    TListModule* ModuleOf(const QString& listName) const;
    void BindGrids();
    void ChooseColumns(const QString& listName);

    std::unique_ptr<Ui::TFileMaintForm> ui;
    bool m_layoutsLoaded = false;  // this showing has read the user's layouts
    bool m_activating = false;     // the refresh comes from the form's activation
    QSet<QString> m_shownRefreshFailures;  // the refresh failures shown since the last request
};

extern TFileMaintForm* FileMaintForm;
