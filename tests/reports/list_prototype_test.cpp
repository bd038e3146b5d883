// The report base: the rounding caption, the lookups, and the alternate-line shading
// that every layout pass starts afresh.

#include "list_forms_fixture.h"
#include "reports/LISTPROTOTYPEUNIT.h"

// Fixture whose TListPrototype is built anew for each test, so the shading count and heading texts
// set by one test never reach the next.
class ListPrototypeTest : public ListFormsTest {
protected:
    // Used directly, without a report form around it; each test drives ReportBeforePrint,
    // ShadeDetailBand and the lookups itself.
    TListPrototype m_base;
};

TEST_F(ListPrototypeTest, RoundingCaptionFollowsTheBoxAndTheRoundingSetting) {
    struct Case {
        const char* index;
        bool ticked;
        const char* caption;
    };
    // Each case pairs an "RS" index with the box state. An unticked box gives NONE whatever the
    // index: index 5 unticked is NONE, but ticked it is 15 MINS. Indexes 0 and 9 give NONE even
    // when ticked.
    const Case cases[] = {
        {"5", false, "ROUNDING: NONE"},   {"0", true, "ROUNDING: NONE"},
        {"1", true, "ROUNDING: 5 MINS"},  {"2", true, "ROUNDING: 6 MINS"},
        {"3", true, "ROUNDING: 10 MINS"}, {"4", true, "ROUNDING: 12 MINS"},
        {"5", true, "ROUNDING: 15 MINS"}, {"6", true, "ROUNDING: 20 MINS"},
        {"7", true, "ROUNDING: 30 MINS"}, {"8", true, "ROUNDING: 60 MINS"},
        {"9", true, "ROUNDING: NONE"},
    };
    for (const Case& c : cases) {
        // The setting is replaced before every call, so each caption has to come from the setting
        // as it stands at that moment and not from an earlier case.
        setSettings({{"RS", c.index}});
        EXPECT_EQ(m_base.GetRoundingCaption(c.ticked), QLatin1String(c.caption))
            << c.index << " " << c.ticked;
    }
}

// Lookups match the ID exactly. The lowercase "main" misses the row stored as "MAIN", and an empty
// employee ID gives the not-on-file text rather than any row.
TEST_F(ListPrototypeTest, LookupsGiveTheDescriptionOrNotOnFile) {
    addRow(LocDM->Loc, {{"Location ID", "MAIN"}, {"Description", "MAIN OFFICE"}});
    addDept(QStringLiteral("D1"), QStringLiteral("SHIPPING"));
    addEmployee(QStringLiteral("E1"), QStringLiteral("ALICE ADAMS"));
    addRow(WCDM->WC,
           {{"Work Class ID", "WC"}, {"Description", "WELDING"}, {"Work Class Type", "R"}});
    EXPECT_EQ(m_base.GetLocationText(QStringLiteral("MAIN")), QStringLiteral("MAIN OFFICE"));
    EXPECT_EQ(m_base.GetLocationText(QStringLiteral("main")),
              QStringLiteral("Location Not on File"));
    EXPECT_EQ(m_base.GetDepartmentText(QStringLiteral("D1")), QStringLiteral("SHIPPING"));
    EXPECT_EQ(m_base.GetDepartmentText(QStringLiteral("D2")),
              QStringLiteral("Department Not on File"));
    EXPECT_EQ(m_base.GetEmployeeText(QStringLiteral("E1")), QStringLiteral("ALICE ADAMS"));
    EXPECT_EQ(m_base.GetEmployeeText(QString()), QStringLiteral("Employee Not on File"));
    EXPECT_EQ(m_base.GetWorkClassText(QStringLiteral("WC")), QStringLiteral("WELDING"));
    EXPECT_EQ(m_base.GetWorkClassText(QStringLiteral("XX")),
              QStringLiteral("Work Class Not on File"));
}

TEST_F(ListPrototypeTest, ShadingAlternatesFromTheSecondLineAndRestartsWithEveryPass) {
    report::Band band(QStringLiteral("DetailBand"));
    // Builds one character per detail line: '#' where ShadeDetailBand left the band Light and '.'
    // otherwise. Comparing whole strings checks both the alternation and where it starts.
    auto shades = [&](int lines) {
        QString pattern;
        for (int i = 0; i < lines; ++i) {
            m_base.ShadeDetailBand(band);
            pattern += band.shade == report::Shade::Light ? QLatin1Char('#') : QLatin1Char('.');
        }
        return pattern;
    };
    // With shading on, the first line stays plain and every second line after it is Light.
    setSettings({{"SR", "1"}});
    m_base.ReportBeforePrint();
    EXPECT_EQ(shades(5), QStringLiteral(".#.#."));
    // A preview laid out, then printed from: the print starts as the preview did.
    m_base.Report.passStart();
    EXPECT_EQ(shades(4), QStringLiteral(".#.#"));

    // Running ReportBeforePrint again with the setting off leaves every line plain and clears
    // SettingsForm->ShadeLines.
    setSettings({{"SR", "0"}});
    m_base.ReportBeforePrint();
    EXPECT_EQ(shades(4), QStringLiteral("...."));
    EXPECT_FALSE(SettingsForm->ShadeLines);
}

TEST_F(ListPrototypeTest, HeadingsOfTheBase) {
    setSettings({{"ON", "ACME WIDGETS"}});
    // ProgramTitle is static and shared by every instance. It is set only around ReportBeforePrint
    // and cleared straight after, so no later test sees the hook.
    TListPrototype::ProgramTitle = [] { return QStringLiteral("Quorvane Professional"); };
    m_base.ReportName->text = QStringLiteral("Hours Worked");
    m_base.ReportBeforePrint();
    TListPrototype::ProgramTitle = nullptr;
    EXPECT_EQ(m_base.ReportTitle->text, QStringLiteral("ACME WIDGETS"));
    EXPECT_EQ(m_base.Report.description, QStringLiteral("Quorvane Professional: Hours Worked"));
    EXPECT_EQ(m_base.UserLabel->text, QStringLiteral("USER: ") + TDM::GetUserID());
    // Its left edge is cut to a whole unit: the right edge stays within one unit of the edge.
    EXPECT_NEAR(m_base.UserLabel->left + m_base.UserLabel->width, m_base.Report.printableWidth(),
                1.0);
    // EXPECT_NEAR alone would let the label run up to one unit past the printable width; this line
    // forbids any overrun.
    EXPECT_LE(m_base.UserLabel->left + m_base.UserLabel->width, m_base.Report.printableWidth());
    EXPECT_EQ(m_base.Report.page.size, QPageSize::Letter);
    EXPECT_EQ(m_base.Report.page.orientation, QPageLayout::Portrait);
    EXPECT_EQ(
        m_base.LegendLine->text,
        QStringLiteral("*Override Codes: I=In time; O=Out time; D=Dept; L=Location; W=Work Class; "
                       "E=Record Edited; Z=Timezones different."));
    // After ReportBeforePrint the report header band is not shown.
    EXPECT_FALSE(m_base.Report.reportHeader.visible);
}
