#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <array>
#include <memory>
#include <optional>

#include "platform/export/export_options.h"
#include "reports/ReportCriteria.h"

namespace Ui {
class TPrintSelForm;
}
namespace engine {
class Query;
}
namespace report {
class Report;
}
class QComboBox;
namespace ui {
class LookupCombo;
}

// "Print": the report selection. The supervisor picks a report type, a grouping, the
// options, the current period or the history, a date range, a pay period and optional
// ranges of employee, department and location IDs. OK builds the report's SQL (every
// value bound), title and date caption into the members below and runs the report of
// the type, the employee time view or the export, then the archive when asked for.
// The reports, the time view and the archive read this form's members and controls
// while they run; the form itself only reads tables.
class TPrintSelForm : public QDialog {
    Q_OBJECT
public:
    // The items of ReportType; the item index is the report type everywhere.
    enum TReportType {
        TimeSheets = 0,
        HoursWorked = 1,
        HoursWorkedSummary = 2,
        WorkClassSummary = 3,
        EmployeesClockedIn = 4,
        ExceptionsReport = 5,
        View = 6,
        Export = 7,
    };
    static constexpr int ReportTypeCount = 8;

    explicit TPrintSelForm(QWidget* parent = nullptr);
    ~TPrintSelForm() override;

    // What the report forms read while they run.
    QString GroupDescription;  // short names of the sort columns, after "GROUP: "
    QString TitleText;
    QString DateCaption;
    // The SELECT of the run, one line of SQL a line, and the values it binds; both
    // exist from the start of OK until its report, export and archive have finished.
    QStringList ReportSQL;
    QVariantMap ReportParams;
    bool ShowDeptGroups = false;
    bool RoundingAvailable = false;
    bool ShowLocGroups = false;
    bool ShowPageFooter = true;

    // Handlers.
    void FormShow();
    void FormActivate();
    void ReportTypeEnter();
    void ReportTypeExit();
    void PageEjectNewEmployeeClick();
    void CurrentPeriodClick();
    void HistoryClick();
    void DatePanelExit();
    void EmployeePanelExit();
    void DeptPanelExit();
    void LocationPanelExit();
    // Ctrl+F opens the drop-down of a combo or picker; true when the key was used.
    bool LookupKey(int& key, QObject* sender);
    void OKButtonClick();
    void HelpButtonClick();

    // Routines.
    bool CheckSupervisor();
    void SetupReportType();
    void EnableSelection(bool value);
    void BuildReportSQL();
    void BuildWhereClause();
    void AddSelectionCriteria(const QString& payPeriodCode, QChar openClosedCode);
    void BuildOrderBy();
    // The run's SELECT without its ORDER BY, for a report that puts what it reads in
    // order itself, and the columns of that ORDER BY in order, as ReportSQL names them.
    QString ReportSQLUnordered() const;
    QStringList ReportOrderColumns() const;
    void SetReportTitle();
    void SetDateCaption();
    // The export (type 7) and the archive after the report come with their own forms.
    virtual void RunExport();
    // Where the export proposes its file: "Export" in the documents folder, or in the
    // home folder when there is none.
    static QString ExportFileName();
    virtual void ShowArchiveForm();
    QString GetReportLegend() const;
    QString GetGroupCaption() const;

    // The report type chosen (the item index of ReportType).
    int ReportTypeIndex() const;
    // The period, pay period and ranges as the controls hold them now: what the
    // report SQL and the archive select.
    TSelectionCriteria SelectionCriteria() const;
    // Fills a report's query with ReportSQL and the values it binds.
    void CopyReportSQL(engine::Query& query) const;
    // Some type of the list can be run: the dialog has something to offer.
    bool HasAvailableReport() const;

    Ui::TPrintSelForm* Controls() const { return ui.get(); }

protected:
    // The outputs that come with their own forms. A type whose output is not part of
    // the program stays disabled in the list; so does "Archive After Printing" while
    // the archive is not.
    virtual bool ReportTypeAvailable(int type) const;
    virtual bool ArchiveAvailable() const;
    // Runs the report of a type (0 to 5) to its end, preview and printing included.
    virtual void RunReport(int type);
    // The banded report that runs a type, when its form is part of the program.
    report::Report* ReportForm(int type) const;
    // The employee time view of the VIEW type, modally.
    virtual void ShowViewForm();

    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // How an option box is left by a type's setup.
    enum class TOption { Off, On, Free, Rounding, Shading };
    struct TOptionRow {
        TOption SubtotalByDay, PageEjectNewEmployee, PageEjectOnDepartment, SigLine, Rounding,
            ShadeLines, PurgeAfterPrinting;
    };
    static const TOptionRow kOptionsOfType[ReportTypeCount];
    void ApplyOptions(const TOptionRow& row);
    // "Archive After Printing" is offered only for the current period: the archive moves
    // current rows, which a history report has not printed.
    void ApplyPurgeRule();
    // The rows of the report come from the current table.
    bool ReadsCurrentTable() const;
    void FillGroupBy(int type);
    void UpdateReportTypeItems();
    void FocusChanged(QWidget* old, QWidget* now);
    // The panel checks of a focus leaving `old` for `now`; false when one failed.
    bool CheckPanelsLeft(QWidget* old, QWidget* now);
    void ApplyLook();
    static QString RangeText(const QComboBox* combo);
    std::array<ui::LookupCombo*, 6> Ranges() const;
    // The cutoff after the start, else the message and the focus on the cutoff; false
    // when they are out of order. Leaving the dates and OK both ask it.
    bool CheckDates();
    // What OK runs for the type shown is limited by the dates.
    bool ReadsDates() const;
    // A range whose starting text is above its ending one: the message, and the focus
    // back on the starting ID.
    void CheckRange(ui::LookupCombo* starting, const ui::LookupCombo* ending,
                    const QString& message);
    // The employees, departments and locations into the drop-downs of the ranges.
    void FillRangeLists();

    std::unique_ptr<Ui::TPrintSelForm> ui;
    // The wizard's choices of the last export written, offered again at the next.
    std::optional<exporter::ExportSettings> m_exportSettings;
    bool m_purgeOffered = false;  // the type's setup leaves "Archive After Printing" free
};

extern TPrintSelForm* PrintSelForm;
