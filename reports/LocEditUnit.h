#pragma once

#include <QString>
#include <memory>

#include "reports/SimpleEditFormPrototypeUnit.h"

namespace Ui {
class TLocEditInputs;
}

// A location of the location list, new or changed.
class TLocEditForm : public TSimpleEditFormPrototype {
    Q_OBJECT
public:
    explicit TLocEditForm(QWidget* parent = nullptr);
    ~TLocEditForm() override;

    // New or edit of the current row of the list's full table; returns when the
    // dialog closes.
    void Execute(bool isNew, const QString& caption, engine::Table& table);

    Ui::TLocEditInputs* Inputs() const { return ui.get(); }

protected:
    int HelpContext() const override { return 10530; }

private:
    std::unique_ptr<Ui::TLocEditInputs> ui;
};

extern TLocEditForm* LocEditForm;
