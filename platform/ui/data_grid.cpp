/*
 * A grid over an engine table that holds only a screenful of rows. The model fetches that window
 * around the table's current row, and fetches it again whenever the table moves, changes content
 * or changes state. The widget pairs a QTableView with its own three-position scroll bar and turns
 * keys, wheel, clicks and scroll-bar actions into cursor moves on the table; the model's reload
 * then reshapes the view. Column order, visibility, widths in characters and titles come from a
 * layout kept in an INI section. A layout given while the table is inactive waits for a state
 * change that finds it active. A delegate draws chosen fields as centred check boxes.
 */
#include "platform/ui/data_grid.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextDocumentFragment>
#include <QWheelEvent>
#include <algorithm>

#include "platform/engine/day_count.h"
#include "platform/engine/engine_error.h"
#include "platform/ini/ini_file.h"
#include "platform/ui/classic_format.h"
#include "platform/ui/message_box.h"

namespace ui {

namespace {

// Separates field, width and title within one stored column entry.
const QString kDelimiter = QStringLiteral(";;");
const QString kCountKey = QStringLiteral("Count");

QString columnKey(int i)
{
    return QStringLiteral("Column%1").arg(i);
}

// A field with a negative display index is never offered, neither in the grid nor in a layout.
bool offered(const engine::Field& field)
{
    return field.displayIndex >= 0;
}

}  // namespace

// The stable sort keeps the fields' own order among equal display indexes.
std::vector<engine::Field*> shownFields(const engine::DataSet& dataSet)
{
    std::vector<engine::Field*> fields;
    for (const auto& field : dataSet.fields())
        if (offered(*field) && field->visible) fields.push_back(field.get());
    std::stable_sort(fields.begin(), fields.end(),
                     [](const engine::Field* a, const engine::Field* b) { return a->displayIndex < b->displayIndex; });
    return fields;
}

// Every key in the section is erased first, so entries from an earlier, longer layout do not
// outlive a smaller Count. Each column is written as field;;width;;title.
void writeGridLayout(const QString& iniPath, const QString& section, const std::vector<GridLayoutColumn>& columns)
{
    ini::IniFile file(iniPath);
    file.load();
    // A layout file lies in the data folder, which a backup by any of its users takes in.
    file.setTakesFolderRights(true);
    for (const QString& key : file.keys(section)) file.eraseKey(section, key);
    file.writeInt32(section, kCountKey, int(columns.size()));
    for (size_t c = 0; c < columns.size(); ++c)
        file.writeString(section, columnKey(int(c)),
                         columns[c].field + kDelimiter + QString::number(columns[c].width) + kDelimiter +
                             columns[c].title);
    file.save();
}

// Returns false, leaving columns untouched, when the file is missing or unreadable or its section
// has no Count. Entries with fewer than three parts or an empty field name are skipped, so fewer
// columns than Count may come back.
bool readGridLayout(const QString& iniPath, const QString& section, std::vector<GridLayoutColumn>& columns)
{
    if (!QFileInfo::exists(iniPath)) return false;
    ini::IniFile file(iniPath);
    if (!file.load() || !file.hasKey(section, kCountKey)) return false;
    columns.clear();
    const int count = file.readInt32(section, kCountKey, 0);
    for (int c = 0; c < count; ++c) {
        const QStringList parts = file.readString(section, columnKey(c)).split(kDelimiter);
        if (parts.size() < 3 || parts[0].isEmpty()) continue;
        // The parts from the third on are joined again, so a title that contains ";;" survives. A
        // width that is not a number becomes 0.
        columns.push_back({parts[0], parts[1].toInt(), parts.mid(2).join(kDelimiter)});
    }
    return true;
}

// Layout columns whose field exists and is offered become visible and take display indexes from 0
// in layout order; unknown names and repeats are dropped. Every other offered field is hidden and
// placed after them, keeping its former relative order. Returns the columns taken, named as the
// field reports its name.
std::vector<GridLayoutColumn> arrangeFields(engine::DataSet& dataSet, const std::vector<GridLayoutColumn>& columns)
{
    std::vector<GridLayoutColumn> taken;
    std::vector<engine::Field*> order;
    for (const GridLayoutColumn& column : columns) {
        engine::Field* field = dataSet.findField(column.field);
        if (!field || !offered(*field) || std::find(order.begin(), order.end(), field) != order.end()) continue;
        field->visible = true;
        order.push_back(field);
        taken.push_back({field->name(), column.width, column.title});
    }
    std::vector<engine::Field*> rest;
    for (const auto& field : dataSet.fields())
        if (offered(*field) && std::find(order.begin(), order.end(), field.get()) == order.end())
            rest.push_back(field.get());
    std::stable_sort(rest.begin(), rest.end(),
                     [](const engine::Field* a, const engine::Field* b) { return a->displayIndex < b->displayIndex; });
    int position = 0;
    for (engine::Field* field : order) field->displayIndex = position++;
    for (engine::Field* field : rest) {
        field->visible = false;
        field->displayIndex = position++;
    }
    return taken;
}

QString fieldDisplayText(const engine::Field& field, const QVariant& value)
{
    if (engine::isNullValue(value)) return {};
    switch (field.type()) {
        case engine::FieldType::Boolean: {
            // displayValues holds the text for true, a semicolon, then the text for false; any
            // other number of parts falls back to True and False.
            const QStringList parts = field.displayValues.split(';');
            const bool on = value.toBool();
            if (parts.size() == 2) return on ? parts[0] : parts[1];
            return on ? QStringLiteral("True") : QStringLiteral("False");
        }
        case engine::FieldType::Time: {
            const QString format = field.displayFormat.isEmpty() ? QStringLiteral("h:nn AM/PM") : field.displayFormat;
            // The time is set on a fixed date only so that it can pass through formatDateTime; the
            // default format shows no date.
            return formatDateTime(QDateTime(QDate(1899, 12, 30), engine::timeFromDays(value.toDouble())), format);
        }
        case engine::FieldType::Timestamp: {
            const QString format =
                field.displayFormat.isEmpty() ? QStringLiteral("m/d/yyyy h:nn AM/PM") : field.displayFormat;
            return formatDateTime(engine::fromDays(value.toDouble()), format);
        }
        case engine::FieldType::Date: {
            const QString format = field.displayFormat.isEmpty() ? QStringLiteral("m/d/yyyy") : field.displayFormat;
            return formatDateTime(engine::fromDays(value.toDouble()), format);
        }
        case engine::FieldType::Memo: {
            QString text = value.toString();
            // Memo text that looks like HTML is reduced to its plain text. Runs of whitespace,
            // line breaks among them, then collapse to single spaces so it fits one line.
            if (Qt::mightBeRichText(text)) text = QTextDocumentFragment::fromHtml(text).toPlainText();
            return text.simplified();
        }
        case engine::FieldType::Float:
            // QString::number uses its default of six significant digits here.
            return QString::number(value.toDouble());
        default:
            return value.toString();
    }
}

// ---------------------------------------------------------------------------------

DataGridModel::DataGridModel(QObject* parent) : QAbstractTableModel(parent) {}

// Signals from the previous table to this model are dropped before the new table's are connected.
void DataGridModel::setTable(engine::Table* table)
{
    if (m_table) disconnect(m_table, nullptr, this, nullptr);
    m_table = table;
    if (m_table) {
        connect(m_table, &engine::DataSet::currentRowChanged, this, &DataGridModel::onCurrentRowChanged);
        connect(m_table, &engine::DataSet::contentChanged, this, &DataGridModel::reload);
        connect(m_table, &engine::DataSet::stateChanged, this, &DataGridModel::reloadColumns);
    }
    // Resets the columns and refetches the rows, even when table is null, which leaves the grid
    // empty.
    reloadColumns();
}

// The window holds at least one row; rows are refetched only when the size actually changes.
void DataGridModel::setWindowRows(int rows)
{
    rows = std::max(1, rows);
    if (rows == m_windowRows) return;
    m_windowRows = rows;
    reload();
}

engine::Field* DataGridModel::fieldAt(int column) const
{
    if (column < 0 || column >= int(m_columns.size())) return nullptr;
    return m_columns[size_t(column)];
}

int DataGridModel::columnOfField(const QString& fieldName) const
{
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i]->name().compare(fieldName, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

// Returns 0 for a row out of range; the pending insert row also has id 0, and callers take 0 as no
// row to go to.
qint64 DataGridModel::rowIdAt(int row) const
{
    if (row < 0 || row >= int(m_rows.size())) return 0;
    return m_rows[size_t(row)].rowId;
}

bool DataGridModel::isPendingRow(int row) const
{
    return row >= 0 && row < int(m_rows.size()) && m_rows[size_t(row)].pending;
}

// Titles are keyed by the upper-cased field name, so the name's case does not matter; an empty
// title removes the override.
void DataGridModel::setTitle(const QString& fieldName, const QString& title)
{
    if (title.isEmpty())
        m_titles.remove(fieldName.toUpper());
    else
        m_titles.insert(fieldName.toUpper(), title);
    if (!m_columns.empty()) emit headerDataChanged(Qt::Horizontal, 0, int(m_columns.size()) - 1);
}

// An override set through setTitle comes first, then the field's display label, then its name.
QString DataGridModel::titleOf(const engine::Field& field) const
{
    const auto it = m_titles.constFind(field.name().toUpper());
    if (it != m_titles.constEnd()) return *it;
    return field.displayLabel.isEmpty() ? field.name() : field.displayLabel;
}

void DataGridModel::collectColumns()
{
    m_columns.clear();
    if (m_table && m_table->isActive()) m_columns = shownFields(*m_table);
}

void DataGridModel::reloadColumns()
{
    beginResetModel();
    collectColumns();
    endResetModel();
    reload();
}

// If the new current row is already in the window, its slot becomes the anchor and the window does
// not scroll; otherwise the old anchor stands.
void DataGridModel::onCurrentRowChanged()
{
    // Keep the current row where it stands on screen when it is still in the window.
    if (m_table && m_table->hasCurrentRow()) {
        const qint64 id = m_table->currentRowId();
        for (size_t i = 0; i < m_rows.size(); ++i)
            if (m_rows[i].rowId == id && !m_rows[i].pending) m_anchor = int(i);
    }
    reload();
}

// Rebuilds the window: up to anchor rows before the current row, the current row, then rows after
// it until windowRows is reached. During an insert, the pending row comes right after the row it
// was begun on.
void DataGridModel::reload()
{
    std::vector<WindowRow> rows;
    int current = -1;
    if (m_table && m_table->isActive() && !m_columns.empty()) {
        const bool inserting = m_table->state() == engine::DataSet::State::Insert;
        const int wanted = m_windowRows;
        // The anchor is the screen line the current row should occupy, clamped into the window.
        const int anchor = std::clamp(m_anchor, 0, wanted - 1);
        std::optional<engine::Row> center;
        if (m_table->hasCurrentRow()) center = m_table->currentRow();
        if (center) {
            // The pending row of an insert stands just after the row it was begun on.
            const int others = wanted - 1 - (inserting ? 1 : 0);
            std::vector<engine::Row> before = m_table->fetchRows(center, std::min(anchor, others), false);
            std::vector<engine::Row> after =
                m_table->fetchRows(center, std::max(0, others - int(before.size())), true);
            if (int(before.size() + after.size()) < others && int(before.size()) == std::min(anchor, others))
                before = m_table->fetchRows(center, others - int(after.size()), false);
            // before is reversed so that the rows read from top to bottom.
            for (auto it = before.rbegin(); it != before.rend(); ++it) rows.push_back({it->rowId, it->values, false});
            if (inserting) {
                // The row the insert was begun on shows its stored values; the current row is the
                // pending one, with id 0 and the values being entered.
                rows.push_back({center->rowId, center->values, false});
                current = int(rows.size());
                rows.push_back({0, m_table->currentValues(), true});
            } else {
                current = int(rows.size());
                // currentValues rather than the fetched values, so edits in progress show in the
                // current row.
                rows.push_back({center->rowId, m_table->currentValues(), false});
            }
            for (const auto& row : after) rows.push_back({row.rowId, row.values, false});
        } else if (inserting) {
            current = 0;
            rows.push_back({0, m_table->currentValues(), true});
        }
    }
    // With the same row count, only dataChanged is sent over every cell, which keeps the view's
    // current index and scrolling; a different count resets the model.
    const bool sameShape = rows.size() == m_rows.size();
    if (sameShape) {
        m_rows = std::move(rows);
        m_current = current;
        if (!m_rows.empty() && !m_columns.empty())
            emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, int(m_columns.size()) - 1));
    } else {
        beginResetModel();
        m_rows = std::move(rows);
        m_current = current;
        endResetModel();
    }
    // The anchor follows the slot the current row ended up in, so the next reload keeps it there.
    if (m_current >= 0) m_anchor = m_current;
    emit windowReloaded();
}

int DataGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int DataGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DataGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()) || index.column() >= int(m_columns.size()))
        return {};
    const engine::Field& field = *m_columns[size_t(index.column())];
    // A field index beyond the row's values gives an empty QVariant, shown as empty text.
    const QVariant value = m_rows[size_t(index.row())].values.value(field.index());
    switch (role) {
        case Qt::DisplayRole:
            return fieldDisplayText(field, value);
        case ValueRole:
            return value;
        case Qt::TextAlignmentRole:
            if (field.type() == engine::FieldType::Float || field.type() == engine::FieldType::Integer ||
                field.type() == engine::FieldType::SmallInt)
                return int(Qt::AlignRight | Qt::AlignVCenter);
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        default:
            return {};
    }
}

QVariant DataGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= int(m_columns.size())) return {};
    if (role == Qt::DisplayRole) return titleOf(*m_columns[size_t(section)]);
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
    return {};
}

Qt::ItemFlags DataGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    // No item is editable, so cell editing is never started in the view.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// ---------------------------------------------------------------------------------

void DataGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Only cells of fields in the check-box set are drawn here; every other cell uses the default
    // painting.
    const auto* model = dynamic_cast<const FieldColumns*>(index.model());
    const engine::Field* field = model ? model->fieldAt(index.column()) : nullptr;
    if (!field || !m_checkBoxFields.contains(field->name().toUpper())) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    // The text is cleared so that the background and selection are drawn without the value's words
    // underneath the box.
    background.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

    QStyleOptionButton box;
    box.state = QStyle::State_Enabled;
    const QVariant value = index.data(DataGridModel::ValueRole);
    // A null value is drawn as unchecked.
    box.state |= (!engine::isNullValue(value) && value.toBool()) ? QStyle::State_On : QStyle::State_Off;
    const QRect indicator = style->subElementRect(QStyle::SE_CheckBoxIndicator, &box, widget);
    // The indicator is centred in the cell at the size the style gives it.
    box.rect = QRect(option.rect.center() - QPoint(indicator.width() / 2, indicator.height() / 2), indicator.size());
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, widget);
}

// ---------------------------------------------------------------------------------

DataGrid::DataGrid(QWidget* parent)
    : QWidget(parent),
      m_view(new QTableView(this)),
      m_bar(new QScrollBar(Qt::Vertical, this)),
      m_model(new DataGridModel(this)),
      m_delegate(new DataGridDelegate(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view);
    layout->addWidget(m_bar);
    // Focus given to the grid goes to the table view, where the key filter watches.
    setFocusProxy(m_view);

    m_view->setModel(m_model);
    m_view->setItemDelegate(m_delegate);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The view's own vertical bar is off; m_bar takes its place, because the view only ever holds
    // the window.
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setAlternatingRowColors(true);
    m_view->setWordWrap(false);
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->horizontalHeader()->setSectionsClickable(true);
    m_view->horizontalHeader()->setHighlightSections(false);
    m_view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_view->installEventFilter(this);
    m_view->viewport()->installEventFilter(this);

    // The scroll bar tells where the current row lies (first, somewhere, last) and
    // moves the cursor; the table's size is never counted for it.
    m_bar->setRange(0, 2);
    m_bar->setPageStep(1);
    connect(m_bar, &QScrollBar::actionTriggered, this, &DataGrid::scrollBarAction);

    connect(m_model, &DataGridModel::windowReloaded, this, &DataGrid::afterReload);
    // A model reset loses the view's column widths, so they are set again after each reset.
    connect(m_model, &QAbstractItemModel::modelReset, this, &DataGrid::applyWidths);
    connect(m_view->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (const engine::Field* field = m_model->fieldAt(section); field && onTitleClick) onTitleClick(field->name());
    });
    // m_syncing drops resizes made by applyWidths. A user's resize is stored in characters,
    // rounded to nearest and at least 1: 75 px at 8 px per character gives (75 + 4) / 8 = 9.
    connect(m_view->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        if (m_syncing) return;
        if (const engine::Field* field = m_model->fieldAt(section))
            m_widths.insert(field->name().toUpper(), std::max(1, (size + charWidth() / 2) / charWidth()));
    });
    connect(m_view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex&) {
        if (onDoubleClick) onDoubleClick();
    });
    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) {
                // m_syncing keeps the selection set by afterReload from being taken as a user's
                // pick.
                if (!m_syncing && current.isValid()) pickRow(current.row());
            });
}

DataGrid::~DataGrid() = default;

void DataGrid::setTable(engine::Table* table)
{
    // Connections from the old table to this grid are dropped; the model drops its own in
    // setTable.
    if (engine::Table* old = m_model->table()) disconnect(old, nullptr, this, nullptr);
    m_model->setTable(table);
    if (table)
        connect(table, &engine::DataSet::stateChanged, this, [this] {
            if (m_hasPendingLayout && m_model->table() && m_model->table()->isActive()) {
                // A copy is passed because applyLayout clears m_pendingLayout, which would empty
                // the list it is working through.
                const auto layout = m_pendingLayout;
                applyLayout(layout);
            }
        });
}

void DataGrid::setCheckBoxFields(const QStringList& fieldNames)
{
    QSet<QString> names;
    for (const QString& name : fieldNames) names.insert(name.toUpper());
    m_delegate->setCheckBoxFields(names);
    m_view->viewport()->update();
}

void DataGrid::setAlternateRowColor(const QColor& color)
{
    QPalette palette = m_view->palette();
    palette.setColor(QPalette::AlternateBase, color);
    m_view->setPalette(palette);
}

// Any earlier entry for the same field, whatever its case, is replaced and the new one goes to the
// end, so the default layout follows the order of these calls.
void DataGrid::setDefaultColumn(const QString& fieldName, int widthChars, const QString& title)
{
    m_defaultWidths.insert(fieldName.toUpper(), widthChars);
    if (!title.isEmpty()) m_model->setTitle(fieldName, title);
    std::erase_if(m_defaultLayout,
                  [&](const LayoutColumn& c) { return c.field.compare(fieldName, Qt::CaseInsensitive) == 0; });
    m_defaultLayout.push_back({fieldName, widthChars, title});
    applyWidths();
}

void DataGrid::useDefaultLayout()
{
    takeLayout(m_defaultLayout);
}

int DataGrid::charWidth() const
{
    // Digits are often wider than the average letter: a column of numbers (an
    // SSN, a time) of its full width in characters must fit.
    const QFontMetrics metrics = m_view->fontMetrics();
    return std::max({1, metrics.averageCharWidth(), metrics.horizontalAdvance(QLatin1Char('0'))});
}

// Width in characters: a width the user or a layout set, else the default width, else the field's
// display width (at least its title's length), else a width by type.
int DataGrid::columnWidthChars(const QString& fieldName) const
{
    const QString key = fieldName.toUpper();
    if (auto it = m_widths.constFind(key); it != m_widths.constEnd()) return *it;
    if (auto it = m_defaultWidths.constFind(key); it != m_defaultWidths.constEnd()) return *it;
    const engine::Table* table = m_model->table();
    const engine::Field* field = table && table->isActive() ? table->findField(fieldName) : nullptr;
    // 10 when there is no active table or no field of that name.
    if (!field) return 10;
    if (field->displayWidth > 0) return std::max(field->displayWidth, int(m_model->titleOf(*field).size()));
    switch (field->type()) {
        case engine::FieldType::Boolean:
            return 5;
        case engine::FieldType::Timestamp:
            return 18;
        default:
            return 10;
    }
}

void DataGrid::applyWidths()
{
    m_syncing = true;
    const int unit = charWidth();
    // The titles are drawn bold; a width in characters must not cut them, nor a
    // date or a time at its full length.
    QFont titleFont = m_view->horizontalHeader()->font();
    titleFont.setBold(true);
    const QFontMetrics titles(titleFont);
    const QFontMetrics cells(m_view->font());
    // A sample with two-digit month, day and 12-hour hour, so a date or time column is sized for
    // its longest formatted text.
    const QDateTime widest(QDate(2000, 12, 28), QTime(22, 58, 58));
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const engine::Field* field = m_model->fieldAt(c);
        if (!field) continue;
        // 8 px are added as cell padding.
        int width = columnWidthChars(field->name()) * unit + 8;
        // The bold title with two characters to spare also has to fit.
        width = std::max(width, titles.horizontalAdvance(m_model->titleOf(*field)) + 2 * unit + 8);
        const engine::FieldType type = field->type();
        if (type == engine::FieldType::Timestamp || type == engine::FieldType::Date ||
            type == engine::FieldType::Time)
            width = std::max(width, cells.horizontalAdvance(fieldDisplayText(*field, engine::toDays(widest))) + 12);
        m_view->setColumnWidth(c, width);
    }
    m_syncing = false;
}

void DataGrid::reloadColumns()
{
    m_model->reloadColumns();
}

// Columns are saved in shown order; a column never sized by hand saves the width columnWidthChars
// works out for it.
void DataGrid::saveLayout(const QString& iniPath, const QString& section) const
{
    std::vector<LayoutColumn> columns;
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const engine::Field* field = m_model->fieldAt(c);
        columns.push_back({field->name(), columnWidthChars(field->name()), m_model->titleOf(*field)});
    }
    writeGridLayout(iniPath, section, columns);
}

bool DataGrid::loadLayout(const QString& iniPath, const QString& section)
{
    std::vector<LayoutColumn> columns;
    if (!readGridLayout(iniPath, section, columns)) return false;
    takeLayout(columns);
    return true;
}

// The layout is kept as pending and applied at once if the table is active; otherwise the
// stateChanged handler applies it later.
void DataGrid::takeLayout(const std::vector<LayoutColumn>& columns)
{
    m_pendingLayout = columns;
    m_hasPendingLayout = true;
    if (m_model->table() && m_model->table()->isActive()) applyLayout(columns);
}

void DataGrid::applyLayout(const std::vector<LayoutColumn>& columns)
{
    m_hasPendingLayout = false;
    m_pendingLayout.clear();
    engine::Table& table = *m_model->table();
    for (const LayoutColumn& column : arrangeFields(table, columns)) {
        // A width of 0 or less leaves whatever width the field already has.
        if (column.width > 0) m_widths.insert(column.field.toUpper(), column.width);
        const engine::Field* field = table.findField(column.field);
        // A title equal to the field's display label is stored as no override, so the label itself
        // shows through later.
        m_model->setTitle(column.field, column.title == field->displayLabel ? QString() : column.title);
    }
    // The reset that follows also triggers applyWidths through modelReset.
    m_model->reloadColumns();
}

void DataGrid::afterReload()
{
    // m_syncing keeps setCurrentIndex below from calling pickRow back.
    m_syncing = true;
    const int row = m_model->currentRow();
    QItemSelectionModel* selection = m_view->selectionModel();
    if (row >= 0) {
        // The column the user was in is kept, clamped to the columns that exist now.
        const int column = std::max(0, m_view->currentIndex().column());
        const QModelIndex index = m_model->index(row, std::min(column, std::max(0, m_model->columnCount() - 1)));
        selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    } else {
        selection->clear();
    }
    m_syncing = false;
    const engine::Table* table = m_model->table();
    const bool active = table && table->isActive() && table->hasCurrentRow();
    m_bar->setEnabled(active);
    m_bar->blockSignals(true);
    // Signals are blocked so that setting the position does not start another move.
    m_bar->setValue(!active || table->bof() ? 0 : table->eof() ? 2 : 1);
    m_bar->blockSignals(false);
}

void DataGrid::adjustWindow()
{
    const int rowHeight = std::max(1, m_view->verticalHeader()->defaultSectionSize());
    // One row more than fits whole, so a partly visible last line is filled too.
    const int rows = std::max(1, m_view->viewport()->height() / rowHeight + 1);
    m_model->setWindowRows(rows);
}

void DataGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    adjustWindow();
}

void DataGrid::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    adjustWindow();
    applyWidths();
}

void DataGrid::move(const std::function<void(engine::Table&)>& step)
{
    engine::Table* table = m_model->table();
    // No move while there is no active table or a row is being edited. Engine errors are shown in
    // a message box and not passed on.
    if (!table || !table->isActive() || table->isEditing()) return;
    try {
        step(*table);
    } catch (const engine::EngineError& e) {
        showMessageBox(e.message(), QStringLiteral("Error"), MB_OK | MB_ICONSTOP, window());
    }
}

void DataGrid::pickRow(int row)
{
    // A click on the current row or on the pending insert row moves nothing.
    if (row == m_model->currentRow() || m_model->isPendingRow(row)) return;
    const qint64 id = m_model->rowIdAt(row);
    if (id == 0) return;
    // The picked row's slot becomes the anchor, so the window stays still and only the highlight
    // moves.
    m_model->setAnchor(row);
    move([id](engine::Table& table) {
        if (!table.gotoRow(id)) table.refresh();  // gone meanwhile: show what is there now
    });
}

void DataGrid::scrollBarAction(int action)
{
    // A page is the window less one row, so one row stays in view across a page step.
    const int page = std::max(1, m_model->windowRows() - 1);
    switch (action) {
        case QAbstractSlider::SliderSingleStepAdd:
            move([](engine::Table& t) { t.next(); });
            break;
        case QAbstractSlider::SliderSingleStepSub:
            move([](engine::Table& t) { t.prior(); });
            break;
        case QAbstractSlider::SliderPageStepAdd:
            move([page](engine::Table& t) { t.moveBy(page); });
            break;
        case QAbstractSlider::SliderPageStepSub:
            move([page](engine::Table& t) { t.moveBy(-page); });
            break;
        case QAbstractSlider::SliderToMinimum:
            move([](engine::Table& t) { t.first(); });
            break;
        case QAbstractSlider::SliderToMaximum:
            move([](engine::Table& t) { t.last(); });
            break;
        // A drag moves the cursor only when it reaches either end; the middle position does
        // nothing.
        case QAbstractSlider::SliderMove: {
            const int value = m_bar->sliderPosition();
            if (value == 0) move([](engine::Table& t) { t.first(); });
            if (value == 2) move([](engine::Table& t) { t.last(); });
            break;
        }
        default:
            break;
    }
    // Queued, because the scroll bar applies its own action after this signal; setting the value
    // at once would be overwritten.
    QMetaObject::invokeMethod(this, &DataGrid::afterReload, Qt::QueuedConnection);
}

bool DataGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const int page = std::max(1, m_model->windowRows() - 1);
        const bool control = key->modifiers() & Qt::ControlModifier;
        switch (key->key()) {
            case Qt::Key_Up:
                // The anchor moves with the key, so the highlight steps up a line and the window
                // scrolls only at its edge.
                m_model->setAnchor(m_model->currentRow() - 1);
                move([](engine::Table& t) { t.prior(); });
                return true;
            case Qt::Key_Down:
                m_model->setAnchor(m_model->currentRow() + 1);
                move([](engine::Table& t) { t.next(); });
                return true;
            case Qt::Key_PageUp:
                move([page](engine::Table& t) { t.moveBy(-page); });
                return true;
            case Qt::Key_PageDown:
                move([page](engine::Table& t) { t.moveBy(page); });
                return true;
            case Qt::Key_Home:
            case Qt::Key_End:
                // Without Ctrl, Home and End go on to the view's own handling.
                if (!control) break;
                // Ctrl+Home puts the first row at the top line and Ctrl+End the last row at the
                // bottom.
                m_model->setAnchor(key->key() == Qt::Key_Home ? 0 : m_model->windowRows() - 1);
                if (key->key() == Qt::Key_Home)
                    move([](engine::Table& t) { t.first(); });
                else
                    move([](engine::Table& t) { t.last(); });
                return true;
            case Qt::Key_Delete:
            case Qt::Key_Insert:
                // Rows are never inserted or deleted from the keyboard here.
                return true;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                // Return and Enter act like a double click, but only when there is a current row.
                if (onDoubleClick && m_model->currentRow() >= 0) onDoubleClick();
                return true;
            default:
                break;
        }
    }
    if (watched == m_view->viewport() && event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        // Each 120 units (one notch) moves three rows, wheel up moving back. Integer division
        // drops part notches: 60 gives 0 and nothing moves.
        const int steps = -wheel->angleDelta().y() / 120 * 3;
        if (steps != 0) {
            m_model->setAnchor(m_model->currentRow() + steps);
            move([steps](engine::Table& t) { t.moveBy(steps); });
        }
        // The wheel is always consumed, so the view never scrolls on its own.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace ui
