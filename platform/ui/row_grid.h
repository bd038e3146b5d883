#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QWidget>
#include <functional>
#include <vector>

#include "platform/engine/data_set.h"
#include "platform/ui/data_grid.h"

class QTableView;

namespace ui {

// The rows of a grid over rows already read: the data set gives the columns (its
// offered, visible fields in display order) and their types; the owner gives the
// values, either one vector a row indexed like the data set's fields, or a function
// that reads a cell's value when the cell is drawn (so rows never drawn are never
// decoded).
class RowGridModel : public QAbstractTableModel, public FieldColumns {
    Q_OBJECT
public:
    using TextOf = std::function<QString(const engine::Field& field, const QVariant& value)>;
    // The value of a row's field (by the field's index in the data set).
    using ValueAt = std::function<QVariant(int row, int fieldIndex)>;

    explicit RowGridModel(QObject* parent = nullptr);

    void setDataSet(engine::DataSet* dataSet);
    engine::DataSet* dataSet() const { return m_dataSet; }
    void setRows(std::vector<QVector<QVariant>> rows);
    // `count` rows whose values `valueAt` reads; it must answer for every row below
    // `count` until the next call (an empty value where it has none).
    void setRows(int count, ValueAt valueAt);
    // The text of one field's cells, in place of fieldDisplayText.
    void setTextOf(const QString& fieldName, TextOf textOf);

    engine::Field* fieldAt(int column) const override;
    int columnOfField(const QString& fieldName) const;
    void setTitle(const QString& fieldName, const QString& title);
    QString titleOf(const engine::Field& field) const;
    void reloadColumns();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // The columns were read again (not emitted when only the rows change).
    void columnsReloaded();

private:
    engine::DataSet* m_dataSet = nullptr;
    std::vector<engine::Field*> m_columns;
    int m_rowCount = 0;
    ValueAt m_valueAt;
    QHash<QString, QString> m_titles;  // by field name, upper-cased
    QHash<QString, TextOf> m_textOf;   // by field name, upper-cased
};

// A read-only grid over rows already read (a query's private copy that the owner may
// have rewritten), with a footer row under it holding a text per column. It shares
// DataGrid's check-box painting, title clicks and layout sections.
class RowGrid : public QWidget {
    Q_OBJECT
public:
    explicit RowGrid(QWidget* parent = nullptr);
    ~RowGrid() override;

    RowGridModel* model() const { return m_model; }
    QTableView* view() const { return m_view; }
    QWidget* footer() const;

    void setDataSet(engine::DataSet* dataSet);
    void setRows(std::vector<QVector<QVariant>> rows);
    void setRows(int count, RowGridModel::ValueAt valueAt);
    // The row under the cursor; -1 when there is none.
    int currentRow() const;

    void setCheckBoxFields(const QStringList& fieldNames);
    void setAlternateRowColor(const QColor& color);
    void setFooterColor(const QColor& color);
    void setFooterText(const QString& fieldName, const QString& text);
    QString footerText(const QString& fieldName) const;

    void setDefaultColumn(const QString& fieldName, int widthChars, const QString& title = {});
    int columnWidthChars(const QString& fieldName) const;
    // As DataGrid::saveLayout / loadLayout.
    void saveLayout(const QString& iniPath, const QString& section) const;
    bool loadLayout(const QString& iniPath, const QString& section);
    // Reads the columns again from the fields (after the column chooser).
    void reloadColumns();

    std::function<void(const QString& fieldName)> onTitleClick;
    std::function<void()> onDoubleClick;

private:
    class Footer;
    void applyWidths();
    int charWidth() const;

    QTableView* m_view;
    Footer* m_footer;
    RowGridModel* m_model;
    DataGridDelegate* m_delegate;
    QHash<QString, int> m_widths;           // by field name, upper-cased
    QHash<QString, QString> m_footerTexts;  // by field name, upper-cased
    bool m_syncing = false;
};

}  // namespace ui
