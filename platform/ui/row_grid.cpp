/*
 * A read-only table grid in two parts. RowGridModel takes its columns from a data set through
 * shownFields, and reads each cell's value through a function the owner supplies; a held vector of
 * rows is wrapped as such a function. RowGrid puts a QTableView over the model and adds a footer
 * widget that paints one text per column, lined up with the header sections. A change of rows
 * announces only the rows that come, go or change, so column widths survive it, while reloading
 * the columns resets the model and triggers applyWidths, which turns widths kept in characters
 * into pixels. Titles, cell texts, widths and footer texts are all keyed by upper-cased field
 * name, so their lookups ignore case.
 */
#include "platform/ui/row_grid.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>
#include <memory>

namespace ui {

namespace {

// Reads the values of rows the grid holds itself.
RowGridModel::ValueAt valuesOf(std::vector<QVector<QVariant>> rows) {
    // The rows go into a shared pointer because std::function must be copyable: every copy of the
    // returned reader shares the one vector instead of copying it. The row is not range-checked
    // here; the model calls only for rows below its row count.
    auto held = std::make_shared<const std::vector<QVector<QVariant>>>(std::move(rows));
    return [held](int row, int fieldIndex) {
        const QVector<QVariant>& values = (*held)[size_t(row)];
        // A row shorter than the data set's fields reads as empty past its end: with 3 values,
        // field index 5 gives QVariant().
        return fieldIndex < values.size() ? values[fieldIndex] : QVariant();
    };
}

}  // namespace

RowGridModel::RowGridModel(QObject* parent) : QAbstractTableModel(parent) {}

void RowGridModel::setDataSet(engine::DataSet* dataSet) {
    m_dataSet = dataSet;
    reloadColumns();
}

void RowGridModel::setRows(std::vector<QVector<QVariant>> rows) {
    // The count is taken before rows is moved away into valuesOf.
    const int count = int(rows.size());
    setRows(count, valuesOf(std::move(rows)));
}

// Going from 10 rows to 4 removes rows 4..9, swaps the reader and marks rows 0..3 changed; going
// from 4 to 10 swaps the reader, inserts rows 4..9 and marks rows 0..3 changed. The removal is
// announced while the old reader is still in place, and the new reader is in place before the
// inserted rows are announced.
void RowGridModel::setRows(int count, ValueAt valueAt) {
    // The columns stay: only the rows that come or go are announced, so the titles
    // are not measured again at every new set of rows.
    const int before = m_rowCount;
    if (count < before) {
        beginRemoveRows({}, count, before - 1);
        m_rowCount = count;
        endRemoveRows();
    }
    m_valueAt = std::move(valueAt);
    if (count > before) {
        beginInsertRows({}, before, count - 1);
        m_rowCount = count;
        endInsertRows();
    }
    // The rows kept from before may now hold other values, so they are marked changed; with no
    // columns there is no valid index to name.
    const int changed = std::min(before, count);
    if (changed > 0 && !m_columns.empty())
        emit dataChanged(index(0, 0), index(changed - 1, int(m_columns.size()) - 1));
}

void RowGridModel::setTextOf(const QString& fieldName, TextOf textOf) {
    // A later call for the same field, in any case, replaces the earlier text function.
    m_textOf.insert(fieldName.toUpper(), std::move(textOf));
}

engine::Field* RowGridModel::fieldAt(int column) const {
    // Out-of-range columns give null, so callers may pass any section number and test the result.
    if (column < 0 || column >= int(m_columns.size())) return nullptr;
    return m_columns[size_t(column)];
}

// A linear, case-insensitive search over the shown columns; -1 when the field is not shown.
int RowGridModel::columnOfField(const QString& fieldName) const {
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i]->name().compare(fieldName, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

void RowGridModel::setTitle(const QString& fieldName, const QString& title) {
    // An empty title drops the override, so titleOf falls back to the field's label or name. A
    // title is kept even for a field not shown now, and applies once it becomes a column.
    if (title.isEmpty())
        m_titles.remove(fieldName.toUpper());
    else
        m_titles.insert(fieldName.toUpper(), title);
    // The field may sit in any column, so every header section is refreshed.
    if (!m_columns.empty()) emit headerDataChanged(Qt::Horizontal, 0, int(m_columns.size()) - 1);
}

// Precedence is the set title, then the field's displayLabel, then its name.
QString RowGridModel::titleOf(const engine::Field& field) const {
    const QString title = m_titles.value(field.name().toUpper());
    if (!title.isEmpty()) return title;
    return field.displayLabel.isEmpty() ? field.name() : field.displayLabel;
}

void RowGridModel::reloadColumns() {
    // The set of columns itself changes, so a full reset is needed. The row count and reader are
    // left as they are.
    beginResetModel();
    m_columns = m_dataSet ? shownFields(*m_dataSet) : std::vector<engine::Field*>{};
    endResetModel();
    // Emitted after the reset, so RowGrid::applyWidths sees the new columns.
    emit columnsReloaded();
}

int RowGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_rowCount;
}

int RowGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant RowGridModel::data(const QModelIndex& index, int role) const {
    const engine::Field* field = fieldAt(index.column());
    if (!field || !m_valueAt || index.row() < 0 || index.row() >= m_rowCount) return {};
    // The value is read only for the roles that show it.
    switch (role) {
        case Qt::DisplayRole: {
            // Cells are decoded only here and for ValueRole, so rows that are never drawn are
            // never read.
            const QVariant value = m_valueAt(index.row(), field->index());
            const auto custom = m_textOf.constFind(field->name().toUpper());
            return custom != m_textOf.constEnd() ? (*custom)(*field, value)
                                                 : fieldDisplayText(*field, value);
        }
        case DataGridModel::ValueRole:
            return m_valueAt(index.row(), field->index());
        case Qt::TextAlignmentRole:
            // Numbers are right-aligned; every other type is left-aligned.
            if (field->type() == engine::FieldType::Float ||
                field->type() == engine::FieldType::Integer)
                return int(Qt::AlignRight | Qt::AlignVCenter);
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        default:
            return {};
    }
}

QVariant RowGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Rows get no header text; only the column titles answer.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    const engine::Field* field = fieldAt(section);
    return field ? titleOf(*field) : QVariant();
}

Qt::ItemFlags RowGridModel::flags(const QModelIndex& index) const {
    // No ItemIsEditable flag: cells can be selected but not edited.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// ---------------------------------------------------------------------------------

// The footer row: one cell under each column, following the columns' widths and the
// grid's horizontal scrolling.
class RowGrid::Footer : public QWidget {
public:
    explicit Footer(RowGrid& grid) : QWidget(&grid), m_grid(grid) {}
    QColor color = QColor(0, 255, 0);

    // One text line plus 8 pixels of padding; the layout stretches the width to the grid's.
    QSize sizeHint() const override { return {100, fontMetrics().height() + 8}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), palette().window());
        const QHeaderView* header = m_grid.m_view->horizontalHeader();
        // The viewport's left edge in the footer's coordinates. Section positions are relative to
        // the scrolled viewport, so with the viewport 30 px in and column 0 scrolled left by 50,
        // the cell begins at -20.
        const int offset = m_grid.m_view->viewport()->mapTo(&m_grid, QPoint(0, 0)).x() - x();
        for (int c = 0; c < m_grid.m_model->columnCount(); ++c) {
            if (header->isSectionHidden(c)) continue;
            const QRect cell(offset + header->sectionViewportPosition(c), 0, header->sectionSize(c),
                             height());
            // The fill is inset by one pixel at the top, right and bottom so that the border drawn
            // next stays visible.
            painter.fillRect(cell.adjusted(0, 1, -1, -1), color);
            painter.setPen(palette().color(QPalette::Mid));
            painter.drawRect(cell.adjusted(0, 0, -1, -1));
            const engine::Field* field = m_grid.m_model->fieldAt(c);
            // Fields without a footer text draw an empty string.
            const QString text = field ? m_grid.footerText(field->name()) : QString();
            painter.setPen(palette().color(QPalette::WindowText));
            painter.drawText(cell.adjusted(3, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter, text);
        }
    }

private:
    RowGrid& m_grid;
};

// The view and footer are stacked with no margins or spacing, so the footer's cells sit straight
// under the columns.
RowGrid::RowGrid(QWidget* parent)
    : QWidget(parent),
      m_view(new QTableView(this)),
      m_footer(new Footer(*this)),
      m_model(new RowGridModel(this)),
      m_delegate(new DataGridDelegate(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view);
    layout->addWidget(m_footer);
    setFocusProxy(m_view);

    m_view->setModel(m_model);
    m_view->setItemDelegate(m_delegate);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Per-pixel scrolling lets the footer follow the same pixel offsets as the header.
    m_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setWordWrap(false);
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->horizontalHeader()->setSectionsClickable(true);
    m_view->horizontalHeader()->setHighlightSections(false);
    m_view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);

    QHeaderView* header = m_view->horizontalHeader();
    // Callers get the field name, not the section number, so they do not depend on column order.
    connect(header, &QHeaderView::sectionClicked, this, [this](int section) {
        if (const engine::Field* field = m_model->fieldAt(section); field && onTitleClick)
            onTitleClick(field->name());
    });
    // The width is kept in characters, rounded to nearest: 75 px with a 7 px character gives (75 +
    // 3) / 7 = 11. While applyWidths is setting widths, nothing is kept, since its padded pixel
    // widths are not a user's choice.
    connect(header, &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        m_footer->update();
        if (m_syncing) return;
        if (const engine::Field* field = m_model->fieldAt(section))
            m_widths.insert(field->name().toUpper(),
                            std::max(1, (size + charWidth() / 2) / charWidth()));
    });
    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, m_footer,
            qOverload<>(&QWidget::update));
    // Widths are set when the columns change; new rows keep them.
    connect(m_model, &RowGridModel::columnsReloaded, this, &RowGrid::applyWidths);
    connect(m_view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex&) {
        if (onDoubleClick) onDoubleClick();
    });
}

RowGrid::~RowGrid() = default;

QWidget* RowGrid::footer() const {
    return m_footer;
}

void RowGrid::setDataSet(engine::DataSet* dataSet) {
    m_model->setDataSet(dataSet);
}

void RowGrid::setRows(std::vector<QVector<QVariant>> rows) {
    const int count = int(rows.size());
    setRows(count, valuesOf(std::move(rows)));
}

void RowGrid::setRows(int count, RowGridModel::ValueAt valueAt) {
    // Read before the model changes, because removing rows may drop the current index.
    const int keep = currentRow();
    m_model->setRows(count, std::move(valueAt));
    // The old row stays selected where it still exists, otherwise the last row: current row 7 with
    // 5 new rows selects row 4, and no current row selects row 0.
    if (m_model->rowCount() > 0) m_view->selectRow(std::clamp(keep, 0, m_model->rowCount() - 1));
    m_footer->update();
}

int RowGrid::currentRow() const {
    const QModelIndex current = m_view->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void RowGrid::setCheckBoxFields(const QStringList& fieldNames) {
    QSet<QString> names;
    for (const QString& name : fieldNames) names.insert(name.toUpper());
    m_delegate->setCheckBoxFields(names);
    // The delegate's change sends no model signal, so the viewport is repainted directly.
    m_view->viewport()->update();
}

void RowGrid::setAlternateRowColor(const QColor& color) {
    QPalette palette = m_view->palette();
    palette.setColor(QPalette::AlternateBase, color);
    m_view->setPalette(palette);
    m_view->setAlternatingRowColors(true);
}

void RowGrid::setFooterColor(const QColor& color) {
    m_footer->color = color;
    m_footer->update();
}

void RowGrid::setFooterText(const QString& fieldName, const QString& text) {
    m_footerTexts.insert(fieldName.toUpper(), text);
    m_footer->update();
}

QString RowGrid::footerText(const QString& fieldName) const {
    return m_footerTexts.value(fieldName.toUpper());
}

// Replaces any width the user has set for this field, and applies it at once.
void RowGrid::setDefaultColumn(const QString& fieldName, int widthChars, const QString& title) {
    m_widths.insert(fieldName.toUpper(), widthChars);
    if (!title.isEmpty()) m_model->setTitle(fieldName, title);
    applyWidths();
}

int RowGrid::columnWidthChars(const QString& fieldName) const {
    // A field with no kept width counts as 10 characters.
    return m_widths.value(fieldName.toUpper(), 10);
}

// Columns are saved in their shown order, with widths in characters and titles as shown.
void RowGrid::saveLayout(const QString& iniPath, const QString& section) const {
    std::vector<GridLayoutColumn> columns;
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const engine::Field* field = m_model->fieldAt(c);
        columns.push_back(
            {field->name(), columnWidthChars(field->name()), m_model->titleOf(*field)});
    }
    writeGridLayout(iniPath, section, columns);
}

bool RowGrid::loadLayout(const QString& iniPath, const QString& section) {
    std::vector<GridLayoutColumn> columns;
    // Without a data set, or when the section cannot be read, nothing is changed and false is
    // returned.
    if (!m_model->dataSet() || !readGridLayout(iniPath, section, columns)) return false;
    for (const GridLayoutColumn& column : arrangeFields(*m_model->dataSet(), columns)) {
        // A saved width of zero or less keeps the width already known.
        if (column.width > 0) m_widths.insert(column.field.toUpper(), column.width);
        const engine::Field* field = m_model->dataSet()->findField(column.field);
        // A saved title equal to the field's own label is stored as no override, so the label
        // shows through if it later changes.
        m_model->setTitle(column.field,
                          column.title == field->displayLabel ? QString() : column.title);
    }
    // The reload emits columnsReloaded, which reapplies the widths just read.
    m_model->reloadColumns();
    return true;
}

void RowGrid::reloadColumns() {
    m_model->reloadColumns();
}

int RowGrid::charWidth() const {
    const QFontMetrics metrics = m_view->fontMetrics();
    // The wider of the average character and the digit zero, and at least 1, so that
    // sectionResized never divides by zero.
    return std::max({1, metrics.averageCharWidth(), metrics.horizontalAdvance(QLatin1Char('0'))});
}

// Each width is the larger of its characters plus 8 px and the bold title plus two characters plus
// 8 px. With a 7 px unit, 10 characters give 78 px, but a 120 px title raises the column to 142.
void RowGrid::applyWidths() {
    m_syncing = true;
    QFont titleFont = m_view->horizontalHeader()->font();
    titleFont.setBold(true);
    const QFontMetrics titles(titleFont);
    const int unit = charWidth();
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const engine::Field* field = m_model->fieldAt(c);
        const int width =
            std::max(columnWidthChars(field->name()) * unit + 8,
                     titles.horizontalAdvance(m_model->titleOf(*field)) + 2 * unit + 8);
        m_view->setColumnWidth(c, width);
    }
    m_syncing = false;
    m_footer->update();
}

}  // namespace ui
