#pragma once

#include <QDateTime>
#include <QDialog>
#include <QString>
#include <QVariantMap>
#include <array>
#include <memory>
#include <vector>

#include "platform/engine/query.h"
#include "platform/report/compensated_sum.h"

namespace Ui {
class TViewEmployeeTimeForm;
}
namespace ui {
class FilterDialog;
}

// "View Employee Time": one employee's recorded time, read-only, with the total of the
// elapsed time, optional rounding, ordering by a column's title and a printout. The
// current view lists everything the employee has in "TRX"; the history view a date
// range of "TRXHIST". Rounding rewrites the view's own copy of the rows, never the
// database: nothing here writes.
class TViewEmployeeTimeForm : public QDialog {
    Q_OBJECT
public:
    explicit TViewEmployeeTimeForm(QWidget* parent = nullptr);
    ~TViewEmployeeTimeForm() override;

    // The clock screen's and the time editing's View Time: everything in "TRX".
    int ShowCurrentPeriod(const QString& employeeID, const QString& employeeName,
                          const QString& payPeriod);
    // From the employee list: "TRX", or "TRXHIST" between start and end.
    int ShowPeriod(const QString& employeeID, bool history, const QString& employeeName,
                   const QString& payPeriod, const QDateTime& start, const QDateTime& end);
    static QString GetPayPeriodName(const QString& code);

    void RefreshView();
    void ReopenQuery();
    void BuildQuery();
    void ComputeTotals();
    void LoadGridLayout();
    void SaveGridLayout();

    void TrxGridTitleButtonClick(const QString& fieldName);
    void TrxGridButtonClick();
    void RoundedTimesCheckboxClick();
    void DatePanelExit();
    void FilterButtonClick();
    void FormActivate();
    void FormClose();
    void PrintButtonClick();
    void HelpButtonClick();
    void TrxGridUpdateFooter();

    // An out time below this is no time at all: the row is still open.
    static constexpr double kNoTime = 10.0;

    // Display texts of the two computed columns.
    static QString TrxQryOutTimeGetText(double outTime);
    static QString TrxQryElapsedGetText(double elapsed);

    // The rows as the grid shows them (order, filter, rounding): the printout's source.
    // Values are indexed like TrxQry's fields.
    int ShownRowCount() const;
    QVariant ShownValue(int row, int fieldIndex) const;
    QVector<QVariant> ShownRow(int row) const;
    Ui::TViewEmployeeTimeForm* Controls() const { return ui.get(); }

    engine::Query TrxQry{QStringLiteral("DB")};
    ui::FilterDialog* FilterDialog = nullptr;

    bool ShowRounded = false;
    report::CompensatedSum TotalElapsed;  // of the shown elapsed times
    QString QueryEmployeeID;
    QString OrderColumn;
    bool HistoryMode = false;

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    void SetUpFields();
    void ShowRows();
    void OfferFilterFields();
    void FocusChanged(QWidget* old, QWidget* now);
    // The history's rows read again when the panel shows other dates than they
    // were read for; false when a typed date was refused.
    bool TakeShownDates();

    std::unique_ptr<Ui::TViewEmployeeTimeForm> ui;
    // The view's own copy of the rows is the query's held result (never written back)
    // with, in rounded mode, each row's rounded in time, out time and elapsed time.
    struct RoundedRows {
        int in = -1, out = -1, elapsed = -1;  // field indexes
        std::vector<std::array<double, 3>> times;
    } m_rounded;
    QStringList m_filterLines;  // the filter's conditions, with their values
    QVariantMap m_filterParams;
    QDateTime m_queriedStart, m_queriedEnd;  // the history's range the rows were read for
    bool m_layoutLoaded = false;  // this showing has read the user's layout
    bool m_filterFieldsOffered = false;
};

extern TViewEmployeeTimeForm* ViewEmployeeTimeForm;
