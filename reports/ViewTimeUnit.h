#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class TViewTimeForm;
}

// "View Time": the supervisor's employee list, shown by the report selection for its
// VIEW type. Double-clicking an employee opens his time for the selection's period.
// The list filters and orders the shared employee table in place while it is shown and
// removes the filter however it is closed.
class TViewTimeForm : public QDialog {
    Q_OBJECT
public:
    explicit TViewTimeForm(QWidget* parent = nullptr);
    ~TViewTimeForm() override;

    void FormActivate();
    void ExcludeDormantClick();
    void FormClose();
    void EmplGridTitleButtonClick(const QString& fieldName);
    void EmplGridIButtonClick();
    void EmplGridDblClick();
    void SelectButtonClick();
    void HelpButtonClick();

    Ui::TViewTimeForm* Controls() const { return ui.get(); }

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    std::unique_ptr<Ui::TViewTimeForm> ui;
};

extern TViewTimeForm* ViewTimeForm;
