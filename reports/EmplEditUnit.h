#pragma once

#include <QString>
#include <memory>

#include "reports/SimpleEditFormPrototypeUnit.h"

namespace Ui {
class TEmplEditInputs;
}

// An employee of the employee list, new or changed. The default department,
// location and job title inputs are enabled by the settings that use them; the
// password box starts empty and means "unchanged" until something is typed.
class TEmplEditForm : public TSimpleEditFormPrototype {
    Q_OBJECT
public:
    explicit TEmplEditForm(QWidget* parent = nullptr);
    ~TEmplEditForm() override;

    // New or edit of the current row of the list's full table; returns when the
    // dialog closes.
    void Execute(bool isNew, const QString& caption, engine::Table& table);
    // The enabling of the inputs by the settings in memory.
    void SetEnabledStates();

    Ui::TEmplEditInputs* Inputs() const { return ui.get(); }

protected:
    int HelpContext() const override { return 10510; }

private:
    std::unique_ptr<Ui::TEmplEditInputs> ui;
};

extern TEmplEditForm* EmplEditForm;
