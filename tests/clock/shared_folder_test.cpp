// A data folder shared by two users of one group (mode 2770, set-group-ID, as the
// README tells), each with the strictest umask: each user is a process of its own
// under an id of its own, running the program's creation, clock events, backup and
// restore, killed at chosen steps; the other user goes on after it.

#include <QDir>
#include <QFile>
#include <optional>

#include <sys/stat.h>

#include "support/engine_peer_driver.h"
#include "support/other_user.h"

namespace {

constexpr const char* kTrxPeer = TRX_PEER;
constexpr const char* kUtilitiesPeer = UTILITIES_PEER;
constexpr const char* kSettingsPeer = SETTINGS_PEER;

class SharedFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0) GTEST_SKIP() << "only the superuser can run processes under other ids";
        ASSERT_TRUE(m_shared.ready());
    }

    // A peer program of the user on the shared folder.
    std::unique_ptr<qctest::EnginePeer> peer(const char* program, const qctest::OtherUser& user)
    {
        return std::make_unique<qctest::EnginePeer>(QString::fromLatin1(program), QStringList{m_shared.data()},
                                                    [&user](QProcess& process) { qctest::runAs(process, user); });
    }

    // The database made by the data-folder dialog's creation, run by that user.
    void create(const qctest::OtherUser& user) { EXPECT_EQ(peer(kUtilitiesPeer, user)->step("create"), "ok"); }

    // Opens what the first user made to the group by hand, as an administrator would:
    // what is tested next is no longer in the way.
    void openToTheGroupByHand()
    {
        for (const QString& name : m_shared.filesClosedToTheGroup()) {
            const QByteArray path = QFile::encodeName(m_shared.data() + name);
            struct stat info {};
            ASSERT_EQ(::stat(path.constData(), &info), 0);
            ASSERT_EQ(::chown(path.constData(), info.st_uid, qctest::SharedGroupFolder::kGroup), 0);
            ASSERT_EQ(::chmod(path.constData(), (info.st_mode & 07777) | 0660), 0);
        }
    }

    // A database the first user made, set right by hand, for a test of what comes next.
    std::pair<const qctest::OtherUser&, const qctest::OtherUser&> createdByTheFirstUserAndOpenedToTheGroup()
    {
        create(m_shared.first);
        openToTheGroupByHand();
        return {m_shared.first, m_shared.second};
    }

    // One clock-in of the employee by the user, as the clock screen stores it.
    QString clockIn(const qctest::OtherUser& user, const QString& employee, int day)
    {
        return peer(kTrxPeer, user)->step(QStringLiteral("clock-in %1 %2").arg(employee).arg(45000 + day));
    }

    QStringList leftInFolder(const QString& pattern) const
    {
        return QDir(m_shared.data()).entryList({pattern}, QDir::AllEntries | QDir::Hidden | QDir::System);
    }

    qctest::SharedGroupFolder m_shared;
};

// What one user makes the other opens: the new database, the tables after clock
// events, the shared settings, the tables a restore put in place; and each goes on
// clocking after the other.
TEST_F(SharedFolderTest, WhatEitherUserMakesTheOtherOpensAndWrites)
{
    const auto& first = m_shared.first;
    const auto& second = m_shared.second;
    create(first);
    EXPECT_EQ(m_shared.filesClosedToTheGroup(), QStringList()) << "after the creation";
    EXPECT_EQ(clockIn(second, "E1", 0), "ok");
    EXPECT_EQ(clockIn(first, "E2", 0), "ok");
    EXPECT_EQ(peer(kSettingsPeer, first)->step("supervisor-password BOSS"), "ok");
    EXPECT_EQ(peer(kSettingsPeer, second)->step("supervisor-password CHIEF"), "ok");
    EXPECT_EQ(m_shared.filesClosedToTheGroup(), QStringList()) << "after the clock events and the settings";

    // A backup is its maker's file, as anything made outside the data folder.
    const QString archive = m_shared.backups() + QStringLiteral("B1.zip");
    {
        auto utilities = peer(kUtilitiesPeer, second);
        EXPECT_EQ(utilities->step("utilities"), "ok held");
        EXPECT_EQ(utilities->step("backup " + archive), "ok Backup complete.");
    }
    EXPECT_EQ(clockIn(first, "E3", 1), "ok");
    {
        auto utilities = peer(kUtilitiesPeer, second);
        EXPECT_EQ(utilities->step("utilities"), "ok held");
        EXPECT_EQ(utilities->step("restore " + archive + " 0"), "ok Restore complete.");
    }
    EXPECT_EQ(m_shared.filesClosedToTheGroup(), QStringList()) << "after the restore";
    EXPECT_EQ(clockIn(first, "E3", 2), "ok") << "the restored tables are written by the other user";
    EXPECT_EQ(clockIn(second, "E4", 2), "ok");
}

// A restore that one user's workstation could not finish (killed once its journal
// was written) is finished by the other user's next start, who clocks on.
TEST_F(SharedFolderTest, ARestoreKilledHalfWayIsFinishedByTheOtherUser)
{
    const auto& [first, second] = createdByTheFirstUserAndOpenedToTheGroup();
    const QString archive = m_shared.backups() + QStringLiteral("B1.zip");
    {
        auto utilities = peer(kUtilitiesPeer, first);
        EXPECT_EQ(utilities->step("utilities"), "ok held");
        EXPECT_EQ(utilities->step("backup " + archive), "ok Backup complete.");
        // "staged", then the journal: killed as the first file is to be replaced.
        EXPECT_EQ(utilities->stepOrDeath("restore " + archive + " 2"), std::nullopt);
    }
    ASSERT_EQ(leftInFolder(".replace.journal"), QStringList(".replace.journal"));
    EXPECT_EQ(clockIn(second, "E1", 0), "ok");
    EXPECT_EQ(leftInFolder(".replace*"), QStringList()) << "finished and cleared";
    EXPECT_EQ(m_shared.filesClosedToTheGroup(), QStringList());
    EXPECT_EQ(clockIn(first, "E2", 0), "ok");
}

// A clock event over two table files (the punch and its log row) killed at its
// point of no return leaves hot journals and the commit's super-journal; the other
// user's next clock event plays them back and is stored.
TEST_F(SharedFolderTest, ACommitKilledHalfWayIsPlayedBackByTheOtherUser)
{
    const auto& [first, second] = createdByTheFirstUserAndOpenedToTheGroup();
    {
        auto station = peer(kTrxPeer, first);
        station->ok({"logging on", "die-in-commit"});
        EXPECT_EQ(station->stepOrDeath("clock-in E1 45000"), std::nullopt);
    }
    ASSERT_EQ(leftInFolder(".engine.db-mj*").size(), 1) << leftInFolder("*").join(' ').toStdString();
    EXPECT_EQ(leftInFolder("*-journal").size(), 2);
    EXPECT_EQ(m_shared.filesClosedToTheGroup(), QStringList()) << "the journals and the super-journal";
    {
        auto station = peer(kTrxPeer, second);
        EXPECT_EQ(station->step("logging on"), "ok");
        EXPECT_EQ(station->step("clock-in E2 45000"), "ok");
        EXPECT_EQ(station->step("open-row E1"), "ok none") << "the killed clock-in was rolled back";
    }
    EXPECT_EQ(leftInFolder("*-journal"), QStringList());
}

// The utilities on a folder this user may read but not write say why: the system's
// reason for the lock file they cannot make, not other workstations' tables.
TEST_F(SharedFolderTest, TheUtilitiesOnAFolderTheUserCannotWriteGiveTheSystemsReason)
{
    const auto& first = m_shared.first;
    const auto& second = m_shared.second;
    create(first);
    EXPECT_EQ(peer(kUtilitiesPeer, first)->step("open"), "ok") << "every table's lock file made";
    openToTheGroupByHand();
    const QString folder = m_shared.data();
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 02750), 0);
    struct Case {
        bool tableLocksThere;
        QString message;
    };
    const Case cases[] = {
        {true, QStringLiteral("The lock file %1KVD.lck cannot be opened: permission denied.  Every user of the program "
                              "needs to be able to read and write the data folder and its files.")
                   .arg(folder)},
        {false, QStringLiteral("The data folder %1 cannot be written: permission denied.  Nothing was stored.  Every "
                               "user of the program needs to be able to read and write there.")
                    .arg(folder)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tableLocksThere);
        if (!c.tableLocksThere) {
            for (const QString& name : leftInFolder(".*.DAT.lck")) {
                ASSERT_TRUE(QFile::remove(folder + name));
            }
        }
        auto utilities = peer(kUtilitiesPeer, second);
        EXPECT_EQ(utilities->step("utilities"), "ok refused");
        EXPECT_EQ(utilities->step("last"), "ok " + c.message);
    }
}

}  // namespace
