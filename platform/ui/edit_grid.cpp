#include "platform/ui/edit_grid.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <utility>

#include "platform/engine/day_count.h"
#include "platform/ui/date_time_picker.h"
#include "platform/ui/lookup_combo.h"
#include "platform/ui/message_box.h"

namespace ui {

namespace {

// Calls the slot whenever the query's current row, content or state changes.
template <class Receiver>
void connectToQuery(engine::Query* query, Receiver* receiver, void (Receiver::*slot)())
{
    for (auto signal :
         {&engine::DataSet::currentRowChanged, &engine::DataSet::contentChanged, &engine::DataSet::stateChanged})
        QObject::connect(query, signal, receiver, slot);
}

}  // namespace

ColumnEditor comboColumnEditor(LookupCombo* combo)
{
    return {combo, [](QWidget* w, const QVariant& v) { static_cast<LookupCombo*>(w)->setEditText(v.toString()); },
            [](QWidget* w) { return QVariant(static_cast<LookupCombo*>(w)->currentText()); }, {}, {}};
}

ColumnEditor pickerColumnEditor(DateTimePicker* picker)
{
    return {picker,
            [](QWidget* w, const QVariant& v) {
                auto* p = static_cast<DateTimePicker*>(w);
                p->discardInput();
                const bool empty = engine::isNullValue(v);
                p->setDateTime(empty ? QDateTime(QDate::currentDate(), QTime(0, 0)) : engine::fromDays(v.toDouble()));
                p->setEmpty(empty);
            },
            [](QWidget* w) {
                auto* p = static_cast<DateTimePicker*>(w);
                return p->isEmpty() ? QVariant() : QVariant(engine::toDays(p->dateTime()));
            },
            [](QWidget* w) { return static_cast<DateTimePicker*>(w)->acceptInput(); },
            [](QWidget* w) { static_cast<DateTimePicker*>(w)->discardInput(); }};
}

// ---------------------------------------------------------------------------------

EditGridModel::EditGridModel(QObject* parent) : QAbstractTableModel(parent) {}

void EditGridModel::setQuery(engine::Query* query)
{
    if (m_query) disconnect(m_query, nullptr, this, nullptr);
    beginResetModel();
    m_query = query;
    m_shownRows = 0;
    endResetModel();
    if (m_query) connectToQuery(m_query, this, &EditGridModel::follow);
    follow();
}

void EditGridModel::setColumns(const QList<EditGridColumn>& columns)
{
    beginResetModel();
    m_columns = columns;
    endResetModel();
}

engine::Field* EditGridModel::fieldAt(int column) const
{
    if (!m_query || !m_query->isActive() || column < 0 || column >= m_columns.size()) return nullptr;
    return m_query->findField(m_columns[column].field);
}

int EditGridModel::columnOfField(const QString& fieldName) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].field.compare(fieldName, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

int EditGridModel::currentRow() const
{
    if (!m_query || !m_query->isActive()) return -1;
    if (m_query->state() == engine::DataSet::State::Insert) return m_query->rowCount();
    return m_query->currentPosition();
}

void EditGridModel::setDisplayText(const QString& fieldName, std::function<QString(const QVariant&)> text)
{
    m_texts.insert(fieldName.toUpper(), std::move(text));
}

void EditGridModel::follow()
{
    if (!m_query || !m_query->isEditing()) m_touched = false;
    // The rows live in the query; the model only says what changed. A change in the
    // number of rows resets the view, anything else repaints it, so an open editor
    // survives its own field being set.
    const int rows = rowCount();
    if (rows != m_shownRows) {
        beginResetModel();
        m_shownRows = rows;
        endResetModel();
    } else if (rows > 0) {
        emit dataChanged(index(0, 0), index(rows - 1, std::max(0, columnCount() - 1)));
        emit headerDataChanged(Qt::Vertical, 0, rows - 1);
    }
}

int EditGridModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !m_query || !m_query->isActive()) return 0;
    return m_query->rowCount() + (m_query->state() == engine::DataSet::State::Insert ? 1 : 0);
}

int EditGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant EditGridModel::valueAt(int row, const engine::Field& field) const
{
    if (row == currentRow()) return m_query->currentValues().value(field.index());
    if (row < 0 || row >= m_query->rowCount()) return {};
    return m_query->store().storedValue(row, field.index());
}

QVariant EditGridModel::data(const QModelIndex& index, int role) const
{
    const engine::Field* field = index.isValid() ? fieldAt(index.column()) : nullptr;
    if (!field || index.row() >= rowCount()) return {};
    const QVariant value = valueAt(index.row(), *field);
    switch (role) {
        case Qt::DisplayRole: {
            const auto text = m_texts.constFind(field->name().toUpper());
            return text != m_texts.constEnd() ? (*text)(value) : fieldDisplayText(*field, value);
        }
        case Qt::EditRole:
        case DataGridModel::ValueRole:
            return value;
        case Qt::TextAlignmentRole:
            return int((field->type() == engine::FieldType::Float ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        default:
            return {};
    }
}

bool EditGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    engine::Field* field = fieldAt(index.column());
    if (role != Qt::EditRole || !field || index.row() != currentRow() || m_columns[index.column()].readOnly)
        return false;
    try {
        const QVariant normalized = field->normalized(value);
        const QVariant before = m_query->currentValues().value(field->index());
        if (engine::isNullValue(normalized) ? engine::isNullValue(before) : normalized == before) return true;
        if (!m_query->isEditing()) m_query->edit();
        field->setValue(normalized);
    } catch (const engine::EngineError&) {
        return false;
    }
    m_touched = true;
    if (onFieldChanged) onFieldChanged(*field);
    return true;
}

QVariant EditGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) return section < m_columns.size() ? m_columns[section].field : QVariant();
    // The row indicator: the current row, and whether it is being edited or inserted.
    if (section != currentRow()) return QString();
    switch (m_query->state()) {
        case engine::DataSet::State::Insert:
            return QStringLiteral("*");
        case engine::DataSet::State::Edit:
            return QStringLiteral("I");
        default:
            return QStringLiteral("\u25B6");
    }
}

Qt::ItemFlags EditGridModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() < m_columns.size() && !m_columns[index.column()].readOnly && m_query &&
        m_query->requestLive())
        flags |= Qt::ItemIsEditable;
    return flags;
}

// ---------------------------------------------------------------------------------

// Paints as the read-only grid does; lends the owner's editors to their columns and
// gives a lent editor's value back only when the user changed it.
class EditGridDelegate : public DataGridDelegate {
public:
    EditGridDelegate(EditGrid* grid) : DataGridDelegate(grid), m_grid(grid) {}

    QHash<QString, ColumnEditor> editors;  // by upper-cased field name
    std::function<void()> onEscape;
    QWidget* closing = nullptr;  // the editor the view is closing, taken or not

    const ColumnEditor* lentWidget(const QWidget* editor) const
    {
        for (const ColumnEditor& e : editors)
            if (e.widget == editor) return &e;
        return nullptr;
    }

    // Whether the open editor takes what was typed; told once when the refusal
    // came from leaving it (the click that left it asks again at once). A text
    // changed since (pasted with the mouse, say) is asked afresh.
    bool acceptEditor(QWidget* editor, bool leaving) const
    {
        const ColumnEditor* lent = lentWidget(editor);
        if (!lent || !lent->accept) return true;
        if (m_toldOnLeaving == editor) {
            m_toldOnLeaving = nullptr;
            if (editorText(editor) == m_toldText) return false;
        }
        m_accepting = true;
        const bool accepted = lent->accept(editor);
        m_accepting = false;
        if (!accepted && leaving) {
            m_toldOnLeaving = editor;
            m_toldText = editorText(editor);
        }
        return accepted;
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (const ColumnEditor* lent = lentFor(index)) {
            lent->widget->setParent(parent);
            return lent->widget;
        }
        return DataGridDelegate::createEditor(parent, option, index);
    }
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override
    {
        if (isLent(editor)) {
            editor->hide();
            editor->setParent(m_grid);
            return;
        }
        DataGridDelegate::destroyEditor(editor, index);
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (const ColumnEditor* lent = lentFor(index); lent && lent->widget == editor) {
            lent->load(editor, index.data(Qt::EditRole));
            m_loaded = lent->value(editor);
            return;
        }
        DataGridDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        if (const ColumnEditor* lent = lentFor(index); lent && lent->widget == editor) {
            if (!acceptEditor(editor, true)) return;  // the field keeps its value
            const QVariant value = lent->value(editor);
            if (value != m_loaded) model->setData(index, value, Qt::EditRole);
            return;
        }
        DataGridDelegate::setModelData(editor, model, index);
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* editor = qobject_cast<QWidget*>(object);
        const bool lent = editor && lentWidget(editor);
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (lent) m_toldOnLeaving = nullptr;
            // Ctrl+Delete is the grid's delete in every cell: the editor never
            // takes it as deleting a word, whatever the answer to the question.
            if (isRowDelete(key)) {
                m_grid->deleteWithConfirmation();
                return true;
            }
            // Esc in a cell cancels the row's changes, not only the cell's.
            if (key->key() == Qt::Key_Escape && m_grid->query() && m_grid->query()->isEditing() && onEscape) {
                onEscape();
                return true;
            }
            if (lent && leavesCell(key)) {
                if (!acceptEditor(editor, false)) return true;
                if (movesRow(key)) {
                    // Up and Down move between rows in every column, never
                    // step the editor's value.
                    QApplication::sendEvent(m_grid, key);
                    return true;
                }
                if (isEnter(key)) {
                    // Enter gives the text as it stands, as Tab does; the editor
                    // itself never sees the key (a picker would put back the
                    // value an emptied text had).
                    emit commitData(editor);
                    emit closeEditor(editor, QAbstractItemDelegate::NoHint);
                    return true;
                }
            }
        } else if (event->type() == QEvent::MouseButtonPress && lent) {
            m_toldOnLeaving = nullptr;
        } else if (event->type() == QEvent::FocusOut && lent) {
            // A message of the editor's own takes the focus for a while.
            if (m_accepting) return true;
            if (closing == editor) return DataGridDelegate::eventFilter(object, event);
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            // Another window took the focus: the editor stays open with its text
            // (Qt's delegate would commit and close it).
            if (reason == Qt::ActiveWindowFocusReason) return false;
            QWidget* next = QApplication::focusWidget();
            const bool inside = next && (next == editor || editor->isAncestorOf(next));
            if (reason != Qt::PopupFocusReason && !inside && !acceptEditor(editor, true)) {
                editor->setFocus(Qt::OtherFocusReason);
                return true;
            }
        }
        return DataGridDelegate::eventFilter(object, event);
    }

private:
    static QString editorText(const QWidget* editor)
    {
        if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(editor)) return spin->text();
        if (const auto* combo = qobject_cast<const QComboBox*>(editor)) return combo->currentText();
        if (const auto* line = qobject_cast<const QLineEdit*>(editor)) return line->text();
        return {};
    }
    static bool movesRow(const QKeyEvent* key)
    {
        const int k = key->key();
        return (k == Qt::Key_Up || k == Qt::Key_Down || k == Qt::Key_PageUp || k == Qt::Key_PageDown) &&
               (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    }
    static bool isRowDelete(const QKeyEvent* key)
    {
        return key->key() == Qt::Key_Delete &&
               (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
    }
    static bool isEnter(const QKeyEvent* key)
    {
        return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
               (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    }
    static bool leavesCell(const QKeyEvent* key)
    {
        const int k = key->key();
        return movesRow(key) || k == Qt::Key_Tab || k == Qt::Key_Backtab || k == Qt::Key_Return ||
               k == Qt::Key_Enter;
    }
    const ColumnEditor* lentFor(const QModelIndex& index) const
    {
        const auto* model = static_cast<const EditGridModel*>(index.model());
        if (index.column() >= model->columns().size()) return nullptr;
        const auto it = editors.constFind(model->columns()[index.column()].field.toUpper());
        return it == editors.constEnd() ? nullptr : &*it;
    }
    bool isLent(const QWidget* editor) const { return lentWidget(editor) != nullptr; }

    EditGrid* m_grid;
    mutable QVariant m_loaded;
    mutable QPointer<QWidget> m_toldOnLeaving;
    mutable QString m_toldText;  // what it held when told
    mutable bool m_accepting = false;
};

EditGrid::EditGrid(QWidget* parent)
    : QTableView(parent), m_model(new EditGridModel(this)), m_delegate(new EditGridDelegate(this))
{
    setModel(m_model);
    setItemDelegate(m_delegate);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    setTabKeyNavigation(true);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("WW")));
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (onTitleClick && section >= 0 && section < m_model->columns().size())
            onTitleClick(m_model->columns()[section].field);
    });
    m_model->onFieldChanged = [this](engine::Field& field) {
        if (onFieldChanged) onFieldChanged(field);
    };
    m_delegate->onEscape = [this] { cancelRow(); };
    connect(qApp, &QApplication::focusChanged, this, &EditGrid::focusMoved);
}

void EditGrid::setQuery(engine::Query* query)
{
    if (this->query()) disconnect(this->query(), nullptr, this, nullptr);
    m_model->setQuery(query);
    if (query) connectToQuery(query, this, &EditGrid::followQuery);
    followQuery();
}

void EditGrid::setColumns(const QList<EditGridColumn>& columns)
{
    m_model->setColumns(columns);
    applyWidths();
    followQuery();
}

void EditGrid::setColumnEditor(const QString& fieldName, const ColumnEditor& editor)
{
    m_delegate->editors.insert(fieldName.toUpper(), editor);
    editor.widget->hide();
    editor.widget->setParent(this);
}

void EditGrid::setDisplayText(const QString& fieldName, std::function<QString(const QVariant&)> text)
{
    m_model->setDisplayText(fieldName, std::move(text));
}

void EditGrid::setAlternateRowColor(const QColor& color)
{
    QPalette p = palette();
    p.setColor(QPalette::AlternateBase, color);
    setPalette(p);
    setAlternatingRowColors(true);
}

void EditGrid::setCurrentField(const QString& fieldName)
{
    const int column = m_model->columnOfField(fieldName);
    const int row = m_model->currentRow();
    if (column < 0 || row < 0) return;
    m_ownerColumn = column;
    m_syncing = true;
    setCurrentIndex(m_model->index(row, column));
    m_syncing = false;
}

QString EditGrid::currentField() const
{
    const int column = currentIndex().column();
    return column >= 0 && column < m_model->columns().size() ? m_model->columns()[column].field : QString();
}

void EditGrid::applyWidths()
{
    const int unit = fontMetrics().averageCharWidth();
    for (int i = 0; i < m_model->columns().size(); ++i) {
        const EditGridColumn& column = m_model->columns()[i];
        int width = column.widthChars * unit + 2 * unit;
        // Wide enough for its editor's whole text.
        if (const auto lent = m_delegate->editors.constFind(column.field.toUpper()); lent != m_delegate->editors.constEnd())
            width = std::max(width, lent->widget->sizeHint().width() + (showGrid() ? 1 : 0));
        setColumnWidth(i, width);
    }
}

void EditGrid::followQuery()
{
    if (m_syncing) return;
    const int row = m_model->currentRow();
    if (row < 0 || row == currentIndex().row()) return;
    m_syncing = true;
    setCurrentIndex(m_model->index(row, std::max(0, currentIndex().column())));
    m_syncing = false;
}

bool EditGrid::closeOpenEditor(bool commit)
{
    if (state() != QAbstractItemView::EditingState) return true;
    QWidget* editor = indexWidget(currentIndex());
    if (!editor) return true;
    if (commit) {
        if (!m_delegate->acceptEditor(editor, false)) return false;
        commitData(editor);
    }
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    return true;
}

bool EditGrid::postRow()
{
    engine::Query* q = query();
    if (!closeOpenEditor(true)) return false;
    if (!q || !q->isEditing()) return true;
    if (onPostCheck && !onPostCheck()) return false;
    try {
        q->post();
        return true;
    } catch (const PostAbandoned&) {
        return false;
    } catch (const engine::EngineError& error) {
        if (onPostError)
            onPostError(error);
        else
            showMessageBox(error.message(), QApplication::applicationName(), MB_OK | MB_ICONSTOP, this);
        return false;
    }
}

void EditGrid::cancelRow()
{
    closeOpenEditor(false);
    if (query() && query()->isEditing()) query()->cancel();
}

bool EditGrid::deleteWithConfirmation()
{
    engine::Query* q = query();
    if (!q || !q->isActive() || !q->requestLive() || (q->isEmpty() && !q->isEditing())) return false;
    // Yes or No, with No the default, as every other delete question of the program.
    if (showMessageBox(QStringLiteral("Delete record?"), QStringLiteral("Confirm"),
                       MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, this) != IDYES)
        return false;
    closeOpenEditor(false);
    try {
        q->deleteRecord();
        return true;
    } catch (const engine::EngineError& error) {
        showMessageBox(error.message(), QApplication::applicationName(), MB_OK | MB_ICONSTOP, this);
        return false;
    }
}

void EditGrid::appendRow()
{
    engine::Query* q = query();
    if (!q || !q->isActive() || !q->requestLive()) return;
    if (q->state() == engine::DataSet::State::Insert && !m_model->touched()) return;
    if (!postRow()) return;
    try {
        q->append();
    } catch (const engine::EngineError& error) {
        showMessageBox(error.message(), QApplication::applicationName(), MB_OK | MB_ICONSTOP, this);
    }
}

bool EditGrid::moveToRow(int row)
{
    engine::Query* q = query();
    if (!q || !q->isActive() || row < 0 || row >= q->rowCount()) return false;
    if (q->state() == engine::DataSet::State::Insert && !m_model->touched()) {
        q->cancel();  // leaving a new row that nobody filled in drops it
    } else {
        const bool inserting = q->state() == engine::DataSet::State::Insert;
        if (!postRow()) return false;
        // The new row took its place among the others, perhaps before the target.
        if (inserting && q->currentPosition() >= 0 && q->currentPosition() <= row) ++row;
    }
    q->disableControls();
    try {
        if (q->currentPosition() < 0) q->first();
        q->moveBy(row - std::max(0, q->currentPosition()));
    } catch (const engine::EngineError&) {
    }
    q->enableControls();
    return true;
}

void EditGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // Leaving a cell by any means (a click, Alt or Ctrl with a key that moves)
    // asks its open editor first, as Tab does: a refused text stays in the
    // editor, which keeps the cell and the focus.
    if (!m_syncing && previous.isValid() && current != previous) {
        if (QWidget* editor = indexWidget(previous); editor && !m_delegate->acceptEditor(editor, false)) {
            m_syncing = true;
            setCurrentIndex(previous);
            m_syncing = false;
            m_moveRefused = true;
            editor->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    QTableView::currentChanged(current, previous);
    if (m_syncing || !current.isValid() || current.row() == m_model->currentRow()) return;
    m_ownerColumn = -1;
    const bool moved = moveToRow(current.row());
    m_syncing = true;
    const int row = m_model->currentRow();
    // A refused move stays on the row, in the column its owner chose when refusing.
    if (!moved && row >= 0) setCurrentIndex(m_model->index(row, m_ownerColumn >= 0 ? m_ownerColumn : previous.column()));
    m_syncing = false;
    m_moveRefused = !moved;
    if (moved) followQuery();
}

void EditGrid::keyPressEvent(QKeyEvent* event)
{
    engine::Query* q = query();
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
        case Qt::Key_Escape:
            if (q && q->isEditing()) {
                cancelRow();
                return;
            }
            event->ignore();
            return;
        case Qt::Key_Insert:
            appendRow();
            return;
        case Qt::Key_Delete:
            if (ctrl) {
                deleteWithConfirmation();
                return;
            }
            [[fallthrough]];
        case Qt::Key_Backspace:
            // Delete or Backspace on a cell empties it: its editor opens with the
            // whole text selected, and takes the key.
            if (!ctrl && openEditorWithKey(event, true)) return;
            break;
        case Qt::Key_Down:
            if (q && q->isActive() && !ctrl && m_model->currentRow() == m_model->rowCount() - 1) {
                appendRow();
                return;
            }
            break;
        default:
            // A character typed on a text cell starts a new text, as in every
            // cell: the editor opens with its whole text selected. F2 opens it
            // to edit the text.
            if (typesText(event) && openEditorWithKey(event, false)) return;
            break;
    }
    QTableView::keyPressEvent(event);
    keepRefusedRowSelected();
}

bool EditGrid::typesText(const QKeyEvent* event)
{
    const QString text = event->text();
    return !text.isEmpty() && text.at(0).isPrint() &&
           !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

bool EditGrid::openEditorWithKey(QKeyEvent* event, bool emptying)
{
    if (state() == QAbstractItemView::EditingState || !currentIndex().isValid() ||
        !edit(currentIndex(), QAbstractItemView::AllEditTriggers, nullptr))
        return false;
    QWidget* editor = indexWidget(currentIndex());
    if (!editor) return true;
    // A picker reads typed digits by its own rule; only a key that empties it
    // selects its whole text first.
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(editor)) {
        if (emptying) spin->selectAll();
    } else if (auto* combo = qobject_cast<QComboBox*>(editor); combo && combo->lineEdit()) {
        combo->lineEdit()->selectAll();
    } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        line->selectAll();
    }
    QApplication::sendEvent(editor, event);
    return true;
}

void EditGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    m_delegate->closing = editor;
    // A value given was taken before; whatever else was typed goes with the editor.
    if (const ColumnEditor* lent = m_delegate->lentWidget(editor); lent && lent->discard) lent->discard(editor);
    QTableView::closeEditor(editor, hint);
    m_delegate->closing = nullptr;
}

void EditGrid::mousePressEvent(QMouseEvent* event)
{
    // Only a refusal made by this press counts: one left over from a move made
    // by code would swallow this press's release.
    m_moveRefused = false;
    QTableView::mousePressEvent(event);
    // A press whose move was refused ends there: no drag goes on to select
    // (and ask again) cell after cell.
    m_pressRefused = m_moveRefused;
    keepRefusedRowSelected();
}

void EditGrid::mouseMoveEvent(QMouseEvent* event)
{
    if (m_pressRefused) return;
    QTableView::mouseMoveEvent(event);
}

void EditGrid::mouseReleaseEvent(QMouseEvent* event)
{
    if (std::exchange(m_pressRefused, false)) return;
    QTableView::mouseReleaseEvent(event);
}

void EditGrid::keepRefusedRowSelected()
{
    // The view selects the cell it moved to once the move is over; a refused
    // move leaves the highlight on the row that stays current.
    if (!m_moveRefused) return;
    m_moveRefused = false;
    selectionModel()->select(currentIndex(), QItemSelectionModel::ClearAndSelect);
}

bool EditGrid::isInside(const QWidget* widget) const
{
    return widget && (widget == this || isAncestorOf(widget));
}

void EditGrid::focusMoved(QWidget* from, QWidget* to)
{
    // A new row that nobody filled in is dropped when the focus leaves the grid for
    // another control of its window (not for a drop-down or another window).
    if (to && to->window() == window()) m_newRowDroppedFor = nullptr;
    if (!isInside(from) || !to || isInside(to) || to->window() != window()) return;
    engine::Query* q = query();
    if (q && q->state() == engine::DataSet::State::Insert && !m_model->touched()) {
        cancelRow();
        m_newRowDroppedFor = to;
    }
}

}  // namespace ui
