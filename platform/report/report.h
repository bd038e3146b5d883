#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "platform/report/band.h"
#include "platform/report/compensated_sum.h"
#include "platform/report/group.h"
#include "platform/report/page_setup.h"
#include "platform/report/row_store.h"

class QPagedPaintDevice;
class QPageLayout;
class QPrinter;
class QWidget;

namespace engine {
class DataSet;
}

namespace report {

class Canvas;
class PreviewDialog;
struct PageSink;

// How a run ended.
enum class RunOutcome {
    Previewed,  // the preview was shown (and maybe printed from)
    Printed,    // sent to the printer or written to the chosen file
    Cancelled,  // the prompt or the printer choice was cancelled
    NoRows,     // no rows and "quit without output when there are no rows" set
    Ended,      // the before-print handler ended the run
    Failed,     // the output could not be written (the user was told)
};

// A banded report: bands of labels and lines printed over rows read before the
// first page. Every page gets the page header and, at its foot, the page footer;
// each row prints the detail band, preceded by the headers of the groups it
// starts and preceded by the footers of the groups the row before it ended.
//
// A run: the before-print event (which prepares texts and rows and may end the
// run), the prompt "Preview" / "Printer", the output, the after-print event.
// Every output lays the report out anew in one pass from the same start (totals,
// page numbers, the pass-start event), so a preview and a print of it agree.
class Report {
public:
    static constexpr int kReportLevel = -1;

    explicit Report(const QString& name = {});
    ~Report();
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    const QString& name() const { return m_name; }

    PageSetup page;
    // Titles the print job, the preview window and the PDF.
    QString description;
    // With no rows the run ends before the prompt, without output.
    bool quitOnNoData = false;
    // A group header set to start a new page does so even right under the header
    // of an outer group that broke on the same row; off, the two stay together.
    bool groupPageBreaks = false;

    std::function<void()> beforePrint;  // may call endRun()
    std::function<void()> afterPrint;
    std::function<void()> passStart;  // at the start of every layout pass

    Band reportHeader{QStringLiteral("ReportHeaderBand")};
    Band pageHeader{QStringLiteral("PageHeaderBand")};
    Band detail{QStringLiteral("DetailBand")};
    Band pageFooter{QStringLiteral("PageFooterBand")};
    Band reportFooter{QStringLiteral("ReportFooterBand")};

    // Groups, outermost first, keyed by a field of the row or by a computed value.
    Group& addGroup(const QString& name, const QString& keyField);
    Group& addGroup(const QString& name, std::function<QVariant()> key);
    const std::vector<std::unique_ptr<Group>>& groups() const { return m_groups; }

    // Rows. A bound data set is read at each run, after the before-print event,
    // unless that event gave rows of its own with setRows().
    void setDataSet(engine::DataSet* dataSet) { m_dataSet = dataSet; }
    void setRows(engine::ResultStore rows);
    const engine::ResultStore& rows() const { return m_rows; }
    int rowCount() const { return m_rows.rowCount(); }

    // Values of the current row (in a group footer: the group's last row).
    QVariant field(const QString& name) const;
    QString fieldText(const QString& name) const { return field(name).toString(); }
    double fieldNumber(const QString& name) const { return field(name).toDouble(); }
    bool fieldFlag(const QString& name) const { return field(name).toBool(); }
    // A date-time field (a day count) as a date-time; null when the field is.
    QDateTime fieldDateTime(const QString& name) const;
    int currentRow() const { return m_row; }

    // A value computed once per row, in the order the variables were added.
    void addVariable(const QString& name, std::function<QVariant()> compute);
    QVariant variable(const QString& name) const;
    // A variable's place among them (-1 for none) and its value by that place: a line
    // that asks at every row finds the name once.
    int variableSlot(const QString& name) const;
    QVariant variableAt(int slot) const;
    // The value of one variable, for a line that asks at every row: its place is
    // found at the first call.
    std::function<QVariant()> variableReader(const QString& name) const {
        return [this, name, slot = -1]() mutable {
            if (slot < 0) slot = variableSlot(name);
            return variableAt(slot);
        };
    }
    // A sum of a per-row value at every group level and for the report; a level's
    // sum restarts after that level's footer. Sums do not drift over long runs.
    void addTotal(const QString& name, std::function<double()> perRow);
    double total(const QString& name, int level = kReportLevel) const;
    // The same by the total's place (totalSlot, -1 for none).
    int totalSlot(const QString& name) const;
    double totalAt(int slot, int level = kReportLevel) const;
    double total(const QString& name, const Group& group) const {
        return total(name, group.level());
    }

    int pageNumber() const { return m_page; }
    QDateTime runStartTime() const { return m_runStart; }

    double printableWidth() const { return page.printableWidth(); }
    double printableHeight() const { return page.printableHeight(); }

    // Every band of the report, sub-bands included, and every item on them.
    void forEachBand(const std::function<void(Band&)>& visit);
    void forEachItem(const std::function<void(Item&)>& visit);
    Item* findItem(const QString& name);
    std::vector<Label*> variableLabels();

    // Runs the report with the prompt.
    RunOutcome run(QWidget* parent = nullptr);
    // Runs the report straight into its preview (no prompt).
    RunOutcome runPreview(QWidget* parent = nullptr);
    // Runs the report straight into a PDF file (no prompt). Nothing is left at
    // `path` unless the whole report was written.
    RunOutcome runToPdf(const QString& path, QWidget* parent = nullptr);
    // Called by the before-print event: the run ends there, without output.
    void endRun() { m_ended = true; }

    // One layout pass onto a device already set up (page layout included);
    // pages outside [fromPage, toPage] are laid out but not drawn (0: all).
    // Returns the number of pages.
    int paint(QPagedPaintDevice& device, int fromPage = 0, int toPage = 0);
    // One layout pass whose pages go to `sink`, which draws those it wants and may
    // end the pass after any page. Returns the pages laid out; -1 while another
    // pass is under way.
    int layOut(const PageSink& sink);
    // A layout pass is under way.
    bool layingOut() const { return m_painting; }

private:
    friend class Pass;
    friend class PreviewDialog;

    struct Variable {
        QString name;
        std::function<QVariant()> compute;
    };
    struct Total {
        QString name;
        std::function<double()> perRow;
        std::vector<CompensatedSum> sums;  // per group level, then the report's
    };

    bool prepareRun(RunOutcome& outcome);
    void finishRun();
    void configure(QPrinter& printer) const;
    RunOutcome printTo(QPrinter& printer, QWidget* parent);
    void showPreview(QPrinter& printer, QWidget* parent);
    int layOut(Canvas& canvas);
    bool writePdf(const QString& path, const QPageLayout& layout, QString& error, int fromPage = 0,
                  int toPage = 0);
    QString title() const;

    // Layout pass state.
    void startPass();
    void enterRow(int row);  // computes the row's variables
    void showRow(int row, int context);
    void accumulateTotals();
    void resetTotals(int level);

    QString m_name;
    std::vector<std::unique_ptr<Group>> m_groups;
    engine::DataSet* m_dataSet = nullptr;
    engine::ResultStore m_rows;
    bool m_rowsGivenThisRun = false;
    bool m_running = false;
    bool m_painting = false;
    bool m_ended = false;

    std::vector<Variable> m_variables;
    QHash<QString, int> m_variableIndex;  // the name as added and in lower case
    std::vector<Total> m_totals;
    QHash<QString, int> m_totalIndex;   // the name as added and in lower case
    std::vector<QVariant> m_values[2];  // variables of the current and previous row
    int m_context = 0;
    int m_row = -1;
    int m_page = 0;
    QDateTime m_runStart;
};

}  // namespace report
