#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QPointer>
#include <QTableView>
#include <functional>

#include "platform/engine/engine_error.h"
#include "platform/engine/query.h"
#include "platform/ui/data_grid.h"

namespace ui {

class DateTimePicker;
class LookupCombo;

// Thrown by a before-post handler that has already told the user why the row cannot
// be stored: the grid keeps the row in edit with the user's values and says nothing.
struct PostAbandoned {};

// A column of an editing grid: its field, width in average characters, whether it
// can be edited.
struct EditGridColumn {
    QString field;
    int widthChars = 10;
    bool readOnly = false;
};

// An editor that the grid's owner lends to a column: one widget, reused for every row
// (so the owner's own handlers stay on it), with how a field value goes in and out.
// accept, when given, takes what was typed before the value is read; false (after
// telling the user why) keeps the editor open with the focus. discard, when given,
// drops what was typed when the editor closes without giving its value.
struct ColumnEditor {
    QWidget* widget = nullptr;
    std::function<void(QWidget*, const QVariant&)> load;
    std::function<QVariant(QWidget*)> value;
    std::function<bool(QWidget*)> accept;
    std::function<void(QWidget*)> discard;
};
ColumnEditor comboColumnEditor(LookupCombo* combo);
// Date-times as day counts. An empty value leaves a picker that allows it empty,
// and shows today's date at midnight in one that does not.
ColumnEditor pickerColumnEditor(DateTimePicker* picker);

// The rows of a query as the grid shows them: the query's own rows, the current one
// with its pending values, and the row being inserted after the last. Nothing is
// copied: the query keeps the only cursor and the only rows.
class EditGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit EditGridModel(QObject* parent = nullptr);

    void setQuery(engine::Query* query);
    engine::Query* query() const { return m_query; }
    void setColumns(const QList<EditGridColumn>& columns);
    const QList<EditGridColumn>& columns() const { return m_columns; }
    engine::Field* fieldAt(int column) const;
    int columnOfField(const QString& fieldName) const;
    // Grid row of the query's current row (the pending row while inserting); -1 without.
    int currentRow() const;
    void setDisplayText(const QString& fieldName, std::function<QString(const QVariant&)> text);

    // Whether the user changed a field of the row since it went into edit or insert.
    bool touched() const { return m_touched; }
    std::function<void(engine::Field&)> onFieldChanged;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void follow();
    QVariant valueAt(int row, const engine::Field& field) const;

    QPointer<engine::Query> m_query;
    QList<EditGridColumn> m_columns;
    QHash<QString, std::function<QString(const QVariant&)>> m_texts;  // by upper-cased field name
    int m_shownRows = 0;
    bool m_touched = false;
};

// An editing grid over a live query: cells are edited through the query's own
// current row (moving to another row posts it, Esc cancels it), a new row is added by
// Insert or by Down on the last row, and an untouched new row is cancelled when the
// grid is left. Up and Down move between rows from every cell, its editor open or
// not. Ctrl+Delete deletes the current row after the grid's own question, also from
// an open editor (which never takes the key). A character typed on a text cell
// replaces its text; F2 opens it to edit. Enter leaves an editor as Tab does.
// Engine errors on posting go to the owner; a before-post handler may throw
// PostAbandoned. Titles are the field names; a click on one goes to the owner.
class EditGrid : public QTableView {
    Q_OBJECT
public:
    explicit EditGrid(QWidget* parent = nullptr);

    void setQuery(engine::Query* query);
    engine::Query* query() const { return m_model->query(); }
    EditGridModel* gridModel() const { return m_model; }

    void setColumns(const QList<EditGridColumn>& columns);
    void setColumnEditor(const QString& fieldName, const ColumnEditor& editor);
    void setDisplayText(const QString& fieldName, std::function<QString(const QVariant&)> text);
    void setAlternateRowColor(const QColor& color);
    // Makes the column of the field the current one.
    void setCurrentField(const QString& fieldName);
    QString currentField() const;

    // Posts the row in edit; false (the row kept in edit) when it was refused.
    bool postRow();
    // Cancels the row in edit, closing an open cell editor first.
    void cancelRow();
    // Gives the open cell editor's value to the row and closes the editor; false
    // when the editor refused what was typed (it stays open).
    bool commitOpenEditor() { return closeOpenEditor(true); }
    // The control whose taking of the focus dropped an untouched new row, until
    // the focus moves on: a click on it was meant for that row.
    QWidget* newRowDroppedFor() const { return m_newRowDroppedFor; }
    // Deletes the current row after the grid's question; false when not deleted.
    bool deleteWithConfirmation();

    std::function<void(engine::Field&)> onFieldChanged;
    std::function<void(const QString& fieldName)> onTitleClick;
    std::function<void(const engine::EngineError&)> onPostError;
    // Asked before a post begins, outside its transaction (so a message it shows holds
    // no lock); false keeps the row in edit.
    std::function<bool()> onPostCheck;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void followQuery();
    void appendRow();
    bool moveToRow(int row);
    void applyWidths();
    bool closeOpenEditor(bool commit);
    void focusMoved(QWidget* from, QWidget* to);
    bool isInside(const QWidget* widget) const;
    void keepRefusedRowSelected();
    static bool typesText(const QKeyEvent* event);
    // Opens the current cell's editor and gives it the key; a key that empties
    // the cell or starts a new text finds the whole text selected.
    bool openEditorWithKey(QKeyEvent* event, bool emptying);

    EditGridModel* m_model;
    class EditGridDelegate* m_delegate;
    bool m_syncing = false;
    int m_ownerColumn = -1;
    bool m_moveRefused = false;  // the column an owner chose while a move was refused
    bool m_pressRefused = false;  // the mouse button held since a refused press
    QPointer<QWidget> m_newRowDroppedFor;
};

}  // namespace ui
