#pragma once

#include <QDialog>
#include <QImage>
#include <deque>
#include <utility>

class QLabel;
class QPrinter;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QToolButton;

namespace report {

class Report;

// The modal preview of a report run. Its pages are drawn when they are shown, by a
// layout pass that draws only the page asked for, so the first page shows as soon
// as it is laid out and memory holds a few page images whatever the page count.
// A pass that counts the pages runs on behind the page shown, with its progress
// at the foot of the window; Esc (or "Stop") ends it. Going to a page beyond those
// laid out, or to the last one, counts on to it with the same progress and Stop;
// stopped on the way, the preview stays on the page it showed. Every page is drawn
// by the same pass as a printed one.
class PreviewDialog : public QDialog {
    Q_OBJECT
public:
    PreviewDialog(Report& report, QPrinter& printer, QWidget* parent = nullptr);
    ~PreviewDialog() override;

    int currentPage() const { return m_current; }
    // Pages laid out so far; the page count once `pagesCounted`.
    int pagesLaidOut() const { return m_laidOut; }
    bool pagesCounted() const { return m_counted; }
    bool passRunning() const { return m_passRunning; }
    // The image of the page shown (null before it is drawn).
    const QImage& shownPage() const { return m_shown; }
    // The page's size on the screen against its own size (1 is the paper's size).
    double zoomFactor() const;
    // The width the page shows at, and the room for it in the window.
    int shownPageWidth() const;
    int pageRoom() const;

    void showPage(int page);
    // The last page; before the pages are counted, the count goes on to it.
    void showLastPage();
    // Ends the pass that counts the pages, or lays them out to the page asked for.
    void stopLayout();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void runPasses();
    void runPass();
    QImage* pageImage(int page);
    bool pageDone(int page);
    const QImage* cached(int page) const;
    void display(const QImage& image);
    void updateControls();
    void print();
    void printNow();
    bool passNeeded() const;
    // A pass runs that the user waits for: the count, or the way to a page asked for.
    bool busy() const;
    void zoom(int step);
    void setDpi(int dpi);
    void sizeForReading();
    int fittingDpi() const;

    Report& m_report;
    QPrinter& m_printer;
    QScrollArea* m_scroll = nullptr;
    QLabel* m_page = nullptr;
    QToolButton* m_first = nullptr;
    QToolButton* m_previous = nullptr;
    QSpinBox* m_pageBox = nullptr;
    QLabel* m_pageCount = nullptr;
    QToolButton* m_next = nullptr;
    QToolButton* m_last = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_progressText = nullptr;
    QPushButton* m_stop = nullptr;

    int m_current = 1;
    int m_laidOut = 0;
    bool m_counted = false;       // the whole report was laid out: m_laidOut is its page count
    bool m_countStopped = false;  // the user ended the count
    bool m_seeking = false;       // the page asked for is not drawn yet
    bool m_toLast = false;        // the last page is asked for before the pages are counted
    int m_displayed = 1;          // the page whose image is on the screen
    bool m_passRunning = false;
    bool m_passWanted = false;  // a pass must run (again) once the one under way ends
    bool m_printWanted = false;
    bool m_closing = false;
    bool m_endPass = false;
    int m_dpi = 96;
    bool m_fitted = false;  // the page was fitted to the window's width at its first showing
    QImage m_drawing;  // the page the pass draws now
    int m_drawingPage = 0;
    QImage m_shown;
    std::deque<std::pair<int, QImage>> m_cache;  // the pages drawn last, newest first
};

}  // namespace report
