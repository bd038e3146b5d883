/*
 * Drives the data-path dialog TDataPathForm from start to finish and checks what it leaves on
 * disk. Each dialog test runs Execute under a ModalDialogDriver whose callback plays the user,
 * while the fixture's responder answers and records every message box. The tests check which
 * folders are refused, accepted or created, what reaches the workstation file's "DP" key and
 * SettingsForm->DataPath, and that a refused or failed folder keeps every byte it had. The tests
 * at the end start separate create_peer processes on one folder, kill them or run two at once.
 * They then check that SettleCreation and CheckDatabaseFiles always leave a whole database or
 * none.
 */
#include <sys/stat.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>
#include <map>

#include "data/DataPathUnit.h"
#include "data_fixture.h"
#include "platform/ui/message_box.h"
#include "support/read_only_folder.h"
#include "support/help_capture.h"
#include "support/modal_dialog_driver.h"
#include "support/real_dialogs.h"

namespace {

// The exact texts the dialog must show. expectMessage compares against these, so a change of
// wording in the dialog has to be repeated here, down to the double spaces.
const QString kBlank = QStringLiteral(
    "Database creation cannot proceed with a blank pathname.  Please specify a valid pathname or cancel.");
const QString kRestart =
    QStringLiteral("Changes to data path do not take effect until you exit the Quorvane program.");
const QString kPartial = QStringLiteral(
    "0004 - The selected folder contains only a portion of the required database. Please select a folder that has "
    "a complete database you wish to use, or an empty folder in which to create a new database.");
const QString kCreated = QStringLiteral(
    "Database created successfully.  Please go to 'Settings' and select the features you wish to use.");
const QString kFailed = QStringLiteral("Database creation failed.");
const QString kNotWritten = QStringLiteral(
    "0005 - Data path information could not be written.  You may not have sufficient access rights to the Program "
    "Files folder.  Please login as an administrator and try again.  IMPORTANT:  ALL USERS MUST HAVE FULL "
    "READ/WRITE ACCESS TO THE DATA FILES ON THE SPECIFIED PATHNAME.");

// The nine files of a complete database, written in the order QStringList::sort gives them
// ("TRX.DAT" before "TRXHIST.DAT", because '.' sorts before 'H'). This lets dataFiles() be
// compared with this list directly.
const QStringList kNineFiles = {"DEPT.DAT", "EMPL.DAT",    "JOB.DAT",    "LOC.DAT", "MEMO.DAT",
                                "TRX.DAT",  "TRXHIST.DAT", "TRXLOG.DAT", "WC.DAT"};

// Every entry of a folder with its content ("<dir>" for folders), hidden ones included.
std::map<QString, QByteArray> folderContent(const QString& folder)
{
    // A map keyed by entry name, so two snapshots of one folder compare with ==. A file that
    // cannot be opened still appears, with "?" as its content.
    std::map<QString, QByteArray> content;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        QFile file(dir.filePath(name));
        // A subfolder is recorded only by the marker, so a change inside it does not show up in a
        // comparison of two snapshots.
        content[name] = QFileInfo(file).isDir() ? QByteArray("<dir>")
                                                 : (file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("?"));
    }
    return content;
}

void writeFile(const QString& path, const QByteArray& content)
{
    // Parent folders are made first, so a path such as "part/EMPL.DAT" needs no mkpath of its own.
    // ASSERT in a void helper returns only from the helper, and the calling test goes on.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QStringList dataFiles(const QString& folder)
{
    // Sorted so the result can be compared with kNineFiles. An empty list comes back for a folder
    // that does not exist.
    QStringList files = QDir(folder).entryList({QStringLiteral("*.DAT")}, QDir::Files);
    files.sort();
    return files;
}

// Fixture for the dialog tests. It reuses DataModulesTest's folder, settings and responder, and
// owns the form every test drives.
class DataPathTest : public DataModulesTest {
protected:
    void SetUp() override
    {
        DataModulesTest::SetUp();
        // Points the global DataPathForm at this fixture's form, so anything reached through that
        // global acts on m_form.
        DataPathForm = &m_form;
    }

    // The caption check runs over every dialog the responder recorded during the test, folder
    // pickers excluded, before the base class tears the folder and settings down.
    void TearDown() override
    {
        // Every message of the dialog is a system message.
        for (const auto& shown : m_responder.shown())
            if (shown.kind == qctest::DialogKind::Message) {
                EXPECT_EQ(shown.caption, QStringLiteral("System Message"));
            }
        DataModulesTest::TearDown();
    }

    template <class T>
    T* child(const char* name)
    {
        // Looks the widget up by object name. EXPECT rather than ASSERT is used so the helper can
        // return a value; a missing name is reported by its name.
        T* widget = m_form.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QLineEdit* pathName() { return child<QLineEdit>("PathName"); }
    void click(const char* button) { child<QAbstractButton>(button)->click(); }

    // Runs the dialog; the action plays the user's part while it is shown. A dialog
    // the action leaves open is cancelled.
    int runDialog(const QString& path, const std::function<void()>& action)
    {
        // The callback runs once the form is shown modally. It checks that the dialog shown is
        // this form, runs the action, then presses CloseButton if the form is still up, so that
        // Execute always returns.
        qctest::ModalDialogDriver driver([&](QWidget* dialog) {
            EXPECT_EQ(dialog, &m_form);
            action();
            if (m_form.isVisible()) click("CloseButton");
        });
        // Execute blocks until the form closes. The tests expect 1 when a folder was accepted or
        // created, and 2 when it was refused or cancelled.
        const int result = m_form.Execute(path);
        // done() confirms the callback really ran. Without this check, a dialog that never
        // appeared would pass unnoticed.
        EXPECT_TRUE(driver.done());
        return result;
    }

    int typeAndPressOk(const QString& text, const QString& path = QString())
    {
        return runDialog(path, [&] {
            pathName()->setText(text);
            click("OKButton");
        });
    }

    // Builds a complete database the same way creation does, with the settings' table password.
    // The folder and case tests use it as the "already holds a database" situation.
    static void makeDatabase(const QString& folder)
    {
        ASSERT_TRUE(QDir().mkpath(folder));
        engine::Database db;
        db.setDirectory(folder);
        db.open();
        RunDatabaseCreationScript(db, TSettingsForm::TablePassword());
    }

    // The "DP" key of the workstation file; "<none>" when absent.
    static QString workstationDataPath()
    {
        ini::IniFile file(TSettingsForm::WorkstationFileName());
        file.load();
        if (!file.hasKey(QStringLiteral("QVNE"), QStringLiteral("DP"))) return QStringLiteral("<none>");
        return file.readString(QStringLiteral("QVNE"), QStringLiteral("DP"));
    }

    TDataPathForm m_form;
};

TEST_F(DataPathTest, OkTakesCreatesOrRefusesByWhatTheFolderHolds)
{
    // Refused returns 2 and writes nothing. Accepted keeps an existing database and sets
    // SettingsForm->DataPath. Created builds a new database and leaves DataPath to the caller.
    enum Outcome { Refused, Accepted, Created };
    struct Case {
        const char* name;
        std::function<void(const QString& base)> prepare;
        QString typed;  // relative names are taken in the test's folder
        QStringList messages;
        Outcome outcome;
        // When false, the workstation file lies under a regular file, so it cannot be written and
        // the dialog shows kNotWritten.
        bool programFolderWritable = true;
    };
    // Each case lists the messages it expects, and each is answered with OK. For a read-only
    // program folder, the write failure comes after kCreated for a new database, but before
    // kRestart for an existing one.
    const Case cases[] = {
        {"blank path", {}, QStringLiteral("  "), {kBlank}, Refused},
        {"complete database", [](const QString& base) { makeDatabase(base + "full"); }, QStringLiteral("full"),
         {kRestart}, Accepted},
        {"EMPL.DAT alone", [](const QString& base) { writeFile(base + "part/EMPL.DAT", "x"); },
         QStringLiteral("part/"), {kPartial}, Refused},
        {"part of a database under other cases",
         [](const QString& base) {
             // Two of the nine names in other letter cases still make a partial database, so the
             // folder is refused just like EMPL.DAT alone.
             writeFile(base + "lower/empl.dat", "x");
             writeFile(base + "lower/Trx.Dat", "y");
         },
         QStringLiteral("lower"), {kPartial}, Refused},
        {"missing folder and parents", {}, QStringLiteral("new/a/b"), {kCreated}, Created},
        {"folder without data files", [](const QString& base) { writeFile(base + "docs/readme.txt", "keep"); },
         QStringLiteral("docs"), {kCreated}, Created},
        {"new database, read-only program folder", {}, QStringLiteral("ro-new"), {kCreated, kNotWritten}, Created,
         false},
        {"complete database, read-only program folder", [](const QString& base) { makeDatabase(base + "ro-full"); },
         QStringLiteral("ro-full"), {kNotWritten, kRestart}, Accepted, false},
    };

    // Saved because each case makes its scratch folder current, so that relative names resolve
    // there; it is restored right after the dialog.
    const QString previousFolder = QDir::currentPath();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh scratch folder for each case, removed when the iteration ends, so no case sees
        // another's files or workstation file.
        QTemporaryDir scratch;
        const QString base = scratch.path() + u'/';
        if (c.prepare) c.prepare(base);
        // Tests run as root, whom permissions do not stop: the program folder is
        // made unwritable by being a regular file.
        const QString workstation = c.programFolderWritable ? base + QStringLiteral("program/QVNE.ini")
                                                            : base + QStringLiteral("program-file/QVNE.ini");
        // Both candidates are prepared in every case. Whichever path was not chosen is simply
        // unused.
        QDir().mkpath(base + QStringLiteral("program"));
        // A regular file named like a folder, so "program-file/QVNE.ini" can never be created,
        // whatever the permissions.
        writeFile(base + QStringLiteral("program-file"), "not a folder");
        TSettingsForm::SetWorkstationFileName(workstation);
        // The folder the dialog should settle on: absolute, cleaned, with one trailing slash. For
        // example, typed "new/a/b" gives base + "new/a/b/", and typed "part/" gives base +
        // "part/".
        const QString folder = QDir::cleanPath(base + c.typed) + u'/';
        // For a folder that does not exist yet, the snapshot is an empty map.
        const auto before = folderContent(folder);
        // A marker value, so the checks below can tell whether accepting the folder wrote
        // DataPath.
        SettingsForm->DataPath = QStringLiteral("/previous/");

        for (const QString& message : c.messages) m_responder.expectMessage(message, ui::IDOK, 0u);
        QDir::setCurrent(base);  // the relative paths typed
        const int result = typeAndPressOk(c.typed);
        QDir::setCurrent(previousFolder);
        m_responder.verifyAndClear();

        EXPECT_EQ(result, c.outcome == Refused ? 2 : 1);
        if (c.outcome == Refused) {
            EXPECT_EQ(workstationDataPath(), QStringLiteral("<none>"));
            EXPECT_EQ(folderContent(folder), before) << "a refused folder is left as it was";
        } else {
            // The dialog turns a relative entry into an absolute path with a trailing slash, so
            // this equals the folder computed above.
            EXPECT_EQ(m_form.GetPathName(), folder) << "absolute, with a trailing /";
            // The key is written only when the program folder can take the file. Accepting still
            // succeeds without it.
            EXPECT_EQ(workstationDataPath(), c.programFolderWritable ? folder : QStringLiteral("<none>"));
            EXPECT_EQ(dataFiles(folder), kNineFiles);
        }
        if (c.outcome == Accepted) {
            EXPECT_EQ(folderContent(folder), before) << "an existing database is not touched";
            EXPECT_EQ(SettingsForm->DataPath, folder);
        } else {
            EXPECT_EQ(SettingsForm->DataPath, QStringLiteral("/previous/")) << "left to the caller";
        }
        if (c.outcome == Created) {
            const auto after = folderContent(folder);
            // A created database keeps whatever the folder already held, such as docs/readme.txt.
            // at() throws if an entry vanished, and gtest reports that as a failure.
            for (const auto& [name, content] : before) EXPECT_EQ(after.at(name), content) << name.toStdString();
        }
    }
}

TEST_F(DataPathTest, BlankPathKeepsTheDialogAndCancelWritesNothing)
{
    m_responder.expectMessage(kBlank, ui::IDOK);
    const int result = runDialog(QString(), [&] {
        // Clicking Network empties the path, as the installation-type test also shows, so OK meets
        // a blank entry.
        click("Network");  // empties the path
        click("OKButton");
        EXPECT_TRUE(m_form.isVisible());
        EXPECT_EQ(pathName()->text(), QString()) << "shown again with the text as the user left it";
        // A path that OK would create. The callback ends without pressing OK, so the driver
        // cancels, and the folder must not appear.
        pathName()->setText(dataPath() + QStringLiteral("unused"));
    });
    EXPECT_EQ(result, 2);
    EXPECT_EQ(workstationDataPath(), QStringLiteral("<none>"));
    EXPECT_FALSE(QFileInfo::exists(dataPath() + QStringLiteral("unused")));
}

TEST_F(DataPathTest, FailedCreationLeavesTheFolderAsItWas)
{
    // As root no permission stops a write, so the folders are made unusable by
    // their shape: a parent that is a regular file, and a journal that cannot be
    // written because a folder stands in its place.
    m_folder.write(QStringLiteral("file"), "a regular file");
    // A path under a regular file, so making its folders fails with "Not a directory" before any
    // file is written.
    const QString underFile = dataPath() + QStringLiteral("file/db/");
    // The message names the folder and the system's reason.
    m_responder.expectMessage(QStringLiteral("The folder ") + underFile +
                                  QStringLiteral(" cannot be created: Not a directory."),
                              ui::IDOK);
    m_responder.expectMessage(kFailed, ui::IDOK);
    EXPECT_EQ(typeAndPressOk(underFile), 2);
    EXPECT_FALSE(QFileInfo::exists(underFile));

    const QString half = dataPath() + QStringLiteral("half/");
    // A folder named like WC.DAT's journal stops creation part way, once other tables may already
    // have been made.
    ASSERT_TRUE(QDir().mkpath(half + QStringLiteral("WC.DAT-journal")));
    m_folder.write(QStringLiteral("half/notes.txt"), "keep");
    // Taken after notes.txt exists, so the check inside the dialog proves the half-made tables
    // were removed and the user's file was kept.
    const auto before = folderContent(half);

    // The refusal names the folder and what stands in the way.
    m_responder.expectMessage(QStringLiteral("The folder ") + half +
                                  QStringLiteral(" already holds the data file WC.DAT-journal"),
                              ui::IDOK);
    m_responder.expectMessage(kFailed, ui::IDOK);
    // The third message belongs to the second press of OK, made after the obstacle is removed.
    m_responder.expectMessage(kCreated, ui::IDOK);
    const int result = runDialog(QString(), [&] {
        pathName()->setText(half);
        click("OKButton");
        // After a failed creation, the dialog stays open for another try. The callback stops here
        // if it closed.
        ASSERT_TRUE(m_form.isVisible());
        EXPECT_EQ(folderContent(half), before) << "no part of a database is left behind";
        // 0 means no data file at all, so no leftover table would make the folder count as a
        // partial database.
        EXPECT_EQ(TDataPathForm::CheckDatabaseFiles(half), 0);

        QDir(half + QStringLiteral("WC.DAT-journal")).removeRecursively();
        // The same folder now succeeds, so a failure leaves no state behind that refuses it later.
        click("OKButton");  // the same folder is not refused for ever
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(dataFiles(half), kNineFiles);
    EXPECT_EQ(m_folder.read(QStringLiteral("half/notes.txt")), "keep");
    EXPECT_EQ(workstationDataPath(), half);
}

// An existing folder this user may read but not write: the refusal names the folder
// and gives the system's reason, and nothing is left in it.
TEST_F(DataPathTest, AFolderThatCannotBeWrittenSaysWhy)
{
    const QString folder = dataPath() + QStringLiteral("readonly/");
    ASSERT_TRUE(QDir().mkpath(folder));
    // Opens the parent to every user, so that the folder itself is the only thing standing in the
    // way of writing.
    ASSERT_EQ(::chmod(QFile::encodeName(dataPath()).constData(), 0755), 0);  // every user may reach it
    m_responder.expectMessage(QStringLiteral("The folder ") + folder +
                                  QStringLiteral(" cannot be written: Permission denied."),
                              ui::IDOK);
    m_responder.expectMessage(kFailed, ui::IDOK);
    {
        const qctest::ReadOnlyFolder readOnly(folder);
        EXPECT_EQ(typeAndPressOk(folder), 2);
    }
    // Hidden entries are included, because creation's staging folder and lock begin with a dot.
    EXPECT_TRUE(QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

// A creation cut short on another workstation: OK finishes one that was whole
// (only the moving of its files was left) and takes away one that was not.
TEST_F(DataPathTest, OkSettlesACreationCutShortBeforeCountingTheFiles)
{
    // A complete database whose files are copied to imitate a creation that stopped while moving
    // its files into place.
    const QString built = dataPath() + QStringLiteral("built/");
    makeDatabase(built);
    for (const bool whole : {true, false}) {
        SCOPED_TRACE(whole);
        const QString folder = dataPath() + (whole ? QStringLiteral("whole/") : QStringLiteral("cut/"));
        // The staging folder creation keeps inside the target. SettleCreation looks for it there.
        const QString staging = folder + QStringLiteral(".creating/");
        ASSERT_TRUE(QDir().mkpath(staging));
        for (int i = 0; i < kNineFiles.size(); ++i) {
            // Four moved into place before the crash, the rest still aside.
            const QString target = (i < 4 ? folder : staging) + kNineFiles[i];
            ASSERT_TRUE(QFile::copy(built + kNineFiles[i], target));
        }
        if (whole) {
            // The "complete" marker says staging holds a whole set. OK therefore moves the other
            // five in and treats the folder as an existing database, showing kRestart.
            m_folder.write(QStringLiteral("whole/.creating/complete"), "complete\n");
        } else {
            // Without the marker, and with nothing moved, the staging copy is discarded. OK then
            // counts no data files and creates a fresh database, showing kCreated.
            for (int i = 0; i < 4; ++i) QFile::remove(folder + kNineFiles[i]);  // nothing had moved yet
        }

        m_responder.expectMessage(whole ? kRestart : kCreated, ui::IDOK);
        EXPECT_EQ(typeAndPressOk(folder), 1);
        EXPECT_EQ(dataFiles(folder), kNineFiles);
        // In both cases the staging folder is gone once OK has settled it.
        EXPECT_FALSE(QFileInfo::exists(staging));
        EXPECT_EQ(workstationDataPath(), folder);
    }
}

TEST_F(DataPathTest, CreationNeverWritesOverADataFileOfAnotherCase)
{
    // The check before OK counts such a file already; creation refuses on its own too.
    m_folder.write(QStringLiteral("wc.dat"), "someone's table");
    // The snapshot includes wc.dat, so the comparison below proves its content was not overwritten
    // by a new WC.DAT.
    const auto before = folderContent(dataPath());
    pathName()->setText(dataPath());
    m_responder.expectMessage(QStringLiteral("wc.dat"), ui::IDOK);
    // CreateDatabase is called directly, bypassing the count that OK makes first, so the refusal
    // must come from creation itself.
    EXPECT_FALSE(m_form.CreateDatabase());
    EXPECT_EQ(folderContent(dataPath()), before);
}

TEST_F(DataPathTest, DataFilesAreCountedWhateverTheCaseOfTheirNames)
{
    struct Case {
        const char* name;
        QStringList files;
        QStringList folders;
        // 0 for no data file, 1 for part of the set, 2 for all nine.
        int expected;
    };
    QStringList lowerNine;
    for (const QString& file : kNineFiles) lowerNine << file.toLower();
    const Case cases[] = {
        {"none", {QStringLiteral("notes.txt")}, {}, 0},
        {"one", {QStringLiteral("EMPL.DAT")}, {}, 1},
        {"all nine in lower case", lowerNine, {}, 2},
        {"a folder is no data file", kNineFiles.mid(1), {QStringLiteral("DEPT.DAT")}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qctest::TempDataFolder folder;
        for (const QString& file : c.files) folder.write(file, "x");
        for (const QString& sub : c.folders) QDir().mkpath(folder.path() + sub);
        EXPECT_EQ(TDataPathForm::CheckDatabaseFiles(folder.path()), c.expected);
    }
    // A folder that does not exist counts as empty and gives 0.
    EXPECT_EQ(TDataPathForm::CheckDatabaseFiles(dataPath() + QStringLiteral("missing/")), 0);
}

TEST_F(DataPathTest, LeavingThePathCompletesIt)
{
    // An empty, one-letter or blank entry becomes this proposal. "C:" gets just a slash, and any
    // other path gets a trailing slash unless it already has one.
    const QString proposal = TDM::GetMyDocumentsPath() + QStringLiteral("Quorvane/");
    const struct {
        QString typed;
        QString expected;
    } cases[] = {
        {QString(), proposal},
        {QStringLiteral("C"), proposal},
        {QStringLiteral("  "), proposal},
        {QStringLiteral("C:"), QStringLiteral("C:/")},
        {QStringLiteral("/srv/quorvane"), QStringLiteral("/srv/quorvane/")},
        {QStringLiteral("/srv/quorvane/"), QStringLiteral("/srv/quorvane/")},
    };
    for (const auto& c : cases) {
        pathName()->setText(c.typed);
        m_form.PathNameExit();
        EXPECT_EQ(pathName()->text(), c.expected) << '"' << c.typed.toStdString() << '"';
    }
}

TEST_F(DataPathTest, InstallationTypesProposeFoldersOnlyWithoutAPreviousFolder)
{
    // A shared folder this user can create, whoever runs the test.
    const QByteArray previous = qgetenv("XDG_DATA_DIRS");
    // Points the shared data folder into the test folder, so the Multiuser proposal names a folder
    // this user can create.
    qputenv("XDG_DATA_DIRS", QFile::encodeName(dataPath() + QStringLiteral("shared")));
    runDialog(QString(), [&] {
        EXPECT_TRUE(child<QGroupBox>("InstallTypeRadios")->isEnabled());
        click("SingleUser");
        EXPECT_EQ(pathName()->text(), TDM::GetMyDocumentsPath() + QStringLiteral("Quorvane"));
        click("Multiuser");
        EXPECT_EQ(pathName()->text(), TDM::GetCommonAppDataPath() + QStringLiteral("Quorvane"));
        click("Network");
        EXPECT_EQ(pathName()->text(), QString());
    });

    // With a folder already set, the installation types are disabled and none of them is ticked.
    // Ticking one by hand and calling InstallTypeRadiosClick leaves the current path in place.
    const QString current = QStringLiteral("/srv/current/");
    runDialog(current, [&] {
        EXPECT_FALSE(child<QGroupBox>("InstallTypeRadios")->isEnabled());
        for (const char* name : {"SingleUser", "Multiuser", "Network"}) {
            auto* choice = child<QRadioButton>(name);
            EXPECT_FALSE(choice->isChecked()) << name << ": unticked at every start";
            choice->setChecked(true);
            m_form.InstallTypeRadiosClick();
            EXPECT_EQ(pathName()->text(), current) << name;
        }
    });
    // Puts the shared-folder setting back, so later tests see the environment as it was.
    qputenv("XDG_DATA_DIRS", previous);
}

TEST_F(DataPathTest, FirstRunProposalCreatesTheDatabaseInTheDocumentsFolder)
{
    const QString proposal = TDM::GetMyDocumentsPath() + QStringLiteral("Quorvane/");
    // The test creates and then removes this folder in the real documents folder, so it must not
    // be there beforehand, or a user's own data would be deleted.
    ASSERT_FALSE(QFileInfo::exists(proposal));
    m_responder.expectMessage(kCreated, ui::IDOK);
    const int result = runDialog(QString(), [&] {
        click("SingleUser");
        click("OKButton");  // without passing through the path
    });
    EXPECT_EQ(result, 1);
    // The proposal is shown without a trailing slash, yet OK stores it with one.
    EXPECT_EQ(m_form.GetPathName(), proposal);
    EXPECT_EQ(workstationDataPath(), proposal);
    EXPECT_EQ(dataFiles(proposal), kNineFiles);
    QDir(proposal).removeRecursively();
}

TEST_F(DataPathTest, FindPutsThePickedFolderInThePathAndCancelKeepsIt)
{
    runDialog(QStringLiteral("/srv/typed"), [&] {
        m_responder.expectFolder(QStringLiteral("/mnt/share/quorvane"));
        click("FindButton");
        // The picked folder comes back with a trailing slash.
        EXPECT_EQ(pathName()->text(), QStringLiteral("/mnt/share/quorvane/"));
        m_responder.expectFolder(std::nullopt);
        click("FindButton");
        EXPECT_EQ(pathName()->text(), QStringLiteral("/mnt/share/quorvane/"));
    });
    // Both recorded dialogs are folder pickers; no message box was shown by either Find.
    ASSERT_EQ(m_responder.shown().size(), 2u);
    EXPECT_EQ(m_responder.shown()[0].caption, QStringLiteral("Select Data Path"));
}

TEST_F(DataPathTest, HintsFollowTheSettingAndHelpAsksForItsContext)
{
    // Records help requests for context 10020 instead of opening them, so the test can check which
    // page was asked for.
    qctest::HelpCapture help({10020});
    const QString longHint =
        QStringLiteral("Enter the data path (drive letter/pathname OR UNC) to your shared database folder.");
    runDialog(QStringLiteral("/srv/x/"), [&] {
        // Hints are read when the form is activated, so each change of ShowHints is followed by
        // FormActivate.
        SettingsForm->ShowHints = true;
        m_form.FormActivate();
        EXPECT_EQ(pathName()->toolTip(), QStringLiteral("Data path"));
        // The status tip is delivered by hand, as hovering would deliver it, to see that the
        // status bar shows the long hint.
        QStatusTipEvent tip(pathName()->statusTip());
        QApplication::sendEvent(pathName(), &tip);
        EXPECT_EQ(child<QStatusBar>("StatusBar1")->currentMessage(), longHint);

        SettingsForm->ShowHints = false;
        m_form.FormActivate();
        EXPECT_TRUE(pathName()->toolTip().isEmpty());
        EXPECT_TRUE(pathName()->statusTip().isEmpty());
        EXPECT_TRUE(child<QStatusBar>("StatusBar1")->currentMessage().isEmpty());

        click("HelpButton");
    });
    EXPECT_EQ(help.openedPages(), QStringList{QStringLiteral("10020.html")});
}

TEST_F(DataPathTest, TypingAPathAndPressingOkWithTheRealDialogs)
{
    const QString folder = dataPath() + QStringLiteral("typed");
    // Real message boxes and key presses replace the responder, so the path goes through the
    // actual widgets.
    qctest::RealDialogs real;
    QStringList boxes;
    std::unique_ptr<qctest::ModalDialogDriver> answer;
    qctest::ModalDialogDriver driver([&](QWidget* dialog) {
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("PathName"));
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        QTest::keyClicks(edit, folder);
        // The second driver is made only after the text is typed, so it waits for the message box
        // that OK raises. Being held in a unique_ptr outside the lambda keeps it alive after this
        // callback returns.
        answer = std::make_unique<qctest::ModalDialogDriver>([&](QWidget* box) {
            auto* message = qobject_cast<QMessageBox*>(box);
            ASSERT_NE(message, nullptr);
            boxes << message->windowTitle() << message->text();
            QTest::keyClick(message, Qt::Key_Return);
        });
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("OKButton")), Qt::LeftButton);
    });
    // Creation shows exactly one box, its caption and text recorded in order.
    EXPECT_EQ(m_form.Execute(QString()), 1);
    EXPECT_EQ(boxes, QStringList({QStringLiteral("System Message"), kCreated}));
    EXPECT_EQ(m_form.GetPathName(), folder + u'/');
    EXPECT_EQ(dataFiles(folder), kNineFiles);
}

TEST_F(DataPathTest, FirstStartCreatesTheDatabaseAndTheNextStartFindsIt)
{
    const QString folder = dataPath() + QStringLiteral("company/data/");
    m_responder.expectMessage(kCreated, ui::IDOK);
    qctest::ModalDialogDriver driver([&](QWidget*) {
        pathName()->setText(folder);
        click("OKButton");
    });
    // Without a data path in the workstation file, loading the settings opens the dialog, which
    // the driver answers.
    ASSERT_TRUE(SettingsForm->LoadSettings());
    EXPECT_TRUE(driver.done());
    EXPECT_EQ(SettingsForm->DataPath, folder);
    // Opening every table checks that the new database works with the table password the
    // workstation uses.
    ASSERT_TRUE(DM->OpenAllTables()) << "the employee table opens with the workstation's table password";
    DM->CloseAllTables();
    DM->DB.close();

    // A fresh settings form reads the path the dialog wrote, so no dialog runs this time.
    m_settings = std::make_unique<TSettingsForm>();  // the next start: no dialog
    SettingsForm = m_settings.get();
    ASSERT_TRUE(SettingsForm->LoadSettings());
    EXPECT_EQ(SettingsForm->DataPath, folder);
    EXPECT_TRUE(DM->OpenAllTables());
}

// The dialog opens with the caret in the path: the first keys typed are the
// folder, and Return takes it.
TEST_F(DataPathTest, TypingStartsInThePathAndReturnTakesIt)
{
    const QString folder = dataPath() + QStringLiteral("typed/");
    m_responder.expectMessage(kCreated, ui::IDOK);
    const int result = runDialog(QString(), [&] {
        // The path edit has focus as soon as the dialog appears, so typing needs no click first.
        ASSERT_EQ(m_form.focusWidget(), pathName());
        QTest::keyClicks(m_form.focusWidget(), folder);
        // Return triggers OK, which creates the folder.
        QTest::keyClick(m_form.focusWidget(), Qt::Key_Return);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(dataFiles(folder), kNineFiles);
}

// "Multiuser/This PC" proposes the folder shared by every user of this
// computer; when this user cannot create it, the dialog says why at once.
TEST_F(DataPathTest, ASharedFolderThisUserCannotCreateIsExplainedWhenProposed)
{
    m_folder.write(QStringLiteral("file"), "a regular file");
    const QByteArray previous = qgetenv("XDG_DATA_DIRS");
    // The shared data folder lies under a regular file, so the proposed folder cannot be created.
    qputenv("XDG_DATA_DIRS", QFile::encodeName(dataPath() + QStringLiteral("file/share")));
    const QString proposed = TDM::GetCommonAppDataPath() + QStringLiteral("Quorvane");
    ASSERT_TRUE(proposed.startsWith(dataPath() + QStringLiteral("file/share"))) << proposed.toStdString();
    // The message comes as soon as Multiuser is clicked, naming the folder and the system's
    // reason.
    m_responder.expectMessage(QStringLiteral("The folder ") + proposed +
                                  QStringLiteral(" cannot be created: Not a directory.  Ask your administrator"),
                              ui::IDOK);
    runDialog(QString(), [&] {
        click("Multiuser");
        EXPECT_EQ(pathName()->text(), proposed);
    });
    m_responder.verifyAndClear();

    qputenv("XDG_DATA_DIRS", QFile::encodeName(dataPath() + QStringLiteral("shared")));
    // Points the shared folder somewhere this user can create it; the responder, expecting nothing
    // now, confirms that no message is shown.
    runDialog(QString(), [&] { click("Multiuser"); });  // one it can create: no message
    qputenv("XDG_DATA_DIRS", previous);
}

// ---------------------------------------------------------------------------
// Other workstations creating databases: create_peer processes on one folder.

constexpr int kPeerWaitMs = 60000;  // only ever reached when something is broken

// Starts a separate creation process on the folder, passing the default table password. The
// process belongs to parent and is deleted with it. The process is returned even if it failed to
// start; that failure is recorded by the check.
QProcess* startCreatePeer(const QString& folder, QObject* parent)
{
    auto* peer = new QProcess(parent);
    peer->setProgram(QStringLiteral(CREATE_PEER));
    peer->setArguments({folder, QString::fromLatin1(TSettingsForm::kDefaultTablePassword)});
    peer->start();
    EXPECT_TRUE(peer->waitForStarted(kPeerWaitMs)) << peer->errorString().toStdString();
    return peer;
}

// Every one of the nine tables opens, the employee table with its key.
void expectWholeDatabase(const QString& folder)
{
    // chopped(4) drops ".DAT", so "TRXHIST.DAT" opens as table "TRXHIST". The password is added so
    // the employee table opens too.
    ASSERT_EQ(dataFiles(folder), kNineFiles);
    engine::Database db;
    db.setDirectory(folder);
    db.addPassword(QByteArray(TSettingsForm::kDefaultTablePassword));
    db.open();
    for (const QString& file : kNineFiles) {
        const QString table = file.chopped(4);
        EXPECT_NO_THROW(db.acquireTable(table, false)) << table.toStdString();
    }
}

// Nothing of a creation is left beside the data files: no staging folder, no lock.
QStringList leftoversOfCreation(const QString& folder)
{
    // Hidden is needed because the staging folder and lock begin with a dot. The pattern matches
    // ".creating" and anything else named in that way.
    return QDir(folder).entryList({QStringLiteral(".creat*")}, QDir::AllEntries | QDir::Hidden);
}

TEST(DatabaseCreationTest, KilledAtAnyMomentCreationLeavesAllOrNothing)
{
    qctest::TempDataFolder root;
    QObject owner;
    // One creation to its end gives the span within which the kills fall.
    QElapsedTimer timer;
    timer.start();
    QProcess* whole = startCreatePeer(root.path() + QStringLiteral("whole/"), &owner);
    ASSERT_TRUE(whole->waitForFinished(kPeerWaitMs));
    ASSERT_EQ(whole->exitCode(), 0) << whole->readAllStandardOutput().toStdString();
    // The time one uninterrupted creation takes; each kill below falls somewhere between its start
    // and this time.
    const int span = int(timer.elapsed());

    // A fixed seed, so every run kills the processes after the same delays.
    QRandomGenerator random(30);  // the same kills at every run
    int complete = 0, none = 0;
    for (int run = 0; run < 12; ++run) {
        SCOPED_TRACE(run);
        const QString folder = root.path() + QStringLiteral("kill%1/").arg(run);
        QProcess* peer = startCreatePeer(folder, &owner);
        // bounded(span + 1) gives a delay from 0 to span milliseconds inclusive, so a kill can
        // also land after the creation finished.
        QThread::msleep(random.bounded(span + 1));
        peer->kill();  // SIGKILL: no clean-up of any kind
        ASSERT_TRUE(peer->waitForFinished(kPeerWaitMs));

        // The next look at the folder finishes or takes away what the kill left.
        TDataPathForm::SettleCreation(folder);
        const int found = TDataPathForm::CheckDatabaseFiles(folder);
        EXPECT_NE(found, 1) << "part of a database: " << dataFiles(folder).join(u' ').toStdString();
        EXPECT_EQ(leftoversOfCreation(folder), QStringList{});
        if (found == 2) {
            ++complete;
            expectWholeDatabase(folder);
            continue;
        }
        // An emptied folder must still take a fresh creation, so a kill leaves nothing that blocks
        // one.
        ++none;
        QString error;
        EXPECT_TRUE(TDataPathForm::CreateDatabaseIn(folder, QString::fromLatin1(TSettingsForm::kDefaultTablePassword),
                                                    &error))
            << error.toStdString();
        expectWholeDatabase(folder);
    }
    // The two counts are recorded in the test output, to show that the kills produced both whole
    // and emptied folders.
    RecordProperty("complete", complete);
    RecordProperty("none", none);
}

TEST(DatabaseCreationTest, TwoCreationsAtOnceInOneFolderMakeOneWholeDatabase)
{
    qctest::TempDataFolder root;
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        // A new owner in each round, so the two processes of a round are deleted at the end of
        // that round.
        QObject owner;
        const QString folder = root.path() + QStringLiteral("both%1/").arg(round);
        QProcess* first = startCreatePeer(folder, &owner);
        QProcess* second = startCreatePeer(folder, &owner);
        ASSERT_TRUE(first->waitForFinished(kPeerWaitMs));
        ASSERT_TRUE(second->waitForFinished(kPeerWaitMs));
        const QString answers = QString::fromUtf8(first->readAllStandardOutput() + second->readAllStandardOutput());
        // Exit codes add up to 1: one process created the database, and the other gave up after
        // finding it there.
        EXPECT_EQ(first->exitCode() + second->exitCode(), 1) << "exactly one made it: " << answers.toStdString();
        EXPECT_TRUE(answers.contains(QStringLiteral("already holds a database"))) << answers.toStdString();
        expectWholeDatabase(folder);
        EXPECT_EQ(leftoversOfCreation(folder), QStringList{});
    }
}

}  // namespace
