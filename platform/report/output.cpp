// Running a report: the prompt, the preview, the printer and PDF files.

#include <QCoreApplication>
#include <QFileInfo>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>
#include <algorithm>
#include <exception>

#include "platform/os/clock.h"
#include "platform/report/canvas.h"
#include "platform/report/pass.h"
#include "platform/report/preview_dialog.h"
#include "platform/report/report.h"
#include "platform/ui/message_box.h"
#include "platform/ui/prompts.h"

namespace report {

namespace {

// Builds the local wall-clock time from the os clock's UTC milliseconds.
QDateTime localNow() {
    const os::LocalTime now = os::localTime(os::utcNowMSecs());
    return QDateTime(now.date, now.time);
}

// Clears the running flag and runs the after-print event however the run ends.
class RunScope {
public:
    explicit RunScope(std::function<void()> finish) : m_finish(std::move(finish)) {}
    // When no exception is in flight, an exception from finish propagates. During unwinding it is
    // swallowed, because a second exception from a destructor would call std::terminate.
    ~RunScope() noexcept(false) {
        if (std::uncaught_exceptions() == 0) {
            m_finish();
            return;
        }
        try {
            m_finish();
        } catch (...) {
            // The exception already on its way is the one to report.
        }
    }
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;

private:
    std::function<void()> m_finish;
};

}  // namespace

QString Report::title() const {
    return description.isEmpty() ? m_name : description;
}

int Report::paint(QPagedPaintDevice& device, int fromPage, int toPage) {
    Canvas canvas(device, fromPage, toPage);
    // layOut returns -1 when a pass is already under way; paint reports that as 0 pages.
    return std::max(0, layOut(canvas));
}

int Report::layOut(const PageSink& sink) {
    Canvas canvas(sink);
    return layOut(canvas);
}

int Report::layOut(Canvas& canvas) {
    // Events run between pages; one that asks for the pages again (a preview
    // laying itself out anew) waits for the pass under way instead of nesting in it.
    if (m_painting) return -1;
    m_painting = true;
    try {
        const int pages = Pass(*this, canvas).run();
        // The flag is cleared on both paths, so a pass that throws does not block later ones.
        m_painting = false;
        return pages;
    } catch (...) {
        m_painting = false;
        throw;
    }
}

bool Report::prepareRun(RunOutcome& outcome) {
    m_running = true;
    m_ended = false;
    // beforePrint may give rows for this run. Otherwise they are read again from the data set.
    m_rowsGivenThisRun = false;
    m_runStart = localNow();
    if (beforePrint) beforePrint();
    // beforePrint may end the run before anything is shown.
    if (m_ended) {
        outcome = RunOutcome::Ended;
        return false;
    }
    if (m_dataSet && !m_rowsGivenThisRun) m_rows = rowsOfDataSet(*m_dataSet);
    if (m_rows.isEmpty() && quitOnNoData) {
        outcome = RunOutcome::NoRows;
        return false;
    }
    return true;
}

void Report::finishRun() {
    m_running = false;
    if (afterPrint) afterPrint();
}

void Report::configure(QPrinter& printer) const {
    printer.setDocName(title());
    printer.setCreator(QCoreApplication::applicationName());
    printer.setPageLayout(page.layout());
}

RunOutcome Report::run(QWidget* parent) {
    // The scope is made before prepareRun, so finishRun runs on every return, early ones included.
    RunScope scope([this] { finishRun(); });
    RunOutcome outcome = RunOutcome::Cancelled;
    if (!prepareRun(outcome)) return outcome;

    switch (ui::chooseReportDestination(title(), parent)) {
        case ui::ReportDestination::Cancel:
            return RunOutcome::Cancelled;
        case ui::ReportDestination::Preview: {
            QPrinter printer(QPrinter::HighResolution);
            configure(printer);
            showPreview(printer, parent);
            return RunOutcome::Previewed;
        }
        case ui::ReportDestination::Printer: {
            QPrinter printer(QPrinter::HighResolution);
            configure(printer);
            if (!ui::pickPrinter(printer, title(), parent)) return RunOutcome::Cancelled;
            return printTo(printer, parent);
        }
    }
    return outcome;
}

void Report::showPreview(QPrinter& printer, QWidget* parent) {
    // The ui layer receives both a painter callback and a callback that opens the report's own
    // PreviewDialog on the same printer.
    ui::showReportPreview(
        title(), printer, [this](QPrinter& target) { paint(target); },
        [&] {
            PreviewDialog dialog(*this, printer, parent);
            dialog.exec();
        },
        parent);
}

RunOutcome Report::runPreview(QWidget* parent) {
    RunScope scope([this] { finishRun(); });
    RunOutcome outcome = RunOutcome::Cancelled;
    if (!prepareRun(outcome)) return outcome;
    QPrinter printer(QPrinter::HighResolution);
    configure(printer);
    showPreview(printer, parent);
    return RunOutcome::Previewed;
}

RunOutcome Report::runToPdf(const QString& path, QWidget* parent) {
    RunScope scope([this] { finishRun(); });
    RunOutcome outcome = RunOutcome::Cancelled;
    if (!prepareRun(outcome)) return outcome;
    QString error;
    if (writePdf(path, page.layout(), error)) return RunOutcome::Printed;
    ui::showMessageBox(error, title(), ui::MB_OK | ui::MB_ICONSTOP, parent);
    return RunOutcome::Failed;
}

RunOutcome Report::printTo(QPrinter& printer, QWidget* parent) {
    // For all pages both bounds are 0, which Canvas reads as an open range.
    const int from = printer.printRange() == QPrinter::PageRange ? printer.fromPage() : 0;
    const int to = printer.printRange() == QPrinter::PageRange ? printer.toPage() : 0;
    // A file chosen in the printer dialog is written whole or not at all.
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
        QString error;
        if (writePdf(printer.outputFileName(), printer.pageLayout(), error, from, to))
            return RunOutcome::Printed;
        ui::showMessageBox(error, title(), ui::MB_OK | ui::MB_ICONSTOP, parent);
        return RunOutcome::Failed;
    }
    // When the page count is not needed, the result of paint is ignored.
    paint(printer, from, to);
    return RunOutcome::Printed;
}

bool Report::writePdf(const QString& path, const QPageLayout& layout, QString& error, int fromPage,
                      int toPage) {
    // QSaveFile writes elsewhere until commit, so the target keeps its old content until the PDF
    // is complete.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = QStringLiteral("The file \"%1\" could not be written: %2")
                    .arg(QFileInfo(path).fileName(), file.errorString());
        return false;
    }
    {
        QPdfWriter writer(&file);
        writer.setTitle(title());
        writer.setCreator(QCoreApplication::applicationName());
        // At 1200 dpi each design unit is 12.5 device units.
        writer.setResolution(1200);
        writer.setPageLayout(layout);
        paint(writer, fromPage,
              toPage);  // an exception leaves the file uncommitted, so nothing is kept
    }
    if (!file.commit()) {
        error = QStringLiteral("The file \"%1\" could not be written: %2")
                    .arg(QFileInfo(path).fileName(), file.errorString());
        return false;
    }
    return true;
}

}  // namespace report
