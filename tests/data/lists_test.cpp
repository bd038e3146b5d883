// The five list modules on real files: sorting by grid column, the exact finds and the
// shared cursors, the deletes with their reference checks and messages, the stamps and
// dormant default of every post, new-employee defaults, the fields as screens show
// them, and another workstation (a separate process) changing a row being deleted.

#include <QDateTime>
#include <QSignalSpy>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <vector>

#include "data/RepairProgress.h"
#include "data_fixture.h"
#include "support/engine_peer_driver.h"
#include "platform/engine/day_count.h"
#include "platform/engine/query.h"
#include "platform/ui/message_box.h"

namespace {

using Values = std::vector<std::pair<QString, QVariant>>;
using ::testing::AllOf;
using ::testing::Eq;
using ::testing::Truly;

double now()
{
    // The current time as an engine day count, used to check the "Date Last Updated" stamp against
    // a window of time.
    return engine::toDays(QDateTime::currentDateTime());
}

void appendRow(engine::DataSet& ds, const Values& values)
{
    // The fields are set in order, so when a name appears twice in the values the later value
    // wins; the fixture relies on this so that extra values override the defaults that come first.
    ds.append();
    for (const auto& [name, value] : values) ds.fieldByName(name).setValue(value);
    // Posting here runs the table's own rules, so errors such as key violations surface from this
    // call.
    ds.post();
}

// The messages of refused deletes, as the user reads them.
const QString kE8 = QStringLiteral(
    "0008 - The selected record cannot be deleted because one or more records in the current or history database "
    "refer to this employee's ID.  An employee cannot be deleted after the database contains references to it. You "
    "may want to flag the employee as 'dormant' instead. ");
// The 0008 texts end with a space and the 0009 texts do not, and the messages are matched exactly,
// so each string must stay as it is shown to the user.
const QString kD8 = QStringLiteral(
    "0008 - The selected record cannot be deleted because one or more records in the current or history database "
    "refer to this Department.  A Department cannot be deleted after the database contains references to it. You "
    "may want to flag the Department as 'dormant' instead. ");
const QString kD9 = QStringLiteral(
    "0009 - The selected record cannot be deleted because one or more records in the employee list refer to this "
    "Department.  A Department cannot be deleted after the database contains references to it. Please change all "
    "employee records which contain this Department so they no longer reference it before deleting.");
const QString kL8 = QStringLiteral(
    "0008 - The selected record cannot be deleted because one or more records in the current or history database "
    "refer to this location.  A locatoin cannot be deleted after the database contains references to it. You may "
    "want to flag the location as 'dormant' instead. ");
const QString kL9 = QStringLiteral(
    "0009 - The selected record cannot be deleted because one or more records in the employee list refer to this "
    "location.  A location cannot be deleted after the database contains references to it. Please change all "
    "employee records which contain this location so they no longer reference it before deleting.");
// This message stands on its own: it is given for the location named as static in the settings,
// whether or not that setting is in use.
const QString kL10 = QStringLiteral(
    "0010 - The selected record cannot be deleted because it is currently used as the static location in "
    "'Settings'.");
const QString kW8 = QStringLiteral(
    "0008 - The selected record cannot be deleted because one or more records in the current or history database "
    "refer to this Work Class.  A Work Class cannot be deleted after the database contains references to it. You "
    "may want to flag the Work Class as 'dormant' instead. ");
const QString kW9 = QStringLiteral(
    "0009 - The selected record cannot be deleted because one or more records in the employee list refer to this "
    "Work Class.  A Work Class cannot be deleted after the database contains references to it. Please change all "
    "employee records which contain this Work Class so they no longer reference it before deleting.");

// The five list modules that the parameterised tests run over.
enum class List { Employees, Departments, Locations, WorkClasses, JobTitles };

// One list module as the tests reach it.
struct ListParts {
    // The module whose SetSortIndex the sort tests call.
    TListModule* module;
    // The unfiltered table of the list, where new entries go and where finds move the cursor.
    engine::Table* full;
    // The view that leaves dormant entries out, which keeps its own cursor and index.
    engine::Table* view;
    // The primary-key column, used for locates and for the reads that check what is stored.
    QString key;
    // The name of the list's dormant flag column.
    QString dormant;
    std::function<void()> deleteCurrent;
    std::function<bool(const QString&)> find;  // empty for job titles, which have none
};

// Widths of the stamps in every list table.
constexpr int kListUserIDWidth = 20;
constexpr int kListWorkstationIDWidth = 15;

// A fresh set of parts is built on each call from the global module objects, so these pointers are
// valid only while the fixture's modules exist.
ListParts partsOf(List list)
{
    switch (list) {
        case List::Employees:
            return {EmplDM, &EmplDM->Empl, &EmplDM->EmplDormantFiltered, QStringLiteral("Employee ID"),
                    QStringLiteral("Employee Dormant"), [] { EmplDM->DeleteEmployee(); },
                    [](const QString& id) { return EmplDM->FindEmployee(id); }};
        case List::Departments:
            return {DeptDM, &DeptDM->Dept, &DeptDM->DeptDormantFiltered, QStringLiteral("Department ID"),
                    QStringLiteral("Department Dormant"), [] { DeptDM->DeleteDepartment(); },
                    [](const QString& id) { return DeptDM->FindDepartment(id); }};
        case List::Locations:
            return {LocDM, &LocDM->Loc, &LocDM->LocDormantFiltered, QStringLiteral("Location ID"),
                    QStringLiteral("Location Dormant"), [] { LocDM->DeleteLocation(); },
                    [](const QString& id) { return LocDM->FindLocation(id); }};
        case List::WorkClasses:
            return {WCDM, &WCDM->WC, &WCDM->WCDormantFiltered, QStringLiteral("Work Class ID"),
                    QStringLiteral("Work Class Dormant"), [] { WCDM->DeleteWorkClass(); },
                    [](const QString& id) { return WCDM->FindWorkClass(id); }};
        case List::JobTitles:
            return {JobDM, &JobDM->Job, &JobDM->JobDormantFiltered, QStringLiteral("Job Title ID"),
                    QStringLiteral("Job Title Dormant"), [] { JobDM->DeleteJobTitle(); }, {}};
    }
    // Not reached for any value of the enum; it keeps the function returning on every path.
    return {};
}

// The fields a new entry of the list must have, besides its ID.
Values requiredValues(List list, const QString& id)
{
    switch (list) {
        case List::Employees:
            return {{QStringLiteral("Employee ID"), id}, {QStringLiteral("Employee Name"), QStringLiteral("Name ") + id}};
        case List::Departments:
            return {{QStringLiteral("Department ID"), id}, {QStringLiteral("Description"), QStringLiteral("Dept ") + id}};
        case List::Locations:
            return {{QStringLiteral("Location ID"), id}, {QStringLiteral("Description"), QStringLiteral("Loc ") + id}};
        case List::WorkClasses:
            return {{QStringLiteral("Work Class ID"), id},
                    {QStringLiteral("Description"), QStringLiteral("Class ") + id},
                    {QStringLiteral("Work Class Type"), QStringLiteral("W")}};
        case List::JobTitles:
            return {{QStringLiteral("Job Title ID"), id}, {QStringLiteral("Job Title"), QStringLiteral("Title ") + id}};
    }
    return {};
}

// A new entry through the list's full table.
void addEntry(List list, const QString& id, const Values& more = {})
{
    Values values = requiredValues(list, id);
    // The extra values follow the required ones, so they can override a required field as well as
    // add to it.
    values.insert(values.end(), more.begin(), more.end());
    appendRow(*partsOf(list).full, values);
}

const char* nameOf(List list)
{
    switch (list) {
        case List::Employees: return "Employees";
        case List::Departments: return "Departments";
        case List::Locations: return "Locations";
        case List::WorkClasses: return "WorkClasses";
        case List::JobTitles: return "JobTitles";
    }
    // Used to name the parameterised test instances, so the names must stay valid gtest
    // identifiers.
    return "?";
}

// A box that is shown with no transaction running: nothing of this workstation holds
// the shared files while the user reads it.
::testing::Matcher<const QString&> shownOutsideTransaction(const QString& text)
{
    // Truly runs when the responder matches the message, that is while the box is being shown, so
    // it checks the transaction state at that moment and not after the delete has finished.
    return AllOf(Eq(text), Truly([](const QString&) { return !DM->DB.inTransaction(); }));
}

class ListModulesTest : public DataModulesTest {
public:
    void SetUp() override
    {
        DataModulesTest::SetUp();
        createDatabase();
        // Every test starts from a freshly created database with all module tables open.
        loadAndOpen();
    }

    void TearDown() override
    {
        // The progress target is cleared so that a callback that captured a test's locals cannot
        // be called after that test has ended.
        SetRepairProgressTarget({});
        DataModulesTest::TearDown();
    }

    // A closed transaction of its own employee, with the given fields.
    void addTransaction(const Values& values)
    {
        // Each transaction gets its own employee ID, such as T1 or T2, so it refers to an employee
        // only when the given values replace that ID; for example with("Employee ID", "X1") is set
        // after T1 and overrides it.
        Values all{{QStringLiteral("Employee ID"), QStringLiteral("T%1").arg(++m_rows)},
                   {QStringLiteral("In Time"), 45000.25},
                   {QStringLiteral("Out Time"), 45000.5},
                   {QStringLiteral("Trx Open"), false}};
        all.insert(all.end(), values.begin(), values.end());
        appendRow(TrxDM->Trx, all);
    }

    void addHistory(const Values& values)
    {
        // This shares the same counter as the transactions, so IDs stay unique across both kinds
        // of record, for example T1 then H2.
        Values all{{QStringLiteral("Employee ID"), QStringLiteral("H%1").arg(++m_rows)},
                   {QStringLiteral("In Time"), 44000.25},
                   {QStringLiteral("Out Time"), 44000.5}};
        all.insert(all.end(), values.begin(), values.end());
        appendRow(TrxHistDM->TrxHist, all);
    }

    // A connection of its own, as a program without the modules' rules would write.
    std::unique_ptr<engine::Database> rawConnection()
    {
        auto db = std::make_unique<engine::Database>();
        db->setDirectory(dataPath());
        // The password is the same table password that the modules use, so this connection can
        // open the same encrypted tables.
        db->addPassword(TSettingsForm::TablePassword().toUtf8());
        db->open();
        return db;
    }

    // Whether the stored table holds a row with this ID, read afresh.
    bool stored(List list, const QString& id)
    {
        const ListParts p = partsOf(list);
        engine::Query query(DM->DB);
        // The query reads the stored table rather than a module cursor, so a pending edit or a
        // stale cursor cannot affect the answer.
        query.setSql(QStringLiteral("SELECT 1 FROM \"%1\" WHERE \"%2\" = :id").arg(p.full->tableName(), p.key));
        query.setParam(QStringLiteral("id"), id);
        query.open();
        // Only an exact match of the key counts, and since the key is unique the row count is 0 or
        // 1.
        return query.rowCount() == 1;
    }

    static QStringList columnsOf(const engine::DataSet& ds)
    {
        // A field with a negative display index is never offered as a column, so it is left out of
        // the list of names.
        std::vector<const engine::Field*> shown;
        for (const auto& field : ds.fields())
            if (field->displayIndex >= 0) shown.push_back(field.get());
        // Sorting by display index gives the left-to-right order of the grid columns.
        std::sort(shown.begin(), shown.end(),
                  [](const engine::Field* a, const engine::Field* b) { return a->displayIndex < b->displayIndex; });
        QStringList names;
        for (const engine::Field* field : shown) names << field->name();
        return names;
    }

    // The counter used by addTransaction and addHistory to make unique employee IDs.
    int m_rows = 0;
};

// ---------------------------------------------------------------------------
// Sorting by a grid column.

struct SortCase {
    const char* name;
    List list;
    const char* column;
    // Whether SetSortIndex accepts the column name.
    bool sorts;
    const char* index;  // the full table's index afterwards ("" primary); unchanged when it does not sort
    friend void PrintTo(const SortCase& c, std::ostream* os) { *os << c.name; }
};

class SortIndexTest : public ListModulesTest, public ::testing::WithParamInterface<SortCase> {};

TEST_P(SortIndexTest, SortsOnlyByAColumnWithAnIndexOfItsName)
{
    const SortCase& c = GetParam();
    const ListParts p = partsOf(c.list);
    // A non-primary index is set first, so that a refused sort can be told apart from a sort that
    // falls back to the primary order.
    p.full->setIndexName(QStringLiteral("USER ID"));  // an order chosen before

    EXPECT_EQ(p.module->SetSortIndex(QString::fromLatin1(c.column)), c.sorts);
    const QString expected = c.sorts ? QString::fromLatin1(c.index) : QStringLiteral("USER ID");
    // Both sides are compared in upper case because the modules name their indexes in different
    // cases, such as "Employee Name" and "DESCRIPTION".
    EXPECT_EQ(p.full->indexName().toUpper(), expected.toUpper());
    // An empty index name means the primary order, which the view keeps whatever the full table is
    // sorted by.
    EXPECT_EQ(p.view->indexName(), QString()) << "the dormant view keeps its own order";
}

// The key column, in any case, and the empty name both map to the primary order shown as an empty
// index; "Dept OR?" is a display label, not a field name, so it is refused.
INSTANTIATE_TEST_SUITE_P(
    Columns, SortIndexTest,
    ::testing::Values(SortCase{"EmptyNameIsThePrimaryOrder", List::Employees, "", true, ""},
                      SortCase{"IdInLowerCase", List::Employees, "employee id", true, ""},
                      SortCase{"EmployeeName", List::Employees, "Employee Name", true, "Employee Name"},
                      SortCase{"ColumnInAnyCase", List::Employees, "dEFAULT lOCATION", true, "Default Location"},
                      SortCase{"PasswordHasNoIndex", List::Employees, "Employee Password", false, ""},
                      SortCase{"BastideUserHasNoIndex", List::Employees, "Quorvane Bastide User", false, ""},
                      SortCase{"ALabelIsNoColumnName", List::Employees, "Dept OR?", false, ""},
                      SortCase{"DepartmentDescription", List::Departments, "Description", true, "DESCRIPTION"},
                      SortCase{"DepartmentId", List::Departments, "DEPARTMENT ID", true, ""},
                      SortCase{"LocationDormant", List::Locations, "location dormant", true, "LOCATION DORMANT"},
                      SortCase{"WorkClassType", List::WorkClasses, "Work Class Type", true, "WORK CLASS TYPE"},
                      SortCase{"ShiftHasNoIndex", List::WorkClasses, "Shift", false, ""},
                      SortCase{"JobTitle", List::JobTitles, "Job Title", true, "JOB TITLE"},
                      SortCase{"JobTitleId", List::JobTitles, "Job Title ID", true, ""},
                      SortCase{"JobDescriptionHasNoIndex", List::JobTitles, "Job Description", false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ListModulesTest, TheChosenIndexOrdersTheRowsOfTheFullTable)
{
    // The names are chosen so that name order and ID order disagree: Adams, in E2, comes before
    // Young, in E1.
    addEntry(List::Employees, QStringLiteral("E1"), {{QStringLiteral("Employee Name"), QStringLiteral("Young")}});
    addEntry(List::Employees, QStringLiteral("E2"), {{QStringLiteral("Employee Name"), QStringLiteral("Adams")}});
    engine::Table& empl = EmplDM->Empl;

    ASSERT_TRUE(EmplDM->SetSortIndex(QStringLiteral("Employee Name")));
    empl.first();
    EXPECT_EQ(empl.fieldByName(QStringLiteral("Employee ID")).asString(), QStringLiteral("E2"));
    ASSERT_TRUE(EmplDM->SetSortIndex(QString()));
    empl.first();
    EXPECT_EQ(empl.fieldByName(QStringLiteral("Employee ID")).asString(), QStringLiteral("E1"));
}

// ---------------------------------------------------------------------------
// Exact finds on the shared cursors.

class FindTest : public ListModulesTest, public ::testing::WithParamInterface<List> {};

TEST_P(FindTest, FindsTheWholeIdInItsCaseAndMovesOnlyTheFullTable)
{
    const List list = GetParam();
    const ListParts p = partsOf(list);
    // In primary order B7 comes first, so after the call to first() the full table sits on B7.
    addEntry(list, QStringLiteral("B7"));
    addEntry(list, QStringLiteral("C7"));
    p.full->first();
    p.view->refresh();
    // The view is put on C7, so later checks can show whether a find moved it.
    p.view->last();
    // Job titles have no find, so this test runs only on the four lists that have one, each with
    // the data source that screens bind to its full table.
    TDataSource* source = list == List::Employees     ? &EmplDM->EmplSrc
                          : list == List::Departments ? &DeptDM->DeptSrc
                          : list == List::Locations   ? &LocDM->LocSrc
                                                      : &WCDM->WCSrc;
    QSignalSpy screens(source, &TDataSource::DataChange);

    // The misses cover a wrong case, a prefix, an ID with a trailing tab and a one-letter prefix
    // of another ID, and none of them may move the cursor.
    for (const char* miss : {"b7", "B", "B7\t", "C"}) {
        EXPECT_FALSE(p.find(QString::fromLatin1(miss))) << miss;
        EXPECT_EQ(p.full->fieldByName(p.key).asString(), QStringLiteral("B7")) << "the cursor stays after " << miss;
    }
    // No data-change signal means that a failed find never repositioned the full table, not even
    // for a moment.
    EXPECT_TRUE(screens.isEmpty());

    EXPECT_TRUE(p.find(QStringLiteral("C7")));
    EXPECT_EQ(p.full->fieldByName(p.key).asString(), QStringLiteral("C7"));
    EXPECT_FALSE(screens.isEmpty()) << "screens bound to the full table follow it";
    // The view was already on C7 from the call to last(), so this check and the next one show that
    // a find leaves the view where it was.
    EXPECT_EQ(p.view->fieldByName(p.key).asString(), QStringLiteral("C7"));
    EXPECT_TRUE(p.find(QStringLiteral("B7")));
    EXPECT_EQ(p.view->fieldByName(p.key).asString(), QStringLiteral("C7")) << "the dormant view keeps its row";

    // Blanks around an ID are no part of it, typed or stored.
    EXPECT_TRUE(p.find(QStringLiteral(" C7 ")));
    EXPECT_EQ(p.full->fieldByName(p.key).asString(), QStringLiteral("C7"));
}

INSTANTIATE_TEST_SUITE_P(Lists, FindTest,
                         ::testing::Values(List::Employees, List::Departments, List::Locations, List::WorkClasses),
                         [](const auto& info) { return std::string(nameOf(info.param)); });

// ---------------------------------------------------------------------------
// Deletes and their reference checks.

class DeleteTest;

struct DeleteCase {
    const char* name;
    List list;
    // It is called after the three entries exist and before the delete.
    std::function<void(DeleteTest&)> refer;  // what refers to the entry "X1"
    QString message;                              // empty: deleted without a message
    friend void PrintTo(const DeleteCase& c, std::ostream* os) { *os << c.name; }
};

class DeleteTest : public ListModulesTest, public ::testing::WithParamInterface<DeleteCase> {
public:
    // Test cases reach the fixture's helpers through these.
    void transaction(const Values& values) { addTransaction(values); }
    void history(const Values& values) { addHistory(values); }
};

TEST_P(DeleteTest, DeletesOnlyWhatNothingRefersTo)
{
    const DeleteCase& c = GetParam();
    const ListParts p = partsOf(c.list);
    // The neighbours X0 and X2 make it possible to check that only X1 is touched and which row
    // becomes current after a delete.
    addEntry(c.list, QStringLiteral("X0"));
    addEntry(c.list, QStringLiteral("X1"));
    addEntry(c.list, QStringLiteral("X2"));
    c.refer(*this);
    ASSERT_TRUE(p.full->locate(p.key, {QStringLiteral("X1")}));

    // A refusal is expected exactly when a message is given; the box is answered with OK and must
    // appear while no transaction is running.
    if (!c.message.isEmpty()) m_responder.expectMessage(shownOutsideTransaction(c.message), ui::IDOK, 0u);
    p.deleteCurrent();

    // Whether the delete succeeds or is refused, no transaction may be left open.
    EXPECT_FALSE(DM->DB.inTransaction());
    EXPECT_EQ(stored(c.list, QStringLiteral("X1")), !c.message.isEmpty());
    EXPECT_TRUE(stored(c.list, QStringLiteral("X0")) && stored(c.list, QStringLiteral("X2")));
    if (c.message.isEmpty()) {
        EXPECT_EQ(p.full->fieldByName(p.key).asString(), QStringLiteral("X2")) << "the next row becomes current";
    } else {
        EXPECT_EQ(p.full->fieldByName(p.key).asString(), QStringLiteral("X1")) << "the refused row stays current";
    }
}

const Values kDormant{{QStringLiteral("Employee Dormant"), true}};

// The named field goes first, and any values passed in follow it, so with("Default Department",
// "X1", kDormant) gives an employee that is dormant and has X1 as its default department.
Values with(const char* field, const char* value, Values more = {})
{
    more.insert(more.begin(), {QString::fromLatin1(field), QString::fromLatin1(value)});
    return more;
}

// Each case names the reference being tested; when the message is empty the references point at
// neighbours or differ in case, and the entry must be deleted.
INSTANTIATE_TEST_SUITE_P(
    References, DeleteTest,
    ::testing::Values(
        DeleteCase{"EmployeeOnlyInAnArchivedTransaction", List::Employees,
                   [](auto& t) { t.history(with("Employee ID", "X1")); }, kE8},
        DeleteCase{"EmployeeInACurrentTransaction", List::Employees,
                   [](auto& t) { t.transaction(with("Employee ID", "X1")); }, kE8},
        DeleteCase{"EmployeeWithoutTransactions", List::Employees,
                   [](auto& t) { t.transaction(with("Employee ID", "X0")); }, {}},
        DeleteCase{"DepartmentOnlyInAnArchivedTransaction", List::Departments,
                   [](auto& t) { t.history(with("Department", "X1")); }, kD8},
        DeleteCase{"DepartmentOnlyADormantEmployeesDefault", List::Departments,
                   [](auto&) { addEntry(List::Employees, QStringLiteral("E5"), with("Default Department", "X1", kDormant)); },
                   kD9},
        DeleteCase{"DepartmentReferencedTwiceGivesTheFirstMessage", List::Departments,
                   [](auto& t) {
                       // The reference in a transaction is checked before the employee list, so an
                       // entry referenced in both places gets the 0008 message.
                       t.transaction(with("Department", "X1"));
                       addEntry(List::Employees, QStringLiteral("E5"), with("Default Department", "X1"));
                   },
                   kD8},
        DeleteCase{"UnreferencedDepartment", List::Departments,
                   [](auto& t) {
                       // The references point only at X0 and X2, so X1 is free to delete.
                       t.transaction(with("Department", "X2"));
                       addEntry(List::Employees, QStringLiteral("E5"), with("Default Department", "X0"));
                   },
                   {}},
        DeleteCase{"DepartmentNamedInAnotherCase", List::Departments,
                   [](auto& t) { t.transaction(with("Department", "x1")); }, {}},
        DeleteCase{"LocationInTransactionsAndAnEmployee", List::Locations,
                   [](auto& t) {
                       t.transaction(with("Location", "X1"));
                       addEntry(List::Employees, QStringLiteral("E5"), with("Default Location", "X1"));
                   },
                   kL8},
        DeleteCase{"LocationOnlyAnEmployeesDefault", List::Locations,
                   [](auto&) { addEntry(List::Employees, QStringLiteral("E5"), with("Default Location", "X1")); },
                   kL9},
        DeleteCase{"StaticLocationNotInUse", List::Locations,
                   [](auto&) {
                       // The static location blocks the delete even while the setting is switched
                       // off.
                       SettingsForm->UseStaticLocation = false;
                       SettingsForm->StaticLocation = QStringLiteral("X1");
                   },
                   kL10},
        DeleteCase{"StaticLocationInUse", List::Locations,
                   [](auto&) {
                       // The same refusal applies when the static location is in use.
                       SettingsForm->UseStaticLocation = true;
                       SettingsForm->StaticLocation = QStringLiteral("X1");
                   },
                   kL10},
        DeleteCase{"StaticLocationOfAnotherCase", List::Locations,
                   [](auto&) { SettingsForm->StaticLocation = QStringLiteral("x1"); }, {}},
        DeleteCase{"WorkClassOnlyInAnArchivedTransaction", List::WorkClasses,
                   [](auto& t) { t.history(with("Work Class", "X1")); }, kW8},
        DeleteCase{"WorkClassOnlyAnEmployeesDefault", List::WorkClasses,
                   [](auto&) { addEntry(List::Employees, QStringLiteral("E5"), with("Default Work Class", "X1")); },
                   kW9},
        DeleteCase{"JobTitleOfAnEmployee", List::JobTitles,
                   [](auto&) { addEntry(List::Employees, QStringLiteral("E5"), with("Job Title ID", "X1")); },
                   QStringLiteral("0009 - The selected record cannot be deleted because one or more records in the "
                                  "employee list refer to this Job Title.  A Job Title cannot be deleted after the "
                                  "database contains references to it. Please change all employee records which "
                                  "contain this Job Title so they no longer reference it before deleting.")},
        DeleteCase{"JobTitleOnceUsed", List::JobTitles,
                   [](auto&) {
                       // The employee is moved to X2 before the delete, so only current references
                       // count and a past use of X1 does not block deleting it.
                       addEntry(List::Employees, QStringLiteral("E5"), with("Job Title ID", "X1"));
                       EmplDM->Empl.edit();
                       EmplDM->Empl.fieldByName(QStringLiteral("Job Title ID")).setValue(QStringLiteral("X2"));
                       EmplDM->Empl.post();
                   },
                   {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ListModulesTest, ARefusalForADormantEmployeesDefaultLeavesEmplOnThatEmployee)
{
    addEntry(List::Departments, QStringLiteral("PACK"));
    addEntry(List::Employees, QStringLiteral("E1"));
    addEntry(List::Employees, QStringLiteral("E5"),
             {{QStringLiteral("Default Department"), QStringLiteral("PACK")}, {QStringLiteral("Employee Dormant"), true}});
    addEntry(List::Employees, QStringLiteral("E9"));
    // The employee table is put on E1 first, so the check below shows that the department check
    // moved the employee cursor.
    ASSERT_TRUE(EmplDM->FindEmployee(QStringLiteral("E1")));
    ASSERT_TRUE(DeptDM->FindDepartment(QStringLiteral("PACK")));

    m_responder.expectMessage(shownOutsideTransaction(kD9), ui::IDOK, 0u);
    DeptDM->DeleteDepartment();
    // The reference check walks the employee table and stops on the employee that refers to the
    // department, and the refusal leaves the cursor there.
    EXPECT_EQ(EmplDM->Empl.fieldByName(QStringLiteral("Employee ID")).asString(), QStringLiteral("E5"));
}

TEST_F(ListModulesTest, TheChecksLookAtTheIdAsStoredNotAtAPendingEdit)
{
    addEntry(List::WorkClasses, QStringLiteral("SHOP"));
    addTransaction(with("Work Class", "SHOP"));
    ASSERT_TRUE(WCDM->FindWorkClass(QStringLiteral("SHOP")));
    // The new ID is left as a pending edit and is not posted before the delete.
    WCDM->WC.edit();
    WCDM->WC.fieldByName(QStringLiteral("Work Class ID")).setValue(QStringLiteral("FREE"));

    m_responder.expectMessage(shownOutsideTransaction(kW8), ui::IDOK, 0u);
    WCDM->DeleteWorkClass();
    // The reference to SHOP is still found, and the refused delete neither posts the edit nor
    // stores FREE.
    EXPECT_TRUE(stored(List::WorkClasses, QStringLiteral("SHOP")));
    EXPECT_FALSE(stored(List::WorkClasses, QStringLiteral("FREE")));
}

TEST_F(ListModulesTest, AnArchiveTableClosedMeanwhileIsOpenedForTheChecks)
{
    addEntry(List::Locations, QStringLiteral("NORTH"));
    addHistory(with("Location", "NORTH"));
    // The history tables are closed before the delete, so the check must open them itself to see
    // the archived reference.
    TrxHistDM->CloseTables();
    ASSERT_TRUE(LocDM->FindLocation(QStringLiteral("NORTH")));

    m_responder.expectMessage(shownOutsideTransaction(kL8), ui::IDOK, 0u);
    LocDM->DeleteLocation();
    EXPECT_TRUE(stored(List::Locations, QStringLiteral("NORTH")));
}

TEST_F(ListModulesTest, ADeletedEntryLeavesTheDormantViewToo)
{
    addEntry(List::Departments, QStringLiteral("A1"));
    addEntry(List::Departments, QStringLiteral("B1"));
    DeptDM->DeptDormantFiltered.refresh();
    // The view is put on A1, the row that is about to be deleted.
    DeptDM->DeptDormantFiltered.first();
    ASSERT_TRUE(DeptDM->FindDepartment(QStringLiteral("A1")));

    DeptDM->DeleteDepartment();
    // The view moves to the remaining entry instead of keeping the deleted row.
    EXPECT_EQ(DeptDM->DeptDormantFiltered.fieldByName(QStringLiteral("Department ID")).asString(),
              QStringLiteral("B1"));
    EXPECT_EQ(DeptDM->DeptDormantFiltered.recordCount(), 1);
}

// ---------------------------------------------------------------------------
// Another workstation.

class ListPeerTest : public ListModulesTest {
protected:
    std::unique_ptr<qctest::EnginePeer> startPeer()
    {
        // The peer runs as a separate process on the same data directory with the same password,
        // standing in for a second workstation.
        return std::make_unique<qctest::EnginePeer>(dataPath(), TSettingsForm::TablePassword());
    }
};

TEST_F(ListPeerTest, DeletingARowAnotherWorkstationChangedFailsWithTheChangedRecordError)
{
    addEntry(List::Departments, QStringLiteral("D1"));
    addEntry(List::Departments, QStringLiteral("D2"));
    ASSERT_TRUE(DeptDM->FindDepartment(QStringLiteral("D1")));
    auto peer = startPeer();
    // The peer changes D1 after this workstation has located it, so this workstation's copy of the
    // row is out of date.
    peer->ok({QStringLiteral("open Dept"), QStringLiteral("locate Department ID=D1"), QStringLiteral("edit"),
              QStringLiteral("set Description=Changed elsewhere"), QStringLiteral("post")});

    // The delete fails with the engine's changed-record error and does not show a message box.
    EXPECT_EQ(errorCode([] { DeptDM->DeleteDepartment(); }), engine::RecordChanged);
    EXPECT_FALSE(DM->DB.inTransaction());
    EXPECT_TRUE(stored(List::Departments, QStringLiteral("D1")));
    EXPECT_EQ(DeptDM->Dept.fieldByName(QStringLiteral("Department ID")).asString(), QStringLiteral("D1"))
        << "the cursor stays on the row";
    // Nothing of this workstation holds the table: the other one writes at once.
    peer->ok({QStringLiteral("append"), QStringLiteral("set Department ID=D3"), QStringLiteral("set Description=New"),
              QStringLiteral("post")});
}

TEST_F(ListPeerTest, AnotherWorkstationCanWriteWhileARefusalIsOnScreen)
{
    addEntry(List::Employees, QStringLiteral("E1"));
    addTransaction(with("Employee ID", "E1"));
    ASSERT_TRUE(EmplDM->FindEmployee(QStringLiteral("E1")));
    auto peer = startPeer();
    // The peer opens the transaction table before the delete starts, so that it is ready to write
    // while the message is being shown.
    peer->ok({QStringLiteral("open Trx")});

    QStringList peerAnswers;
    // The matcher runs while the refusal is on screen, so the peer's write happens during that
    // time, and it returns true so that the message still matches.
    m_responder.expectMessage(AllOf(Eq(kE8), Truly([&](const QString&) {
                                        // While the user reads the message, the other
                                        // workstation stores a transaction of its own.
                                        peerAnswers = peer->run({QStringLiteral("append"),
                                                                 QStringLiteral("set Employee ID=E2"),
                                                                 QStringLiteral("set In Time=45001.25"),
                                                                 QStringLiteral("post")});
                                        return true;
                                    })),
                              ui::IDOK, 0u);
    EmplDM->DeleteEmployee();
    // Four answers mean that every command sent to the peer ran, and the last one, the post, must
    // report code 0.
    ASSERT_EQ(peerAnswers.size(), 4);
    EXPECT_EQ(qctest::EnginePeer::codeOf(peerAnswers.last()), 0) << peerAnswers.last().toStdString();
    TrxDM->Trx.refresh();
    // The employee's own transaction and the peer's new one are both stored.
    EXPECT_EQ(TrxDM->Trx.recordCount(), 2);
}

// ---------------------------------------------------------------------------
// Stamps and the dormant default of every post.

struct StampCase {
    List list;
    bool throughView;
    friend void PrintTo(const StampCase& c, std::ostream* os)
    {
        *os << nameOf(c.list) << (c.throughView ? " through the view" : " through the full table");
    }
};

class StampTest : public ListModulesTest, public ::testing::WithParamInterface<StampCase> {};

TEST_P(StampTest, EveryPostStampsTheRowAndStoresAnUnsetDormantFlagAsFalse)
{
    const StampCase& c = GetParam();
    const ListParts p = partsOf(c.list);

    // The entry as another program might have left it: no stamps, no dormant flag.
    {
        // The raw connection is scoped so that it closes before the module tables read the row.
        auto raw = rawConnection();
        engine::Table table(*raw);
        table.setTableName(p.full->tableName());
        table.open();
        appendRow(table, requiredValues(c.list, QStringLiteral("K1")));
        // The row is stored with its dormant flag null, so the later post has to fill it in.
        ASSERT_TRUE(table.fieldByName(p.dormant).isNull());
    }
    engine::Table& through = c.throughView ? *p.view : *p.full;
    through.refresh();
    ASSERT_TRUE(through.locate(p.key, {QStringLiteral("K1")}));

    const double before = now();
    through.edit();
    // Changing the key is enough to make a real post, which must then add the stamps and the
    // dormant flag.
    through.fieldByName(p.key).setValue(QStringLiteral("K2"));  // any change
    through.post();
    const double after = now();

    const engine::Field& dormant = through.fieldByName(p.dormant);
    EXPECT_FALSE(dormant.isNull());
    EXPECT_FALSE(dormant.asBoolean());
    // The stamps are cut to the widths of their columns, so a long user ID or workstation ID is
    // compared only up to 20 or 15 characters.
    EXPECT_EQ(through.fieldByName(QStringLiteral("User ID")).asString(), TDM::GetUserID().left(kListUserIDWidth));
    EXPECT_EQ(through.fieldByName(QStringLiteral("Workstation ID")).asString(),
              TDM::GetWorkstationID().left(kListWorkstationIDWidth));
    const double updated = through.fieldByName(QStringLiteral("Date Last Updated")).asFloat();
    // The stamp must fall between the times read just before and just after the post.
    EXPECT_GE(updated, before);
    EXPECT_LE(updated, after);

    // A new entry, dormant or not, through the full table.
    appendRow(*p.full, requiredValues(c.list, QStringLiteral("K3")));
    Values dormantEntry = requiredValues(c.list, QStringLiteral("K4"));
    dormantEntry.emplace_back(p.dormant, true);
    appendRow(*p.full, dormantEntry);
    EXPECT_TRUE(p.full->fieldByName(p.dormant).asBoolean()) << "a dormant flag that is set stays set";

    p.view->refresh();
    EXPECT_TRUE(p.view->locate(p.key, {QStringLiteral("K2")}));
    // K3 appears in the view only because its unset flag was stored as false.
    EXPECT_TRUE(p.view->locate(p.key, {QStringLiteral("K3")}));
    EXPECT_FALSE(p.view->locate(p.key, {QStringLiteral("K4")})) << "the view leaves dormant entries out";
}

INSTANTIATE_TEST_SUITE_P(Lists, StampTest,
                         ::testing::Values(StampCase{List::Employees, false}, StampCase{List::Employees, true},
                                           StampCase{List::Departments, false}, StampCase{List::Departments, true},
                                           StampCase{List::Locations, false}, StampCase{List::Locations, true},
                                           StampCase{List::WorkClasses, false}, StampCase{List::WorkClasses, true},
                                           StampCase{List::JobTitles, false}, StampCase{List::JobTitles, true}),
                         [](const auto& info) {
                             return std::string(nameOf(info.param.list)) +
                                    (info.param.throughView ? "ThroughView" : "ThroughFullTable");
                         });

TEST_F(ListModulesTest, ARefusedPostReachesTheWriterWithTheRowStillPending)
{
    appendRow(DeptDM->Dept, requiredValues(List::Departments, QStringLiteral("D1")));
    // A second D1 is added while the first one is already stored, so the post breaks the primary
    // key.
    DeptDM->Dept.append();
    DeptDM->Dept.fieldByName(QStringLiteral("Department ID")).setValue(QStringLiteral("D1"));
    DeptDM->Dept.fieldByName(QStringLiteral("Description")).setValue(QStringLiteral("Twice"));
    EXPECT_EQ(errorCode([] { DeptDM->Dept.post(); }), engine::KeyViolation);
    // The refused row stays in insert mode with its values, so the writer can correct it and post
    // again.
    EXPECT_EQ(DeptDM->Dept.state(), engine::DataSet::State::Insert);
    DeptDM->Dept.fieldByName(QStringLiteral("Description")).clear();
    // Clearing the description turns the next refusal into a missing required value.
    EXPECT_EQ(errorCode([] { DeptDM->Dept.post(); }), engine::RequiredValue);
    // The pending row is cancelled, so the table is not left in insert mode.
    DeptDM->Dept.cancel();
}

// ---------------------------------------------------------------------------
// A new employee.

TEST_F(ListModulesTest, ANewEmployeeIsNeitherDormantNorExemptAndMayOverride)
{
    engine::Table& empl = EmplDM->Empl;
    empl.append();
    // The three override flags start out true, while dormant, Bastide user and exempt from
    // overtime start out false; none of them may be null.
    const std::map<QString, bool> defaults{{QStringLiteral("Employee Dormant"), false},
                                           {QStringLiteral("Quorvane Bastide User"), false},
                                           {QStringLiteral("Employee Exempt from OT"), false},
                                           {QStringLiteral("Can Override Dept"), true},
                                           {QStringLiteral("Can Override Location"), true},
                                           {QStringLiteral("Can Override Work Class"), true}};
    for (const auto& [field, value] : defaults) {
        EXPECT_FALSE(empl.fieldByName(field).isNull()) << field.toStdString() << " on the new row";
        EXPECT_EQ(empl.fieldByName(field).asBoolean(), value) << field.toStdString() << " on the new row";
    }
    for (const auto& [field, value] : requiredValues(List::Employees, QStringLiteral("E1")))
        empl.fieldByName(field).setValue(value);
    empl.post();

    // A raw read, done after the post, confirms that the defaults were stored and were not only
    // shown on the new row.
    auto raw = rawConnection();
    engine::Table stored(*raw);
    stored.setTableName(QStringLiteral("Empl"));
    stored.open();
    ASSERT_TRUE(stored.locate(QStringLiteral("Employee ID"), {QStringLiteral("E1")}));
    for (const auto& [field, value] : defaults) {
        EXPECT_FALSE(stored.fieldByName(field).isNull()) << field.toStdString() << " as stored";
        EXPECT_EQ(stored.fieldByName(field).asBoolean(), value) << field.toStdString() << " as stored";
    }
}

// ---------------------------------------------------------------------------
// The fields as the grids, the column chooser and the edit dialogs show them.

struct LayoutCase {
    List list;
    QStringList columns;   // in the grids' order
    QStringList hidden;    // columns not shown until the chooser shows them
    QStringList required;  // marked required
    friend void PrintTo(const LayoutCase& c, std::ostream* os) { *os << nameOf(c.list); }
};

class FieldLayoutTest : public ListModulesTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(FieldLayoutTest, FullTableAndViewOfferTheColumnsInTheirOrder)
{
    const LayoutCase& c = GetParam();
    const ListParts p = partsOf(c.list);
    for (engine::Table* table : {p.full, p.view}) {
        SCOPED_TRACE(table == p.full ? "full table" : "dormant view");
        EXPECT_EQ(columnsOf(*table), c.columns);
        for (const auto& field : table->fields()) {
            const QString name = field->name();
            // A field is visible only when it is one of the columns and is not among those hidden
            // until the chooser shows them; any field outside the column list, such as the
            // employee password, stays invisible.
            EXPECT_EQ(field->visible, c.columns.contains(name) && !c.hidden.contains(name)) << name.toStdString();
            // The required mark must match exactly, so a field marked required that is not in the
            // list fails as well.
            EXPECT_EQ(field->requiredMark, c.required.contains(name)) << name.toStdString();
        }
    }
}

// Departments and locations hide the dormant flag and the stamps until the chooser shows them, and
// job titles mark no field as required.
INSTANTIATE_TEST_SUITE_P(
    Lists, FieldLayoutTest,
    ::testing::Values(
        LayoutCase{List::Employees,
                   {"Employee ID", "Employee Name", "SSN", "Pay Period", "Default Location", "Default Department",
                    "Default Work Class", "Date Last Updated", "User ID", "Workstation ID", "Can Override Dept",
                    "Can Override Location", "Can Override Work Class", "Employee Dormant", "Clock In Time",
                    "Clock Out Time", "Limit Hours", "Quorvane Bastide User", "Employee Exempt from OT",
                    "Job Title ID"},
                   {},
                   {"Employee ID", "Employee Name"}},
        LayoutCase{List::Departments,
                   {"Department ID", "Description", "Department Dormant", "Workstation ID", "User ID",
                    "Date Last Updated"},
                   {"Department Dormant", "Workstation ID", "User ID", "Date Last Updated"},
                   {"Department ID", "Description"}},
        LayoutCase{List::Locations,
                   {"Location ID", "Description", "Location Dormant", "Workstation ID", "User ID",
                    "Date Last Updated"},
                   {"Location Dormant", "Workstation ID", "User ID", "Date Last Updated"},
                   {"Location ID"}},
        LayoutCase{List::WorkClasses,
                   {"Work Class ID", "Description", "Work Class Type", "Work Class Dormant", "Workstation ID",
                    "User ID", "Date Last Updated", "Shift", "Earnings Code", "Rate Code", "User Field 1",
                    "User Field 2"},
                   {},
                   {"Work Class ID"}},
        LayoutCase{List::JobTitles,
                   {"Job Title ID", "Job Title", "Job Description", "Job Title Dormant", "Workstation ID", "User ID",
                    "Date Last Updated"},
                   {},
                   {}}),
    [](const auto& info) { return std::string(nameOf(info.param.list)); });

TEST_F(ListModulesTest, EmployeeFieldsCarryTheirLabelsFlagsAndFormats)
{
    // The full table and the view are checked in the same way, since screens may bind to either
    // one.
    for (engine::Table* table : {&EmplDM->Empl, &EmplDM->EmplDormantFiltered}) {
        const auto label = [&](const char* name) { return table->fieldByName(QString::fromLatin1(name)).displayLabel; };
        const auto values = [&](const char* name) { return table->fieldByName(QString::fromLatin1(name)).displayValues; };
        EXPECT_EQ(label("Can Override Dept"), QStringLiteral("Dept OR?"));
        EXPECT_EQ(label("Can Override Location"), QStringLiteral("OR Loc?"));
        EXPECT_EQ(label("Can Override Work Class"), QStringLiteral("OR W/C?"));
        EXPECT_EQ(label("Employee Name"), QStringLiteral("Employee Name"));
        for (const char* flag : {"Can Override Dept", "Can Override Location", "Can Override Work Class",
                                 "Employee Dormant"})
            EXPECT_EQ(values(flag), QStringLiteral("Y;N")) << flag;
        EXPECT_EQ(values("Quorvane Bastide User"), QString());
        EXPECT_EQ(table->fieldByName(QStringLiteral("Clock In Time")).displayFormat, QStringLiteral("hh:nn AM/PM"));
        EXPECT_EQ(table->fieldByName(QStringLiteral("Clock Out Time")).displayFormat, QStringLiteral("hh:nn AM/PM"));
        EXPECT_EQ(table->fieldByName(QStringLiteral("Employee Name")).displayWidth, 35);

        const engine::Field& password = table->fieldByName(QStringLiteral("Employee Password"));
        EXPECT_FALSE(password.visible);
        // A display index of -1 keeps the password field out of the grids and out of the column
        // chooser.
        EXPECT_EQ(password.displayIndex, -1) << "never offered as a column";
    }
    EXPECT_EQ(DeptDM->Dept.fieldByName(QStringLiteral("Department Dormant")).displayValues, QStringLiteral("Y;N"));
    EXPECT_EQ(JobDM->Job.fieldByName(QStringLiteral("Job Title Dormant")).displayValues, QString());
}

TEST_F(ListModulesTest, WhatTheColumnChooserMadeOfTheFieldsOutlivesReopening)
{
    engine::Field& ssn = EmplDM->Empl.fieldByName(QStringLiteral("SSN"));
    engine::Field& name = EmplDM->Empl.fieldByName(QStringLiteral("Employee Name"));
    ssn.visible = false;
    // Swapping the display indexes puts SSN where Employee Name was, and the reverse.
    std::swap(ssn.displayIndex, name.displayIndex);

    DM->CloseAllTables();
    ASSERT_TRUE(DM->OpenAllTables());
    EXPECT_FALSE(EmplDM->Empl.fieldByName(QStringLiteral("SSN")).visible);
    // After reopening, the first three columns show the swapped order.
    EXPECT_EQ(columnsOf(EmplDM->Empl).mid(0, 3),
              QStringList({QStringLiteral("Employee ID"), QStringLiteral("SSN"), QStringLiteral("Employee Name")}));
    EXPECT_EQ(EmplDM->Empl.fieldByName(QStringLiteral("Employee Password")).displayIndex, -1);
}

TEST_F(ListModulesTest, ATableWithoutAPersistentFieldIsNotOpened)
{
    DM->CloseAllTables();
    {
        auto raw = rawConnection();
        // Wc is replaced by a table that has only the work class ID, so every other field the
        // module expects is missing.
        raw->dropTable(QStringLiteral("Wc"));
        engine::TableDef def;
        def.name = QStringLiteral("Wc");
        engine::FieldDef id;
        id.name = QStringLiteral("Work Class ID");
        id.size = 12;
        def.fields = {id};
        def.primaryKey.fields = {QStringLiteral("Work Class ID")};
        raw->createTable(def);
    }
    m_responder.expectMessage(kRequiredFilesMessage, ui::IDOK);
    // Opening fails and shows the required-files message instead of opening the table with fields
    // missing.
    EXPECT_FALSE(DM->OpenAllTables());
    EXPECT_FALSE(WCDM->WC.isActive());
    // Neither the table nor its view is left active after the failed open.
    EXPECT_FALSE(WCDM->WCDormantFiltered.isActive());
}

// ---------------------------------------------------------------------------
// Repair progress.

TEST_F(ListModulesTest, RepairProgressOfAListTableMovesTheUtilitiesBar)
{
    struct Case {
        const char* table;
        // The handler is called with the step text and the percentage as a short, since that is
        // the type the module handlers take.
        std::function<void(const QString&, short)> handler;
    };
    const Case cases[] = {
        {"Empl", [](const QString& step, short pct) { EmplDM->EmplRepairProgress(&EmplDM->Empl, step, pct); }},
        {"Dept", [](const QString& step, short pct) { DeptDM->DeptRepairProgress(&DeptDM->Dept, step, pct); }},
        {"Loc", [](const QString& step, short pct) { LocDM->LocRepairProgress(&LocDM->Loc, step, pct); }},
        {"Wc", [](const QString& step, short pct) { WCDM->WCRepairProgress(&WCDM->WC, step, pct); }},
        {"Memo", [](const QString& step, short pct) { MemoDM->MemoRepairProgress(&MemoDM->Memo, step, pct); }},
    };
    // The tables are closed before the repairs run.
    DM->CloseAllTables();
    for (const Case& c : cases) {
        std::vector<int> bar;
        // Each case collects the percentages that reach the progress target, so the target is
        // replaced for every table.
        SetRepairProgressTarget([&](int percent) { bar.push_back(percent); });
        DM->DB.repairTable(QString::fromLatin1(c.table),
                           [&](const QString& step, int percent) { c.handler(step, short(percent)); });
        ASSERT_FALSE(bar.empty()) << c.table;
        // The bar must end at 100, so a repair that completes also leaves the bar full.
        EXPECT_EQ(bar.back(), 100) << c.table;
    }
}

}  // namespace
