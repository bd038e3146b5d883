#pragma once

#include <QString>
#include <memory>

#include "reports/SimpleEditFormPrototypeUnit.h"

namespace Ui {
class TJobTitleEditInputs;
}
namespace richtext {
class RichTextMenu;
}

// A job title with its description (rich text), new or changed.
class TJobTitleEditForm : public TSimpleEditFormPrototype {
    Q_OBJECT
public:
    explicit TJobTitleEditForm(QWidget* parent = nullptr);
    ~TJobTitleEditForm() override;

    // New or edit of the current row of the list's full table; returns when the
    // dialog closes.
    void Execute(bool isNew, const QString& caption, engine::Table& table);

    Ui::TJobTitleEditInputs* Inputs() const { return ui.get(); }
    richtext::RichTextMenu* DescriptionMenu() const { return m_descriptionMenu; }

protected:
    int HelpContext() const override { return 10580; }

private:
    std::unique_ptr<Ui::TJobTitleEditInputs> ui;
    // The description's own menu; owned by the description's input.
    richtext::RichTextMenu* m_descriptionMenu = nullptr;
};

extern TJobTitleEditForm* JobTitleEditForm;
