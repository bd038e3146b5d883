// The banded report layer, read back from the PDF files it writes.

#include <gtest/gtest.h>

#include <QFile>
#include <QPdfWriter>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <cmath>
#include <map>
#include <stdexcept>

#include "pdf_reader.h"
#include "platform/engine/day_count.h"
#include "platform/report/canvas.h"
#include "platform/report/report.h"
#include "platform/ui/classic_format.h"
#include "platform/ui/message_box.h"
#include "support/scripted_responder.h"
#include "support/test_clock.h"

using namespace reporttest;
using engine::FieldType;
using engine::ResultStore;
using report::Band;
using report::Group;
using report::Report;
using report::RunOutcome;

namespace {

// Departments of employees of lines, each line with hours: the rows a two-level
// report groups. Employee e of department d has 3 + (7 * d + 5 * e) % 20 lines.
ResultStore staffColumns() {
    return report::rowStore({{QStringLiteral("Dept"), FieldType::String},
                             {QStringLiteral("Emp"), FieldType::String},
                             {QStringLiteral("Line"), FieldType::Integer},
                             {QStringLiteral("Hours"), FieldType::Float}});
}

ResultStore staffRows(int departments, int employees) {
    ResultStore rows = staffColumns();
    int n = 0;
    for (int d = 1; d <= departments; ++d)
        for (int e = 1; e <= employees; ++e) {
            const int lines = 3 + (7 * d + 5 * e) % 20;
            for (int l = 1; l <= lines; ++l, ++n)
                rows.appendRow({QStringLiteral("D%1").arg(d), QStringLiteral("E%1%2").arg(d).arg(e),
                                n, 0.25 * (n % 9) + 1});
        }
    return rows;
}

QString hours(double value) {
    return ui::formatNumber(value, QStringLiteral("##0.00"));
}

// A report over staffRows: department and employee groups with totals, a page
// footer with the page number, every text a plain word sequence to find again.
struct StaffReport {
    Report report{QStringLiteral("Staff")};
    Group* dept = nullptr;
    Group* emp = nullptr;
    Band* sign = nullptr;

    explicit StaffReport(ResultStore rows) {
        Report& r = report;
        r.description = QStringLiteral("Quorvane Professional: Staff Hours");
        r.setRows(std::move(rows));
        r.addTotal(QStringLiteral("Hours"),
                   [&r] { return r.fieldNumber(QStringLiteral("Hours")); });

        r.pageHeader.height = 40;
        r.pageHeader.addLabel(QStringLiteral("Title"), 0, 0, 720, 14,
                              QStringLiteral("STAFF HOURS"));
        r.pageFooter.height = 30;
        r.pageFooter.addLabel(QStringLiteral("PageNo"), 0, 8, 300, 14).source = [&r] {
            return QStringLiteral("FOOTER PAGE %1").arg(r.pageNumber());
        };

        dept = &r.addGroup(QStringLiteral("DeptGroup"), QStringLiteral("Dept"));
        dept->header.height = 24;
        dept->header.repeatOnNewPage = true;
        dept->header.addLabel(QStringLiteral("DeptHdr"), 0, 4, 400, 14).source = [&r] {
            return QStringLiteral("DEPT HEADER %1").arg(r.fieldText(QStringLiteral("Dept")));
        };
        dept->footer.height = 24;
        dept->footer.addLabel(QStringLiteral("DeptTotal"), 0, 4, 500, 14).source = [this] {
            return QStringLiteral("DEPT TOTAL %1 %2")
                .arg(report.fieldText(QStringLiteral("Dept")),
                     hours(report.total(QStringLiteral("Hours"), *dept)));
        };

        emp = &r.addGroup(QStringLiteral("EmpGroup"), QStringLiteral("Emp"));
        emp->header.height = 20;
        emp->header.keepRoomForDetailLines = 2;
        emp->header.addLabel(QStringLiteral("EmpHdr"), 20, 2, 400, 14).source = [&r] {
            return QStringLiteral("EMP HEADER %1").arg(r.fieldText(QStringLiteral("Emp")));
        };
        emp->footer.height = 20;
        emp->footer.keepTogether = true;
        emp->footer.addLabel(QStringLiteral("EmpTotal"), 20, 2, 500, 14).source = [this] {
            return QStringLiteral("EMP TOTAL %1 %2")
                .arg(report.fieldText(QStringLiteral("Emp")),
                     hours(report.total(QStringLiteral("Hours"), *emp)));
        };
        sign = &emp->footer.addSubBand(QStringLiteral("Sign"), 40);
        sign->addLabel(QStringLiteral("SignLine"), 20, 10, 500, 14).source = [&r] {
            return QStringLiteral("SIGNED FOR %1").arg(r.fieldText(QStringLiteral("Emp")));
        };

        r.detail.height = 17;
        r.detail.addLabel(QStringLiteral("Line"), 40, 1, 600, 14).source = [&r] {
            return QStringLiteral("LINE %1 %2 %3 %4")
                .arg(r.fieldText(QStringLiteral("Dept")), r.fieldText(QStringLiteral("Emp")),
                     r.fieldText(QStringLiteral("Line")),
                     hours(r.fieldNumber(QStringLiteral("Hours"))));
        };

        r.reportFooter.height = 30;
        r.reportFooter.addLabel(QStringLiteral("ReportTotal"), 0, 8, 500, 14).source = [&r] {
            return QStringLiteral("REPORT TOTAL %1").arg(hours(r.total(QStringLiteral("Hours"))));
        };
    }
};

class ReportTest : public ::testing::Test {
protected:
    QString pdfPath(const QString& name = QStringLiteral("report.pdf")) const {
        return m_dir.filePath(name);
    }

    QStringList writeAndRead(Report& report, const QString& name = QStringLiteral("report.pdf")) {
        EXPECT_EQ(report.runToPdf(pdfPath(name)), RunOutcome::Printed);
        return pdfPages(pdfPath(name));
    }

    QTemporaryDir m_dir;
};

struct Sums {
    std::map<QString, double> byEmp, byDept;
    double all = 0;
};

const QRegularExpression kLine(QStringLiteral("^LINE (\\S+) (\\S+) (\\d+) ([\\d.]+)$"));

// What the report's totals say, and what its printed lines add up to.
void readSums(const QStringList& pages, Sums& printed, Sums& added, int& lines) {
    const QRegularExpression empTotal(QStringLiteral("^EMP TOTAL (\\S+) ([\\d.]+)$"));
    const QRegularExpression deptTotal(QStringLiteral("^DEPT TOTAL (\\S+) ([\\d.]+)$"));
    const QRegularExpression reportTotal(QStringLiteral("^REPORT TOTAL ([\\d.]+)$"));
    lines = 0;
    for (const QString& page : pages)
        for (const QString& line : pageLines(page)) {
            if (auto m = kLine.match(line); m.hasMatch()) {
                ++lines;
                const double h = m.captured(4).toDouble();
                added.byEmp[m.captured(2)] += h;
                added.byDept[m.captured(1)] += h;
                added.all += h;
            } else if (auto m2 = empTotal.match(line); m2.hasMatch()) {
                printed.byEmp[m2.captured(1)] = m2.captured(2).toDouble();
            } else if (auto m3 = deptTotal.match(line); m3.hasMatch()) {
                printed.byDept[m3.captured(1)] = m3.captured(2).toDouble();
            } else if (auto m4 = reportTotal.match(line); m4.hasMatch()) {
                printed.all = m4.captured(1).toDouble();
            }
        }
}

bool isPageChrome(const QString& line) {
    return line == QLatin1String("STAFF HOURS") || line.startsWith(QLatin1String("FOOTER PAGE")) ||
           line.startsWith(QLatin1String("DEPT HEADER"));
}

}  // namespace

TEST_F(ReportTest, TotalsAddThePrintedLinesAcrossPageBreaks) {
    StaffReport staff(staffRows(3, 4));
    const QStringList pages = writeAndRead(staff.report);
    ASSERT_GE(pages.size(), 4);

    Sums printed, added;
    int lines = 0;
    readSums(pages, printed, added, lines);
    EXPECT_EQ(lines, staff.report.rowCount());
    EXPECT_EQ(printed.byEmp.size(), 12u);
    for (const auto& [emp, sum] : added.byEmp)
        EXPECT_NEAR(printed.byEmp[emp], sum, 0.001) << emp.toStdString();
    EXPECT_EQ(printed.byDept.size(), 3u);
    for (const auto& [dept, sum] : added.byDept)
        EXPECT_NEAR(printed.byDept[dept], sum, 0.001) << dept.toStdString();
    EXPECT_NEAR(printed.all, added.all, 0.001);
}

TEST_F(ReportTest, EveryPageHasItsHeaderFooterAndTheHeaderOfTheGroupItContinues) {
    StaffReport staff(staffRows(3, 4));
    const QStringList pages = writeAndRead(staff.report);
    QString lastDept;
    for (int p = 0; p < pages.size(); ++p) {
        const QStringList lines = pageLines(pages[p]);
        ASSERT_GE(lines.size(), 3);
        EXPECT_EQ(lines.first(), QStringLiteral("STAFF HOURS"));
        EXPECT_EQ(lines.last(), QStringLiteral("FOOTER PAGE %1").arg(p + 1));
        // A department that goes on from the page before shows its header again
        // right under the page header.
        QString firstDept;
        for (const QString& line : lines)
            if (auto m = kLine.match(line); m.hasMatch()) {
                firstDept = m.captured(1);
                break;
            }
        if (!lastDept.isEmpty() && firstDept == lastDept) {
            EXPECT_EQ(lines[1], QStringLiteral("DEPT HEADER ") + lastDept) << "page " << p + 1;
        }
        for (const QString& line : lines)
            if (auto m = kLine.match(line); m.hasMatch()) lastDept = m.captured(1);
    }
}

TEST_F(ReportTest, KeepsRoomUnderGroupHeadersAndFootersWithTheirSubBands) {
    StaffReport staff(staffRows(4, 5));
    const QStringList pages = writeAndRead(staff.report);
    for (int p = 0; p < pages.size(); ++p) {
        const QStringList lines = pageLines(pages[p]);
        for (int i = 0; i < lines.size(); ++i) {
            if (lines[i].startsWith(QLatin1String("EMP HEADER"))) {
                ASSERT_LT(i + 2, lines.size());
                EXPECT_TRUE(kLine.match(lines[i + 1]).hasMatch())
                    << "page " << p + 1 << ": " << lines[i].toStdString();
                EXPECT_TRUE(kLine.match(lines[i + 2]).hasMatch())
                    << "page " << p + 1 << ": " << lines[i].toStdString();
            }
            if (lines[i].startsWith(QLatin1String("EMP TOTAL"))) {
                ASSERT_LT(i + 1, lines.size());
                EXPECT_EQ(lines[i + 1],
                          QStringLiteral("SIGNED FOR ") + lines[i].section(QLatin1Char(' '), 2, 2));
            }
        }
    }
}

// A department that starts a new page never leaves a page behind with nothing but
// headers on it, whether inner headers that also start pages follow it or not.
TEST_F(ReportTest, NewPageHeadersNeverLeaveABlankPage) {
    for (const bool groupPageBreaks : {false, true}) {
        SCOPED_TRACE(groupPageBreaks ? "group page breaks on" : "group page breaks off");
        StaffReport staff(staffRows(3, 2));
        staff.report.groupPageBreaks = groupPageBreaks;
        staff.dept->header.newPageBefore = true;
        staff.emp->header.newPageBefore = true;
        const QStringList pages = writeAndRead(staff.report);

        int deptOnlyPages = 0;
        for (int p = 0; p < pages.size(); ++p) {
            QStringList content;
            for (const QString& line : pageLines(pages[p]))
                if (!isPageChrome(line)) content << line;
            if (content.isEmpty()) ++deptOnlyPages;
            // Every employee begins a page, right under its department when that
            // begins there too.
            const QStringList lines = pageLines(pages[p]);
            int empHeaders = 0;
            for (const QString& line : lines)
                empHeaders += line.startsWith(QLatin1String("EMP HEADER"));
            EXPECT_LE(empHeaders, 1) << "page " << p + 1;
        }
        // Off: the first employee shares its department's page. On: the department's
        // header has its page, the employee the next; never a page of headers alone.
        EXPECT_EQ(deptOnlyPages, groupPageBreaks ? 3 : 0);
        const QStringList first = pageLines(pages[0]);
        ASSERT_GE(first.size(), 3);
        EXPECT_EQ(first[1], QStringLiteral("DEPT HEADER D1"));
        EXPECT_EQ(first[2].startsWith(QLatin1String("EMP HEADER")), !groupPageBreaks);
    }
}

TEST_F(ReportTest, PrintWhenAndHiddenBandsPrintNothing) {
    StaffReport staff(staffRows(2, 2));
    Report& r = staff.report;
    staff.sign->printWhen = [&r] {
        return r.fieldText(QStringLiteral("Emp")) != QLatin1String("E11");
    };
    staff.dept->footer.visible = false;
    auto& odd = r.detail.addLabel(QStringLiteral("Odd"), 660, 1, 60, 14, QStringLiteral("ODD"));
    odd.printWhen = [&r] { return r.fieldNumber(QStringLiteral("Line")) == 1; };
    const QString text = writeAndRead(r).join(QLatin1Char('\n'));
    EXPECT_FALSE(text.contains(QLatin1String("DEPT TOTAL")));
    EXPECT_FALSE(text.contains(QLatin1String("SIGNED FOR E11")));
    EXPECT_TRUE(text.contains(QLatin1String("SIGNED FOR E12")));
    EXPECT_EQ(text.count(QLatin1String("ODD")), 1);
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("LINE D1 E11 1 \\S+\\s+ODD"))));
}

TEST_F(ReportTest, NoRowsQuitsWithoutAPromptOrPrintsZeroTotals) {
    {
        StaffReport staff(staffColumns());
        staff.report.quitOnNoData = true;
        int afterPrint = 0;
        staff.report.afterPrint = [&] { ++afterPrint; };
        EXPECT_EQ(staff.report.run(),
                  RunOutcome::NoRows);  // the strict responder fails on any prompt
        EXPECT_EQ(afterPrint, 1);
        EXPECT_EQ(staff.report.runToPdf(pdfPath()), RunOutcome::NoRows);
        EXPECT_FALSE(QFile::exists(pdfPath()));
    }
    StaffReport staff(staffColumns());
    const QStringList pages = writeAndRead(staff.report);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(pageLines(pages[0]),
              (QStringList{QStringLiteral("STAFF HOURS"), QStringLiteral("REPORT TOTAL 0.00"),
                           QStringLiteral("FOOTER PAGE 1")}));
}

TEST_F(ReportTest, DescriptionTitlesThePdf) {
    StaffReport staff(staffRows(1, 1));
    writeAndRead(staff.report);
    EXPECT_EQ(pdfInfo(pdfPath(), QStringLiteral("Title")),
              QStringLiteral("Quorvane Professional: Staff Hours"));
}

// Right-aligned texts end on the right edge of the printable width, whether the
// label is right-aligned across the width or placed by its measured width.
TEST_F(ReportTest, RightAlignedTextsEndAtThePrintableEdge) {
    for (const auto orientation : {QPageLayout::Portrait, QPageLayout::Landscape}) {
        for (const QString& family :
             {QStringLiteral("Courier New"), QStringLiteral("MS Sans Serif")}) {
            SCOPED_TRACE(family.toStdString() +
                         (orientation == QPageLayout::Portrait ? " portrait" : " landscape"));
            Report r;
            r.page.orientation = orientation;
            ResultStore rows = report::rowStore({{QStringLiteral("Text"), FieldType::String}});
            for (const QString& t :
                 {QStringLiteral("PAGE: 7"), QStringLiteral("PAGE: 42"),
                  QStringLiteral("PAGE: 123"), QStringLiteral("USER: ABCDEFGHIJKLMNOPQRSTUVWX")})
                rows.appendRow({t});
            r.setRows(std::move(rows));
            r.detail.height = 40;
            auto& aligned =
                r.detail.addLabel(QStringLiteral("Aligned"), 0, 0, r.printableWidth(), 14);
            aligned.alignment = report::Align::Right;
            aligned.face.bold = true;
            aligned.face.family = family;
            aligned.source = [&r] { return r.fieldText(QStringLiteral("Text")); };
            auto& placed = r.detail.addLabel(QStringLiteral("Placed"), 0, 20, 10, 14);
            placed.face.family = family;
            placed.autoSize = true;
            placed.beforePrint = [&r, &placed] {
                placed.text = r.fieldText(QStringLiteral("Text"));
                placed.left = r.printableWidth() - placed.textWidth();
            };
            const QString pdf = pdfPath(QStringLiteral("aligned.pdf"));
            ASSERT_EQ(r.runToPdf(pdf), RunOutcome::Printed);

            const double edge = (r.page.margins.left() + r.printableWidth()) * 0.75;
            int ends = 0;
            for (const Word& w : pdfWords(pdf)) {
                if (!w.text.startsWith(QLatin1String("ABCD")) && !w.text.at(0).isDigit()) continue;
                EXPECT_NEAR(w.xMax, edge, 0.5) << w.text.toStdString();
                ++ends;
            }
            EXPECT_EQ(ends, 8);
        }
    }
}

// A text wider than its label's box ends in an ellipsis inside the box, whatever the
// alignment and face; a text that fits prints whole.
TEST_F(ReportTest, ATextWiderThanItsBoxEndsInAnEllipsisInsideIt) {
    for (const QString& family : {QStringLiteral("Courier New"), QStringLiteral("MS Sans Serif")}) {
        Report r;
        ResultStore rows = report::rowStore({{QStringLiteral("Text"), FieldType::String}});
        rows.appendRow({QString(35, QLatin1Char('W'))});
        rows.appendRow({QStringLiteral("SHORT")});
        r.setRows(std::move(rows));
        r.detail.height = 20;
        struct Column {
            report::Align alignment;
            double left;
        };
        const Column columns[] = {
            {report::Align::Left, 0}, {report::Align::Center, 200}, {report::Align::Right, 400}};
        for (const Column& c : columns) {
            auto& label = r.detail.addLabel(QStringLiteral("L%1").arg(c.left), c.left, 0, 150, 14);
            label.alignment = c.alignment;
            label.face.family = family;
            label.source = [&r] { return r.fieldText(QStringLiteral("Text")); };
        }
        const QString pdf = pdfPath(QStringLiteral("clipped.pdf"));
        ASSERT_EQ(r.runToPdf(pdf), RunOutcome::Printed);
        const double margin = r.page.margins.left();
        QStringList texts;
        for (const Word& w : pdfWords(pdf)) {
            SCOPED_TRACE(family.toStdString() + " " + w.text.toStdString());
            texts << w.text;
            const double left = w.xMin / 0.75 - margin;
            const double column = std::floor((left + 1) / 200) * 200;
            EXPECT_GE(left, column - 0.5);
            EXPECT_LE(w.xMax / 0.75 - margin, column + 150 + 0.5);
        }
        EXPECT_EQ(texts.filter(QRegularExpression(QStringLiteral("^W+\u2026$"))).size(), 3)
            << texts.join(' ').toStdString();
        EXPECT_EQ(texts.count(QStringLiteral("SHORT")), 3) << texts.join(' ').toStdString();
    }
}

// A label that wraps prints its whole text over as many lines as its box needs, each
// aligned in the box, broken between words and inside a word only where the word alone
// is wider; its band grows and what lies below the label in the band moves down, so
// that nothing overlaps, also at the foot of a page.
TEST_F(ReportTest, AWrappingLabelPrintsItsWholeTextAndGrowsItsBand) {
    const QString name = QStringLiteral("WMWMWMWMWM WMWMWMWMWM WMWMWMWMWM WM");
    const QString id = QString(30, QLatin1Char('W'));
    for (const report::Align alignment :
         {report::Align::Left, report::Align::Center, report::Align::Right}) {
        SCOPED_TRACE(int(alignment));
        Report r;
        ResultStore rows = report::rowStore({{QStringLiteral("Name"), FieldType::String},
                                             {QStringLiteral("ID"), FieldType::String}});
        for (int i = 0; i < 60; ++i) rows.appendRow({name, id});
        r.setRows(std::move(rows));
        r.detail.height = 34;
        for (const auto& [field, left] : {std::pair{"Name", 0.0}, std::pair{"ID", 200.0}}) {
            auto& label = r.detail.addLabel(QLatin1String(field), left, 0, 100, 14);
            label.wordWrap = true;
            label.alignment = alignment;
            label.source = [&r, field] { return r.fieldText(QLatin1String(field)); };
        }
        r.detail.addLabel(QStringLiteral("Under"), 0, 16, 100, 14, QStringLiteral("UNDER"));
        const QString pdf = pdfPath(QStringLiteral("wrapped.pdf"));
        ASSERT_EQ(r.runToPdf(pdf), RunOutcome::Printed);
        const std::vector<Word> words = pdfWords(pdf);
        expectWordsApartAndInside(words, kLetterPortrait);
        QStringList texts;
        for (const Word& w : words) texts << w.text;
        const QString all = texts.join(QLatin1Char(' '));
        EXPECT_FALSE(all.contains(QChar(0x2026))) << all.toStdString();
        EXPECT_EQ(texts.count(QStringLiteral("UNDER")), 60);
        // Three lines of the name, the ID broken where the box ends (13 letters).
        EXPECT_EQ(texts.count(QStringLiteral("WMWMWMWMWM")), 3 * 60);
        EXPECT_EQ(texts.count(QStringLiteral("WM")), 60);
        EXPECT_EQ(texts.count(QString(13, QLatin1Char('W'))), 2 * 60) << all.toStdString();
        EXPECT_EQ(texts.count(QString(4, QLatin1Char('W'))), 60) << all.toStdString();
    }
}

TEST_F(ReportTest, ShadesBandsWhereAsked) {
    Report r;
    ResultStore rows = report::rowStore({{QStringLiteral("N"), FieldType::Integer}});
    for (int i = 0; i < 6; ++i) rows.appendRow({i});
    r.setRows(std::move(rows));
    r.detail.height = 48;  // half an inch a line
    bool shade = false;
    r.passStart = [&] { shade = false; };
    r.detail.beforePrint = [&] {
        r.detail.shade = shade ? report::Shade::Light : report::Shade::None;
        shade = !shade;
    };
    const QString pdf = pdfPath();
    ASSERT_EQ(r.runToPdf(pdf), RunOutcome::Printed);
    const QImage page = pdfPageImage(pdf, 1, 48, m_dir.filePath(QStringLiteral("page")));
    ASSERT_FALSE(page.isNull());
    // 48 dots an inch: the printable area starts half an inch (24 dots) in, each line is 24 dots.
    for (int line = 0; line < 6; ++line) {
        const int grey = qGray(page.pixel(page.width() / 2, 24 + line * 24 + 12));
        if (line % 2)
            EXPECT_NEAR(grey, report::shadeColour(report::Shade::Light).red(), 3)
                << "line " << line;
        else
            EXPECT_EQ(grey, 255) << "line " << line;
    }
}

TEST_F(ReportTest, PromptCancelPrintsNothingAndPreviewAndPrinterPrintTheSamePages) {
    StaffReport staff(staffRows(2, 3));
    int passes = 0;
    int afterPrint = 0;
    staff.report.passStart = [&] { ++passes; };
    staff.report.afterPrint = [&] { ++afterPrint; };
    {
        qctest::ScriptedResponder responder;
        responder.expectReportPrompt(ui::ReportDestination::Cancel);
        EXPECT_EQ(staff.report.run(), RunOutcome::Cancelled);
    }
    EXPECT_EQ(passes, 0);
    EXPECT_EQ(afterPrint, 1);

    const QString previewed = pdfPath(QStringLiteral("preview.pdf"));
    const QString printed = pdfPath(QStringLiteral("printed.pdf"));
    {
        qctest::ScriptedResponder responder;
        responder.expectReportPrompt(ui::ReportDestination::Preview).expectReportPreview(previewed);
        EXPECT_EQ(staff.report.run(), RunOutcome::Previewed);
        responder.expectReportPrompt(ui::ReportDestination::Printer)
            .expectPrinter(true, [&](QPrinter& printer) {
                printer.setOutputFormat(QPrinter::PdfFormat);
                printer.setOutputFileName(printed);
            });
        EXPECT_EQ(staff.report.run(), RunOutcome::Printed);
    }
    EXPECT_EQ(passes, 2);
    EXPECT_EQ(afterPrint, 3);
    const QStringList previewPages = pdfPages(previewed);
    EXPECT_EQ(previewPages, pdfPages(printed));
    EXPECT_EQ(previewPages, writeAndRead(staff.report));
    EXPECT_EQ(pdfInfo(printed, QStringLiteral("Title")), staff.report.description);
}

TEST_F(ReportTest, AFailedPdfRunLeavesNoFile) {
    StaffReport staff(staffRows(3, 4));
    staff.report.detail.beforePrint = [&] {
        if (staff.report.currentRow() == 150) throw std::runtime_error("stopped");
    };
    EXPECT_THROW(staff.report.runToPdf(pdfPath()), std::runtime_error);
    EXPECT_TRUE(QDir(m_dir.path()).entryList(QDir::Files).isEmpty());

    staff.report.detail.beforePrint = {};
    const QString nowhere = m_dir.filePath(QStringLiteral("missing/report.pdf"));
    qctest::ScriptedResponder responder;
    responder.expectMessage(QStringLiteral("could not be written"), ui::IDOK);
    EXPECT_EQ(staff.report.runToPdf(nowhere), RunOutcome::Failed);
    EXPECT_FALSE(QFile::exists(nowhere));
}

TEST_F(ReportTest, BeforePrintCanEndTheRun) {
    StaffReport staff(staffRows(1, 1));
    staff.report.beforePrint = [&] { staff.report.endRun(); };
    EXPECT_EQ(staff.report.run(), RunOutcome::Ended);
    EXPECT_EQ(staff.report.runToPdf(pdfPath()), RunOutcome::Ended);
    EXPECT_FALSE(QFile::exists(pdfPath()));
}

// Groups keyed by a computed value, a break test that declines the key's change,
// and totals of a computed per-row value.
TEST_F(ReportTest, ComputedKeysVariablesAndOverriddenBreaks) {
    StaffReport staff(staffRows(3, 2));
    Report& r = staff.report;
    r.addVariable(QStringLiteral("Double"),
                  [&r] { return r.fieldNumber(QStringLiteral("Hours")) * 2; });
    r.addTotal(QStringLiteral("Doubled"),
               [&r] { return r.variable(QStringLiteral("Double")).toDouble(); });
    // The departments never break: one department group over every row.
    staff.dept->checkBroken = [](bool) { return false; };
    r.reportFooter.addLabel(QStringLiteral("Doubled"), 300, 8, 300, 14).source = [&r] {
        return QStringLiteral("DOUBLED %1").arg(hours(r.total(QStringLiteral("Doubled"))));
    };
    // A second grouping inside each employee: even and odd line numbers, a computed key.
    Group& parity = r.addGroup(QStringLiteral("Parity"),
                               [&r] { return int(r.fieldNumber(QStringLiteral("Line"))) % 2; });
    parity.footer.height = 17;
    parity.footer.addLabel(QStringLiteral("ParityTotal"), 60, 1, 400, 14).source = [&r, &parity] {
        return QStringLiteral("PARITY TOTAL %1")
            .arg(hours(r.total(QStringLiteral("Hours"), parity)));
    };
    const QStringList pages = writeAndRead(r);
    const QString text = pages.join(QLatin1Char('\n'));

    Sums printed, added;
    int lines = 0;
    readSums(pages, printed, added, lines);
    EXPECT_EQ(printed.byDept.size(), 1u);  // the one department group ends with the last row, D3
    EXPECT_NEAR(printed.byDept[QStringLiteral("D3")], added.all, 0.001);
    EXPECT_TRUE(text.contains(QStringLiteral("DOUBLED ") + hours(2 * added.all)));
    // Lines alternate parity, so every line is a parity group of its own.
    EXPECT_EQ(text.count(QLatin1String("PARITY TOTAL")), lines);
}

// The classic faces print with the metric-compatible Liberation faces, embedded.
TEST_F(ReportTest, ClassicFacesPrintAsLiberationFaces) {
    Report r;
    r.setRows(report::rowStore({{QStringLiteral("N"), FieldType::Integer}}));
    r.reportFooter.height = 40;
    r.reportFooter.addLabel(QStringLiteral("Mono"), 0, 0, 300, 14, QStringLiteral("COURIER"));
    r.reportFooter.addLabel(QStringLiteral("Sans"), 0, 20, 300, 14, QStringLiteral("SANS"))
        .face.family = QStringLiteral("MS Sans Serif");
    ASSERT_EQ(r.runToPdf(pdfPath()), RunOutcome::Printed);
    const QString fonts = QString::fromUtf8(runTool(QStringLiteral("pdffonts"), {pdfPath()}));
    EXPECT_TRUE(fonts.contains(QLatin1String("LiberationMono"))) << fonts.toStdString();
    EXPECT_TRUE(fonts.contains(QLatin1String("LiberationSans"))) << fonts.toStdString();
    EXPECT_FALSE(fonts.contains(QLatin1String("DejaVu"))) << fonts.toStdString();
}

// A summary printed from footers alone: the detail band is hidden, a heading
// sub-band above each employee line prints after every page header and department
// header (a flag the bands set and clear), and the grand total starts a page.
TEST_F(ReportTest, HeadingSubBandAfterEveryPageAndDepartmentHeader) {
    StaffReport staff(staffRows(3, 30));
    Report& r = staff.report;
    r.detail.visible = false;
    staff.emp->header.visible = false;
    staff.sign->visible = false;
    staff.emp->footer.height = 17;
    bool headingWanted = false;
    r.passStart = [&] { headingWanted = false; };
    r.pageHeader.afterPrint = [&] { headingWanted = true; };
    staff.dept->header.afterPrint = [&] { headingWanted = true; };
    Band& heading =
        staff.emp->footer.addSubBand(QStringLiteral("Heading"), 20, Band::Place::Before);
    heading.addLabel(QStringLiteral("Columns"), 20, 2, 400, 14, QStringLiteral("COLUMN HEADINGS"));
    heading.printWhen = [&] { return headingWanted; };
    heading.afterPrint = [&] { headingWanted = false; };
    r.reportFooter.newPageBefore = true;

    const QStringList pages = writeAndRead(r);
    ASSERT_GE(pages.size(), 3);
    int headings = 0, deptHeaders = 0;
    for (int p = 0; p < pages.size(); ++p) {
        const QStringList lines = pageLines(pages[p]);
        for (int i = 0; i < lines.size(); ++i) {
            EXPECT_FALSE(lines[i].startsWith(QLatin1String("LINE"))) << "detail printed";
            if (lines[i] == QLatin1String("COLUMN HEADINGS")) {
                ++headings;
                ASSERT_LT(i + 1, lines.size());
                EXPECT_TRUE(lines[i + 1].startsWith(QLatin1String("EMP TOTAL")))
                    << "page " << p + 1;
                // Right under the page header, or under a department header.
                EXPECT_TRUE(i == 1 || i == 2 ||
                            lines[i - 1].startsWith(QLatin1String("DEPT HEADER")))
                    << "page " << p + 1 << " line " << i;
            }
            if (lines[i].startsWith(QLatin1String("DEPT HEADER"))) ++deptHeaders;
        }
        // The report total has a page of its own.
        if (p + 1 == pages.size()) {
            ASSERT_EQ(lines.size(), 3);
            EXPECT_TRUE(lines[1].startsWith(QLatin1String("REPORT TOTAL")))
                << lines[1].toStdString();
        }
    }
    // One heading row per page with employees, plus one per department header that
    // does not open a page (one heading serves a page header and a department header
    // printed together).
    int pagesWithEmployees = 0, midPageDepartments = 0;
    for (const QString& page : pages) {
        const QStringList lines = pageLines(page);
        if (page.contains(QLatin1String("EMP TOTAL"))) ++pagesWithEmployees;
        for (int i = 2; i < lines.size(); ++i)
            if (lines[i].startsWith(QLatin1String("DEPT HEADER"))) ++midPageDepartments;
    }
    EXPECT_EQ(headings, pagesWithEmployees + midPageDepartments);
    EXPECT_GE(deptHeaders, 3);
}

// Timers go on between pages while a long report is written.
TEST_F(ReportTest, TimersRunBetweenPages) {
    StaffReport staff(staffRows(3, 4));
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(0);
    const QStringList pages = writeAndRead(staff.report);
    EXPECT_GE(ticks, pages.size() - 1);
}

// A page range chosen in the printer dialog prints those pages only, numbered as
// in the whole report.
TEST_F(ReportTest, PrinterPageRangePrintsThosePages) {
    StaffReport staff(staffRows(3, 4));
    const int all = writeAndRead(staff.report).size();
    ASSERT_GE(all, 4);
    const QString printed = pdfPath(QStringLiteral("range.pdf"));
    qctest::ScriptedResponder responder;
    responder.expectReportPrompt(ui::ReportDestination::Printer)
        .expectPrinter(true, [&](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(printed);
            printer.setPrintRange(QPrinter::PageRange);
            printer.setFromTo(2, 3);
        });
    EXPECT_EQ(staff.report.run(), RunOutcome::Printed);
    const QStringList pages = pdfPages(printed);
    ASSERT_EQ(pages.size(), 2);
    EXPECT_EQ(pageLines(pages[0]).last(), QStringLiteral("FOOTER PAGE 2"));
    EXPECT_EQ(pageLines(pages[1]).last(), QStringLiteral("FOOTER PAGE 3"));
}

// A printed date-time holds the date and time of day its day count holds, split as
// the engine splits them, before the epoch too.
TEST(PrintedDateTimeTest, HoldsTheDateAndTimeOfTheDayCount) {
    for (const double days :
         {0.0, 1.5, 44199.3472222222, 44269.1041666667, 45658.999988426, -1.25, -36522.75}) {
        SCOPED_TRACE(days);
        const QDateTime printed = report::printedDateTime(days);
        const QDateTime local = engine::fromDays(days);
        EXPECT_EQ(printed.date(), local.date());
        EXPECT_EQ(printed.time(), local.time());
        EXPECT_EQ(report::formatValue(printed, QStringLiteral("MM/DD/YY HH:NNA/P (ddd)")),
                  report::formatValue(local, QStringLiteral("MM/DD/YY HH:NNA/P (ddd)")));
    }
}

// A page drawn on its own, as the preview draws the page it shows, is the printed
// page: same texts, same page number, same shading of lines counted from the first.
TEST_F(ReportTest, APageDrawnOnDemandIsThePrintedPage) {
    StaffReport staff(staffRows(3, 4));
    Report& r = staff.report;
    bool shade = false;
    r.passStart = [&] { shade = false; };
    r.detail.beforePrint = [&] {
        r.detail.shade = shade ? report::Shade::Light : report::Shade::None;
        shade = !shade;
    };
    const QString printed = pdfPath(QStringLiteral("printed.pdf"));
    ASSERT_EQ(r.runToPdf(printed), RunOutcome::Printed);
    const int pages = int(pdfPages(printed).size());
    ASSERT_GE(pages, 4);
    for (const int page : {1, pages / 2 + 1, pages}) {
        SCOPED_TRACE(page);
        const QString single = pdfPath(QStringLiteral("page%1.pdf").arg(page));
        {
            QPdfWriter writer(single);
            writer.setResolution(1200);
            writer.setPageLayout(r.page.layout());
            int laidOut = 0;
            r.layOut({[&](int p) -> QPaintDevice* { return p == page ? &writer : nullptr; },
                      [&](int p) {
                          laidOut = p;
                          return p < page;
                      }});
            EXPECT_EQ(laidOut, page) << "the pass ends at the page asked for";
        }
        const QImage alone = pdfPageImage(single, 1, 48, m_dir.filePath(QStringLiteral("alone")));
        const QImage inPrint =
            pdfPageImage(printed, page, 48, m_dir.filePath(QStringLiteral("in")));
        ASSERT_FALSE(alone.isNull());
        EXPECT_EQ(alone, inPrint);
        EXPECT_EQ(pdfPages(single).value(0), pdfPages(printed).value(page - 1));
    }
}

// A sub-band not kept with its parent goes to the next page when it does not fit
// under it; kept together, the two move as one.
TEST_F(ReportTest, SubBandsFollowTheirParentOrMoveWithIt) {
    for (const bool together : {false, true}) {
        SCOPED_TRACE(together ? "kept together" : "not kept together");
        Report r;
        ResultStore rows = report::rowStore({{QStringLiteral("N"), FieldType::Integer}});
        for (int i = 0; i < 9; ++i) rows.appendRow({i});
        r.setRows(std::move(rows));
        r.detail.height = 100;  // nine lines fill 900 of the page's 960 units
        r.detail.addLabel(QStringLiteral("Line"), 0, 0, 300, 14, QStringLiteral("DETAIL"));
        r.reportFooter.height = 40;
        r.reportFooter.keepTogether = together;
        r.reportFooter.addLabel(QStringLiteral("Total"), 0, 0, 300, 14, QStringLiteral("FOOTER"));
        r.reportFooter.addSubBand(QStringLiteral("Sub"), 40)
            .addLabel(QStringLiteral("SubText"), 0, 0, 300, 14, QStringLiteral("SUBBAND"));
        const QStringList pages = writeAndRead(r);
        ASSERT_EQ(pages.size(), 2);
        EXPECT_EQ(pages[0].contains(QLatin1String("FOOTER")), !together);
        EXPECT_EQ(pageLines(pages[1]).last(), QStringLiteral("SUBBAND"));
        EXPECT_EQ(pages[1].contains(QLatin1String("FOOTER")), together);
    }
}

// The run's start time stays the same on every page and every output of a run.
TEST_F(ReportTest, RunStartTimeIsTheMomentTheRunStarts) {
    qctest::ScopedTimeZone zone("CST6");  // six hours west, no tz database needed
    qctest::ManualClock clock(
        QDateTime(QDate(2005, 3, 9), QTime(23, 7), Qt::UTC));  // 5:07 PM there
    StaffReport staff(staffRows(2, 3));
    auto& stamp = staff.report.pageHeader.addLabel(QStringLiteral("When"), 0, 20, 300, 14);
    stamp.source = [&] { return staff.report.runStartTime(); };
    stamp.displayFormat = QStringLiteral("mm/dd/yyyy  hh:mmA/P");
    staff.report.detail.afterPrint = [&] { clock.advanceMSecs(60'000); };  // the run takes its time
    const QStringList pages = writeAndRead(staff.report);
    ASSERT_GE(pages.size(), 2);
    // (pdftotext lays the two blanks out as wider space.)
    for (const QString& page : pages)
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^03/09/2005 {2,}05:07P$"))
                        .match(pageLines(page).at(1))
                        .hasMatch())
            << pageLines(page).at(1).toStdString();
}

// A long run's totals do not drift: a hundred thousand four-hour lines (details not
// printed) total 400,000 hours to the minute at the report's foot and 200,000 in each
// half, the figure a plain running sum of the lines misses by two milliseconds.
TEST_F(ReportTest, TotalsOfAHundredThousandLinesAreRightToTheMinute) {
    constexpr int kLines = 100000;
    ResultStore rows = staffColumns();
    for (int i = 0; i < kLines; ++i)
        rows.appendRow({i < kLines / 2 ? QStringLiteral("D1") : QStringLiteral("D2"),
                        QStringLiteral("E1"), i, 240.0 / 1440});
    Report r(QStringLiteral("Long"));
    r.setRows(std::move(rows));
    r.addTotal(QStringLiteral("Days"), [&r] { return r.fieldNumber(QStringLiteral("Hours")); });
    auto hoursMinutes = [](double days) {
        const long long ms = std::llround(days * 86400000.0);
        return QStringLiteral("%1:%2")
            .arg(ms / 3600000)
            .arg(ms / 60000 % 60, 2, 10, QLatin1Char('0'));
    };
    Group& dept = r.addGroup(QStringLiteral("DeptGroup"), QStringLiteral("Dept"));
    dept.footer.height = 20;
    dept.footer.addLabel(QStringLiteral("DeptTotal"), 0, 2, 500, 14).source = [&] {
        return QStringLiteral("DEPT TOTAL %1 %2")
            .arg(r.fieldText(QStringLiteral("Dept")),
                 hoursMinutes(r.total(QStringLiteral("Days"), dept)));
    };
    r.detail.visible = false;
    r.reportFooter.height = 20;
    r.reportFooter.addLabel(QStringLiteral("ReportTotal"), 0, 2, 500, 14).source = [&] {
        return QStringLiteral("REPORT TOTAL %1").arg(hoursMinutes(r.total(QStringLiteral("Days"))));
    };
    const QStringList pages = writeAndRead(r);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(pageLines(pages[0]), QStringList({QStringLiteral("DEPT TOTAL D1 200000:00"),
                                                QStringLiteral("DEPT TOTAL D2 200000:00"),
                                                QStringLiteral("REPORT TOTAL 400000:00")}));
}
