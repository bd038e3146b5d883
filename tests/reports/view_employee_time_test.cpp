#include <QDialogButtonBox>
#include <QHeaderView>
#include <QListWidget>
#include <QTableView>

#include "platform/ui/filter_dialog.h"
#include "platform/ui/row_grid.h"
#include "print_sel_fixture.h"
#include "reports/ViewEmployeeTimeUnit.h"
#include "ui_ViewEmployeeTimeUnit.h"

namespace {

// The view over a temporary data folder, shown modally as its callers show it; what it
// displayed is noted from inside its own event loop.
class ViewEmployeeTimeTest : public PrintSelTest {
protected:
    struct Shown {
        QStringList in, out, elapsed, memos;
        QString footer;
        bool boxVisible = false;
        bool boxChecked = false;
        bool datesVisible = false;
    };

    void SetUp() override {
        PrintSelTest::SetUp();
        m_view = std::make_unique<TViewEmployeeTimeForm>();
        ViewEmployeeTimeForm = m_view.get();
        addEmployee(QStringLiteral("E1"), QStringLiteral("ANN SMITH"),
                    {{"Pay Period", QStringLiteral("W")}});
        addEmployee(QStringLiteral("E2"), QStringLiteral("BOB JONES"),
                    {{"Pay Period", QStringLiteral("W")}});
    }

    void TearDown() override {
        m_view.reset();
        PrintSelTest::TearDown();
    }

    Ui::TViewEmployeeTimeForm* v() const { return m_view->Controls(); }

    Shown note() const {
        Shown shown;
        const ui::RowGridModel* model = v()->TrxGrid->model();
        const auto column = [&](const char* field, QStringList& into) {
            const int c = model->columnOfField(QString::fromLatin1(field));
            for (int r = 0; r < model->rowCount(); ++r)
                into << model->index(r, c).data().toString();
        };
        column("In Time", shown.in);
        column("Out Time", shown.out);
        column("Elapsed", shown.elapsed);
        column("Memo", shown.memos);
        shown.footer = v()->TrxGrid->footerText(QStringLiteral("Elapsed"));
        shown.boxVisible = v()->RoundedTimesCheckbox->isVisible();
        shown.boxChecked = v()->RoundedTimesCheckbox->isChecked();
        shown.datesVisible = v()->DatePanel->isVisible();
        return shown;
    }

    // Shows the current view of an employee; `act` runs inside it before it is closed.
    Shown showCurrent(const QString& id, const std::function<void()>& act = {}) {
        Shown shown;
        qctest::ModalDialogDriver driver([&](QWidget*) {
            if (act) act();
            shown = note();
            v()->CloseButton->click();
        });
        m_view->ShowCurrentPeriod(id, QStringLiteral("ANN SMITH"), QStringLiteral("W"));
        EXPECT_TRUE(driver.done());
        return shown;
    }

    Shown showHistory(const QString& id, const QDateTime& start, const QDateTime& end,
                      const std::function<void()>& act = {}) {
        Shown shown;
        qctest::ModalDialogDriver driver([&](QWidget*) {
            if (act) act();
            shown = note();
            v()->CloseButton->click();
        });
        m_view->ShowPeriod(id, true, QStringLiteral("ANN SMITH"), QStringLiteral("W"), start, end);
        EXPECT_TRUE(driver.done());
        return shown;
    }

    void clickTitle(const QString& field) const {
        QHeaderView* header = v()->TrxGrid->view()->horizontalHeader();
        const int c = v()->TrxGrid->model()->columnOfField(field);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(c) + 5, header->height() / 2));
    }

    // Filters on one field through the dialog, as a user does: the field, the value, OK.
    void filterBy(const QString& field, const QString& value) const {
        qctest::ModalDialogDriver driver([&](QWidget* dialog) {
            auto* fields = dialog->findChild<QListWidget*>(QStringLiteral("FieldList"));
            const auto found = fields->findItems(field, Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1);
            fields->setCurrentItem(found.first());
            QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("ValueEdit")), value);
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        v()->FilterButton->click();
        EXPECT_TRUE(driver.done());
    }

    std::unique_ptr<TViewEmployeeTimeForm> m_view;
};

TEST_F(ViewEmployeeTimeTest, RoundingRewritesTheViewsCopyOnly) {
    addTrx({"DAY", "E1", at(3, 2, 8, 5), at(3, 2, 16, 53)});
    addTrx({"OPEN", "E1", at(3, 3, 8, 5), std::nullopt, {{"Elapsed", 0.25}}});
    addTrx({"OTHER", "E2", at(3, 2, 7, 0), at(3, 2, 9, 0)});
    struct Case {
        const char* rounding;
        const char* hundredths;
        bool tick;  // the box as the user leaves it
        QStringList in, out, elapsed;
        QString footer;
    };
    const Case cases[] = {
        {"5",
         "1",
         true,
         {"03/02/2026 (Mon) 08:00a", "03/03/2026 (Tue) 08:00a"},
         {"03/02/2026 05:00p", "CLOCKED IN"},
         {"9.00", "0.00"},
         "9.00"},
        {"5", "0", true, {}, {}, {"9:00", ":00"}, "9:00"},
        // Unticked: the stored times, the open row's stored elapsed summed unchanged.
        {"5",
         "1",
         false,
         {"03/02/2026 (Mon) 08:05a", "03/03/2026 (Tue) 08:05a"},
         {"03/02/2026 04:53p", "CLOCKED IN"},
         {"8.80", "6.00"},
         "14.80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("rounding %1, hundredths %2, ticked %3")
                         .arg(c.rounding, c.hundredths)
                         .arg(c.tick)
                         .toStdString());
        setSettings({{"RS", c.rounding}, {"H1", c.hundredths}});
        const Shown shown = showCurrent(QStringLiteral("E1"), [&] {
            if (!c.tick) v()->RoundedTimesCheckbox->click();
        });
        EXPECT_TRUE(shown.boxVisible);
        EXPECT_EQ(shown.memos, QStringList({"DAY", "OPEN"}));
        if (!c.in.isEmpty()) {
            EXPECT_EQ(shown.in, c.in);
        }
        if (!c.out.isEmpty()) {
            EXPECT_EQ(shown.out, c.out);
        }
        EXPECT_EQ(shown.elapsed, c.elapsed);
        EXPECT_EQ(shown.footer, c.footer);
    }
    // The stored row is read back unchanged.
    ASSERT_TRUE(TrxDM->Trx.locate({QStringLiteral("Memo")}, {QStringLiteral("DAY")}));
    EXPECT_EQ(engine::fromDays(TrxDM->Trx.fieldByName(QStringLiteral("In Time")).asFloat()),
              at(3, 2, 8, 5));
    EXPECT_NEAR(TrxDM->Trx.fieldByName(QStringLiteral("Elapsed")).asFloat() * 24, 8.8, 1e-6);

    // No rounding: the box is hidden and the stored times are shown.
    setSettings({{"RS", "0"}, {"H1", "1"}});
    const Shown plain = showCurrent(QStringLiteral("E1"));
    EXPECT_FALSE(plain.boxVisible);
    EXPECT_EQ(plain.elapsed, QStringList({"8.80", "6.00"}));
}

TEST_F(ViewEmployeeTimeTest, EmptyViewShowsAZeroFooter) {
    setSettings({{"RS", "0"}, {"H1", "1"}});
    const Shown shown = showCurrent(QStringLiteral("NOBODY"));
    EXPECT_TRUE(shown.memos.isEmpty());
    EXPECT_EQ(shown.footer, QStringLiteral("0.00"));
    EXPECT_FALSE(shown.datesVisible);
}

TEST_F(ViewEmployeeTimeTest, HistoryKeepsToTheMinutesOfItsBounds) {
    setSettings({{"RS", "0"}, {"H1", "1"}});
    addTrx({"BEFORE", "E1", at(1, 1, 0, 0, 59), at(1, 1, 1, 0)}, true);
    addTrx({"FIRST", "E1", at(1, 1, 0, 1, 0), at(1, 1, 2, 1)}, true);
    addTrx({"LAST", "E1", at(3, 31, 20, 0, 59), at(3, 31, 23, 30, 59)}, true);
    addTrx({"AFTER", "E1", at(3, 31, 21, 0), at(3, 31, 23, 31, 0)}, true);
    addTrx({"CURRENT", "E1", at(2, 1, 8, 0), at(2, 1, 9, 0)});

    const Shown shown = showHistory(QStringLiteral("E1"), at(1, 1, 0, 1), at(3, 31, 23, 30));
    EXPECT_TRUE(shown.datesVisible);
    EXPECT_EQ(shown.memos, QStringList({"FIRST", "LAST"}));
    EXPECT_EQ(shown.footer, QStringLiteral("5.50"));

    // A new start takes effect when the focus leaves the panel.
    const Shown moved = showHistory(QStringLiteral("E1"), at(1, 1, 0, 1), at(3, 31, 23, 30), [&] {
        v()->StartingDatePicker->setFocus(Qt::TabFocusReason);
        v()->StartingDatePicker->setDateTime(at(2, 1, 0, 0));
        EXPECT_EQ(note().memos, QStringList({"FIRST", "LAST"}));
        v()->RoundedTimesCheckbox->setFocus(Qt::TabFocusReason);
    });
    EXPECT_EQ(moved.memos, QStringList({"LAST"}));
}

TEST_F(ViewEmployeeTimeTest, TitleClickOrdersByThatColumn) {
    setSettings({{"RS", "0"}, {"H1", "1"}});
    addTrx({"LONG", "E1", at(3, 2, 8, 0), at(3, 2, 17, 0)});
    addTrx({"SHORT", "E1", at(3, 3, 8, 0), at(3, 3, 9, 0)});
    QStringList afterClick;
    const Shown shown = showCurrent(QStringLiteral("E1"), [&] {
        EXPECT_EQ(note().memos, QStringList({"LONG", "SHORT"}));
        clickTitle(QStringLiteral("Elapsed"));
        afterClick = note().memos;
    });
    EXPECT_EQ(afterClick, QStringList({"SHORT", "LONG"}));
    EXPECT_EQ(m_view->OrderColumn, QStringLiteral("Elapsed"));
    // Each showing starts in time order again.
    EXPECT_EQ(showCurrent(QStringLiteral("E1")).memos, QStringList({"LONG", "SHORT"}));
}

TEST_F(ViewEmployeeTimeTest, EmployeeIDIsAValueNeverSQL) {
    setSettings({{"RS", "0"}, {"H1", "1"}});
    addTrx({"MINE", "E1", at(3, 2, 8, 0), at(3, 2, 9, 0)});
    addTrx({"THEIRS", "E2", at(3, 2, 8, 0), at(3, 2, 9, 0)});
    for (const char* id : {"E1\" OR \"1\"=\"1", "E1' OR '1'='1", "%", "E_"}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(showCurrent(QString::fromLatin1(id)).memos.isEmpty());
    }
    m_view->OrderColumn = QStringLiteral("Memo\"; DROP TABLE \"TRX");
    m_view->BuildQuery();
    EXPECT_TRUE(m_view->TrxQry.sql().endsWith(QStringLiteral("ORDER BY \"In Time\"")));
}

TEST_F(ViewEmployeeTimeTest, FilterKeepsToTheEmployeeAndItsTotalsFollowIt) {
    setSettings({{"RS", "5"}, {"H1", "1"}});
    addTrx({"MINE", "E1", at(3, 2, 8, 5), at(3, 2, 16, 53)});
    addTrx({"MORE", "E1", at(3, 3, 8, 0), at(3, 3, 9, 0)});
    addTrx({"THEIRS", "E2", at(3, 2, 8, 0), at(3, 2, 9, 0)});
    for (const char* value : {"THEIRS' OR 'a'='a", "THEIRS\" or \"1\"=\"1", "or", "%", "null",
                              "MINE or THEIRS", "THEIRS or %"}) {
        SCOPED_TRACE(value);
        const Shown shown = showCurrent(QStringLiteral("E1"), [&] {
            filterBy(QStringLiteral("Memo"), QString::fromUtf8(value));
        });
        EXPECT_FALSE(shown.memos.contains(QStringLiteral("THEIRS")));
    }

    QStringList filtered, afterTitle;
    QString filteredFooter;
    bool labelWhileFiltered = false, labelAfterTitle = true;
    const Shown shown = showCurrent(QStringLiteral("E1"), [&] {
        filterBy(QStringLiteral("Memo"), QStringLiteral("MI"));
        filtered = note().memos;
        filteredFooter = note().footer;
        labelWhileFiltered = v()->FilteredViewLabel->isVisible();
        clickTitle(QStringLiteral("Elapsed"));
        afterTitle = note().memos;
        labelAfterTitle = v()->FilteredViewLabel->isVisible();
    });
    EXPECT_EQ(filtered, QStringList({"MINE"}));
    EXPECT_EQ(filteredFooter, QStringLiteral("9.00")) << "the filtered row, rounded";
    EXPECT_TRUE(labelWhileFiltered);
    EXPECT_EQ(afterTitle, QStringList({"MORE", "MINE"})) << "a title click drops the filter";
    EXPECT_FALSE(labelAfterTitle);
}

TEST_F(ViewEmployeeTimeTest, PayPeriodNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"D", "Daily"},   {"W", "Weekly"},    {"B", "Biweekly"}, {"S", "Semimonthly"},
        {"M", "Monthly"}, {"Q", "Quarterly"}, {"A", "Annual"},   {"O", "Other"},
        {"X", "All"},     {"", "All"},        {"w", "All"},      {"Weekly", "All"}};
    for (const auto& [code, name] : cases)
        EXPECT_EQ(TViewEmployeeTimeForm::GetPayPeriodName(QString::fromLatin1(code)),
                  QString::fromLatin1(name))
            << code;
    addTrx({"ROW", "E1", at(3, 2, 8, 0), at(3, 2, 9, 0)});
    QString shown;
    showCurrent(QStringLiteral("E1"), [&] { shown = v()->PayPeriod->text(); });
    EXPECT_EQ(shown, QStringLiteral("Weekly"));
}

TEST_F(ViewEmployeeTimeTest, LayoutSurvivesARestart) {
    setSettings({{"RS", "0"}, {"H1", "1"}});
    const QString file = SettingsForm->GetUserIniFileName();
    QFile::remove(file);
    showCurrent(QStringLiteral("E1"), [&] {
        QHeaderView* header = v()->TrxGrid->view()->horizontalHeader();
        header->resizeSection(v()->TrxGrid->model()->columnOfField(QStringLiteral("Memo")), 400);
    });
    ASSERT_TRUE(QFileInfo::exists(file));
    const int memoWidth = v()->TrxGrid->columnWidthChars(QStringLiteral("Memo"));
    EXPECT_NE(memoWidth, 35);

    m_view = std::make_unique<TViewEmployeeTimeForm>();
    int widthAfter = 0;
    showCurrent(QStringLiteral("E1"),
                [&] { widthAfter = v()->TrxGrid->columnWidthChars(QStringLiteral("Memo")); });
    EXPECT_EQ(widthAfter, memoWidth);
}

}  // namespace
