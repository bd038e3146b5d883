/*
 * Supplies the context menu of a rich-text edit, together with the dialogs and free helpers behind
 * its commands. RichTextMenu takes over the edit's context-menu signal and builds a fresh menu on
 * each right click. Most commands open a modal dialog that reads its starting state from the
 * edit's cursor and, once the dialog is accepted, writes the result back through a helper such as
 * applyParagraph or applyTabs. Find and replace use a modeless dialog that works on the live edit.
 * The spell check walks the text with nextMisspelling against one SpellChecker shared by the whole
 * process.
 */
#include "reports/RichTextMenu.h"

#include <hunspell.hxx>

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFontDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextFrame>
#include <QTextList>
#include <QVBoxLayout>

#include "platform/ui/message_box.h"
#include "platform/ui/prompts.h"

namespace richtext {

namespace {

// The two tables run in parallel: name i is the combo-box entry for alignment i. Both must keep
// the same order and length of four, because the dialog indexes them with the combo-box index.
const char* const kAlignmentNames[] = {"Left", "Center", "Right", "Justify"};
const Qt::Alignment kAlignments[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignJustify};

// The tab kinds are paired the same way, with three entries each, and TabsDialog translates
// between a combo index and a tab type through them.
const char* const kTabKindNames[] = {"Left", "Center", "Right"};
const QTextOption::TabType kTabKinds[] = {QTextOption::LeftTab, QTextOption::CenterTab, QTextOption::RightTab};

// Builds a spin box in points, limited to minimum..1440 (twenty inches) and shown with one
// decimal. The first-line indent passes -1440 as its minimum so that it can hang to the left.
QDoubleSpinBox* PointsBox(QWidget* parent, qreal value, qreal minimum = 0)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setRange(minimum, 1440);
    box->setDecimals(1);
    box->setSuffix(QStringLiteral(" pt"));
    box->setValue(value);
    return box;
}

// Wires OK to accept and Cancel to reject. The caller places the returned box in its own layout.
QDialogButtonBox* OkCancel(QDialog* dialog)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

// The pattern matches runs of letters, optionally joined by apostrophes, so "don't" counts as one
// word while digits and hyphens split words. It is compiled once, on first use.
const QRegularExpression& WordPattern()
{
    static const QRegularExpression pattern(QStringLiteral("\\p{L}+(?:'\\p{L}+)*"));
    return pattern;
}

}  // namespace

// ---------------------------------------------------------------------------------
// Paragraphs and tabs

ParagraphSettings paragraphOf(const QTextCursor& cursor)
{
    const QTextBlockFormat format = cursor.blockFormat();
    ParagraphSettings settings;
    // Only the horizontal bits are kept, so a vertical alignment stored in the format cannot stop
    // the value from matching a dialog entry.
    settings.alignment = format.alignment() & Qt::AlignHorizontal_Mask;
    // No alignment of its own, or the writing direction's start, is left.
    if (!(settings.alignment & (Qt::AlignHCenter | Qt::AlignRight | Qt::AlignJustify))) settings.alignment = Qt::AlignLeft;
    settings.leftIndent = format.leftMargin();
    settings.rightIndent = format.rightMargin();
    settings.firstLineIndent = format.textIndent();
    settings.spaceBefore = format.topMargin();
    settings.spaceAfter = format.bottomMargin();
    return settings;
}

// Merging instead of setting leaves other block properties, such as tab stops, untouched. All six
// values are written, so every paragraph the cursor touches gets the values the dialog showed,
// which came from the cursor's own paragraph.
void applyParagraph(QTextCursor cursor, const ParagraphSettings& settings)
{
    QTextBlockFormat format;
    format.setAlignment(settings.alignment);
    format.setLeftMargin(settings.leftIndent);
    format.setRightMargin(settings.rightIndent);
    format.setTextIndent(settings.firstLineIndent);
    format.setTopMargin(settings.spaceBefore);
    format.setBottomMargin(settings.spaceAfter);
    cursor.mergeBlockFormat(format);
}

// The merge replaces the tab list of every touched paragraph with the one given and keeps the rest
// of each block format.
void applyTabs(QTextCursor cursor, const QList<QTextOption::Tab>& tabs)
{
    QTextBlockFormat format;
    format.setTabPositions(tabs);
    cursor.mergeBlockFormat(format);
}

ParagraphDialog::ParagraphDialog(const ParagraphSettings& settings, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Paragraph"));
    auto* form = new QFormLayout(this);
    m_alignment = new QComboBox(this);
    for (const char* name : kAlignmentNames) m_alignment->addItem(QString::fromLatin1(name));
    // An alignment with no table entry leaves the combo on its first entry, Left.
    for (int i = 0; i < 4; ++i)
        if (settings.alignment == kAlignments[i]) m_alignment->setCurrentIndex(i);
    m_left = PointsBox(this, settings.leftIndent);
    m_right = PointsBox(this, settings.rightIndent);
    m_first = PointsBox(this, settings.firstLineIndent, -1440);
    m_before = PointsBox(this, settings.spaceBefore);
    m_after = PointsBox(this, settings.spaceAfter);
    form->addRow(QStringLiteral("&Alignment:"), m_alignment);
    form->addRow(QStringLiteral("&Left indent:"), m_left);
    form->addRow(QStringLiteral("&Right indent:"), m_right);
    form->addRow(QStringLiteral("&First line:"), m_first);
    form->addRow(QStringLiteral("Space &before:"), m_before);
    form->addRow(QStringLiteral("Space &after:"), m_after);
    form->addRow(OkCancel(this));
}

ParagraphSettings ParagraphDialog::settings() const
{
    ParagraphSettings settings;
    // The index is clamped so that -1 (nothing selected) still reads a table entry.
    settings.alignment = kAlignments[qBound(0, m_alignment->currentIndex(), 3)];
    settings.leftIndent = m_left->value();
    settings.rightIndent = m_right->value();
    settings.firstLineIndent = m_first->value();
    settings.spaceBefore = m_before->value();
    settings.spaceAfter = m_after->value();
    return settings;
}

// The stops are edited on this copy. The edit changes only after the caller reads tabs() from an
// accepted dialog.
TabsDialog::TabsDialog(const QList<QTextOption::Tab>& tabs, QWidget* parent) : QDialog(parent), m_tabs(tabs)
{
    setWindowTitle(QStringLiteral("Tabs"));
    auto* grid = new QGridLayout(this);
    // New stops default to 36 pt, half an inch.
    m_position = PointsBox(this, 36);
    m_kind = new QComboBox(this);
    for (const char* name : kTabKindNames) m_kind->addItem(QString::fromLatin1(name));
    m_list = new QListWidget(this);
    m_set = new QPushButton(QStringLiteral("&Set"), this);
    m_clear = new QPushButton(QStringLiteral("C&lear"), this);
    m_clearAll = new QPushButton(QStringLiteral("Clear &All"), this);
    grid->addWidget(new QLabel(QStringLiteral("Tab stop &position:"), this), 0, 0);
    grid->addWidget(m_position, 1, 0);
    grid->addWidget(m_kind, 1, 1);
    grid->addWidget(m_list, 2, 0, 3, 1);
    grid->addWidget(m_set, 2, 1);
    grid->addWidget(m_clear, 3, 1);
    grid->addWidget(m_clearAll, 4, 1);
    grid->addWidget(OkCancel(this), 5, 0, 1, 2);
    connect(m_set, &QPushButton::clicked, this, &TabsDialog::SetClick);
    connect(m_clear, &QPushButton::clicked, this, &TabsDialog::ClearClick);
    connect(m_clearAll, &QPushButton::clicked, this, [this] {
        m_tabs.clear();
        FillList();
    });
    // Choosing a listed stop loads its position and kind into the editors, so Set can re-type it
    // or Clear can remove it. A row index equals an m_tabs index because FillList adds the stops
    // in list order.
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row < 0 || row >= m_tabs.size()) return;
        m_position->setValue(m_tabs[row].position);
        for (int i = 0; i < 3; ++i)
            if (m_tabs[row].type == kTabKinds[i]) m_kind->setCurrentIndex(i);
    });
    FillList();
}

void TabsDialog::SetClick()
{
    const qreal at = m_position->value();
    const QTextOption::TabType type = kTabKinds[qBound(0, m_kind->currentIndex(), 2)];
    // qFuzzyCompare fails when one value is 0, so both sides are shifted by 1 to let a stop at 0
    // pt match. Set first removes any stop at the same position. For example, with Left at 36 and
    // 72, Set at 36 Right drops the Left stop, appends the new one and sorts back to 36 Right, 72
    // Left.
    m_tabs.erase(std::remove_if(m_tabs.begin(), m_tabs.end(), [at](const QTextOption::Tab& t) { return qFuzzyCompare(t.position + 1, at + 1); }),
                 m_tabs.end());
    m_tabs.append(QTextOption::Tab(at, type));
    std::sort(m_tabs.begin(), m_tabs.end(), [](const QTextOption::Tab& a, const QTextOption::Tab& b) { return a.position < b.position; });
    FillList();
}

void TabsDialog::ClearClick()
{
    const qreal at = m_position->value();
    // Clear uses the same shifted comparison, so a position that matches no stop leaves the list
    // unchanged.
    m_tabs.erase(std::remove_if(m_tabs.begin(), m_tabs.end(), [at](const QTextOption::Tab& t) { return qFuzzyCompare(t.position + 1, at + 1); }),
                 m_tabs.end());
    FillList();
}

void TabsDialog::FillList()
{
    // The list's signals are blocked so that clearing and refilling it cannot fire
    // currentRowChanged and overwrite the position and kind just entered.
    const QSignalBlocker quiet(m_list);
    m_list->clear();
    for (const QTextOption::Tab& tab : m_tabs) {
        QString kind;
        for (int i = 0; i < 3; ++i)
            if (tab.type == kTabKinds[i]) kind = QString::fromLatin1(kTabKindNames[i]);
        m_list->addItem(QStringLiteral("%1 pt  %2").arg(tab.position, 0, 'f', 1).arg(kind));
    }
}

// ---------------------------------------------------------------------------------
// Find and replace

bool findNext(QTextEdit* edit, const QString& text, QTextDocument::FindFlags flags)
{
    if (text.isEmpty()) return false;
    QTextDocument* document = edit->document();
    // A search from a cursor that holds a selection begins after that selection, so repeated calls
    // step past the occurrence just found. When nothing follows, one retry from position 0 wraps
    // the search around.
    QTextCursor found = document->find(text, edit->textCursor(), flags);
    if (found.isNull()) found = document->find(text, 0, flags);
    if (found.isNull()) return false;
    edit->setTextCursor(found);
    return true;
}

bool replaceNext(QTextEdit* edit, const QString& text, const QString& with, QTextDocument::FindFlags flags)
{
    if (text.isEmpty()) return false;
    QTextCursor cursor = edit->textCursor();
    if (cursor.hasSelection()) {
        // The selection is an occurrence when a search from its start finds exactly it.
        const QTextCursor check = edit->document()->find(text, cursor.selectionStart(), flags);
        if (!check.isNull() && check.selectionStart() == cursor.selectionStart() && check.selectionEnd() == cursor.selectionEnd()) {
            // Inserting over the selection leaves the cursor after the new text, so the findNext
            // below continues from there.
            cursor.insertText(with);
            edit->setTextCursor(cursor);
        }
    }
    return findNext(edit, text, flags);
}

int replaceAll(QTextDocument* document, const QString& text, const QString& with, QTextDocument::FindFlags flags)
{
    if (text.isEmpty()) return 0;
    int count = 0;
    QTextCursor edit(document);
    // A single edit block around every insertion makes the whole Replace All one undo step.
    edit.beginEditBlock();
    QTextCursor found = document->find(text, 0, flags);
    while (!found.isNull()) {
        found.insertText(with);
        ++count;
        // After an insertion the cursor sits at the end of the new text, so the search resumes
        // after it and a replacement that contains the search text is not matched again. For
        // example, replacing "a" with "aa" in "aa" gives "aaaa" and a count of 2.
        found = document->find(text, found, flags);
    }
    edit.endEditBlock();
    return count;
}

FindReplaceDialog::FindReplaceDialog(QTextEdit* edit, bool replace, QWidget* parent) : QDialog(parent), m_edit(edit)
{
    setWindowTitle(replace ? QStringLiteral("Replace") : QStringLiteral("Find"));
    auto* grid = new QGridLayout(this);
    m_find = new QLineEdit(this);
    // The search text starts as the edit's selection, so selecting a word before opening the
    // dialog searches for that word.
    m_find->setText(edit->textCursor().selectedText());
    grid->addWidget(new QLabel(QStringLiteral("Fi&nd what:"), this), 0, 0);
    grid->addWidget(m_find, 0, 1);
    m_findButton = new QPushButton(QStringLiteral("&Find Next"), this);
    m_findButton->setDefault(true);
    grid->addWidget(m_findButton, 0, 2);
    // In find-only mode the replace widgets stay null and unconnected, so ReplaceClick and
    // ReplaceAllClick, which read m_replace, can only be reached in replace mode.
    if (replace) {
        m_replace = new QLineEdit(this);
        grid->addWidget(new QLabel(QStringLiteral("Re&place with:"), this), 1, 0);
        grid->addWidget(m_replace, 1, 1);
        m_replaceButton = new QPushButton(QStringLiteral("&Replace"), this);
        m_replaceAllButton = new QPushButton(QStringLiteral("Replace &All"), this);
        grid->addWidget(m_replaceButton, 1, 2);
        grid->addWidget(m_replaceAllButton, 2, 2);
        connect(m_replaceButton, &QPushButton::clicked, this, &FindReplaceDialog::ReplaceClick);
        connect(m_replaceAllButton, &QPushButton::clicked, this, &FindReplaceDialog::ReplaceAllClick);
    }
    m_case = new QCheckBox(QStringLiteral("Match &case"), this);
    m_word = new QCheckBox(QStringLiteral("Match &whole word only"), this);
    grid->addWidget(m_word, 2, 0, 1, 2);
    grid->addWidget(m_case, 3, 0, 1, 2);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    grid->addWidget(close, 3, 2);
    m_result = new QLabel(this);
    grid->addWidget(m_result, 4, 0, 1, 3);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_findButton, &QPushButton::clicked, this, &FindReplaceDialog::FindClick);
}

QTextDocument::FindFlags FindReplaceDialog::Flags() const
{
    QTextDocument::FindFlags flags;
    if (m_case->isChecked()) flags |= QTextDocument::FindCaseSensitively;
    if (m_word->isChecked()) flags |= QTextDocument::FindWholeWords;
    return flags;
}

void FindReplaceDialog::FindClick()
{
    m_result->setText(findNext(m_edit, m_find->text(), Flags()) ? QString() : QStringLiteral("The text was not found."));
}

void FindReplaceDialog::ReplaceClick()
{
    m_result->setText(replaceNext(m_edit, m_find->text(), m_replace->text(), Flags()) ? QString()
                                                                                      : QStringLiteral("The text was not found."));
}

void FindReplaceDialog::ReplaceAllClick()
{
    const int count = replaceAll(m_edit->document(), m_find->text(), m_replace->text(), Flags());
    // An empty search text reports "0 replaced." without touching the document.
    m_result->setText(QStringLiteral("%1 replaced.").arg(count));
}

// ---------------------------------------------------------------------------------
// Pictures and printing

bool insertPicture(QTextEdit* edit, const QString& fileName)
{
    // QImage recognises a picture by the file's content. An unreadable or non-image file gives a
    // null image, and nothing is inserted.
    const QImage image(fileName);
    if (image.isNull()) return false;
    // Kept in the document as a data address, so the stored text carries the picture.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    const QUrl name(QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64()));
    // The data URL doubles as the resource name. Registering the decoded image under that name
    // lets the document show the picture straight away.
    edit->document()->addResource(QTextDocument::ImageResource, name, image);
    QTextImageFormat format;
    format.setName(name.toString());
    // The explicit width and height fix the displayed size to the picture's pixel dimensions.
    format.setWidth(image.width());
    format.setHeight(image.height());
    edit->textCursor().insertImage(format);
    return true;
}

bool printDocument(const QTextDocument& document, QPrinter& printer)
{
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    // The layout is done on a clone so that the printer page size and zero frame margin never
    // change the document on screen.
    std::unique_ptr<QTextDocument> copy(document.clone());
    // Laying out against the printer's device measures the fonts at the printer's resolution
    // rather than the screen's.
    copy->documentLayout()->setPaintDevice(painter.device());
    QTextFrameFormat frame = copy->rootFrame()->frameFormat();
    // The root frame margin is zeroed because the printer's own margins already leave the blank
    // border.
    frame.setMargin(0);
    copy->rootFrame()->setFrameFormat(frame);
    // The painter's origin is the top left corner inside the printer's margins.
    const QSizeF page = printer.pageRect(QPrinter::DevicePixel).size();
    copy->setPageSize(page);
    const int pages = copy->pageCount();
    // Each page draws one strip of the continuous layout: the painter shifts up by i page heights,
    // and the clip hides the neighbouring strips. With a 3000-pixel page, for example, page two (i
    // = 1) draws layout y 3000..6000 at device y 0.
    for (int i = 0; i < pages; ++i) {
        if (i > 0) printer.newPage();
        painter.save();
        painter.translate(0, -i * page.height());
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = QRectF(0, i * page.height(), page.width(), page.height());
        // Text is drawn black whatever the screen palette is.
        context.palette.setColor(QPalette::Text, Qt::black);
        painter.setClipRect(context.clip);
        copy->documentLayout()->draw(&painter, context);
        painter.restore();
    }
    // The result reports whether the painter finished the job.
    return painter.end();
}

// ---------------------------------------------------------------------------------
// Spell check

struct SpellChecker::Impl {
    std::unique_ptr<Hunspell> hunspell;
    bool utf8 = true;

    // Words reach Hunspell in the dictionary's own encoding, UTF-8 when the dictionary declares it
    // and Latin-1 otherwise, and suggestions are read back the same way.
    QByteArray encode(const QString& word) const { return utf8 ? word.toUtf8() : word.toLatin1(); }
    QString decode(const std::string& word) const
    {
        return utf8 ? QString::fromStdString(word) : QString::fromLatin1(word.data(), qsizetype(word.size()));
    }
};

SpellChecker::SpellChecker() : d(std::make_unique<Impl>())
{
    // The dictionary path is fixed. If either file is missing, hunspell stays null and available()
    // is false.
    const QString base = QStringLiteral("/usr/share/hunspell/en_US");
    if (!QFile::exists(base + QStringLiteral(".aff")) || !QFile::exists(base + QStringLiteral(".dic"))) return;
    d->hunspell = std::make_unique<Hunspell>(QFile::encodeName(base + QStringLiteral(".aff")).constData(),
                                             QFile::encodeName(base + QStringLiteral(".dic")).constData());
    d->utf8 = d->hunspell->get_dict_encoding() == "UTF-8";
}

SpellChecker::~SpellChecker() = default;

bool SpellChecker::available() const { return d->hunspell != nullptr; }

bool SpellChecker::isCorrect(const QString& word) const
{
    if (!d->hunspell) return true;
    return d->hunspell->spell(d->encode(word).toStdString());
}

QStringList SpellChecker::suggestions(const QString& word) const
{
    QStringList words;
    if (!d->hunspell) return words;
    for (const std::string& s : d->hunspell->suggest(d->encode(word).toStdString())) words << d->decode(s);
    return words;
}

QTextCursor nextMisspelling(const QTextCursor& from, const SpellChecker& checker, const QSet<QString>& ignored)
{
    QTextDocument* document = from.document();
    // The search starts at the end of the selection, so the word currently selected (the one just
    // shown) is never returned again.
    int position = from.selectionEnd();
    for (;;) {
        const QTextCursor word = document->find(WordPattern(), position);
        if (word.isNull()) return {};
        const QString text = word.selectedText();
        // Ignored words are compared exactly, so ignoring "Teh" does not also ignore "teh".
        if (!ignored.contains(text) && !checker.isCorrect(text)) return word;
        // Moving past every accepted word guarantees progress, and the loop ends once no letter
        // run follows.
        position = word.selectionEnd();
    }
}

SpellCheckDialog::SpellCheckDialog(QTextEdit* edit, const SpellChecker& checker, QWidget* parent)
    : QDialog(parent), m_edit(edit), m_checker(checker)
{
    setWindowTitle(QStringLiteral("Spelling"));
    auto* grid = new QGridLayout(this);
    m_word = new QLabel(this);
    m_changeTo = new QLineEdit(this);
    m_suggestions = new QListWidget(this);
    m_ignore = new QPushButton(QStringLiteral("&Ignore"), this);
    m_ignoreAll = new QPushButton(QStringLiteral("I&gnore All"), this);
    m_change = new QPushButton(QStringLiteral("&Change"), this);
    m_changeAll = new QPushButton(QStringLiteral("Change A&ll"), this);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    grid->addWidget(new QLabel(QStringLiteral("Not in dictionary:"), this), 0, 0);
    grid->addWidget(m_word, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Change &to:"), this), 1, 0);
    grid->addWidget(m_changeTo, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("&Suggestions:"), this), 2, 0);
    grid->addWidget(m_suggestions, 3, 0, 5, 2);
    grid->addWidget(m_ignore, 1, 2);
    grid->addWidget(m_ignoreAll, 2, 2);
    grid->addWidget(m_change, 3, 2);
    grid->addWidget(m_changeAll, 4, 2);
    grid->addWidget(close, 5, 2);
    // Choosing a suggestion copies it into the Change-to field, which is the text that Change
    // applies.
    connect(m_suggestions, &QListWidget::currentTextChanged, m_changeTo, &QLineEdit::setText);
    connect(m_ignore, &QPushButton::clicked, this, [this] {
        // Ignore places the edit's cursor just after the current word. NextWord searches from the
        // edit's cursor, so the check resumes after the word.
        QTextCursor after(m_current.document());
        after.setPosition(m_current.selectionEnd());
        m_edit->setTextCursor(after);
        NextWord();
    });
    connect(m_ignoreAll, &QPushButton::clicked, this, [this] {
        // Ignore All leaves the word selected in the edit, so the next search starts at its end
        // and the ignored set skips its later occurrences.
        m_ignored.insert(m_current.selectedText());
        NextWord();
    });
    connect(m_change, &QPushButton::clicked, this, [this] { Change(false); });
    connect(m_changeAll, &QPushButton::clicked, this, [this] { Change(true); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

bool SpellCheckDialog::NextWord()
{
    // The search runs from the edit's cursor, so every caller must leave that cursor at or before
    // the next text to check.
    m_current = nextMisspelling(m_edit->textCursor(), m_checker, m_ignored);
    if (m_current.isNull()) {
        ui::showMessageBox(QStringLiteral("The spelling check is complete."), QStringLiteral("Spelling"),
                           ui::MB_OK | ui::MB_ICONINFORMATION, this);
        // Accepting ends a running exec. The false result tells SpellCheck not to show the dialog
        // at all.
        accept();
        return false;
    }
    m_edit->setTextCursor(m_current);
    const QString word = m_current.selectedText();
    m_word->setText(word);
    m_suggestions->clear();
    const QStringList suggestions = m_checker.suggestions(word);
    m_suggestions->addItems(suggestions);
    // The first suggestion is preselected as the replacement, or the word itself when there are no
    // suggestions.
    m_changeTo->setText(suggestions.isEmpty() ? word : suggestions.first());
    return true;
}

void SpellCheckDialog::Change(bool all)
{
    if (m_current.isNull()) return;
    const QString word = m_current.selectedText();
    const QString with = m_changeTo->text();
    if (all) {
        // Change All replaces every whole-word, case-sensitive occurrence of this spelling,
        // including those before the cursor, as one undo step.
        replaceAll(m_edit->document(), word, with, QTextDocument::FindCaseSensitively | QTextDocument::FindWholeWords);
    } else {
        // The single change writes over the selected word and puts the edit's cursor after it, so
        // the check continues from there.
        m_current.insertText(with);
        m_edit->setTextCursor(m_current);
    }
    NextWord();
}

// ---------------------------------------------------------------------------------
// The menu

RichTextMenu::RichTextMenu(QTextEdit* edit, const QString& printJobName) : QObject(edit), m_edit(edit), m_printJobName(printJobName)
{
    // The custom policy makes the edit emit customContextMenuRequested in place of Qt's standard
    // menu. The menu built for each click is deleted when exec returns.
    edit->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(edit, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        std::unique_ptr<QMenu> menu(CreateMenu(m_edit));
        menu->exec(m_edit->mapToGlobal(at));
    });
}

QMenu* RichTextMenu::CreateMenu(QWidget* parent)
{
    QTextEdit* edit = m_edit;
    const bool writable = !edit->isReadOnly();
    auto* menu = new QMenu(parent);
    menu->addAction(QStringLiteral("Edit in Larger Editor..."), this, &RichTextMenu::EditInLargerEditor)->setEnabled(writable);
    menu->addSeparator();
    menu->addAction(QStringLiteral("Cu&t"), edit, &QTextEdit::cut)->setEnabled(writable && edit->textCursor().hasSelection());
    menu->addAction(QStringLiteral("&Copy"), edit, &QTextEdit::copy)->setEnabled(edit->textCursor().hasSelection());
    menu->addAction(QStringLiteral("&Paste"), edit, &QTextEdit::paste)->setEnabled(writable && edit->canPaste());
    menu->addSeparator();
    // Bold is shown as checked when the current weight is at least bold. Unchecking it sets the
    // normal weight.
    QAction* bold = menu->addAction(QStringLiteral("&Bold"), edit, [edit](bool on) { edit->setFontWeight(on ? QFont::Bold : QFont::Normal); });
    bold->setCheckable(true);
    bold->setChecked(edit->fontWeight() >= QFont::Bold);
    QAction* italic = menu->addAction(QStringLiteral("&Italic"), edit, &QTextEdit::setFontItalic);
    italic->setCheckable(true);
    italic->setChecked(edit->fontItalic());
    QAction* underline = menu->addAction(QStringLiteral("&Underline"), edit, &QTextEdit::setFontUnderline);
    underline->setCheckable(true);
    underline->setChecked(edit->fontUnderline());
    menu->addAction(QStringLiteral("&Font..."), edit, [edit] {
        bool ok = false;
        const QFont font = QFontDialog::getFont(&ok, edit->currentFont(), edit, QStringLiteral("Font"));
        if (ok) edit->setCurrentFont(font);
    });
    QAction* bullets = menu->addAction(QStringLiteral("B&ullets"), edit, [edit](bool on) {
        QTextCursor cursor = edit->textCursor();
        if (on) {
            // Turning bullets on makes the selected paragraphs a disc list. Turning them off
            // removes only the cursor's own paragraph from its list and resets its block indent to
            // 0, so the paragraph keeps no list indentation.
            cursor.createList(QTextListFormat::ListDisc);
        } else if (QTextList* list = cursor.currentList()) {
            list->remove(cursor.block());
            QTextBlockFormat plain = cursor.blockFormat();
            plain.setIndent(0);
            cursor.setBlockFormat(plain);
        }
    });
    bullets->setCheckable(true);
    bullets->setChecked(edit->textCursor().currentList() != nullptr);
    menu->addAction(QStringLiteral("P&aragraph..."), this, &RichTextMenu::Paragraph);
    menu->addAction(QStringLiteral("Ta&bs..."), this, &RichTextMenu::Tabs);
    menu->addSeparator();
    menu->addAction(QStringLiteral("Fi&nd..."), this, &RichTextMenu::Find);
    menu->addAction(QStringLiteral("R&eplace..."), this, &RichTextMenu::Replace);
    menu->addSeparator();
    menu->addAction(QStringLiteral("Insert &Object..."), this, &RichTextMenu::InsertObject);
    menu->addAction(QStringLiteral("P&rint..."), this, &RichTextMenu::Print);
    menu->addAction(QStringLiteral("&Spell Check..."), this, &RichTextMenu::SpellCheck);
    // In a read-only edit only Copy, Find and Print stay enabled. They are matched by their exact
    // labels, so renaming any of those labels needs the same change here.
    for (QAction* action : menu->actions()) {
        const QString name = action->text();
        if (!writable && !action->isSeparator() && name != QStringLiteral("&Copy") && name != QStringLiteral("Fi&nd...") &&
            name != QStringLiteral("P&rint..."))
            action->setEnabled(false);
    }
    return menu;
}

void RichTextMenu::EditInLargerEditor()
{
    // The larger editor is modal and works on a copy of the HTML. Only OK writes the copy back;
    // Cancel leaves the edit unchanged.
    QDialog editor(m_edit->window());
    editor.setWindowTitle(QStringLiteral("Edit Rich Text"));
    editor.resize(640, 480);
    auto* layout = new QVBoxLayout(&editor);
    auto* text = new QTextEdit(&editor);
    text->setAcceptRichText(true);
    text->setHtml(m_edit->toHtml());
    // The copy gets its own menu, owned by the copy's edit, so the larger editor offers the same
    // commands.
    new RichTextMenu(text, m_printJobName);
    layout->addWidget(text);
    layout->addWidget(OkCancel(&editor));
    if (editor.exec() != QDialog::Accepted) return;
    m_edit->setHtml(text->toHtml());
    // The document is marked modified after setHtml so that the replaced text counts as an edit.
    m_edit->document()->setModified(true);
}

void RichTextMenu::Paragraph()
{
    // The dialog starts from the cursor's paragraph. Accepting it applies the settings to every
    // paragraph the cursor's selection touches.
    ParagraphDialog dialog(paragraphOf(m_edit->textCursor()), m_edit->window());
    if (dialog.exec() != QDialog::Accepted) return;
    applyParagraph(m_edit->textCursor(), dialog.settings());
}

void RichTextMenu::Tabs()
{
    TabsDialog dialog(m_edit->textCursor().blockFormat().tabPositions(), m_edit->window());
    if (dialog.exec() != QDialog::Accepted) return;
    applyTabs(m_edit->textCursor(), dialog.tabs());
}

void RichTextMenu::Find()
{
    // The dialog is modeless and deleted when closed, so the user can keep working in the edit
    // while it stays open.
    auto* dialog = new FindReplaceDialog(m_edit, false, m_edit->window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}

void RichTextMenu::Replace()
{
    auto* dialog = new FindReplaceDialog(m_edit, true, m_edit->window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}

void RichTextMenu::InsertObject()
{
    QStringList patterns;
    // The filter lists every image format Qt can read, such as "*.png *.jpg", followed by an "All
    // files" entry.
    for (const QByteArray& format : QImageReader::supportedImageFormats()) patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    const std::optional<QString> file =
        ui::pickOpenFile(QStringLiteral("Insert Object"), QString(),
                         QStringLiteral("Pictures (%1);;All files (*)").arg(patterns.join(QLatin1Char(' '))), m_edit->window());
    if (!file) return;
    if (!insertPicture(m_edit, *file))
        ui::showMessageBox(QStringLiteral("The file \"%1\" is not a picture that can be inserted.").arg(*file),
                           QStringLiteral("Insert Object"), ui::MB_OK | ui::MB_ICONSTOP, m_edit->window());
}

void RichTextMenu::Print()
{
    const QMarginsF oneInch(1, 1, 1, 1);
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(m_printJobName);
    printer.setPageMargins(oneInch, QPageLayout::Inch);
    if (!ui::pickPrinter(printer, QStringLiteral("Print"), m_edit->window())) return;
    // The job name and one-inch margins are set again after the printer is picked, so printing
    // uses them whatever the pick changed.
    printer.setDocName(m_printJobName);
    printer.setPageMargins(oneInch, QPageLayout::Inch);
    if (!printDocument(*m_edit->document(), printer))
        ui::showMessageBox(QStringLiteral("The printer could not be started."), QStringLiteral("Print"), ui::MB_OK | ui::MB_ICONSTOP,
                           m_edit->window());
}

void RichTextMenu::SpellCheck()
{
    // One checker serves the whole process. It is loaded on the first spell check and reused
    // afterwards, and its static lifetime keeps the reference held by SpellCheckDialog valid.
    static const SpellChecker checker;
    if (!checker.available()) {
        ui::showMessageBox(QStringLiteral("No spelling dictionary is installed."), QStringLiteral("Spelling"),
                           ui::MB_OK | ui::MB_ICONSTOP, m_edit->window());
        return;
    }
    // The whole text, from its start.
    m_edit->moveCursor(QTextCursor::Start);
    SpellCheckDialog dialog(m_edit, checker, m_edit->window());
    // The first misspelling is found before the dialog appears. When there is none, NextWord has
    // already shown the completion message and the dialog is never shown.
    if (!dialog.NextWord()) return;
    dialog.exec();
}

}  // namespace richtext
