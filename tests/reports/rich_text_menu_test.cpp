/*
 * Tests a rich-text context menu attached to a QTextEdit: which entries it enables, whole-document
 * replace, the Find and Replace dialogs, paragraph and tab settings, inserting a picture, printing
 * to PDF, spell checking, and its use on the job edit form. Each test gets a fresh edit and menu
 * from the fixture, plus a temporary directory for the files it writes. Prompts for files,
 * messages and printers are answered by the scripted responder, and verifyAndClear checks that
 * each expected prompt came. Modal dialogs are acted on from inside their own loop by withDialog.
 * Printed output is checked through the external pdftotext and pdfinfo tools.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPrinter>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextFragment>
#include <QTextImageFormat>
#include <memory>

#include "platform/ui/message_box.h"
#include "reports/JobEditUnit.h"
#include "reports/RichTextMenu.h"
#include "support/modal_dialog_driver.h"
#include "support/scripted_responder.h"
#include "ui_JobEditUnit.h"

namespace {

using richtext::RichTextMenu;

// The output of pdftotext for a PDF file; with bbox, each word with its box in points.
QString pdfText(const QString& fileName, bool bbox = false)
{
    // Runs pdftotext on the file. The "-bbox" switch must come before the file name, and "-" as
    // the output name sends the text to standard output, which is read back here.
    QProcess process;
    QStringList arguments;
    if (bbox) arguments << QStringLiteral("-bbox");
    arguments << fileName << QStringLiteral("-");
    process.start(QStringLiteral("pdftotext"), arguments);
    // If the tool takes more than 30 seconds, a marker text is returned instead of the output, so
    // any contains check fails and the failure message shows why.
    if (!process.waitForFinished(30000)) return QStringLiteral("<pdftotext did not finish>");
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Returns the output of pdfinfo for the file, whose "Title:" line the print tests match against
// the menu's name.
QString pdfInfo(const QString& fileName)
{
    QProcess process;
    process.start(QStringLiteral("pdfinfo"), {fileName});
    if (!process.waitForFinished(30000)) return QStringLiteral("<pdfinfo did not finish>");
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Runs `open` (which shows a modal dialog) and acts on the dialog from inside it.
template <typename Dialog>
void withDialog(const std::function<void()>& open, const std::function<void(Dialog*)>& act)
{
    // The driver hands over the widget that was shown. qobject_cast gives null for any other
    // dialog class, and the ASSERT then returns from this lambda only, so act is skipped rather
    // than called on a null pointer.
    qctest::ModalDialogDriver driver([&act](QWidget* shown) {
        auto* dialog = qobject_cast<Dialog*>(shown);
        ASSERT_NE(dialog, nullptr) << "an unexpected dialog: " << shown->metaObject()->className();
        act(dialog);
    });
    open();
    // done() reports whether the driver saw a dialog at all; when none was shown, act never ran.
    EXPECT_TRUE(driver.done()) << "no dialog was shown";
}

// The fixture gives every test a new QTextEdit and a RichTextMenu bound to it under the name "Job
// Description", which the print tests expect as the PDF title.
class RichTextMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every file path comes from this directory, and PrintCancelledWritesNothing relies on it
        // starting out empty.
        ASSERT_TRUE(m_dir.isValid());
        m_edit = std::make_unique<QTextEdit>();
        // Accepting rich text lets setHtml keep bold runs and inserted images.
        m_edit->setAcceptRichText(true);
        m_menu = new RichTextMenu(m_edit.get(), QStringLiteral("Job Description"));
    }

    // Selects from one position to another.
    void select(int from, int to)
    {
        // Positions count characters across the whole document, with one position for each
        // paragraph break. In "First\nSecond", for example, "Second" begins at 6.
        QTextCursor cursor(m_edit->document());
        cursor.setPosition(from);
        // KeepAnchor leaves the anchor at from, so the selection spans from..to, and from == to
        // gives a plain cursor with no selection.
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        m_edit->setTextCursor(cursor);
    }

    // Files named here lie in the temporary directory and go when it is destroyed with the
    // fixture.
    QString path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    qctest::ScriptedResponder m_responder;
    QTemporaryDir m_dir;
    std::unique_ptr<QTextEdit> m_edit;
    RichTextMenu* m_menu = nullptr;
};

}  // namespace

// All 16 entries are always listed. Read-only text leaves only Find and Print enabled, since
// neither changes the text.
TEST_F(RichTextMenuTest, MenuOffersEveryEntryAndReadOnlyTextOnlyWhatCannotChangeIt)
{
    m_edit->setPlainText(QStringLiteral("some text"));
    // Action texts keep their '&' mnemonic markers, so the expected names include them.
    const QStringList all = {"Edit in Larger Editor...", "Cu&t", "&Copy", "&Paste", "&Bold", "&Italic", "&Underline",
                             "&Font...", "B&ullets", "P&aragraph...", "Ta&bs...", "Fi&nd...", "R&eplace...",
                             "Insert &Object...", "P&rint...", "&Spell Check..."};
    const struct {
        bool readOnly;
        QStringList enabled;
    } cases[] = {
        {false, {"Edit in Larger Editor...", "&Bold", "&Italic", "&Underline", "&Font...", "B&ullets", "P&aragraph...",
                 "Ta&bs...", "Fi&nd...", "R&eplace...", "Insert &Object...", "P&rint...", "&Spell Check..."}},
        {true, {"Fi&nd...", "P&rint..."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.readOnly);
        m_edit->setReadOnly(c.readOnly);
        // A new menu is built after each read-only change. It has no parent and is owned here, so
        // it is deleted at the end of each case.
        std::unique_ptr<QMenu> menu(m_menu->CreateMenu(nullptr));
        QStringList texts, enabled;
        for (QAction* action : menu->actions()) {
            // Separators are skipped so that only named entries are compared, in menu order.
            if (action->isSeparator()) continue;
            texts << action->text();
            if (action->isEnabled()) enabled << action->text();
        }
        EXPECT_EQ(texts, all);
        // Nothing is selected and the clipboard is not asked for: cut, copy, paste are off.
        enabled.removeAll(QStringLiteral("&Paste"));
        EXPECT_EQ(enabled, c.enabled);
    }
}

// In the sample text, ignoring case finds Shift, shift, shift(s) and Shift, for 4 matches.
// Case-sensitive search finds only "shift" and "shifts", for 2. Whole words drops "shifts",
// leaving 3. The fourth case replaces with text that contains the search word, and the result
// shows that inserted text is not searched again.
TEST_F(RichTextMenuTest, ReplaceAllFollowsCaseAndWholeWordOptions)
{
    const QString text = QStringLiteral("Shift work: the shift lead shifts the Shift.");
    using F = QTextDocument::FindFlags;
    const struct {
        QString find;
        QString with;
        F flags;
        int count;
        QString result;
    } cases[] = {
        {"shift", "turn", F(), 4, "turn work: the turn lead turns the turn."},
        {"shift", "turn", F(QTextDocument::FindCaseSensitively), 2, "Shift work: the turn lead turns the Shift."},
        {"shift", "turn", F(QTextDocument::FindWholeWords), 3, "turn work: the turn lead shifts the turn."},
        {"Shift", "Shift Shift", F(QTextDocument::FindCaseSensitively | QTextDocument::FindWholeWords), 2,
         "Shift Shift work: the shift lead shifts the Shift Shift."},
        {"night", "day", F(), 0, text},
        {"", "x", F(), 0, text},
    };
    for (const auto& c : cases) {
        // The trace names both the search text and the flags, as an int, so a failing case can be
        // told apart.
        SCOPED_TRACE(c.find.toStdString() + " " + std::to_string(int(c.flags)));
        // The text is reset for every case, because the undo below only runs when something was
        // replaced.
        m_edit->setPlainText(text);
        EXPECT_EQ(richtext::replaceAll(m_edit->document(), c.find, c.with, c.flags), c.count);
        EXPECT_EQ(m_edit->toPlainText(), c.result);
        // One undo step takes the whole replacement back.
        if (c.count > 0) {
            m_edit->document()->undo();
            EXPECT_EQ(m_edit->toPlainText(), text);
        }
    }
}

// The Find dialog is modeless and has no replace button. In "Clock in, clock out, CLOCK in." the
// lower-case "clock" begins at 10, right after the ten characters of "Clock in, ".
TEST_F(RichTextMenuTest, FindAndReplaceDialogsWorkOnTheEditAndWrapAround)
{
    m_edit->setPlainText(QStringLiteral("Clock in, clock out, CLOCK in."));
    m_edit->moveCursor(QTextCursor::End);
    m_menu->Find();
    auto* find = m_edit->window()->findChild<richtext::FindReplaceDialog*>();
    ASSERT_NE(find, nullptr);
    EXPECT_TRUE(find->isVisible());
    EXPECT_FALSE(find->isModal());
    EXPECT_EQ(find->windowTitle(), QStringLiteral("Find"));
    EXPECT_EQ(find->replaceButton(), nullptr);
    find->findText()->setText(QStringLiteral("clock"));
    find->matchCase()->setChecked(true);
    // From the end the search wraps to the one lower-case occurrence, and stays there.
    for (int i = 0; i < 2; ++i) {
        find->findButton()->click();
        EXPECT_EQ(m_edit->textCursor().selectionStart(), 10);
        EXPECT_EQ(m_edit->textCursor().selectedText(), QStringLiteral("clock"));
    }
    find->findText()->setText(QStringLiteral("shift"));
    find->findButton()->click();
    EXPECT_EQ(find->result()->text(), QStringLiteral("The text was not found."));
    // Closed, the dialog goes.
    QPointer<richtext::FindReplaceDialog> closed(find);
    find->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closed.isNull());

    // This is a new dialog, so Match case is off and the first press selects "Clock" at 0.
    m_edit->moveCursor(QTextCursor::Start);
    m_menu->Replace();
    auto* replace = m_edit->window()->findChild<richtext::FindReplaceDialog*>();
    ASSERT_NE(replace, nullptr);
    EXPECT_EQ(replace->windowTitle(), QStringLiteral("Replace"));
    replace->findText()->setText(QStringLiteral("clock"));
    replace->replaceText()->setText(QStringLiteral("punch"));
    // The first press finds, the second replaces that one and finds the next.
    replace->replaceButton()->click();
    EXPECT_EQ(m_edit->toPlainText(), QStringLiteral("Clock in, clock out, CLOCK in."));
    replace->replaceButton()->click();
    EXPECT_EQ(m_edit->toPlainText(), QStringLiteral("punch in, clock out, CLOCK in."));
    EXPECT_EQ(m_edit->textCursor().selectedText(), QStringLiteral("clock"));
    // The first occurrence was already replaced by the second press, so Replace All changes the
    // remaining two, "clock" and "CLOCK", and reports 2.
    replace->replaceAllButton()->click();
    EXPECT_EQ(m_edit->toPlainText(), QStringLiteral("punch in, punch out, punch in."));
    EXPECT_EQ(replace->result()->text(), QStringLiteral("2 replaced."));
    replace->close();
}

TEST_F(RichTextMenuTest, ParagraphSettingsGoToTheSelectedParagraphsOnly)
{
    m_edit->setPlainText(QStringLiteral("First\nSecond\nThird\nFourth"));
    // "First\n" takes positions 0 to 5, "Second" begins at 6 and "Third" at 13, so 8 to 15 touches
    // blocks 1 and 2 only.
    select(8, 15);  // from inside "Second" to inside "Third"
    withDialog<richtext::ParagraphDialog>([this] { m_menu->Paragraph(); }, [](richtext::ParagraphDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Paragraph"));
        EXPECT_EQ(d->alignment()->currentText(), QStringLiteral("Left"));
        d->alignment()->setCurrentText(QStringLiteral("Right"));
        d->leftIndent()->setValue(36);
        d->rightIndent()->setValue(18);
        // A negative first-line value is expected to appear as a negative textIndent, so the first
        // line starts left of the rest.
        d->firstLineIndent()->setValue(-12);
        d->spaceBefore()->setValue(6);
        d->spaceAfter()->setValue(3);
        d->accept();
    });
    const struct {
        int block;
        bool changed;
    } cases[] = {{0, false}, {1, true}, {2, true}, {3, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.block);
        const QTextBlockFormat f = m_edit->document()->findBlockByNumber(c.block).blockFormat();
        // Only the horizontal bits are compared, so any vertical alignment flags in the format do
        // not matter.
        EXPECT_EQ(f.alignment() & Qt::AlignHorizontal_Mask, c.changed ? Qt::Alignment(Qt::AlignRight) : Qt::Alignment(Qt::AlignLeft));
        EXPECT_DOUBLE_EQ(f.leftMargin(), c.changed ? 36 : 0);
        EXPECT_DOUBLE_EQ(f.rightMargin(), c.changed ? 18 : 0);
        EXPECT_DOUBLE_EQ(f.textIndent(), c.changed ? -12 : 0);
        EXPECT_DOUBLE_EQ(f.topMargin(), c.changed ? 6 : 0);
        EXPECT_DOUBLE_EQ(f.bottomMargin(), c.changed ? 3 : 0);
    }
    // The dialog opens with what the paragraph has; Cancel changes nothing.
    select(9, 9);
    withDialog<richtext::ParagraphDialog>([this] { m_menu->Paragraph(); }, [](richtext::ParagraphDialog* d) {
        EXPECT_EQ(d->alignment()->currentText(), QStringLiteral("Right"));
        EXPECT_DOUBLE_EQ(d->leftIndent()->value(), 36);
        EXPECT_DOUBLE_EQ(d->firstLineIndent()->value(), -12);
        d->leftIndent()->setValue(0);
        d->reject();
    });
    EXPECT_DOUBLE_EQ(m_edit->document()->findBlockByNumber(1).blockFormat().leftMargin(), 36);
}

TEST_F(RichTextMenuTest, TabStopsGoToTheSelectedParagraphsOnly)
{
    m_edit->setPlainText(QStringLiteral("Name\tHours\nSMITH\t8.00\nJONES\t7.50"));
    // "Name\tHours\n" is 11 characters, so position 13 lies inside "SMITH", which is block 1.
    select(13, 13);  // inside the second paragraph
    withDialog<richtext::TabsDialog>([this] { m_menu->Tabs(); }, [](richtext::TabsDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Tabs"));
        const struct {
            double at;
            const char* kind;
        } stops[] = {{144, "Right"}, {72, "Left"}, {216, "Center"}, {72, "Center"}};
        for (const auto& s : stops) {
            d->position()->setValue(s.at);
            d->kind()->setCurrentText(QString::fromLatin1(s.kind));
            d->setButton()->click();
        }
        d->position()->setValue(216);
        d->clearButton()->click();
        EXPECT_EQ(d->list()->count(), 2);
        d->accept();
    });
    // The stops come back ordered by position, not in the order they were set.
    const QList<QTextOption::Tab> expected = {QTextOption::Tab(72, QTextOption::CenterTab),
                                              QTextOption::Tab(144, QTextOption::RightTab)};
    EXPECT_EQ(m_edit->document()->findBlockByNumber(1).blockFormat().tabPositions(), expected);
    EXPECT_TRUE(m_edit->document()->findBlockByNumber(0).blockFormat().tabPositions().isEmpty());
    EXPECT_TRUE(m_edit->document()->findBlockByNumber(2).blockFormat().tabPositions().isEmpty());

    // Clear All removes them again.
    withDialog<richtext::TabsDialog>([this] { m_menu->Tabs(); }, [](richtext::TabsDialog* d) {
        EXPECT_EQ(d->list()->count(), 2);
        d->clearAllButton()->click();
        d->accept();
    });
    EXPECT_TRUE(m_edit->document()->findBlockByNumber(1).blockFormat().tabPositions().isEmpty());
}

TEST_F(RichTextMenuTest, InsertObjectPutsThePictureIntoTheStoredText)
{
    QImage picture(12, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(path("badge.png")));
    m_edit->setPlainText(QStringLiteral("Badge: "));
    m_edit->moveCursor(QTextCursor::End);
    // The responder answers the open-file prompt with the PNG path, and verifyAndClear checks that
    // the prompt came.
    m_responder.expectOpenFile(path("badge.png"));
    m_menu->InsertObject();
    m_responder.verifyAndClear();

    QTextFragment image;
    // This walks the fragments of the first block and keeps the last image fragment found. It sits
    // at 7, the length of "Badge: ".
    for (auto it = m_edit->document()->begin().begin(); !it.atEnd(); ++it)
        if (it.fragment().charFormat().isImageFormat()) image = it.fragment();
    ASSERT_TRUE(image.isValid());
    EXPECT_EQ(image.position(), 7);
    const QTextImageFormat format = image.charFormat().toImageFormat();
    EXPECT_DOUBLE_EQ(format.width(), 12);
    EXPECT_DOUBLE_EQ(format.height(), 8);

    // The stored text carries the picture itself: read back elsewhere, it shows.
    const QString stored = m_edit->toHtml();
    // Deleting the file before reading the HTML back proves that the stored text holds the image
    // data itself, as a base64 PNG data URL, and does not point to the file.
    ASSERT_TRUE(QFile::remove(path("badge.png")));
    QTextDocument readBack;
    readBack.setHtml(stored);
    QString name;
    for (auto it = readBack.begin().begin(); !it.atEnd(); ++it)
        if (it.fragment().charFormat().isImageFormat()) name = it.fragment().charFormat().toImageFormat().name();
    ASSERT_TRUE(name.startsWith(QStringLiteral("data:image/png;base64,")));
    const QVariant shown = readBack.resource(QTextDocument::ImageResource, QUrl(name));
    QImage loaded;
    // The resource may come back as an image or as raw bytes, so both forms are tried.
    if (shown.canConvert<QImage>()) loaded = shown.value<QImage>();
    if (loaded.isNull()) loaded.loadFromData(shown.toByteArray());
    ASSERT_FALSE(loaded.isNull());
    EXPECT_EQ(loaded.size(), QSize(12, 8));
    EXPECT_EQ(loaded.pixelColor(3, 3), QColor(Qt::red));
}

TEST_F(RichTextMenuTest, InsertObjectCancelledOrNoPictureChangesNothing)
{
    QFile notes(path("notes.txt"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("not a picture");
    notes.close();
    m_edit->setPlainText(QStringLiteral("Badge"));
    // A cancelled prompt (nullopt) and a file that will not load as a picture must both leave the
    // text alone. The second case also shows a stop-icon message, which is answered with OK.
    m_responder.expectOpenFile(std::nullopt);
    m_menu->InsertObject();
    m_responder.expectOpenFile(path("notes.txt"))
        .expectMessage(QStringLiteral("is not a picture that can be inserted."), ui::IDOK, ui::MB_OK | ui::MB_ICONSTOP);
    m_menu->InsertObject();
    m_responder.verifyAndClear();
    EXPECT_EQ(m_edit->toPlainText(), QStringLiteral("Badge"));
    EXPECT_FALSE(m_edit->toHtml().contains(QStringLiteral("<img")));
}

TEST_F(RichTextMenuTest, PrintWritesTheTextWithOneInchMarginsUnderTheJobName)
{
    m_edit->setHtml(QStringLiteral("<p>Operates the <b>forklift</b> on the night shift.</p><p>Second paragraph.</p>"));
    const QString pdf = path("description.pdf");
    // The responder accepts the print prompt and points the printer at a PDF file. It also sets 5
    // mm margins, which printing is expected to replace with one inch on every side.
    m_responder.expectPrinter(true, [pdf](QPrinter& printer) {
        printer.setOutputFileName(pdf);
        // A user's own margins give way to the inch all round.
        printer.setPageMargins(QMarginsF(5, 5, 5, 5), QPageLayout::Millimeter);
    });
    m_menu->Print();
    m_responder.verifyAndClear();
    ASSERT_TRUE(QFile::exists(pdf));
    const QString text = pdfText(pdf).simplified();
    EXPECT_TRUE(text.contains(QStringLiteral("Operates the forklift on the night shift.")) &&
                text.contains(QStringLiteral("Second paragraph.")))
        << text.toStdString();
    // The PDF title comes from the name given to the menu in SetUp.
    EXPECT_TRUE(pdfInfo(pdf).contains(QRegularExpression(QStringLiteral("Title:\\s+Job Description")))) << pdfInfo(pdf).toStdString();

    // The first word starts an inch (72 points) in from the left and the top.
    const QRegularExpression firstWord(QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\""));
    // The first match in the bounding-box output is the first word of page one.
    const QRegularExpressionMatch m = firstWord.match(pdfText(pdf, true));
    ASSERT_TRUE(m.hasMatch());
    EXPECT_NEAR(m.captured(1).toDouble(), 72, 2);
    // yMin is the top of the word's box, which may sit a little below the margin because of line
    // spacing, so a range of 72 to 90 points is accepted.
    EXPECT_GE(m.captured(2).toDouble(), 72);
    EXPECT_LT(m.captured(2).toDouble(), 90);
}

TEST_F(RichTextMenuTest, PrintCancelledWritesNothing)
{
    m_edit->setPlainText(QStringLiteral("Some text"));
    // The print prompt is declined, so the empty temporary directory shows that no file was
    // written.
    m_responder.expectPrinter(false);
    m_menu->Print();
    m_responder.verifyAndClear();
    EXPECT_TRUE(QDir(m_dir.path()).isEmpty());
}

TEST_F(RichTextMenuTest, SpellCheckChangesAndIgnoresWordsThenSaysItIsComplete)
{
    // The test needs the en_US dictionary to be installed.
    ASSERT_TRUE(richtext::SpellChecker().available()) << "the en_US dictionary is not installed (scripts/setup.sh)";
    // The misspellings appear in order as operater, forklfit, Quorvane, forklfit and operater. The
    // cursor is put at the end to show that checking still starts at the beginning.
    m_edit->setPlainText(QStringLiteral("The operater checks the forklfit. Quorvane forklfit operater."));
    m_edit->moveCursor(QTextCursor::End);
    // Once the last word is handled, the completion message is expected and answered with OK.
    m_responder.expectMessage(QStringLiteral("The spelling check is complete."), ui::IDOK);
    QStringList seen;
    withDialog<richtext::SpellCheckDialog>([this] { m_menu->SpellCheck(); }, [&seen](richtext::SpellCheckDialog* d) {
        // From the start of the text, whatever the cursor.
        seen << d->word()->text();
        EXPECT_TRUE(d->suggestions()->count() > 0);
        d->changeTo()->setText(QStringLiteral("operator"));
        d->changeButton()->click();  // this one only
        seen << d->word()->text();
        d->changeTo()->setText(QStringLiteral("forklift"));
        // Change All also fixes the second "forklfit", so it is never offered again and only four
        // words are seen.
        d->changeAllButton()->click();  // both
        seen << d->word()->text();
        d->ignoreAllButton()->click();  // the name
        seen << d->word()->text();
        d->ignoreButton()->click();  // the second "operater", left as it is
    });
    m_responder.verifyAndClear();
    EXPECT_EQ(seen, QStringList({"operater", "forklfit", "Quorvane", "operater"}));
    EXPECT_EQ(m_edit->toPlainText(), QStringLiteral("The operator checks the forklift. Quorvane forklift operater."));
}

TEST_F(RichTextMenuTest, SpellCheckerKnowsWordsAndSuggests)
{
    richtext::SpellChecker checker;
    ASSERT_TRUE(checker.available());
    const struct {
        const char* word;
        bool correct;
    } cases[] = {{"employee", true}, {"Department", true}, {"don't", true}, {"emplyee", false}, {"recieve", false}};
    for (const auto& c : cases) EXPECT_EQ(checker.isCorrect(QString::fromLatin1(c.word)), c.correct) << c.word;
    EXPECT_TRUE(checker.suggestions(QStringLiteral("recieve")).contains(QStringLiteral("receive")));
}

TEST_F(RichTextMenuTest, JobDescriptionPrintsUnderItsJobName)
{
    // The job edit form creates its own description menu. The custom context-menu policy on its
    // description edit is checked here, along with the title of its printed output.
    TJobTitleEditForm form;
    ASSERT_NE(form.DescriptionMenu(), nullptr);
    QTextEdit* description = form.Inputs()->JobDescriptionEdit;
    EXPECT_EQ(description->contextMenuPolicy(), Qt::CustomContextMenu);
    description->setPlainText(QStringLiteral("Loads trucks."));
    const QString pdf = path("job.pdf");
    m_responder.expectPrinter(true, [pdf](QPrinter& printer) { printer.setOutputFileName(pdf); });
    form.DescriptionMenu()->Print();
    m_responder.verifyAndClear();
    EXPECT_TRUE(pdfText(pdf).contains(QStringLiteral("Loads trucks.")));
    EXPECT_TRUE(pdfInfo(pdf).contains(QRegularExpression(QStringLiteral("Title:\\s+Job Description"))));
}
