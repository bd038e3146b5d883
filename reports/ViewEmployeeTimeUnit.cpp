/*
 * Shows one employee's time rows in a read-only grid and hands the same rows to the printout.
 * ShowCurrentPeriod and ShowPeriod set the employee and mode, then call RefreshView, which clears
 * any filter and calls ShowRows. ShowRows has ReopenQuery build and open the SQL from the mode,
 * dates, filter and order column. ComputeTotals then sums the elapsed time and, in rounded mode,
 * keeps a rounded copy of each row's times, which the grid reads through ShownValue. The grid
 * layout is read once per showing and written back in done.
 */
#include "reports/ViewEmployeeTimeUnit.h"

#include <QApplication>
#include <QShowEvent>

#include "data/DMUnit.h"
#include "data/SettingsUnit.h"
#include "data/Timeutilities.h"
#include "platform/engine/day_count.h"
#include "platform/ini/ini_file.h"
#include "platform/ui/date_time_picker.h"
#include "platform/ui/filter_dialog.h"
#include "platform/ui/help_router.h"
#include "platform/ui/row_grid.h"
#include "reports/ColumnSelectionUnit.h"
#include "reports/FormLook.h"
#include "reports/ReportCriteria.h"
#include "reports/ViewEmployeeTimePrintUnit.h"
#include "ui_ViewEmployeeTimeUnit.h"

// Opened by the employee list and read by the printout. The destructor clears it only if it still
// points here.
TViewEmployeeTimeForm* ViewEmployeeTimeForm = nullptr;

namespace {

const QString kInTime = QStringLiteral("In Time");
const QString kOutTime = QStringLiteral("Out Time");
const QString kElapsed = QStringLiteral("Elapsed");
const QString kLayoutSection = QStringLiteral("ViewTimeGrid");
constexpr int kHelpContext = 10148;

// The view's columns in their design order, with their widths in characters.
struct Column {
    const char* field;
    int width;
};
// These names also limit what may reach the ORDER BY clause, through OwnFieldName.
const Column kColumns[] = {{"In Time", 26},
                           {"Out Time", 18},
                           {"Elapsed", 8},
                           {"Location", 12},
                           {"Work Class", 12},
                           {"Department", 12},
                           {"In Time Override", 5},
                           {"Out Time Override", 5},
                           {"Department Override", 5},
                           {"Location Override", 5},
                           {"Work Class Override", 5},
                           {"Record Edited", 5},
                           {"Memo", 35},
                           {"Workstation ID", 15},
                           {"User ID", 20},
                           {"Date Updated", 18},
                           {"Source", 1}};
// The fields the filter dialog offers, sorted by name.
const char* const kFilterFields[] = {"Date Updated",
                                     "Department",
                                     "Department Override",
                                     "Elapsed",
                                     "In Time Override",
                                     "Location",
                                     "Location Override",
                                     "Memo",
                                     "Out Time Override",
                                     "Record Edited",
                                     "Source",
                                     "User ID",
                                     "Work Class",
                                     "Work Class Override",
                                     "Workstation ID"};
// The flag fields the grid draws as check boxes.
const char* const kFlags[] = {"In Time Override",  "Out Time Override",   "Department Override",
                              "Location Override", "Work Class Override", "Record Edited"};

std::vector<ui::GridLayoutColumn> DesignLayout() {
    std::vector<ui::GridLayoutColumn> layout;
    for (const Column& c : kColumns) layout.push_back({QString::fromLatin1(c.field), c.width, {}});
    return layout;
}

// The name of one of the view's own fields, as the field list spells it; empty for
// anything else, which therefore never reaches the SQL.
QString OwnFieldName(const QString& name) {
    // Example: a title named "work class" returns "Work Class", spelled as in the field list. A
    // name not listed returns empty, and BuildQuery then orders by In Time.
    for (const Column& c : kColumns)
        if (name.compare(QLatin1String(c.field), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(c.field);
    return {};
}

double DaysOf(const QVariant& value) {
    // A null cell counts as zero days, so a null out time shows as "CLOCKED IN", since zero is
    // below kNoTime.
    return engine::isNullValue(value) ? 0.0 : value.toDouble();
}

}  // namespace

TViewEmployeeTimeForm::TViewEmployeeTimeForm(QWidget* parent)
    : QDialog(parent), OrderColumn(kInTime), ui(std::make_unique<Ui::TViewEmployeeTimeForm>()) {
    ui->setupUi(this);
    FilterDialog = new ui::FilterDialog(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMaximizeButtonHint);
    ui->FilteredViewLabel->hide();
    // The box starts unticked, and ShowPeriod takes its tick as the mode. Views opened from the
    // employee list are therefore unrounded until ShowCurrentPeriod or a click on the box sets it.
    ui->RoundedTimesCheckbox->setChecked(false);

    ui::RowGrid* grid = ui->TrxGrid;
    grid->setDataSet(&TrxQry);
    grid->setFooterColor(QColor(0, 255, 0));
    QStringList flags;
    for (const char* flag : kFlags) flags << QString::fromLatin1(flag);
    grid->setCheckBoxFields(flags);
    for (const Column& c : kColumns) grid->setDefaultColumn(QString::fromLatin1(c.field), c.width);
    // The grid asks these functions for the cell text. Values arrive as days, and an out time
    // below kNoTime shows as CLOCKED IN.
    grid->model()->setTextOf(kOutTime, [](const engine::Field&, const QVariant& value) {
        return TrxQryOutTimeGetText(DaysOf(value));
    });
    grid->model()->setTextOf(kElapsed, [](const engine::Field&, const QVariant& value) {
        return TrxQryElapsedGetText(DaysOf(value));
    });
    grid->onTitleClick = [this](const QString& field) { TrxGridTitleButtonClick(field); };

    // Focus changes across the whole application are watched so that leaving the date panel can be
    // noticed; see FocusChanged.
    connect(qApp, &QApplication::focusChanged, this, &TViewEmployeeTimeForm::FocusChanged);
    connect(ui->RoundedTimesCheckbox, &QCheckBox::clicked, this,
            &TViewEmployeeTimeForm::RoundedTimesCheckboxClick);
    connect(ui->TrxGridButton, &QToolButton::clicked, this,
            &TViewEmployeeTimeForm::TrxGridButtonClick);
    connect(ui->FilterButton, &QPushButton::clicked, this,
            &TViewEmployeeTimeForm::FilterButtonClick);
    connect(ui->PrintButton, &QPushButton::clicked, this, &TViewEmployeeTimeForm::PrintButtonClick);
    connect(ui->CloseButton, &QPushButton::clicked, this, &QDialog::close);
    connect(ui->HelpButton, &QPushButton::clicked, this, &TViewEmployeeTimeForm::HelpButtonClick);
}

TViewEmployeeTimeForm::~TViewEmployeeTimeForm() {
    if (ViewEmployeeTimeForm == this) ViewEmployeeTimeForm = nullptr;
}

int TViewEmployeeTimeForm::ShowCurrentPeriod(const QString& employeeID, const QString& employeeName,
                                             const QString& payPeriod) {
    ui->EmployeeID->setText(employeeID);
    ui->EmployeeName->setText(employeeName);
    // Only the first character is looked up here, so "Biweekly" gives "Biweekly" through "B".
    // ShowPeriod looks up the whole string instead.
    ui->PayPeriod->setText(GetPayPeriodName(payPeriod.left(1)));
    QueryEmployeeID = employeeID;
    HistoryMode = false;
    ui->DatePanel->hide();
    OrderColumn = kInTime;
    // Rounding is on whenever the settings name a rounding (index not 0). When they don't, the box
    // is hidden and unticked, which ShowPeriod relies on.
    ShowRounded = SettingsForm->RoundingIndex != 0;
    ui->RoundedTimesCheckbox->setVisible(ShowRounded);
    ui->RoundedTimesCheckbox->setChecked(ShowRounded);
    RefreshView();
    // exec blocks until the dialog closes. Before that, done() saves the layout and closes the
    // query.
    return exec();
}

int TViewEmployeeTimeForm::ShowPeriod(const QString& employeeID, bool history,
                                      const QString& employeeName, const QString& payPeriod,
                                      const QDateTime& start, const QDateTime& end) {
    ui->EmployeeName->setText(employeeName);
    ui->PayPeriod->setText(GetPayPeriodName(payPeriod));
    ui->EmployeeID->setText(employeeID);
    QueryEmployeeID = employeeID;
    HistoryMode = history;
    // The pickers are set in both modes, but BuildQuery reads them only in history mode.
    ui->DatePanel->setVisible(history);
    ui->StartingDatePicker->setDateTime(start);
    ui->EndingDatePicker->setDateTime(end);
    OrderColumn = kInTime;
    // The rounding box keeps what the last showing or click left; the mode follows its
    // tick (the form is still hidden here, so whether the box is visible tells nothing;
    // a box hidden for no rounding was unticked when it was hidden).
    ShowRounded = ui->RoundedTimesCheckbox->isChecked();
    RefreshView();
    return exec();
}

QString TViewEmployeeTimeForm::GetPayPeriodName(const QString& code) {
    static const QHash<QString, QString> names = {
        {"D", "Daily"},   {"W", "Weekly"},    {"B", "Biweekly"}, {"S", "Semimonthly"},
        {"M", "Monthly"}, {"Q", "Quarterly"}, {"A", "Annual"},   {"O", "Other"}};
    // Example: "S" gives "Semimonthly". An empty or unknown code gives "All".
    return names.value(code, QStringLiteral("All"));
}

void TViewEmployeeTimeForm::RefreshView() {
    ui->FilteredViewLabel->hide();
    // The filter's conditions and values are dropped together with the dialog's own filter. So
    // every refresh (a new order, the rounding box, new dates) shows unfiltered rows.
    m_filterLines.clear();
    m_filterParams.clear();
    FilterDialog->clearFilter();
    // The footer stays blank until ShowRows writes the new total.
    ui->TrxGrid->setFooterText(kElapsed, QStringLiteral(" "));
    ShowRows();
}

// Reads the rows afresh, with the filter's conditions as they stand, and shows them
// with their totals.
void TViewEmployeeTimeForm::ShowRows() {
    ui->TrxGrid->setUpdatesEnabled(false);
    try {
        ReopenQuery();
    } catch (const std::exception& e) {
        TrxQry.close();
        DM->ShowSystemMessage(QString::fromLocal8Bit(e.what()));
    }
    // The totals and the rounded copy are built before the grid gets its rows, because ShownValue
    // reads the rounded copy.
    ComputeTotals();
    // The grid reads the cells it draws; rows never drawn are never decoded.
    ui->TrxGrid->setRows(ShownRowCount(),
                         [this](int row, int fieldIndex) { return ShownValue(row, fieldIndex); });
    ui->TrxGrid->setUpdatesEnabled(true);
    TrxGridUpdateFooter();
}

void TViewEmployeeTimeForm::OfferFilterFields() {
    // The query's fields never change, so the list is made once, when first needed.
    if (m_filterFieldsOffered || TrxQry.fields().empty()) return;
    m_filterFieldsOffered = true;
    QList<engine::FieldDef> fields;
    for (const char* name : kFilterFields)
        if (const engine::Field* field = TrxQry.findField(QString::fromLatin1(name)))
            fields << field->def();
    FilterDialog->setFields(fields);
}

void TViewEmployeeTimeForm::ReopenQuery() {
    // The display formats are set again on the fields of each new opening.
    TrxQry.close();
    BuildQuery();
    TrxQry.open();
    SetUpFields();
}

void TViewEmployeeTimeForm::BuildQuery() {
    // Every value is bound; the order column is one of the view's own fields, the
    // filter's conditions are kept together in parentheses.
    QStringList sql;
    sql << QStringLiteral("SELECT \"In Time\", \"Out Time\", \"Elapsed\", \"Location\",")
        << QStringLiteral("   \"Work Class\", \"Department\", \"In Time Override\", ")
        << QStringLiteral("   \"Out Time Override\", \"Department Override\", ")
        << QStringLiteral("   \"Location Override\", \"Work Class Override\", ")
        << QStringLiteral("   \"User ID\", \"Date Updated\", \"Source\", ")
        << QStringLiteral("   \"Record Edited\", \"Memo\", \"Workstation ID\" ")
        << (HistoryMode ? QStringLiteral("          FROM \"TRXHIST\" T ")
                        : QStringLiteral("          FROM \"TRX\" T "))
        << QStringLiteral("            WHERE T.\"EMPLOYEE ID\" = :EmployeeID");
    QVariantMap params{{QStringLiteral("EmployeeID"), QueryEmployeeID}};
    if (HistoryMode) {
        sql << QStringLiteral("           AND \"In Time\" >= :Start")
            << QStringLiteral("           AND \"Out Time\" <= :End");
        // Both ends are widened to whole minutes for the query. The pickers' own values are kept
        // in m_queriedStart and m_queriedEnd so that TakeShownDates can compare against them.
        m_queriedStart = ui->StartingDatePicker->dateTime();
        m_queriedEnd = ui->EndingDatePicker->dateTime();
        params.insert(QStringLiteral("Start"), StartOfMinute(m_queriedStart));
        params.insert(QStringLiteral("End"), EndOfMinute(m_queriedEnd));
    }
    if (!m_filterLines.isEmpty()) {
        sql << QStringLiteral("           AND (") << m_filterLines
            << QStringLiteral("           )");
        // The filter's values are merged into the same map as bound parameters. A parameter named
        // EmployeeID, Start or End would replace the one set above.
        for (auto it = m_filterParams.cbegin(); it != m_filterParams.cend(); ++it)
            params.insert(it.key(), it.value());
    }
    // The order column goes into the SQL text, not into a parameter, so only a name from kColumns
    // is used. Anything else orders by In Time.
    QString order = OwnFieldName(OrderColumn);
    if (order.isEmpty()) order = kInTime;
    sql << QStringLiteral("                ORDER BY \"%1\"").arg(order);
    CopySqlTo(TrxQry, sql, params);
}

void TViewEmployeeTimeForm::SetUpFields() {
    if (engine::Field* in = TrxQry.findField(kInTime))
        in->displayFormat = QStringLiteral("mm/dd/yyyy (ddd) hh:nna/p");
    if (engine::Field* out = TrxQry.findField(kOutTime))
        out->displayFormat = QStringLiteral("mm/dd/yyyy hh:nna/p");
}

int TViewEmployeeTimeForm::ShownRowCount() const {
    return TrxQry.isActive() ? TrxQry.store().rowCount() : 0;
}

QVariant TViewEmployeeTimeForm::ShownValue(int row, int fieldIndex) const {
    // A row or index outside the held result gives an invalid QVariant.
    if (row < 0 || row >= ShownRowCount()) return {};
    const engine::ResultStore& held = TrxQry.store();
    if (fieldIndex < 0 || fieldIndex >= held.columnCount()) return {};
    // times is empty unless rounded mode built it, so outside rounded mode every value comes
    // straight from the held result. In rounded mode only the three time columns are replaced.
    if (size_t(row) < m_rounded.times.size()) {
        const std::array<double, 3>& times = m_rounded.times[size_t(row)];
        if (fieldIndex == m_rounded.in) return times[0];
        if (fieldIndex == m_rounded.out) return times[1];
        if (fieldIndex == m_rounded.elapsed) return times[2];
    }
    return held.value(row, fieldIndex);
}

QVector<QVariant> TViewEmployeeTimeForm::ShownRow(int row) const {
    // Sized to the query's field count, so the printout's columns line up with TrxQry's fields.
    QVector<QVariant> values(TrxQry.fieldCount());
    for (int i = 0; i < values.size(); ++i) values[i] = ShownValue(row, i);
    return values;
}

void TViewEmployeeTimeForm::ComputeTotals() {
    TotalElapsed = {};
    m_rounded = {};
    const engine::Field* in = TrxQry.findField(kInTime);
    const engine::Field* out = TrxQry.findField(kOutTime);
    const engine::Field* elapsed = TrxQry.findField(kElapsed);
    // Without all three time fields (for example, when the query failed to open) the total stays
    // zero and no rounded copy is made.
    if (!in || !out || !elapsed) return;
    const engine::ResultStore& held = TrxQry.store();
    const int rows = ShownRowCount();
    if (!ShowRounded) {
        for (int r = 0; r < rows; ++r) TotalElapsed.add(held.number(r, elapsed->index()));
        return;
    }
    // The copy only: the stored rows keep their times.
    const qint8 rounding = SettingsForm->RoundingIndex;
    m_rounded.in = in->index();
    m_rounded.out = out->index();
    m_rounded.elapsed = elapsed->index();
    m_rounded.times.reserve(size_t(rows));
    for (int r = 0; r < rows; ++r) {
        const double inTime = RoundTime(held.number(r, in->index()), rounding);
        const double outTime = RoundTime(held.number(r, out->index()), rounding);
        // Example: a rounded in time of 45000.25 and out time of 45000.50 (days) give 0.25, a
        // quarter day. An open row's out time of 0 is below kNoTime and gives 0.
        const double rowElapsed = outTime > kNoTime ? outTime - inTime : 0.0;
        m_rounded.times.push_back({inTime, outTime, rowElapsed});
        TotalElapsed.add(rowElapsed);
    }
}

void TViewEmployeeTimeForm::TrxGridUpdateFooter() {
    ui->TrxGrid->setFooterText(kElapsed, FormatElapsed(TotalElapsed.value()));
}

QString TViewEmployeeTimeForm::TrxQryOutTimeGetText(double outTime) {
    // Example: 0, or a null read as 0, shows CLOCKED IN. Any value of at least kNoTime is shown as
    // a date and time.
    if (outTime < kNoTime) return QStringLiteral("CLOCKED IN");
    return ui::formatDateTime(engine::fromDays(outTime), QStringLiteral("mm/dd/yyyy hh:nna/p"));
}

QString TViewEmployeeTimeForm::TrxQryElapsedGetText(double elapsed) {
    return FormatElapsed(elapsed);
}

void TViewEmployeeTimeForm::LoadGridLayout() {
    // A user without a layout of his own sees the design layout.
    if (!ui->TrxGrid->loadLayout(SettingsForm->GetUserIniFileName(), kLayoutSection)) {
        ui::arrangeFields(TrxQry, DesignLayout());
        for (const Column& c : kColumns)
            ui->TrxGrid->setDefaultColumn(QString::fromLatin1(c.field), c.width);
        ui->TrxGrid->reloadColumns();
    }
}

void TViewEmployeeTimeForm::SaveGridLayout() {
    // A query that never opened has no fields to save.
    if (TrxQry.fields().empty()) return;
    try {
        ui->TrxGrid->saveLayout(SettingsForm->GetUserIniFileName(), kLayoutSection);
    } catch (const ini::IniError& e) {
        DM->ShowSystemMessage(QString::fromLocal8Bit(e.what()));
    }
}

void TViewEmployeeTimeForm::TrxGridTitleButtonClick(const QString& fieldName) {
    OrderColumn = fieldName;
    // RefreshView also clears the filter, so ordering by a title shows every row again.
    RefreshView();
}

void TViewEmployeeTimeForm::TrxGridButtonClick() {
    if (TrxQry.fields().empty()) return;
    ColumnSelectionForm->Execute(TrxQry);
    // The chooser changes the query's fields, and the grid reloads its columns to match.
    ui->TrxGrid->reloadColumns();
}

void TViewEmployeeTimeForm::RoundedTimesCheckboxClick() {
    ShowRounded = ui->RoundedTimesCheckbox->isChecked();
    // The rows are read again, and ComputeTotals rounds or not according to the new ShowRounded.
    RefreshView();
    TrxGridUpdateFooter();
}

void TViewEmployeeTimeForm::DatePanelExit() {
    RefreshView();
}

void TViewEmployeeTimeForm::FocusChanged(QWidget* old, QWidget* now) {
    // The new dates take effect when the focus moves from the panel to another
    // control of the view (not to a calendar drop-down or another window).
    if (!isVisible() || !old || !now || !ui->DatePanel->isVisible()) return;
    // Example: tabbing from the ending picker to the grid refreshes the rows. Moving between the
    // two pickers does not, since both are inside the panel.
    if (ui->DatePanel->isAncestorOf(old) && !ui->DatePanel->isAncestorOf(now) && isAncestorOf(now))
        DatePanelExit();
}

void TViewEmployeeTimeForm::FilterButtonClick() {
    OfferFilterFields();
    if (!FilterDialog->execute()) return;
    const ui::FilterConditions result = FilterDialog->conditions();
    m_filterLines.clear();
    // Each condition after the first gets an AND prefix. For example, conditions A and B become
    // the lines "A" and " AND B".
    for (const QString& condition : result.conditions)
        m_filterLines << (m_filterLines.isEmpty() ? QString() : QStringLiteral("           AND ")) +
                             condition;
    m_filterParams = result.params;
    ui->FilteredViewLabel->setVisible(!m_filterLines.isEmpty());
    // The totals follow the filtered rows, rounded again in rounded mode.
    ShowRows();
}

void TViewEmployeeTimeForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormActivate();
}

bool TViewEmployeeTimeForm::event(QEvent* event) {
    // A status-tip event is handled by ShowStatusTip and goes no further.
    if (ShowStatusTip(event, ui->StatusBar)) return true;
    // Activation while visible runs FormActivate again. The layout flag keeps that from reloading
    // the layout.
    if (event->type() == QEvent::WindowActivate && isVisible()) FormActivate();
    return QDialog::event(event);
}

void TViewEmployeeTimeForm::FormActivate() {
    ApplyFormLook(this);
    // The layout is read once a showing: the column chooser's changes made since stay
    // on screen and are written when the view closes.
    if (!m_layoutLoaded) {
        LoadGridLayout();
        m_layoutLoaded = true;
    }
    ui->FilteredViewLabel->setVisible(!m_filterLines.isEmpty());
}

void TViewEmployeeTimeForm::FormClose() {
    SaveGridLayout();
    // Clearing the flag makes the next showing read the saved layout again.
    m_layoutLoaded = false;
    TrxQry.close();
}

void TViewEmployeeTimeForm::done(int result) {
    // The Close button, the window's close box and Escape all end in done, so the layout is saved
    // and the query closed each time.
    FormClose();
    QDialog::done(result);
}

bool TViewEmployeeTimeForm::TakeShownDates() {
    if (!HistoryMode) return true;
    // A date still being typed counts as shown; one that names no date is told
    // and nothing is printed.
    for (ui::DateTimePicker* picker : {ui->StartingDatePicker, ui->EndingDatePicker})
        if (!picker->acceptInput()) {
            picker->setFocus(Qt::OtherFocusReason);
            return false;
        }
    // Rows are read again only when a picker changed since the last query. Such a read also clears
    // the filter, like any refresh.
    if (ui->StartingDatePicker->dateTime() != m_queriedStart ||
        ui->EndingDatePicker->dateTime() != m_queriedEnd)
        RefreshView();  // as leaving the panel would
    return true;
}

void TViewEmployeeTimeForm::PrintButtonClick() {
    // The printout is of the dates the panel shows, also while the focus is still in it.
    if (!TakeShownDates()) return;
    // Without a print form instance, the button does nothing.
    if (ViewEmployeeTimePrintForm) ViewEmployeeTimePrintForm->Report.run(this);
}

void TViewEmployeeTimeForm::HelpButtonClick() {
    ui::showHelpContext(kHelpContext, this);
}
