/*
 * A dialog that lists a data set's fields with displayIndex >= 0, in display order, each checked
 * when it is visible. The user can check or uncheck items and drag them into a new order. The list
 * is read back into the fields in done, whichever way the dialog closes. Dragging is handled by a
 * filter on the list's viewport. The check state recorded when an item is pressed or clicked is
 * put back on the item after it is dropped.
 */
#include "reports/ColumnSelectionUnit.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QListWidget>
#include <algorithm>
#include <vector>

#include "platform/ui/help_router.h"
#include "reports/FormLook.h"
#include "ui_ColumnSelectionUnit.h"

// Cleared by the destructor only when it points at the dialog being destroyed.
TColumnSelectionForm* ColumnSelectionForm = nullptr;

namespace {

// The field name is kept apart from the item text, which may be the field's display label.
constexpr int kFieldNameRole = Qt::UserRole + 1;

}  // namespace

TColumnSelectionForm::TColumnSelectionForm(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TColumnSelectionForm>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Drag and drop events go to the viewport, not to the list itself.
    ui->ListBox->viewport()->installEventFilter(this);
    // itemPressed fires before a drag begins, so the dragged item's check state is recorded in
    // time.
    connect(ui->ListBox, &QListWidget::itemPressed, this, [this](QListWidgetItem*) { ListBoxClick(); });
    connect(ui->ListBox, &QListWidget::itemClicked, this, [this](QListWidgetItem*) { ListBoxClick(); });
    connect(ui->AllButton, &QPushButton::clicked, this, &TColumnSelectionForm::AllButtonClick);
    connect(ui->ClearAll, &QPushButton::clicked, this, &TColumnSelectionForm::ClearAllClick);
    connect(ui->OKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->HelpButton, &QPushButton::clicked, this, &TColumnSelectionForm::HelpButtonClick);
}

TColumnSelectionForm::~TColumnSelectionForm()
{
    if (ColumnSelectionForm == this) ColumnSelectionForm = nullptr;
}

void TColumnSelectionForm::Execute(engine::DataSet& dataSet)
{
    // Must be set before exec, because showEvent fills the list from it.
    TargetDataSet = &dataSet;
    exec();
}

void TColumnSelectionForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormActivate();
}

void TColumnSelectionForm::FormActivate()
{
    ApplyFormLook(this);
    FillFieldList();
}

// An inactive data set leaves the list empty. The stable sort keeps data set order for equal
// display indexes.
void TColumnSelectionForm::FillFieldList()
{
    ui->ListBox->clear();
    if (!TargetDataSet || !TargetDataSet->isActive()) return;
    std::vector<engine::Field*> fields;
    for (const auto& field : TargetDataSet->fields())
        if (field->displayIndex >= 0) fields.push_back(field.get());
    std::stable_sort(fields.begin(), fields.end(),
                     [](const engine::Field* a, const engine::Field* b) { return a->displayIndex < b->displayIndex; });
    for (const engine::Field* field : fields) {
        auto* item = new QListWidgetItem(field->displayLabel.isEmpty() ? field->name() : field->displayLabel);
        item->setData(kFieldNameRole, field->name());
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled);
        item->setCheckState(field->visible ? Qt::Checked : Qt::Unchecked);
        ui->ListBox->addItem(item);
    }
}

// Fields A0 B1 C2 D3, listed as C, A, B with D missing, become C0 A1 B2 D3. Items naming no field,
// or a field with a negative index, are skipped.
void TColumnSelectionForm::ApplyFieldList()
{
    if (!TargetDataSet || !TargetDataSet->isActive()) return;
    // The fields the list names take its order, first; the others keep theirs after.
    std::vector<engine::Field*> listed;
    for (int i = 0; i < ui->ListBox->count(); ++i) {
        const QListWidgetItem* item = ui->ListBox->item(i);
        engine::Field* field = TargetDataSet->findField(item->data(kFieldNameRole).toString());
        if (!field || field->displayIndex < 0) continue;
        field->visible = item->checkState() == Qt::Checked;
        listed.push_back(field);
    }
    std::vector<engine::Field*> rest;
    for (const auto& field : TargetDataSet->fields())
        if (field->displayIndex >= 0 && std::find(listed.begin(), listed.end(), field.get()) == listed.end())
            rest.push_back(field.get());
    std::stable_sort(rest.begin(), rest.end(),
                     [](const engine::Field* a, const engine::Field* b) { return a->displayIndex < b->displayIndex; });
    int position = 0;
    for (engine::Field* field : listed) field->displayIndex = position++;
    for (engine::Field* field : rest) field->displayIndex = position++;
}

void TColumnSelectionForm::FormClose()
{
    ApplyFieldList();
    ui->ListBox->clear();
}

void TColumnSelectionForm::done(int result)
{
    // done runs for both accept and reject, so the list is written back in either case.
    FormClose();
    QDialog::done(result);
}

void TColumnSelectionForm::ListBoxClick()
{
    if (const QListWidgetItem* item = ui->ListBox->currentItem()) LastCheckState = item->checkState() == Qt::Checked;
}

bool TColumnSelectionForm::ListBoxDragOver(QObject* source) const
{
    return source == ui->ListBox;
}

void TColumnSelectionForm::ListBoxDragDrop(int draggedRow, const QPoint& dropPoint)
{
    QListWidget* list = ui->ListBox;
    const int count = list->count();
    if (draggedRow < 0 || draggedRow >= count) return;
    // A drop on a row inserts before or after it depending on direction: after row 1 is taken out,
    // inserting at 3 puts it after the old row 3, while dragging row 3 onto row 1 puts it before
    // the old row 1.
    int target = list->indexAt(dropPoint).row();
    if (target < 0) {
        // Just below the last entry counts as the end; anywhere else is no place.
        const QRect last = list->visualItemRect(list->item(count - 1));
        // Gaps that are not under the last entry are ignored.
        if (dropPoint.y() < last.bottom()) return;
        target = count;
    }
    QListWidgetItem* item = list->takeItem(draggedRow);
    // After takeItem the list is one shorter, so a target at the old count means the end.
    list->insertItem(std::min(target, list->count()), item);
    item->setCheckState(LastCheckState ? Qt::Checked : Qt::Unchecked);
    list->setCurrentItem(item);
}

void TColumnSelectionForm::AllButtonClick()
{
    for (int i = 0; i < ui->ListBox->count(); ++i) ui->ListBox->item(i)->setCheckState(Qt::Checked);
}

void TColumnSelectionForm::ClearAllClick()
{
    for (int i = 0; i < ui->ListBox->count(); ++i) ui->ListBox->item(i)->setCheckState(Qt::Unchecked);
}

void TColumnSelectionForm::HelpButtonClick()
{
    ui::showHelpContext(17680, this);
}

bool TColumnSelectionForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->ListBox->viewport()) {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (ListBoxDragOver(drag->source())) {
                // Only drags that start in this list are accepted, and only as moves.
                drag->setDropAction(Qt::MoveAction);
                drag->accept();
            } else {
                drag->ignore();
            }
            return true;
        }
        if (event->type() == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(event);
            if (ListBoxDragOver(drop->source())) {
                // The pressed item became current, so currentRow is the dragged row.
                ListBoxDragDrop(ui->ListBox->currentRow(), drop->position().toPoint());
                // The list has been rearranged here; the drag must not remove anything.
                drop->setDropAction(Qt::CopyAction);
                drop->accept();
            } else {
                drop->ignore();
            }
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool TColumnSelectionForm::event(QEvent* event)
{
    // The event is consumed when ShowStatusTip reports that it handled it, showing the tip in the
    // status bar.
    if (ShowStatusTip(event, ui->StatusBar)) return true;
    return QDialog::event(event);
}
