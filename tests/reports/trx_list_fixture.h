#pragma once

#include "hrs_worked_fixture.h"
#include "reports/EmplClockedInReportUnit.h"
#include "reports/ExceptionsReportUnit.h"

// The transaction lists (who is clocked in, exceptions) run from the real report
// selection to a previewed PDF, as the Hours Worked tests run theirs.
class TrxListTest : public HrsWorkedTest {
protected:
    void SetUp() override {
        HrsWorkedTest::SetUp();
        m_clockedIn = std::make_unique<TEmplClockedInReportForm>();
        EmplClockedInReportForm = m_clockedIn.get();
        m_exceptions = std::make_unique<TExceptionsReportForm>();
        ExceptionsReportForm = m_exceptions.get();
        // The lists every case draws on.
        addLocation(QStringLiteral("L1"), QStringLiteral("MAIN OFFICE"));
        addLocation(QStringLiteral("L2"), QStringLiteral("BRANCH"));
        addDept(QStringLiteral("D1"), QStringLiteral("SHIPPING"));
        addDept(QStringLiteral("D2"), QStringLiteral("RECEIVING"));
        addEmployee(QStringLiteral("E1"), QStringLiteral("ALICE ADAMS"));
        addEmployee(QStringLiteral("E2"), QStringLiteral("BOB BROWN"));
        addEmployee(QStringLiteral("E3"), QStringLiteral("CAROL CHU"));
    }

    void TearDown() override {
        m_exceptions.reset();
        m_clockedIn.reset();
        HrsWorkedTest::TearDown();
    }

    // Shows the selection with a type chosen as a user does, a period around every row.
    void openType(int type, bool historyFirst = false) {
        m_selection->show();
        m_selection->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_selection.get(), kWaitMs));
        if (historyFirst) sel()->History->click();
        sel()->PayPeriod->setFocus(Qt::TabFocusReason);
        sel()->ReportType->setFocus(Qt::BacktabFocusReason);
        sel()->ReportType->setCurrentIndex(type);
        sel()->GroupBy->setFocus(Qt::TabFocusReason);
        sel()->StartingPicker->setDateTime(at(1, 1, 0, 0));
        sel()->CutoffPicker->setDateTime(at(12, 31, 23, 59));
    }

    // OK on a selection with nothing to list: the message once, and no prompt.
    void expectNoRecords(const QString& message) {
        m_responder.expectMessage(message, 1);
        sel()->OKButton->setFocus(Qt::MouseFocusReason);
        sel()->OKButton->click();
        m_responder.verifyAndClear();
    }

    // The line that holds `text` with its words squeezed to single blanks, or an empty one.
    static QString lineWith(const QStringList& lines, const QString& text) {
        for (const QString& line : lines)
            if (line.simplified().contains(text)) return line.simplified();
        return {};
    }

    // Every override flag and the edit flag of a transaction set.
    static QVariantMap allOverrideFlags() {
        QVariantMap flags;
        for (const char* name : {"In Time Override", "Out Time Override", "Department Override",
                                 "Location Override", "Work Class Override", "Record Edited"})
            flags.insert(QLatin1String(name), true);
        return flags;
    }

    std::unique_ptr<TEmplClockedInReportForm> m_clockedIn;
    std::unique_ptr<TExceptionsReportForm> m_exceptions;
};
