#pragma once

#include <QString>
#include <memory>

#include "reports/SimpleEditFormPrototypeUnit.h"

namespace Ui {
class TDeptEditInputs;
}

// A department of the department list, new or changed.
class TDeptEditForm : public TSimpleEditFormPrototype {
    Q_OBJECT
public:
    explicit TDeptEditForm(QWidget* parent = nullptr);
    ~TDeptEditForm() override;

    // New or edit of the current row of the list's full table; returns when the
    // dialog closes.
    void Execute(bool isNew, const QString& caption, engine::Table& table);

    Ui::TDeptEditInputs* Inputs() const { return ui.get(); }

protected:
    int HelpContext() const override { return 10520; }

private:
    std::unique_ptr<Ui::TDeptEditInputs> ui;
};

extern TDeptEditForm* DeptEditForm;
