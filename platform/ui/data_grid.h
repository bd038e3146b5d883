#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QWidget>
#include <functional>
#include <vector>

#include "platform/engine/table.h"
#include "platform/ui/classic_format.h"

class QScrollBar;

namespace ui {

// The text a grid, a printout or an export shows for one value of a field: flags by
// the field's display values ("Y;N"), times and date-times by its display format
// (written the classic way, "hh:nn AM/PM"), rich text as its plain text on one line.
QString fieldDisplayText(const engine::Field& field, const QVariant& value);

// A model whose columns are fields of a data set: what the shared delegate asks of it.
class FieldColumns {
public:
    virtual ~FieldColumns() = default;
    virtual engine::Field* fieldAt(int column) const = 0;
};

// One column of a grid layout as the per-user INI file keeps it: field, width in
// characters and title, joined by ";;" under "Column<n>" with a "Count".
struct GridLayoutColumn {
    QString field;
    int width = 0;
    QString title;
};
// Writes the columns into the section (the file is created when missing). Throws
// ini::IniError when it cannot be written.
void writeGridLayout(const QString& iniPath, const QString& section, const std::vector<GridLayoutColumn>& columns);
// False, with `columns` untouched, when the file or the section is missing.
bool readGridLayout(const QString& iniPath, const QString& section, std::vector<GridLayoutColumn>& columns);
// Makes the layout's fields the visible ones, in its order, and hides the other
// offered fields after them; fields kept out of every column list stay out. Returns
// the layout's columns that name an offered field, each once.
std::vector<GridLayoutColumn> arrangeFields(engine::DataSet& dataSet, const std::vector<GridLayoutColumn>& columns);
// The offered, visible fields of a data set in their display order.
std::vector<engine::Field*> shownFields(const engine::DataSet& dataSet);

// The rows a grid shows: a window of the table's rows around its current row, read
// with Table::fetchRows whenever the shared cursor moves or the rows change. The
// table keeps the only cursor; nothing beyond the window is ever read, so a table of
// any size costs the same. Columns are the fields that screens offer, visible, in
// their display order.
class DataGridModel : public QAbstractTableModel, public FieldColumns {
    Q_OBJECT
public:
    explicit DataGridModel(QObject* parent = nullptr);

    void setTable(engine::Table* table);
    engine::Table* table() const { return m_table; }

    // How many rows the window holds (the rows the view can show).
    void setWindowRows(int rows);
    int windowRows() const { return m_windowRows; }
    // Window row of the table's current row; -1 when it has none.
    int currentRow() const { return m_current; }
    // Where the current row should stand in the window, from the top.
    void setAnchor(int row) { m_anchor = row; }

    engine::Field* fieldAt(int column) const override;
    int columnOfField(const QString& fieldName) const;
    qint64 rowIdAt(int row) const;
    bool isPendingRow(int row) const;

    void setTitle(const QString& fieldName, const QString& title);
    QString titleOf(const engine::Field& field) const;
    void clearTitles() { m_titles.clear(); }

    // Reads the window again / the column list again (after the column chooser).
    void reload();
    void reloadColumns();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The raw value of a cell (the field's own form), for delegates.
    static constexpr int ValueRole = Qt::UserRole + 1;

signals:
    void windowReloaded();

private:
    struct WindowRow {
        qint64 rowId = 0;
        QVector<QVariant> values;
        bool pending = false;  // the row being inserted, not yet stored
    };

    void onCurrentRowChanged();
    void collectColumns();

    engine::Table* m_table = nullptr;
    std::vector<engine::Field*> m_columns;
    std::vector<WindowRow> m_rows;
    QHash<QString, QString> m_titles;  // by field name, upper-cased
    int m_windowRows = 20;
    int m_current = -1;
    int m_anchor = 0;
};

// Paints flag columns as check boxes where the grid asks for it; every other cell is
// painted as text.
class DataGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit DataGridDelegate(QObject* parent = nullptr) : QStyledItemDelegate(parent) {}
    void setCheckBoxFields(const QSet<QString>& upperCasedNames) { m_checkBoxFields = upperCasedNames; }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QSet<QString> m_checkBoxFields;
};

// A read-only grid over one table component: it follows the table's shared cursor
// (current row, order, filter), moves it when the user picks or scrolls to a row, and
// reads only the rows it shows. Whole rows are selected; no key inserts or deletes a
// row (deleting is the owner's business, with its own checks). A click on a column
// title goes to the owner's callback with the column's field name. Column layouts
// (order, visibility, width, title) are kept per grid in a section of an INI file.
class DataGrid : public QWidget {
    Q_OBJECT
public:
    explicit DataGrid(QWidget* parent = nullptr);
    ~DataGrid() override;

    void setTable(engine::Table* table);
    engine::Table* table() const { return m_model->table(); }
    DataGridModel* model() const { return m_model; }
    QTableView* view() const { return m_view; }

    // Columns shown as check boxes instead of their display values.
    void setCheckBoxFields(const QStringList& fieldNames);
    void setAlternateRowColor(const QColor& color);

    // Width in characters and title that a column has until a layout says otherwise.
    void setDefaultColumn(const QString& fieldName, int widthChars, const QString& title = {});
    int columnWidthChars(const QString& fieldName) const;

    // Writes the visible columns, in order, with width and title into the section
    // (the file is created when missing). Throws ini::IniError when it cannot be written.
    void saveLayout(const QString& iniPath, const QString& section) const;
    // Reads a layout written by saveLayout: the columns it names become the visible
    // ones, in its order, with its widths and titles; the other fields are hidden.
    // Fields kept out of every column list stay out. False, with nothing changed, when
    // the file or the section is missing. A table not yet open takes the layout when
    // it opens.
    bool loadLayout(const QString& iniPath, const QString& section);
    // Shows the columns given to setDefaultColumn, in the order given, with their
    // widths and titles, and hides the other fields: the layout for a user who
    // has none of his own yet.
    void useDefaultLayout();

    // Reads the columns again from the fields (after their order or visibility changed).
    void reloadColumns();

    std::function<void(const QString& fieldName)> onTitleClick;
    std::function<void()> onDoubleClick;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    using LayoutColumn = GridLayoutColumn;

    void afterReload();
    void adjustWindow();
    void applyWidths();
    void applyLayout(const std::vector<LayoutColumn>& columns);
    // Applies the layout now, or when the table opens.
    void takeLayout(const std::vector<LayoutColumn>& columns);
    void pickRow(int row);
    void scrollBarAction(int action);
    // Runs a move of the table's cursor; an engine error is shown, not thrown.
    void move(const std::function<void(engine::Table&)>& step);
    int charWidth() const;

    QTableView* m_view;
    QScrollBar* m_bar;
    DataGridModel* m_model;
    DataGridDelegate* m_delegate;
    QHash<QString, int> m_defaultWidths;  // by field name, upper-cased
    std::vector<LayoutColumn> m_defaultLayout;  // the default columns in their order
    QHash<QString, int> m_widths;         // from a loaded layout or the user's resizing
    std::vector<LayoutColumn> m_pendingLayout;
    bool m_hasPendingLayout = false;
    bool m_syncing = false;
};

}  // namespace ui
