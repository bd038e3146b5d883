// The memo list on real files: adding texts (cut, duplicates dropped in silence, also
// when another workstation, a separate process, added the same text), and emptying the
// list after a confirmation.

#include <functional>
#include <ostream>

#include "data_fixture.h"
#include "support/engine_peer_driver.h"
#include "platform/engine/query.h"
#include "platform/ui/message_box.h"

namespace {

// Compared exactly through Eq, so any change to the question text in the module under test fails
// the reset tests.
const QString kQuestion = QStringLiteral("Delete previously saved memos from lookup list?");
const QString kEmptied = QStringLiteral("Memo lookup list has been emptied.");
const QString kNotEmptied = QStringLiteral("Memo lookup list was not emptied.");
constexpr unsigned kConfirmFlags = 0x114;

class MemoModuleTest : public DataModulesTest {
protected:
    // The order matters: the base setup runs first, then a fresh database is created, and only
    // then are the modules loaded and opened, so each test starts from an empty, open memo table.
    void SetUp() override
    {
        DataModulesTest::SetUp();
        createDatabase();
        loadAndOpen();
    }

    // The texts as stored, read afresh, in the list's order.
    static QStringList storedMemos()
    {
        // Reads through the connection rather than the memo table, so it sees what was committed.
        // The descending sort gives, for example, Training, Lunch, Doctor, and lowercase lunch
        // before LUNCH.
        engine::Query query(DM->DB);
        query.setSql(QStringLiteral("SELECT \"Memo\" FROM \"Memo\" ORDER BY \"Memo\" DESC"));
        query.open();
        QStringList texts;
        for (query.first(); !query.eof(); query.next()) texts << query.field(0).asString();
        return texts;
    }

    std::unique_ptr<qctest::EnginePeer> startPeer()
    {
        // Starts the other workstation as a separate process on the same data path and with the
        // same table password.
        return std::make_unique<qctest::EnginePeer>(dataPath(), TSettingsForm::TablePassword());
    }
};

// The texts in added are passed to AddMemo in order. The stored list is the expected table content
// in the descending order of storedMemos.
struct AddCase {
    const char* name;
    QStringList added;
    QStringList stored;
    // Lets googletest show the case name instead of the raw bytes of the struct.
    friend void PrintTo(const AddCase& c, std::ostream* os) { *os << c.name; }
};

class AddMemoTest : public MemoModuleTest, public ::testing::WithParamInterface<AddCase> {};

TEST_P(AddMemoTest, StoresEachTextOnceWithoutAWord)
{
    for (const QString& text : GetParam().added) MemoDM->AddMemo(text);  // the responder fails any box
    EXPECT_EQ(storedMemos(), GetParam().stored);
    EXPECT_FALSE(MemoDM->Memo.isEditing()) << "no row is left pending";
}

// The 39-character dock text keeps its first 35 characters, which end at "do". Dock 4 and dock 5
// are therefore one key, and only one row is stored.
INSTANTIATE_TEST_SUITE_P(
    Texts, AddMemoTest,
    ::testing::Values(
        AddCase{"OneText", {"Lunch"}, {"Lunch"}},
        AddCase{"CutTo35Characters",
                {"Delivery to the north warehouse, dock 4"},
                {"Delivery to the north warehouse, do"}},
        AddCase{"ADuplicateIsDroppedAndTheNextTextStillAdded",
                {"Lunch", "Training", "Lunch", "Doctor"},
                {"Training", "Lunch", "Doctor"}},
        AddCase{"TextsThatDifferOnlyBeyond35AreOne",
                {"Delivery to the north warehouse, dock 4", "Delivery to the north warehouse, dock 5"},
                {"Delivery to the north warehouse, do"}},
        AddCase{"CaseMakesAnotherText", {"lunch", "LUNCH"}, {"lunch", "LUNCH"}},
        AddCase{"BlankTextsAreNoMemos", {"", "   ", "Lunch"}, {"Lunch"}}),
    [](const auto& info) { return std::string(info.param.name); });

// An add made while the tables are closed leaves nothing behind, even after they are opened again.
TEST_F(MemoModuleTest, AnAddWhileTheTableIsClosedIsDroppedToo)
{
    MemoDM->CloseTables();
    MemoDM->AddMemo(QStringLiteral("Lunch"));
    MemoDM->OpenTables();
    EXPECT_EQ(storedMemos(), QStringList());
}

struct ResetCase {
    const char* name;
    QStringList before;
    // This is the button the responder returns to the question. The outcome message must match the
    // answer.
    int answer;
    QString outcome;
    QStringList after;
    friend void PrintTo(const ResetCase& c, std::ostream* os) { *os << c.name; }
};

class ResetMemoListTest : public MemoModuleTest, public ::testing::WithParamInterface<ResetCase> {};

TEST_P(ResetMemoListTest, EmptiesTheListOnlyOnYesAndTellsWhichWayItWent)
{
    const ResetCase& c = GetParam();
    for (const QString& text : c.before) MemoDM->AddMemo(text);
    // Expects the question with its flags first, answered with c.answer. The outcome message
    // follows with flags 0 and is answered with OK.
    m_responder.expectMessage(::testing::Eq(kQuestion), c.answer, kConfirmFlags);
    m_responder.expectMessage(::testing::Eq(c.outcome), ui::IDOK, 0u);

    MemoDM->ResetMemoList();
    EXPECT_EQ(storedMemos(), c.after);
    // A current row exists only if rows remain, so the open table must reflect the reset rather
    // than its earlier rows.
    EXPECT_EQ(MemoDM->Memo.hasCurrentRow(), !c.after.isEmpty()) << "the table shows what is stored";
    // The last box shown is the outcome message, so its caption is the one checked.
    EXPECT_EQ(m_responder.shown().back().caption, QStringLiteral("System Message"));
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ResetMemoListTest,
    ::testing::Values(ResetCase{"No", {"Lunch", "Doctor"}, ui::IDNO, kNotEmptied, {"Lunch", "Doctor"}},
                      ResetCase{"Yes", {"Lunch", "Doctor"}, ui::IDYES, kEmptied, {}},
                      ResetCase{"YesOnAnEmptyList", {}, ui::IDYES, kEmptied, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Another workstation.

TEST_F(MemoModuleTest, TwoWorkstationsAddingOneTextStoreItOnce)
{
    auto peer = startPeer();
    peer->ok({QStringLiteral("open Memo")});

    // The other workstation first: this one's add is dropped without a word.
    peer->ok({QStringLiteral("append"), QStringLiteral("set Memo=Lunch"), QStringLiteral("post")});
    // The peer has already posted Lunch, so this add meets an existing key and is dropped. The
    // responder would fail the test if a box appeared.
    MemoDM->AddMemo(QStringLiteral("Lunch"));
    // This workstation first: the other one's add fails on the key.
    MemoDM->AddMemo(QStringLiteral("Doctor"));
    // There is one answer per command, so answers[2] belongs to the post. The cancel discards the
    // rejected row, so the peer keeps no pending insert.
    const QStringList answers =
        peer->run({QStringLiteral("append"), QStringLiteral("set Memo=Doctor"), QStringLiteral("post"),
                   QStringLiteral("cancel")});
    EXPECT_EQ(qctest::EnginePeer::codeOf(answers[2]), engine::KeyViolation) << answers[2].toStdString();

    EXPECT_EQ(storedMemos(), QStringList({QStringLiteral("Lunch"), QStringLiteral("Doctor")}));
    // The peer's count sees both rows, although each workstation stored only one of them.
    EXPECT_EQ(peer->step(QStringLiteral("count")), QStringLiteral("ok 2"));
}

TEST_F(MemoModuleTest, EmptyingTheListRemovesTheTextsOfEveryWorkstation)
{
    auto peer = startPeer();
    peer->ok({QStringLiteral("open Memo"), QStringLiteral("append"), QStringLiteral("set Memo=From the shop floor"),
              QStringLiteral("post")});
    MemoDM->AddMemo(QStringLiteral("Lunch"));
    m_responder.expectMessage(::testing::Eq(kQuestion), ui::IDYES, kConfirmFlags);
    m_responder.expectMessage(::testing::Eq(kEmptied), ui::IDOK, 0u);

    MemoDM->ResetMemoList();
    // The reset removed the peer's row as well as this workstation's Lunch.
    EXPECT_EQ(peer->step(QStringLiteral("count")), QStringLiteral("ok 0"));
    // Lunch can be posted again because the emptied table no longer holds its key. The refresh is
    // needed before this workstation's table shows the peer's row.
    peer->ok({QStringLiteral("append"), QStringLiteral("set Memo=Lunch"), QStringLiteral("post")});
    MemoDM->Memo.refresh();
    EXPECT_EQ(MemoDM->Memo.fieldByName(QStringLiteral("Memo")).asString(), QStringLiteral("Lunch"));
}

}  // namespace
