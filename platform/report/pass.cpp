#include "platform/report/pass.h"

#include <QCoreApplication>
#include <algorithm>

#include "platform/report/canvas.h"
#include "platform/report/report.h"

namespace report {

Pass::Pass(Report& report, Canvas& canvas)
    : m_report(report),
      m_canvas(canvas),
      m_pageHeight(report.printableHeight()),
      m_width(report.printableWidth()) {}

int Pass::run() {
    Report& r = m_report;
    const int groupCount = int(r.m_groups.size());
    m_open.assign(size_t(groupCount), false);
    m_keys.assign(size_t(groupCount), QVariant());
    r.startPass();

    printBand(r.reportHeader, Role::Plain);
    const int rows = r.m_rows.rowCount();
    for (int row = 0; row < rows; ++row) {
        if (m_canvas.stopped()) break;
        const int previousContext = r.m_context;
        r.enterRow(row);
        const int level = breakLevel(row);
        if (row > 0 && level >= 0) {
            const int context = r.m_context;
            r.showRow(row - 1, previousContext);
            printFooters(level);
            r.showRow(row, context);
        }
        if (level >= 0) printHeaders(level);
        for (int g = 0; g < groupCount; ++g)
            r.m_groups[size_t(g)]->m_previousKey = std::move(m_keys[size_t(g)]);
        r.accumulateTotals();
        printBand(r.detail, Role::Plain);
    }
    if (!m_canvas.stopped()) {
        if (rows > 0) printFooters(0);
        printBand(r.reportFooter, Role::Plain);
        if (!m_pageOpen) startPage();
        endPage();
    }
    m_canvas.finish();
    return r.m_page;
}

int Pass::breakLevel(int row) {
    const auto& groups = m_report.m_groups;
    for (size_t g = 0; g < groups.size(); ++g) m_keys[g] = groups[g]->key();
    if (groups.empty()) return -1;
    if (row == 0) return 0;
    for (size_t g = 0; g < groups.size(); ++g) {
        const Group& group = *groups[g];
        bool broken = m_keys[g] != group.m_previousKey;
        if (group.checkBroken) broken = group.checkBroken(broken);
        if (broken) return int(g);
    }
    return -1;
}

void Pass::printFooters(int fromLevel) {
    for (int g = int(m_report.m_groups.size()) - 1; g >= fromLevel; --g) {
        printBand(m_report.m_groups[size_t(g)]->footer, Role::Plain);
        m_report.resetTotals(g);
        m_open[size_t(g)] = false;
    }
}

void Pass::printHeaders(int fromLevel) {
    m_headerThisRow = false;
    keepHeadersWithFirstLine(fromLevel);
    for (size_t g = size_t(fromLevel); g < m_report.m_groups.size(); ++g) {
        Band& header = m_report.m_groups[g]->header;
        const double detailRoom = header.keepRoomForDetailLines > 0 && m_report.detail.visible
                                      ? header.keepRoomForDetailLines * m_report.detail.height
                                      : 0;
        if (printBand(header, Role::GroupHeader, detailRoom)) m_headerThisRow = true;
        m_open[g] = true;
    }
}

// The headers a row starts go on one page with the first line under them: where
// they and that line do not fit in what is left of the page, they begin the next
// one, so that no header is left alone at the foot of a page. A header that starts
// a page of its own ends the run: what follows it is on that new page anyway.
void Pass::keepHeadersWithFirstLine(int fromLevel) {
    if (!m_pageOpen || m_fresh) return;
    const auto& groups = m_report.m_groups;
    double room = 0;
    int keepLines = 0;
    bool any = false, endsWithNewPage = false;
    for (size_t g = size_t(fromLevel); g < groups.size(); ++g) {
        Band& header = groups[g]->header;
        if (!shows(header)) continue;
        if (startsNewPage(header, any)) {
            endsWithNewPage = true;
            break;
        }
        room += header.height;
        keepLines = std::max(keepLines, header.keepRoomForDetailLines);
        any = true;
    }
    if (!any) return;
    if (!endsWithNewPage) room += firstLineRoom(keepLines);
    if (m_y + room > limit()) {
        endPage();
        startPage();
    }
}

// The room of what prints first under a row's headers: its detail lines, or in a
// report that shows none, the innermost footer that shows (with its sub-bands).
double Pass::firstLineRoom(int keepLines) const {
    Band& detail = m_report.detail;
    if (shows(detail) && detail.height > 0) return detail.height * std::max(1, keepLines);
    const auto& groups = m_report.m_groups;
    for (auto it = groups.rbegin(); it != groups.rend(); ++it) {
        Band& footer = (*it)->footer;
        if (!shows(footer)) continue;
        double room = footer.height;
        for (const auto& sub : footer.subBands())
            if (sub->visible) room += sub->height;
        return room;
    }
    return 0;
}

bool Pass::shows(Band& band) const {
    return band.visible && (!band.printWhen || band.printWhen());
}

double Pass::roomFor(Band& band) const {
    double room = band.printedHeight();
    if (!band.keepTogether) return room;
    for (const auto& sub : band.subBands())
        if (sub->visible && (!sub->printWhen || sub->printWhen())) room += sub->height;
    return room;
}

double Pass::limit() const {
    return m_pageHeight - m_footerRoom;
}

void Pass::ensureRoom(double height) {
    if (!m_pageOpen) startPage();
    if (m_y + height > limit() && !m_fresh) {
        endPage();
        startPage();
    }
}

// Prints a band with its sub-bands where it prints at all; false when it did not.
bool Pass::printBand(Band& band, Role role, double extraRoom) {
    if (!band.visible) return false;
    if (band.beforePrint) band.beforePrint();
    if (!shows(band)) return false;
    if (band.height <= 0 && band.items().empty() && band.subBands().empty()) {
        // Nothing to print: no page is started or ended for it.
        if (band.afterPrint) band.afterPrint();
        return true;
    }

    // The items' events run before the band is placed: a label that wraps makes
    // the band taller.
    band.prepareItems();
    if (m_pageOpen && !m_fresh && startsNewPage(band, role == Role::GroupHeader && m_headerThisRow))
        endPage();
    ensureRoom(roomFor(band) + extraRoom);
    // A page started for this band may have changed what it shows (page numbers,
    // flags set by the page header).
    if (!shows(band)) return false;

    auto printSubs = [&](Band::Place place) {
        for (const auto& sub : band.subBands()) {
            if (sub->place() != place || !sub->visible) continue;
            if (sub->beforePrint) sub->beforePrint();
            if (!shows(*sub)) continue;
            sub->prepareItems();
            if (!band.keepTogether) ensureRoom(sub->printedHeight());
            draw(*sub);
            m_fresh = false;
            if (sub->afterPrint) sub->afterPrint();
        }
    };
    printSubs(Band::Place::Before);
    if (!band.keepTogether) ensureRoom(band.printedHeight() + extraRoom);
    draw(band);
    m_fresh = false;
    if (band.afterPrint) band.afterPrint();
    printSubs(Band::Place::After);
    return true;
}

// A band that asks for a new page gets one, unless it is a group header under an outer
// header of the same row and the groups do not each break the page: it stays with that one.
bool Pass::startsNewPage(const Band& band, bool underOuterHeader) const {
    return band.newPageBefore && !(underOuterHeader && !m_report.groupPageBreaks);
}

void Pass::draw(Band& band) {
    band.printItems(m_canvas, m_y, m_width);
    m_y += band.printedHeight();
}

// Prepares and draws a band that a page prints by itself (page header and footer,
// headers repeated at the top).
void Pass::drawPageBand(Band& band) {
    band.prepareItems();
    draw(band);
}

void Pass::startPage() {
    Report& r = m_report;
    ++r.m_page;
    m_canvas.beginPage(r.m_page);
    m_pageOpen = true;
    m_fresh = true;
    m_y = 0;
    m_footerRoom = r.pageFooter.visible ? r.pageFooter.height : 0;

    Band& header = r.pageHeader;
    if (header.visible) {
        if (header.beforePrint) header.beforePrint();
        if (shows(header)) {
            drawPageBand(header);
            if (header.afterPrint) header.afterPrint();
        }
    }
    for (size_t g = 0; g < r.m_groups.size(); ++g) {
        Band& groupHeader = r.m_groups[g]->header;
        if (!m_open[g] || !groupHeader.repeatOnNewPage || !groupHeader.visible) continue;
        if (groupHeader.beforePrint) groupHeader.beforePrint();
        if (!shows(groupHeader)) continue;
        drawPageBand(groupHeader);
        if (groupHeader.afterPrint) groupHeader.afterPrint();
    }
}

void Pass::endPage() {
    Band& footer = m_report.pageFooter;
    if (footer.visible) {
        if (footer.beforePrint) footer.beforePrint();
        if (shows(footer)) {
            footer.prepareItems();
            m_y = m_pageHeight - footer.printedHeight();
            draw(footer);
            if (footer.afterPrint) footer.afterPrint();
        }
    }
    m_pageOpen = false;
    m_canvas.endPage(m_report.m_page);
    // Timers and painting go on between pages; user input waits for the end.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace report
