/*
 * Draws the grouped hours-worked report page by page onto a paged device with a QPainter, using
 * the result rows in their stored order. Drawing visits each row once: it finds the outermost
 * group key (location, department, employee, day) that changed, prints footers for the groups that
 * closed using the previous row's texts, then headers for the groups that open, then the detail
 * line. All drawing methods share the vertical position m_y and the page-open and fresh flags, and
 * ensureRoom decides page breaks, with startPage repeating the headers of groups still open. Five
 * compensated sums collect elapsed time, and each is cleared once its footer prints.
 * drawHoursWorkedRaw builds one Drawing, runs it and returns the page count.
 */
#include "hrsworked_raw.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPagedPaintDevice>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>

#include "data/DeptDMUnit.h"
#include "data/LocDMUnit.h"
#include "data/Timeutilities.h"
#include "platform/report/compensated_sum.h"
#include "platform/ui/classic_format.h"

namespace bench {

namespace {

// Letter, portrait, half-inch margins, in 1/96 inch.
constexpr double kPrintableWidth = 720;
constexpr double kPrintableHeight = 960;
constexpr double kBandWidth = 721;
// Heights reserved at the top and bottom of every page, so bands fit within 960 - 77 - 52 = 831
// units per page.
constexpr double kPageHeader = 77, kPageFooter = 52;
constexpr double kLocationHeader = 23, kDepartmentHeader = 43, kEmployeeHeader = 43,
                 kDateHeader = 20, kDetail = 17;
// Footer band heights; printFooters and run advance m_y by exactly these amounts after drawing.
constexpr double kDateFooter = 20, kEmployeeFooter = 33, kDepartmentFooter = 30,
                 kLocationFooter = 39, kReportFooter = 30;
const QColor kShade(235, 235, 235);

enum class Align { Left, Center, Right };

// A font with its ascent and the widths of the texts it has measured.
struct Face {
    QFont font;
    QFontMetricsF metrics{QFont()};
    double ascent = 0;
    QColor colour;
    // Measured widths keyed by text, filled lazily by width().
    QHash<QString, double> widths;

    Face(const QString& family, int pixelSize, bool bold, bool underline = false,
         QColor colour = Qt::black)
        : font(family), colour(colour) {
        font.setPixelSize(pixelSize);
        font.setBold(bold);
        font.setUnderline(underline);
        font.setHintingPreference(QFont::PreferNoHinting);
        metrics = QFontMetricsF(font);
        ascent = metrics.ascent();
    }

    double width(const QString& text) {
        if (const auto it = widths.constFind(text); it != widths.cend()) return *it;
        // The whole cache is dropped once it reaches 512 entries, which bounds memory on long runs
        // at the cost of measuring again.
        if (widths.size() >= 512) widths.clear();
        return *widths.insert(text, metrics.horizontalAdvance(text));
    }
};

// The date and time of day a day count holds.
QDateTime dateTimeOf(double days) {
    constexpr qint64 kMsPerDay = 86'400'000;
    // Whole days before the point count from 1899-12-30 and the fraction gives the time. For 1.5,
    // ms is 129,600,000, giving 1899-12-31 at 12:00. For -0.25, the integer division gives 0 days
    // and the absolute remainder gives 06:00 on 1899-12-30.
    const qint64 ms = std::llround(days * double(kMsPerDay));
    const qint64 rest = std::abs(ms % kMsPerDay);
    return QDateTime(QDate(1899, 12, 30).addDays(ms / kMsPerDay),
                     QTime::fromMSecsSinceStartOfDay(int(rest)), Qt::UTC);
}

// Holds all drawing state for one pass over the rows; run() is meant to be called once per
// instance.
class Drawing {
public:
    Drawing(const engine::ResultStore& rows, QPagedPaintDevice& device, const RawHeading& heading)
        : m_rows(rows),
          m_device(device),
          m_heading(heading),
          m_bold12(QStringLiteral("Courier New"), 12, true),
          m_bold11(QStringLiteral("Courier New"), 11, true),
          m_bold8(QStringLiteral("Courier New"), 8, true),
          m_bold15(QStringLiteral("Courier New"), 15, true),
          m_bold16(QStringLiteral("Courier New"), 16, true),
          m_heading12(QStringLiteral("Courier New"), 12, true, true),
          m_plain12(QStringLiteral("Courier New"), 12, false),
          m_value12(heading.printerFamily, 12, false, false, heading.printerColour),
          m_valueBold12(heading.printerFamily, 12, true, false, heading.printerColour),
          m_valueBold15(heading.printerFamily, 15, true, false, heading.printerColour),
          m_valueBold16(heading.printerFamily, 16, true, false, heading.printerColour) {
        // Columns are resolved once by name; the indexes are then used for every row.
        auto column = [&rows](const char* name) { return rows.columnIndex(QLatin1String(name)); };
        m_employee = column("Employee ID");
        m_name = column("EMPLOYEE NAME");
        m_in = column("In Time");
        m_out = column("Out Time");
        m_elapsed = column("Elapsed");
        m_location = column("Location");
        m_department = column("Department");
        m_workClass = column("Work Class");
        m_memo = column("Memo");
        m_inZone = column("In TimeZone");
        m_outZone = column("Out TimeZone");
        const char* const flags[6] = {"In Time Override",    "Out Time Override",
                                      "Department Override", "Location Override",
                                      "Work Class Override", "Record Edited"};
        // The flag columns follow the order of the letters in overrideCodes(), so the two lists
        // must change together.
        for (int i = 0; i < 6; ++i) m_flags[size_t(i)] = column(flags[i]);
        m_runStart = ui::formatDateTime(heading.runStart, QStringLiteral("mm/dd/yyyy  hh:mmA/P"));
        // Runs in the body because it measures with m_bold11 and m_bold12, which must already be
        // constructed.
        placeCaption();
    }

    int run() {
        const int count = m_rows.rowCount();
        for (int row = 0; row < count; ++row) {
            m_row = row;
            // breakLevel reads key texts through m_row, so m_row must be set to this row before
            // the call.
            const int level = breakLevel(row);
            if (row > 0 && level >= 0) {
                // Footers describe the group that just closed, so their texts such as the employee
                // or department ID come from the previous row.
                m_row = row - 1;
                printFooters(level);
                m_row = row;
            }
            if (level >= 0) printHeaders(level);
            m_lineElapsed = m_rows.number(row, m_elapsed);
            // The line's elapsed time goes into all five sums (location, department, employee,
            // day, report) before any footer for the next break can read them.
            for (report::CompensatedSum& sum : m_sums) sum += m_lineElapsed;
            printDetail();
        }
        // With no rows there are no groups to close; only the report total is printed.
        if (count > 0) printFooters(0);
        ensureRoom(kReportFooter);
        totalLine(m_bold16, m_valueBold16, QStringLiteral("Report Total"), 8, {0, 280},
                  Align::Right, m_sums[4].value());
        advance(kReportFooter);
        // Makes sure a page is open so that endPage always draws its footer on a live page.
        if (!m_pageOpen) startPage();
        endPage();
        m_painter.end();
        // m_page counts every page started, including the last one.
        return m_page;
    }

private:
    struct Box {
        double left, width;
    };

    QString text(int column) const { return m_rows.text(m_row, column); }

    // The text in its box at `top` of the band: cut with an ellipsis where it does not fit.
    void draw(Face& face, double top, Box box, Align align, const QString& value) {
        // The 0.01 tolerance keeps texts that fit exactly, up to rounding, from being elided.
        const QString shown =
            face.width(value) <= box.width + 0.01
                ? value
                : face.metrics.elidedText(value, Qt::ElideRight, box.width + 0.01);
        if (shown.isEmpty()) return;
        const double advance = align == Align::Left ? 0 : face.width(shown);
        double x = box.left;
        if (align == Align::Center) x += (box.width - advance) / 2;
        if (align == Align::Right) x = box.left + box.width - advance;
        // The font is only changed when it differs, which saves a state change for runs of text in
        // the same face.
        if (m_painter.font() != face.font) m_painter.setFont(face.font);
        m_painter.setPen(face.colour);
        m_painter.drawText(QPointF(x, m_y + top + face.ascent), shown);
    }

    // The date caption is centred where it clears the rounding caption at the row's end.
    void placeCaption() {
        const double gap = m_bold11.width(QStringLiteral(" "));
        const double limit = kPrintableWidth - m_bold12.width(m_heading.rounding) - gap;
        const double text = m_bold11.width(m_heading.dateCaption);
        m_caption = {0, kPrintableWidth};
        // The caption stays centred over the full width when its right edge stays left of the
        // limit. For example, with a caption 300 wide and a limit of 480, (720 + 300) / 2 = 510
        // exceeds 480, so the box becomes left 180, width 300 and ends at the rounding caption.
        if ((kPrintableWidth + text) / 2 <= limit) return;
        m_caption.left = std::max(0.0, limit - text);
        m_caption.width = limit - m_caption.left;
    }

    // The outermost group whose key changes at this row: 0 at the first row, -1 for none.
    int breakLevel(int row) {
        Keys keys{text(m_location), text(m_department), text(m_employee),
                  std::trunc(m_rows.number(row, m_in))};
        int level = -1;
        if (row == 0 || keys.location != m_keys.location)
            level = 0;
        else if (keys.department != m_keys.department)
            level = 1;
        else if (keys.employee != m_keys.employee)
            level = 2;
        else if (keys.day != m_keys.day)
            level = 3;
        // Keys are stored for every row, even when no level changes, so the next row compares
        // against this one.
        m_keys = std::move(keys);
        return level;
    }

    // ---- pages

    void ensureRoom(double height) {
        if (!m_pageOpen) startPage();
        // A fresh page is never broken, so a band taller than the remaining space still prints
        // there instead of looping over empty pages.
        if (m_y + height > kPrintableHeight - kPageFooter && !m_fresh) {
            endPage();
            startPage();
        }
    }

    void advance(double height) {
        m_y += height;
        m_fresh = false;
    }

    void startPage() {
        ++m_page;
        // The device already holds its first page; a new one is requested only from the second
        // page on.
        if (m_page > 1) m_device.newPage();
        if (!m_painter.isActive()) m_painter.begin(&m_device);
        // Layout is in 1/96 inch, so the painter is scaled to the device's logical DPI on every
        // page.
        const double scale = m_device.logicalDpiX() / 96.0;
        m_painter.resetTransform();
        m_painter.scale(scale, scale);
        m_painter.setRenderHint(QPainter::TextAntialiasing);
        m_pageOpen = true;
        m_fresh = true;
        m_y = 0;
        pageHeading();
        m_y += kPageHeader;
        // Group headers that are still open repeat here. They move m_y but leave m_fresh set, so
        // the next band cannot trigger another break on this page.
        if (m_open[0]) locationHeader();
        if (m_open[1]) departmentHeader();
        if (m_open[2]) employeeHeader();
    }

    void pageHeading() {
        draw(m_valueBold12, 0, {0, 150}, Align::Left, m_runStart);
        draw(m_bold12, 0, {150, kPrintableWidth - 300}, Align::Center, m_heading.organization);
        const QString page = QStringLiteral("PAGE: ") + QString::number(m_page);
        const double pageWidth = m_bold12.width(page);
        // The page number box is sized to its own text and placed flush right, at a whole-unit x.
        draw(m_bold12, 0, {std::trunc(kPrintableWidth - pageWidth), pageWidth}, Align::Right, page);
        draw(m_bold12, 16, {0, 200}, Align::Left, m_heading.groupCaption);
        draw(m_bold12, 16, {200, kPrintableWidth - 400}, Align::Center, m_heading.reportName);
        // The user text is capped at 200 units wide and is elided beyond that by draw().
        const double userWidth = std::min(m_bold12.width(m_heading.user), 200.0);
        draw(m_bold12, 16, {std::trunc(kPrintableWidth - userWidth), userWidth}, Align::Right,
             m_heading.user);
        draw(m_bold11, 32, m_caption, Align::Center, m_heading.dateCaption);
        draw(m_bold11, 48, {0, kPrintableWidth}, Align::Center, m_heading.legend);
        draw(m_bold12, 32, {kPrintableWidth - 240, 240}, Align::Right, m_heading.rounding);
    }

    void endPage() {
        // The footer is always drawn at the fixed bottom area, whatever height the content
        // reached.
        m_y = kPrintableHeight - kPageFooter;
        m_painter.setPen(QPen(Qt::black, 1, Qt::SolidLine));
        m_painter.setBrush(Qt::NoBrush);
        m_painter.drawLine(QPointF(kPrintableWidth / 4, m_y + 4),
                           QPointF(kPrintableWidth / 4 + kPrintableWidth / 2, m_y + 4));
        draw(m_bold8, 10, {0, kPrintableWidth}, Align::Center,
             QStringLiteral("*Override Codes: I=In time; O=Out time; D=Dept; L=Location; W=Work "
                            "Class; E=Record Edited; Z=Timezones different."));
        m_y += kPageFooter;
        m_pageOpen = false;
    }

    // ---- group headers

    void printHeaders(int fromLevel) {
        if (fromLevel <= 0) {
            // A new location starts a new page unless nothing has been drawn below the repeated
            // headers yet.
            if (m_pageOpen && !m_fresh) endPage();  // each location on a page of its own
            ensureRoom(kLocationHeader);
            locationHeader();
            // Clearing m_fresh lets a following band break the page instead of crowding under this
            // header.
            m_fresh = false;
            m_open[0] = true;
        }
        if (fromLevel <= 1) {
            ensureRoom(kDepartmentHeader);
            departmentHeader();
            m_fresh = false;
            m_open[1] = true;
        }
        if (fromLevel <= 2) {
            // Room is asked for the header plus two detail lines, so an employee header is never
            // left alone at the foot of a page.
            ensureRoom(kEmployeeHeader + 2 * kDetail);  // and room for two lines under it
            employeeHeader();
            m_fresh = false;
            m_open[2] = true;
        }
        // The day group has no visible header; only its height is reserved and skipped.
        ensureRoom(kDateHeader);
        advance(kDateHeader);
        // The footers clear m_open for closed levels before this runs, which keeps startPage from
        // repeating a header that is about to be drawn anyway.
        m_open[3] = true;
    }

    void locationHeader() {
        const QString id = text(m_location);
        m_painter.fillRect(QRectF(0, m_y + 2, kBandWidth, 19), kShade);
        draw(m_bold15, 2, {0, kBandWidth}, Align::Center,
             id + QStringLiteral(" - ") + description(m_lastLocation, id, true));
        m_y += kLocationHeader;
    }

    void departmentHeader() {
        const QString id = text(m_department);
        m_painter.setPen(QPen(Qt::black, 1));
        m_painter.setBrush(Qt::NoBrush);
        m_painter.drawRect(QRectF(0, m_y + 12, kBandWidth, 18));
        draw(m_bold12, 12, {0, kBandWidth}, Align::Center,
             QStringLiteral("Department: ") + id + QStringLiteral(" - ") +
                 description(m_lastDepartment, id, false));
        m_y += kDepartmentHeader;
    }

    void employeeHeader() {
        m_painter.fillRect(QRectF(0, m_y + 4, kBandWidth, 16), kShade);
        draw(m_bold12, 4, {0, kBandWidth}, Align::Left,
             text(m_employee) + QStringLiteral(" - ") + text(m_name));
        static const QString headings[6] = {
            QStringLiteral("Start Time"), QStringLiteral("Stop Time"), QStringLiteral("Elapsed"),
            QStringLiteral("Work Class"), QStringLiteral("Code*"),     QStringLiteral("Memo")};
        const Box boxes[6] = {{0, 150}, {152, 126}, {280, 78}, {360, 94}, {456, 60}, {520, 200}};
        // The Memo heading is drawn only when memos are enabled, matching the detail line.
        for (int i = 0; i < (m_heading.memos ? 6 : 5); ++i)
            draw(m_heading12, 24, boxes[i], Align::Center, headings[i]);
        m_y += kEmployeeHeader;
    }

    // The description of a location or department: looked up again where the ID changes.
    struct Last {
        QString id, text;
        bool valid = false;
    };
    QString description(Last& last, const QString& id, bool location) {
        if (last.valid && last.id == id) return last.text;
        QString found;
        // An ID that is not found gets a fixed "Not on File" text, and that text is cached like a
        // real description.
        if (location)
            found = LocDM->FindLocation(id)
                        ? LocDM->Loc.fieldByName(QStringLiteral("Description")).asString()
                        : QStringLiteral("Location Not on File");
        else
            found = DeptDM->FindDepartment(id)
                        ? DeptDM->Dept.fieldByName(QStringLiteral("Description")).asString()
                        : QStringLiteral("Department Not on File");
        last = {id, found, true};
        return found;
    }

    // ---- lines and totals

    void printDetail() {
        // Shading alternates per detail line and is toggled before the page check, so the pattern
        // carries across page breaks.
        const bool shaded = m_shadeNext;
        m_shadeNext = !m_shadeNext;
        ensureRoom(kDetail);
        if (shaded) m_painter.fillRect(QRectF(0, m_y, kPrintableWidth, kDetail), kShade);
        const int row = m_row;
        draw(m_value12, 2, {0, 152}, Align::Left,
             ui::formatDateTime(dateTimeOf(m_rows.number(row, m_in)),
                                QStringLiteral("MM/DD/YY HH:NNA/P (ddd)")));
        draw(m_value12, 2, {154, 130}, Align::Left,
             ui::formatDateTime(dateTimeOf(m_rows.number(row, m_out)),
                                QStringLiteral("MM/DD/YY HH:NNA/P")));
        // The elapsed column uses the plain Courier face, not the printer face used for the other
        // values.
        draw(m_plain12, 2, {288, 65}, Align::Right, FormatElapsed(m_lineElapsed));
        draw(m_value12, 2, {365, 88}, Align::Left, text(m_workClass));
        draw(m_value12, 2, {456, 62}, Align::Left, overrideCodes());
        if (m_heading.memos) draw(m_value12, 2, {520, 200}, Align::Left, text(m_memo));
        advance(kDetail);
    }

    QString overrideCodes() const {
        static const char letters[6] = {'I', 'O', 'D', 'L', 'W', 'E'};
        QString codes;
        for (size_t i = 0; i < 6; ++i)
            if (m_rows.flag(m_row, m_flags[i])) codes += QLatin1Char(letters[i]);
        // Z is added whenever the in and out time zone texts differ, including when only one of
        // them is empty.
        if (text(m_outZone) != text(m_inZone)) codes += QLatin1Char('Z');
        return codes;
    }

    void totalLine(Face& caption, Face& value, const QString& text, double top, Box captionBox,
                   Align captionAlign, double total) {
        draw(caption, top, captionBox, captionAlign, text);
        // The total is right-aligned in the same 288..353 box as the detail elapsed column, so the
        // figures line up.
        draw(value, top, {288, 65}, Align::Right, FormatElapsed(total));
    }

    // The footers from the day's up to `fromLevel`, each total restarting after it prints.
    void printFooters(int fromLevel) {
        ensureRoom(kDateFooter);
        totalLine(m_bold12, m_valueBold12, QStringLiteral("Date Total"), 2, {168, 110}, Align::Left,
                  m_sums[3].value());
        advance(kDateFooter);
        m_sums[3] = {};
        m_open[3] = false;
        if (fromLevel > 2) return;
        ensureRoom(kEmployeeFooter);
        totalLine(m_bold12, m_valueBold12,
                  QStringLiteral("Employee (") + text(m_employee) + QStringLiteral(") Total"), 8,
                  {0, 280}, Align::Right, m_sums[2].value());
        advance(kEmployeeFooter);
        m_sums[2] = {};
        m_open[2] = false;
        if (fromLevel > 1) return;
        ensureRoom(kDepartmentFooter);
        totalLine(m_bold12, m_valueBold12,
                  QStringLiteral("Department (") + text(m_department) + QStringLiteral(") Total"),
                  8, {0, 280}, Align::Right, m_sums[1].value());
        advance(kDepartmentFooter);
        m_sums[1] = {};
        m_open[1] = false;
        if (fromLevel > 0) return;
        ensureRoom(kLocationFooter);
        totalLine(m_bold15, m_valueBold15, QStringLiteral("Location Total"), 10, {0, 280},
                  Align::Right, m_sums[0].value());
        advance(kLocationFooter);
        m_sums[0] = {};
        m_open[0] = false;
    }

    const engine::ResultStore& m_rows;
    QPagedPaintDevice& m_device;
    const RawHeading& m_heading;
    QPainter m_painter;
    Face m_bold12, m_bold11, m_bold8, m_bold15, m_bold16, m_heading12, m_plain12;
    Face m_value12, m_valueBold12, m_valueBold15, m_valueBold16;
    int m_employee, m_name, m_in, m_out, m_elapsed, m_location, m_department, m_workClass, m_memo,
        m_inZone, m_outZone;
    std::array<int, 6> m_flags{};
    QString m_runStart;
    // Box for the date caption, narrowed by placeCaption when the centred caption would overlap
    // the rounding caption.
    Box m_caption{0, kPrintableWidth};

    int m_row = 0;
    int m_page = 0;
    double m_y = 0;
    bool m_pageOpen = false;
    // True while the page holds only its heading and repeated headers; ensureRoom never breaks
    // such a page.
    bool m_fresh = false;
    bool m_shadeNext = false;
    struct Keys {
        QString location, department, employee;
        double day = 0;
    } m_keys;
    // Which of the location, department, employee and day groups are open, and so which headers
    // startPage repeats.
    std::array<bool, 4> m_open{};
    // Compensated, as a payroll total must be: a plain running sum drifts over a million lines.
    std::array<report::CompensatedSum, 5> m_sums{};  // location, department, employee, day, report
    // The current line's elapsed time, kept so printDetail shows exactly the value that was
    // summed.
    double m_lineElapsed = 0;
    Last m_lastLocation, m_lastDepartment;
};

}  // namespace

// The Drawing is a temporary object, so its painter ends and is destroyed once run() returns.
int drawHoursWorkedRaw(const engine::ResultStore& rows, QPagedPaintDevice& device,
                       const RawHeading& heading) {
    return Drawing(rows, device, heading).run();
}

}  // namespace bench
