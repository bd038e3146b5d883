#pragma once

#include <QPoint>
#include <QString>
#include <memory>

#include "reports/SimpleEditFormPrototypeUnit.h"

namespace Ui {
class TJobTitleEditInputs;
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

protected:
    int HelpContext() const override { return 10580; }

private:
    // The description's own menu: the larger editor, the clipboard and the styles.
    void JobDescriptionMenu(const QPoint& at);
    void EditInLargerEditor();

    std::unique_ptr<Ui::TJobTitleEditInputs> ui;
};

extern TJobTitleEditForm* JobTitleEditForm;
