#pragma once

#include <QVariant>
#include <vector>

namespace report {

class Band;
class Canvas;
class Report;

// One layout pass of a report onto a canvas: pages, bands, groups and totals from
// the first row to the last.
class Pass {
public:
    Pass(Report& report, Canvas& canvas);
    // Returns the number of pages.
    int run();

private:
    enum class Role { Plain, GroupHeader };

    int breakLevel(int row);
    void printFooters(int fromLevel);
    void printHeaders(int fromLevel);
    void keepHeadersWithFirstLine(int fromLevel);
    double firstLineRoom(int keepLines) const;
    bool printBand(Band& band, Role role, double extraRoom = 0);
    bool startsNewPage(const Band& band, bool underOuterHeader) const;
    bool shows(Band& band) const;
    double roomFor(Band& band) const;
    void ensureRoom(double height);
    void draw(Band& band);
    void drawPageBand(Band& band);
    void startPage();
    void endPage();
    double limit() const;

    Report& m_report;
    Canvas& m_canvas;
    double m_pageHeight;
    double m_width;
    double m_y = 0;
    double m_footerRoom = 0;
    bool m_pageOpen = false;
    bool m_fresh = true;  // the page holds only its page header and repeated headers
    bool m_headerThisRow = false;
    std::vector<bool> m_open;  // per group: between its header and its footer
    std::vector<QVariant> m_keys;
};

}  // namespace report
