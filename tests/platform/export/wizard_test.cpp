/*
 * Drives the export wizard with simulated clicks and key presses, then checks what it shows and
 * what it writes into a temporary folder. Each test builds a wizard over the fixture's sample
 * rows, which it may extend first. It opens the wizard with the fixture's open, steps through the
 * pages with next and ends with finish. Message boxes and file pickers are answered by a
 * qctest::ScriptedResponder that lives for one block and records what was shown. Controls are
 * found by object name, so renaming one breaks these tests. Outcomes are judged by the wizard's
 * result, its current page and the bytes of the written file.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMap>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "export_fixture.h"
#include "platform/export/export_wizard.h"
#include "platform/ui/message_box.h"
#include "support/scripted_responder.h"

namespace {

using namespace exporttest;
using exporter::ExportFormat;
using exporter::ExportWizard;

// A missing name is recorded as a non-fatal failure and null is returned; callers use the result
// directly.
template <class T>
T* child(QWidget& parent, const char* name)
{
    T* found = parent.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

void click(QAbstractButton* button)
{
    // ASSERT in a void helper only returns from the helper, so the calling test carries on after a
    // failure here.
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isVisible() && button->isEnabled()) << button->text().toStdString();
    // Near the left edge: a radio button answers only on its mark and its text.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

void next(ExportWizard& wizard)
{
    // Goes through the button rather than QWizard::next, so it fails when Next is hidden or
    // disabled on the current page.
    click(wizard.button(QWizard::NextButton));
}

void finish(ExportWizard& wizard)
{
    click(wizard.button(QWizard::FinishButton));
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    // A readable marker instead of empty bytes, so a missing file never passes for an empty one in
    // a comparison.
    if (!file.open(QIODevice::ReadOnly)) return "(missing)";
    return file.readAll();
}

// Each test gets a fresh folder and its own copy of the sample rows, which it may append to before
// building a wizard.
class ExportWizardTest : public ::testing::Test {
protected:
    void open(ExportWizard& wizard, ExportFormat format = ExportFormat::Text)
    {
        wizard.setFormat(format);
        // The base name has no extension; the wizard adds the format's own, e.g. Text gives
        // Export.txt.
        wizard.setFileName(folder.filePath(QStringLiteral("Export")));
        wizard.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&wizard));
    }
    // From the format page to the options page with the defaults.
    void toOptions(ExportWizard& wizard)
    {
        // The three pages in order are the file page, the column list and then the options page.
        next(wizard);
        next(wizard);
        next(wizard);
        ASSERT_EQ(wizard.currentId(), ExportWizard::OptionsPageId);
    }

    qctest::TempDataFolder folder;
    exporter::MemoryRowSource rows = sampleRows();
};

TEST_F(ExportWizardTest, OffersEveryFormatAndTheFileFollowsTheChoice)
{
    ExportWizard wizard(rows);
    open(wizard, ExportFormat::Text);
    EXPECT_TRUE(wizard.isModal());
    EXPECT_TRUE(child<QRadioButton>(wizard, "TextRadio")->isChecked());
    auto* access = child<QRadioButton>(wizard, "AccessRadio");
    EXPECT_FALSE(access->isEnabled());
    EXPECT_TRUE(access->toolTip().contains(QStringLiteral("Access files cannot be written on this system")));
    auto* file = child<QLineEdit>(wizard, "FileEdit");
    EXPECT_EQ(file->text(), folder.filePath(QStringLiteral("Export.txt")));

    // The list ends on Text, so the name is back at Export.txt. Each pick swaps only the extension
    // of the same base name.
    const std::pair<const char*, const char*> choices[] = {
        {"ExcelRadio", "Export.xlsx"}, {"DBaseRadio", "Export.dbf"}, {"XmlRadio", "Export.xml"}, {"TextRadio", "Export.txt"}};
    for (const auto& [radio, name] : choices) {
        click(child<QRadioButton>(wizard, radio));
        EXPECT_EQ(file->text(), folder.filePath(QString::fromLatin1(name))) << radio;
    }

    // The second Next lands on the column page, which lists every column in source order, all
    // ticked.
    next(wizard);
    next(wizard);
    auto* list = child<QListWidget>(wizard, "ColumnList");
    ASSERT_EQ(list->count(), rows.columnCount());
    for (int i = 0; i < list->count(); ++i) {
        EXPECT_EQ(list->item(i)->text(), rows.column(i).name);
        EXPECT_EQ(list->item(i)->checkState(), Qt::Checked);
        EXPECT_FALSE(list->item(i)->flags() & Qt::ItemIsDragEnabled);  // the order is fixed
    }
}

TEST_F(ExportWizardTest, BrowsePicksTheFileAndKeepsTheFormatsExtension)
{
    ExportWizard wizard(rows);
    open(wizard, ExportFormat::DBase);
    next(wizard);
    {
        qctest::ScriptedResponder responder;
        // The scripted picker returns a name without an extension; the check after the block shows
        // .dbf being added.
        responder.expectSaveFile(folder.filePath(QStringLiteral("Payroll")));
        click(child<QPushButton>(wizard, "BrowseButton"));
        ASSERT_EQ(responder.shown().size(), 1u);
        // The text the picker was shown with is the path it starts from.
        EXPECT_EQ(responder.shown()[0].text, folder.filePath(QStringLiteral("Export.dbf")));  // where it starts
    }
    EXPECT_EQ(child<QLineEdit>(wizard, "FileEdit")->text(), folder.filePath(QStringLiteral("Payroll.dbf")));
}

// The name of the control that has the focus (an editable combo's own edit counts
// as the combo).
QString focusName()
{
    // Prints "(none)" rather than failing when nothing has the focus, so a wrong sequence still
    // shows in the list compared.
    QWidget* focus = QApplication::focusWidget();
    if (!focus) return QStringLiteral("(none)");
    // The focus of an editable combo sits on its inner line edit, whose parent is the combo.
    if (qobject_cast<QComboBox*>(focus->parentWidget())) focus = focus->parentWidget();
    return focus->objectName();
}

TEST_F(ExportWizardTest, TabGoesThroughTheOptionsInTheirOrder)
{
    ExportWizard wizard(rows);
    open(wizard);
    QApplication::setActiveWindow(&wizard);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&wizard));
    toOptions(wizard);
    child<QComboBox>(wizard, "RecordSeparatorCombo")->setFocus();
    // The starting control plus 15 Tab presses gives the 16 names compared below.
    QStringList visited{focusName()};
    for (int i = 0; i < 15; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << focusName();
    }
    // The dBase choice is passed over while the format is text.
    EXPECT_EQ(visited, (QStringList{"RecordSeparatorCombo", "DelimitedRadio", "DelimiterCombo", "CharacterSetCombo",
                                    "TitleRowCheck", "DateSeparatorEdit", "FourDigitYearsCheck", "LeadingZerosCheck",
                                    "TimeSeparatorEdit", "ThousandsSeparatorEdit", "DecimalSeparatorEdit",
                                    "CurrencyEdit", "TrueTextEdit", "FalseTextEdit", "BlankForZeroCheck",
                                    "AllRowsRadio"}));
}

TEST_F(ExportWizardTest, ShowsTheCallersDefaultsAndFinishWritesWhatWasChosen)
{
    ExportWizard wizard(rows);
    exporter::ExportOptions defaults;
    defaults.delimiter = QStringLiteral(";");
    defaults.trueText = QStringLiteral("Yes");
    // Options set before the wizard is shown become what its controls show.
    wizard.setOptions(defaults);
    open(wizard);
    next(wizard);
    next(wizard);

    // Untick every column but two with the keyboard, as a user would.
    auto* list = child<QListWidget>(wizard, "ColumnList");
    click(child<QPushButton>(wizard, "ClearAllButton"));
    list->setFocus();
    // Rows 1 and 5 are Tiebreaker and Trx Open; space on the current item toggles its tick.
    for (int row : {1, 5}) {
        list->setCurrentRow(row);
        QTest::keyClick(list, Qt::Key_Space);
    }
    next(wizard);
    EXPECT_EQ(child<QComboBox>(wizard, "DelimiterCombo")->currentText(), QStringLiteral(";"));
    EXPECT_EQ(child<QLineEdit>(wizard, "TrueTextEdit")->text(), QStringLiteral("Yes"));
    EXPECT_EQ(child<QComboBox>(wizard, "CharacterSetCombo")->currentText(), QStringLiteral("Windows-1252 (ANSI)"));
    EXPECT_TRUE(child<QCheckBox>(wizard, "FourDigitYearsCheck")->isChecked());
    // Only the "Selected row" choice is expected disabled; no row was given to the wizard.
    EXPECT_FALSE(child<QRadioButton>(wizard, "SelectedRowRadio")->isEnabled());  // the caller gave no row

    finish(wizard);
    EXPECT_EQ(wizard.result(), QDialog::Accepted);
    // Traced from the sample rows: 1234 and true become "1234;Yes". The all-NULL row gives an
    // empty integer and the default false text. The third row gives -7 and an empty flag. Records
    // end in CRLF and no field is quoted.
    EXPECT_EQ(contents(folder.filePath(QStringLiteral("Export.txt"))), QByteArray("1234;Yes\r\n;False\r\n-7;\r\n"));
}

TEST_F(ExportWizardTest, AnExistingFileIsReplacedOnlyAfterYes)
{
    folder.write(QStringLiteral("Export.txt"), "keep me");
    ExportWizard wizard(rows);
    open(wizard);
    next(wizard);
    {
        qctest::ScriptedResponder responder;
        // The expected flags make No the default button, so a stray Enter would not replace the
        // file.
        responder.expectMessage(QStringLiteral("exists. Replace it?"), ui::IDNO,
                                ui::MB_YESNO | ui::MB_ICONQUESTION | ui::MB_DEFBUTTON2);
        next(wizard);
    }
    // After No the wizard stays on the file page and the old bytes are untouched.
    EXPECT_EQ(wizard.currentId(), ExportWizard::FilePageId);
    EXPECT_EQ(contents(folder.filePath(QStringLiteral("Export.txt"))), QByteArray("keep me"));
    {
        qctest::ScriptedResponder responder;
        responder.expectMessage(QStringLiteral("exists. Replace it?"), ui::IDYES);
        next(wizard);
    }
    next(wizard);
    finish(wizard);  // asked once is enough
    EXPECT_EQ(wizard.result(), QDialog::Accepted);
    // The name holds a comma and a quote, so it is quoted. é is the single byte E9 of
    // Windows-1252, the default character set.
    EXPECT_TRUE(contents(folder.filePath(QStringLiteral("Export.txt"))).startsWith("\"Caf\xE9"));
}

TEST_F(ExportWizardTest, AValueTheFileCannotHoldShowsWhereAndWritesNothing)
{
    // The sample has three rows, so this one-value row is row 4 in the message, counted from 1.
    rows.appendRow({QStringLiteral("Ωmega")});
    ExportWizard wizard(rows);
    open(wizard);
    toOptions(wizard);
    {
        qctest::ScriptedResponder responder;
        responder.expectMessage(QStringLiteral("Column \"Employee Name\", row 4: the character \"Ω\" cannot be "
                                               "written in Windows-1252. Choose the UTF-8 character set."),
                                ui::IDOK, ui::MB_OK | ui::MB_ICONSTOP);
        finish(wizard);
    }
    EXPECT_TRUE(wizard.isVisible());
    EXPECT_NE(wizard.result(), QDialog::Accepted);
    // Besides the export file, no temporary file may be left behind either.
    EXPECT_TRUE(everyFile(folder.path()).isEmpty());

    child<QComboBox>(wizard, "CharacterSetCombo")->setCurrentText(QStringLiteral("UTF-8"));
    finish(wizard);
    EXPECT_EQ(wizard.result(), QDialog::Accepted);
    // Under UTF-8 the same character is written as the two bytes CE A9.
    EXPECT_TRUE(contents(folder.filePath(QStringLiteral("Export.txt"))).contains("\xCE\xA9mega"));
}

TEST_F(ExportWizardTest, CancelWhileWritingWritesNothingAndSaysNothing)
{
    // Many rows make the write take long enough for its progress dialog to appear.
    for (int i = 0; i < 5000; ++i) rows.appendRow({QStringLiteral("row %1").arg(i)});
    ExportWizard wizard(rows);
    open(wizard);
    toOptions(wizard);
    bool cancelled = false;
    // Reschedules itself through zero-delay timers until a progress dialog exists. The timers can
    // only fire while finish is still running, so cancelled is true only if the write processes
    // events.
    std::function<void()> pressCancel = [&] {
        if (auto* progress = wizard.findChild<QProgressDialog*>()) {
            progress->cancel();
            cancelled = true;
        } else {
            QTimer::singleShot(0, &wizard, pressCancel);
        }
    };
    QTimer::singleShot(0, &wizard, pressCancel);
    // A responder with nothing scripted: anything shown after the cancel is caught in shown().
    qctest::ScriptedResponder noDialogs;
    finish(wizard);
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(noDialogs.shown().empty());
    EXPECT_NE(wizard.result(), QDialog::Accepted);
    EXPECT_TRUE(wizard.isVisible());
    EXPECT_TRUE(everyFile(folder.path()).isEmpty());
}

// The access key of a caption: the letter after a single "&".
QChar accessKey(const QString& text)
{
    // The loop stops one short of the end, so a lone "&" at the end of a caption yields no key.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&') continue;
        // "&&" is a literal ampersand, so in "Save && &Load" the key is L.
        if (text[i + 1] == u'&') {
            ++i;
            continue;
        }
        return text[i + 1].toUpper();
    }
    // A null QChar means the caption has no access key.
    return {};
}

// Access keys that more than one visible control of the page shown answers, the
// wizard's own buttons included: "F: FourDigitYearsCheck, qt_wizard_finish".
QStringList sharedAccessKeys(ExportWizard& wizard)
{
    // The wizard's buttons are not children of the page, so they are added by hand. A key shared
    // with Finish, for instance, would clash on every page.
    QList<QWidget*> widgets = wizard.currentPage()->findChildren<QWidget*>();
    for (QWizard::WizardButton which :
         {QWizard::BackButton, QWizard::NextButton, QWizard::CommitButton, QWizard::FinishButton,
          QWizard::CancelButton, QWizard::HelpButton, QWizard::CustomButton1, QWizard::CustomButton2})
        widgets << wizard.button(which);
    QMap<QChar, QStringList> owners;
    for (QWidget* widget : widgets) {
        if (!widget->isVisible()) continue;
        QString caption;
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) caption = button->text();
        // A label counts only with a buddy, since only then does its key move the focus.
        if (auto* label = qobject_cast<QLabel*>(widget); label && label->buddy()) caption = label->text();
        if (auto* group = qobject_cast<QGroupBox*>(widget)) caption = group->title();
        const QChar key = accessKey(caption);
        // The object name is preferred, and the caption is the fallback for controls without one.
        if (!key.isNull()) owners[key] << (widget->objectName().isEmpty() ? caption : widget->objectName());
    }
    QStringList shared;
    for (auto it = owners.cbegin(); it != owners.cend(); ++it)
        if (it->size() > 1) shared << QString(it.key()) + QStringLiteral(": ") + it->join(QStringLiteral(", "));
    return shared;
}

TEST_F(ExportWizardTest, EveryAccessKeyOfAPageIsItsOwn)
{
    // Both formats are checked because the options page shows a dBase-only control while the
    // format is dBase.
    for (ExportFormat format : {ExportFormat::Text, ExportFormat::DBase}) {
        ExportWizard wizard(rows);
        open(wizard, format);
        // This relies on the page ids running one by one from the format page to the options page,
        // which the ASSERT below checks on each step.
        for (int page = ExportWizard::FormatPageId; page <= ExportWizard::OptionsPageId; ++page) {
            SCOPED_TRACE(wizard.currentPage()->title().toStdString());
            ASSERT_EQ(wizard.currentId(), page);
            const QStringList shared = sharedAccessKeys(wizard);
            EXPECT_TRUE(shared.isEmpty()) << shared.join(QStringLiteral("; ")).toStdString();
            if (page < ExportWizard::OptionsPageId) next(wizard);
        }
    }
}

// On the options page Alt and a letter reach the control of that letter, and Alt+F
// finishes.
TEST_F(ExportWizardTest, TheOptionsKeysReachTheirControlsAndAltFFinishes)
{
    ExportWizard wizard(rows);
    open(wizard);
    QApplication::setActiveWindow(&wizard);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&wizard));
    toOptions(wizard);
    auto* fourDigits = child<QCheckBox>(wizard, "FourDigitYearsCheck");
    ASSERT_TRUE(fourDigits->isChecked());
    // A button answers its key with an animated click.
    QTest::keyClick(&wizard, Qt::Key_G, Qt::AltModifier);
    // Alt+G unticks FourDigitYearsCheck; this is waited for because the click is animated.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !fourDigits->isChecked(); }, 2000));
    const std::pair<Qt::Key, const char*> keys[] = {
        {Qt::Key_P, "DateSeparatorEdit"}, {Qt::Key_I, "DecimalSeparatorEdit"}, {Qt::Key_A, "ThousandsSeparatorEdit"}};
    for (const auto& [key, control] : keys) {
        QTest::keyClick(&wizard, key, Qt::AltModifier);
        EXPECT_EQ(focusName().toStdString(), control);
    }
    QTest::keyClick(&wizard, Qt::Key_F, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return wizard.result() == QDialog::Accepted; }, 2000));
    // The first sample row's In Time, 14 December 2026, is written with two-digit years since the
    // box was unticked.
    EXPECT_TRUE(contents(folder.filePath(QStringLiteral("Export.txt"))).contains("12/14/26"));
}

// A name whose extension is another format's is written only after the user agrees;
// a name without an extension, or with the format's own, is not questioned.
TEST_F(ExportWizardTest, AnExtensionOfAnotherFormatIsQuestioned)
{
    struct Case {
        ExportFormat format;
        const char* name;
        bool asked;
    };
    // The last two cases show that the extension is compared without regard to case and that a
    // bare name is never questioned.
    const Case cases[] = {{ExportFormat::Excel, "Payroll.txt", true},
                          {ExportFormat::Text, "Payroll.XLSX", true},
                          {ExportFormat::DBase, "Payroll.csv", true},
                          {ExportFormat::Excel, "Payroll.XLSX", false},
                          {ExportFormat::Text, "Payroll", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExportWizard wizard(rows);
        open(wizard, c.format);
        next(wizard);
        const QString path = folder.filePath(QString::fromLatin1(c.name));
        child<QLineEdit>(wizard, "FileEdit")->setText(path);
        if (c.asked) {
            qctest::ScriptedResponder responder;
            responder.expectMessage(QStringLiteral("Write it under this name?"), ui::IDNO,
                                    ui::MB_YESNO | ui::MB_ICONQUESTION | ui::MB_DEFBUTTON2);
            next(wizard);
            // No keeps the wizard on the file page so the user can change the name.
            EXPECT_EQ(wizard.currentId(), ExportWizard::FilePageId) << "No: the name can be changed";
            // Checks the first answer was used before scripting the second one.
            responder.verifyAndClear();
            responder.expectMessage(QStringLiteral("Write it under this name?"), ui::IDYES);
            next(wizard);
        } else {
            next(wizard);
        }
        // Everything after the name is accepted must pass without any further message.
        qctest::ScriptedResponder noMoreQuestions;
        next(wizard);
        finish(wizard);
        EXPECT_EQ(wizard.result(), QDialog::Accepted);
        EXPECT_TRUE(QFile::exists(path));
        EXPECT_TRUE(noMoreQuestions.shown().empty()) << "asked once is enough";
        // Removing the file keeps the next case from first being asked to replace it.
        QFile::remove(path);
    }
}

TEST_F(ExportWizardTest, ASavedDefinitionLoadsBackToTheSameChoices)
{
    const QString definition = folder.filePath(QStringLiteral("mine.json"));
    ExportWizard first(rows);
    open(first, ExportFormat::Xml);
    next(first);
    next(first);
    // Item 2 is the Elapsed column, checked by name after loading.
    child<QListWidget>(first, "ColumnList")->item(2)->setCheckState(Qt::Unchecked);
    next(first);
    child<QRadioButton>(first, "FixedRadio")->setChecked(true);
    child<QCheckBox>(first, "TitleRowCheck")->setChecked(true);
    child<QComboBox>(first, "CharacterSetCombo")->setCurrentIndex(1);
    child<QComboBox>(first, "RecordSeparatorCombo")->setCurrentIndex(1);
    child<QLineEdit>(first, "DateSeparatorEdit")->setText(QStringLiteral("."));
    child<QCheckBox>(first, "LeadingZerosCheck")->setChecked(true);
    child<QLineEdit>(first, "CurrencyEdit")->setText(QStringLiteral("EUR "));
    child<QLineEdit>(first, "FalseTextEdit")->setText(QStringLiteral("no"));
    child<QCheckBox>(first, "BlankForZeroCheck")->setChecked(true);
    // The dBase date-time choice is set while the format is Xml, so it is saved even though it
    // only applies to dBase.
    child<QComboBox>(first, "DBaseDateTimeCombo")->setCurrentIndex(1);
    {
        qctest::ScriptedResponder responder;
        responder.expectSaveFile(definition);
        // CustomButton1 saves the definition and CustomButton2 on the second wizard loads it.
        click(first.button(QWizard::CustomButton1));
    }

    ExportWizard second(rows);
    open(second, ExportFormat::Text);
    {
        qctest::ScriptedResponder responder;
        responder.expectOpenFile(definition);
        click(second.button(QWizard::CustomButton2));
    }
    auto saved = first.settings();
    auto loaded = second.settings();
    EXPECT_EQ(loaded.format, ExportFormat::Xml);
    // The loaded format drives the name: the second wizard's Export base now ends in .xml.
    EXPECT_EQ(loaded.fileName, folder.filePath(QStringLiteral("Export.xml")));
    // The file names are cleared so the full comparison below covers only the format, columns and
    // options.
    saved.fileName = loaded.fileName = QString();
    EXPECT_EQ(loaded.columns, saved.columns);
    EXPECT_EQ(loaded.options, saved.options);
    EXPECT_EQ(loaded, saved);
    EXPECT_FALSE(loaded.columns.contains(QStringLiteral("Elapsed")));
    EXPECT_TRUE(loaded.options.fixedWidth);
}

}  // namespace
