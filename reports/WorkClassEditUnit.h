#pragma once

#include <QString>
#include <memory>

#include "reports/SimpleEditFormPrototypeUnit.h"

namespace Ui {
class TWorkClassEditInputs;
}

// A work class of the work class list, new or changed: its type ("Worked Hours" or
// "Non-Worked Hours", stored "W" or "N") and the optional data items.
class TWorkClassEditForm : public TSimpleEditFormPrototype {
    Q_OBJECT
public:
    explicit TWorkClassEditForm(QWidget* parent = nullptr);
    ~TWorkClassEditForm() override;

    // New or edit of the current row of the list's full table; returns when the
    // dialog closes.
    void Execute(bool isNew, const QString& caption, engine::Table& table);

    Ui::TWorkClassEditInputs* Inputs() const { return ui.get(); }

protected:
    int HelpContext() const override { return 10540; }

private:
    std::unique_ptr<Ui::TWorkClassEditInputs> ui;
};

extern TWorkClassEditForm* WorkClassEditForm;
