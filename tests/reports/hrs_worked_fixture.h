#pragma once

#include <QCheckBox>
#include <QTemporaryDir>

#include "platform/report/pdf_reader.h"
#include "print_sel_fixture.h"
#include "reports/HrsWorkedBasicUnit.h"

// The Hours Worked report run from the real report selection: OK, the prompt answered
// with the preview, and the previewed pages kept as a PDF to read back.
class HrsWorkedTest : public PrintSelTest {
protected:
    void SetUp() override {
        PrintSelTest::SetUp();
        setSettings({{"H1", "1"}});
        m_selection = std::make_unique<TPrintSelForm>();
        PrintSelForm = m_selection.get();
        m_report = std::make_unique<THrsWorkedBasicReport>();
        HrsWorkedBasicReport = m_report.get();
        ASSERT_TRUE(m_scratch.isValid());
    }

    void TearDown() override {
        m_report.reset();
        m_selection->hide();
        m_selection.reset();
        PrintSelForm = m_form.get();
        PrintSelTest::TearDown();
    }

    Ui::TPrintSelForm* sel() const { return m_selection->Controls(); }

    // Shows the selection with the Hours Worked type and a period around every row.
    void openHoursWorked() {
        m_selection->show();
        m_selection->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_selection.get(), kWaitMs));
        sel()->PayPeriod->setFocus(Qt::TabFocusReason);
        sel()->ReportType->setFocus(Qt::BacktabFocusReason);
        sel()->ReportType->setCurrentIndex(TPrintSelForm::HoursWorked);
        sel()->GroupBy->setFocus(Qt::TabFocusReason);
        sel()->StartingPicker->setDateTime(at(1, 1, 0, 0));
        sel()->CutoffPicker->setDateTime(at(12, 31, 23, 59));
    }

    void chooseGroupBy(const QString& item) {
        const int index = sel()->GroupBy->findText(item);
        ASSERT_GE(index, 0) << item.toStdString();
        sel()->GroupBy->setCurrentIndex(index);
    }

    void tick(QCheckBox* box, bool on) {
        ASSERT_TRUE(box->isEnabled() || box->isChecked() == on) << box->objectName().toStdString();
        box->setChecked(on);
    }

    // OK, the preview chosen at the prompt; the previewed pages are kept in the PDF.
    QStringList runToPreview() {
        m_pdf = m_scratch.filePath(QStringLiteral("report%1.pdf").arg(++m_runs));
        m_responder.expectReportPrompt(ui::ReportDestination::Preview).expectReportPreview(m_pdf);
        sel()->OKButton->setFocus(Qt::MouseFocusReason);
        sel()->OKButton->click();
        m_responder.verifyAndClear();
        return reporttest::pdfPages(m_pdf);
    }

    // The lines of every page, trimmed, one list.
    static QStringList allLines(const QStringList& pages) {
        QStringList lines;
        for (const QString& page : pages) lines << reporttest::pageLines(page);
        return lines;
    }

    static void addLocation(const QString& id, const QString& description) {
        addRow(LocDM->Loc, {{"Location ID", id}, {"Description", description}});
    }

    // A closed transaction at a location and department.
    static void addLine(const char* memo, const char* employee, const QDateTime& in,
                        const QDateTime& out, const char* location = "L1",
                        const char* department = "D1", QVariantMap more = {}) {
        more.insert(QStringLiteral("Location"), QString::fromLatin1(location));
        more.insert(QStringLiteral("Department"), QString::fromLatin1(department));
        addTrx({QString::fromLatin1(memo), QString::fromLatin1(employee), in, out, more});
    }

    std::unique_ptr<TPrintSelForm> m_selection;
    std::unique_ptr<THrsWorkedBasicReport> m_report;
    QTemporaryDir m_scratch;
    QString m_pdf;
    int m_runs = 0;
};
