// Reports over real tables: rows read before the first page, so another
// workstation posts while a report is on screen.

#include <gtest/gtest.h>

#include <QPrinter>

#include "../../engine/engine_fixture.h"
#include "../pdf_reader.h"
#include "platform/engine/one_pass_read.h"
#include "platform/report/report.h"
#include "support/engine_peer_driver.h"
#include "support/qt_printers.h"
#include "support/scripted_responder.h"

namespace {

class ReportOverTablesTest : public enginetest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        auto t = table(*m_db, QStringLiteral("Dept"));
        for (const QString& id :
             {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")})
            addListRow(*t, id, QStringLiteral("DEPARTMENT ") + id);
    }

    // One line per row: its ID and description.
    void addLines(report::Report& r) {
        r.detail.height = 17;
        r.detail.addLabel(QStringLiteral("Line"), 0, 0, 600, 14).source = [&r] {
            return QStringLiteral("ROW %1 %2")
                .arg(r.fieldText(QStringLiteral("ID")), r.fieldText(QStringLiteral("Description")));
        };
    }

    static QStringList printedRows(const QString& pdf) {
        QStringList rows;
        for (const QString& page : reporttest::pdfPages(pdf))
            for (const QString& line : reporttest::pageLines(page))
                if (line.startsWith(QLatin1String("ROW "))) rows << line;
        return rows;
    }
};

TEST_F(ReportOverTablesTest, APeerPostsWhileTheReportIsInPreview) {
    report::Report r(QStringLiteral("Departments"));
    r.description = QStringLiteral("Departments");
    r.beforePrint = [&] {
        r.setRows(engine::readAll(
            *m_db,
            QStringLiteral("SELECT \"ID\", \"Description\" FROM \"Dept\" WHERE \"ID\" >= :from "
                           "ORDER BY \"ID\""),
            {{QStringLiteral("from"), QStringLiteral("B")}}));
    };
    addLines(r);

    qctest::EnginePeer peer(folder(), QString::fromLatin1(enginetest::kPassword));
    peer.ok({QStringLiteral("open Dept")});
    const QString pdf = m_dir.filePath(QStringLiteral("preview.pdf"));
    qctest::ScriptedResponder responder;
    responder.expectReportPrompt(ui::ReportDestination::Preview).expectReportPreview(pdf, [&] {
        peer.ok({QStringLiteral("append"), QStringLiteral("set ID=E"),
                 QStringLiteral("set Description=ADDED"), QStringLiteral("post")});
    });
    EXPECT_EQ(r.run(), report::RunOutcome::Previewed);

    EXPECT_EQ(printedRows(pdf), (QStringList{QStringLiteral("ROW B DEPARTMENT B"),
                                             QStringLiteral("ROW C DEPARTMENT C"),
                                             QStringLiteral("ROW D DEPARTMENT D")}));
    auto t = table(*m_db, QStringLiteral("Dept"));
    EXPECT_TRUE(t->locate(QStringLiteral("ID"), {QStringLiteral("E")}));
}

// A report over a data set a screen holds prints every row and leaves the screen's
// current row where it was.
TEST_F(ReportOverTablesTest, PrintsADataSetAndKeepsItsCurrentRow) {
    auto t = table(*m_db, QStringLiteral("Dept"));
    ASSERT_TRUE(t->locate(QStringLiteral("ID"), {QStringLiteral("C")}));
    int moves = 0;
    QObject::connect(t.get(), &engine::DataSet::currentRowChanged, [&] { ++moves; });

    report::Report r;
    r.setDataSet(t.get());
    addLines(r);
    const QString pdf = m_dir.filePath(QStringLiteral("list.pdf"));
    ASSERT_EQ(r.runToPdf(pdf), report::RunOutcome::Printed);

    EXPECT_EQ(printedRows(pdf).size(), 4);
    EXPECT_EQ(t->fieldByName(QStringLiteral("ID")).asString(), QStringLiteral("C"));
    EXPECT_LE(moves,
              1);  // the screens bound to it saw at most the one signal of the end of the walk
}

}  // namespace
