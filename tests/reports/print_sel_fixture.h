#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QSet>
#include <QTest>
#include <optional>
#include <vector>

#include "list_forms_fixture.h"
#include "platform/engine/query.h"
#include "reports/PrintSelUnit.h"
#include "ui_PrintSelUnit.h"

// `count` closed four-hour transactions of one employee, put straight into "TRX"
// (a long run, made in one statement): the report totals of such a run must not drift.
inline void InsertFourHourLines(const QString& employeeID, int count, double firstInTime,
                                const QString& location, const QString& department,
                                const QString& workClass) {
    DM->DB.execute(
        QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < :count) "
            "INSERT INTO \"TRX\" (\"Employee ID\", \"In Time\", \"Tiebreaker\", \"Out Time\", "
            "\"Elapsed\", \"In TimeZone\", \"Out TimeZone\", \"Pay Period\", \"Location\", "
            "\"Department\", \"Work Class\", \"Memo\", \"Trx Open\") "
            "SELECT :id, :first + i % 300 / 1000.0, i, :first + i % 300 / 1000.0 + 240 / 1440.0, "
            "240 / 1440.0, 5, 5, 'W', :location, :department, :workClass, '', 0 FROM n"),
        {{QStringLiteral("count"), count},
         {QStringLiteral("id"), employeeID},
         {QStringLiteral("first"), firstInTime},
         {QStringLiteral("location"), location},
         {QStringLiteral("department"), department},
         {QStringLiteral("workClass"), workClass}});
}

// The report selection with every type and the archive available, and stand-ins for
// what OK runs: a "report" reads its rows through ReportSQL and its values, as the
// report forms do, and notes what the selection held while it ran.
class TestPrintSelForm : public TPrintSelForm {
public:
    struct Run {
        int type = -1;
        QStringList sql;
        QVariantMap params;
        QString title, caption, groupCaption, legend;
        bool showDeptGroups = false, showLocGroups = false;
        QStringList ticked;  // the option boxes ticked while it ran
        QStringList memos;   // "Memo" of each row read, in order
    };
    std::vector<Run> Runs;
    int Views = 0;
    int Exports = 0;
    int Archives = 0;
    bool Archive = true;
    bool RealExport = false;  // the program's own export instead of the stand-in
    bool RealArchive = false;  // the archive form itself runs after the report
    bool RealView = false;     // the program's own employee list for VIEW
    QSet<int> Available{0, 1, 2, 3, 4, 5, 6, 7};

protected:
    bool ReportTypeAvailable(int type) const override { return Available.contains(type); }
    bool ArchiveAvailable() const override { return Archive; }
    void RunReport(int type) override { Runs.push_back(Read(type)); }
    void ShowViewForm() override {
        ++Views;
        if (RealView) TPrintSelForm::ShowViewForm();
    }
    void RunExport() override {
        ++Exports;
        if (RealExport) return TPrintSelForm::RunExport();
        Runs.push_back(Read(Export));
    }
    void ShowArchiveForm() override {
        ++Archives;
        EXPECT_FALSE(ReportSQL.isEmpty())
            << "the archive runs while the selection still holds its SQL";
        if (RealArchive) TPrintSelForm::ShowArchiveForm();
    }

private:
    Run Read(int type) {
        Run run;
        run.type = type;
        run.sql = ReportSQL;
        run.params = ReportParams;
        run.title = TitleText;
        run.caption = DateCaption;
        run.groupCaption = GetGroupCaption();
        run.legend = GetReportLegend();
        run.showDeptGroups = ShowDeptGroups;
        run.showLocGroups = ShowLocGroups;
        for (const QCheckBox* box : Controls()->OptionsBox->findChildren<QCheckBox*>())
            if (box->isChecked()) run.ticked << box->objectName();
        engine::Query query(DM->DB);
        CopyReportSQL(query);
        query.open();
        for (query.first(); !query.eof(); query.next())
            run.memos << query.fieldByName(QStringLiteral("Memo")).asString();
        query.close();
        return run;
    }
};

// The report selection over a temporary data folder with the program's data modules.
class PrintSelTest : public ListFormsTest {
protected:
    static constexpr int kWaitMs = 5000;

    void SetUp() override {
        ListFormsTest::SetUp();
        m_password = std::make_unique<TPasswordForm>();
        PasswordForm = m_password.get();
        m_form = std::make_unique<TestPrintSelForm>();
        PrintSelForm = m_form.get();
    }

    void TearDown() override {
        m_form->hide();
        m_form.reset();
        m_password.reset();
        ListFormsTest::TearDown();
    }

    Ui::TPrintSelForm* c() const { return m_form->Controls(); }

    // Shows the dialog as the clock screen does and makes it the active window.
    void openDialog() {
        m_form->show();
        m_form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_form.get(), kWaitMs));
    }

    // Picks a type in the list as a user does: into the list, a new item, and out.
    void chooseType(int type) {
        c()->PayPeriod->setFocus(Qt::TabFocusReason);
        c()->ReportType->setFocus(Qt::BacktabFocusReason);
        c()->ReportType->setCurrentIndex(type);
        c()->GroupBy->setFocus(Qt::TabFocusReason);
    }

    void choosePeriod(const QDateTime& start, const QDateTime& cutoff) {
        c()->StartingPicker->setDateTime(start);
        c()->CutoffPicker->setDateTime(cutoff);
    }

    void choosePayPeriod(const QString& code) {
        for (int i = 0; i < c()->PayPeriod->count(); ++i)
            if (c()->PayPeriod->itemText(i).startsWith(code)) c()->PayPeriod->setCurrentIndex(i);
    }

    // OK with the focus on the OK button, as a click gives it.
    void pressOK() {
        c()->OKButton->setFocus(Qt::MouseFocusReason);
        c()->OKButton->click();
    }

    const TestPrintSelForm::Run& lastRun() {
        static const TestPrintSelForm::Run none;
        if (m_form->Runs.empty()) {
            ADD_FAILURE() << "no report ran";
            return none;
        }
        return m_form->Runs.back();
    }

    static QDateTime at(int month, int day, int hour, int minute, int second = 0, int year = 2026) {
        return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
    }

    struct Trx {
        QString memo;  // names the row in the results
        QString employee;
        QDateTime in;
        std::optional<QDateTime> out;  // none: open, with the empty date as the clock stores it
        QVariantMap more{};
    };

    // A transaction row; an open row without "Out Time" at all is what the time editing
    // stores for a row left without one.
    static void addTrx(const Trx& t, bool history = false) {
        QVariantMap values{{"Employee ID", t.employee},
                           {"In Time", engine::toDays(t.in)},
                           {"In TimeZone", 5},
                           {"Out TimeZone", 5},
                           {"Pay Period", QStringLiteral("W")},
                           {"Location", QStringLiteral("L1")},
                           {"Department", QStringLiteral("D1")},
                           {"Work Class", QStringLiteral("WC")},
                           {"Memo", t.memo}};
        values.insert(QStringLiteral("Out Time"), t.out ? engine::toDays(*t.out) : 0.0);
        values.insert(QStringLiteral("Elapsed"),
                      t.out ? engine::toDays(*t.out) - engine::toDays(t.in) : 0.0);
        if (!history) values.insert(QStringLiteral("Trx Open"), !t.out.has_value());
        for (auto it = t.more.begin(); it != t.more.end(); ++it)
            values.insert(it.key(), it.value());
        addRow(history ? TrxHistDM->TrxHist : TrxDM->Trx, values);
    }

    std::unique_ptr<TPasswordForm> m_password;
    std::unique_ptr<TestPrintSelForm> m_form;
};
