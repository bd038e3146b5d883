#pragma once

#include <QDialog>
#include <memory>

#include "platform/engine/data_set.h"

namespace Ui {
class TColumnSelectionForm;
}
class QPoint;

// "Select Visible Columns": the fields that screens offer of one data set, ticked when
// shown, in their display order; entries are dragged into a new order. Every way out
// (OK, Cancel or the close box alike) gives the fields the list's order and ticks.
// The fields are the table component's own, shared by every screen bound to it. A
// field kept out of every column list (the employee's password hash) is never offered.
class TColumnSelectionForm : public QDialog {
    Q_OBJECT
public:
    explicit TColumnSelectionForm(QWidget* parent = nullptr);
    ~TColumnSelectionForm() override;

    void Execute(engine::DataSet& dataSet);

    engine::DataSet* TargetDataSet = nullptr;  // not owned
    bool LastCheckState = false;

    void FormActivate();
    void FormClose();
    void ListBoxClick();
    bool ListBoxDragOver(QObject* source) const;
    // Moves the dragged entry to the entry under the drop point (counted after the
    // removal; past the last entry: the end).
    void ListBoxDragDrop(int draggedRow, const QPoint& dropPoint);
    void AllButtonClick();
    void ClearAllClick();
    void HelpButtonClick();

    void FillFieldList();
    void ApplyFieldList();

    Ui::TColumnSelectionForm* Controls() const { return ui.get(); }

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    std::unique_ptr<Ui::TColumnSelectionForm> ui;
};

extern TColumnSelectionForm* ColumnSelectionForm;
