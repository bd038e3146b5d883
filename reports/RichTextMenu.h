#pragma once

#include <QDialog>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>
#include <memory>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPrinter;
class QPushButton;
class QTextEdit;

// The context menu of a rich-text input: the larger editor ("Edit Rich Text"), the
// clipboard, the character styles, bullets, paragraph and tab settings, find and
// replace, pictures, printing and the spell check. Lengths (indents, spacing, tab
// stops) are in points.
namespace richtext {

// What the paragraph dialog sets on the selected paragraphs.
struct ParagraphSettings {
    Qt::Alignment alignment = Qt::AlignLeft;
    qreal leftIndent = 0;
    qreal rightIndent = 0;
    qreal firstLineIndent = 0;  // relative to the left indent; negative hangs
    qreal spaceBefore = 0;
    qreal spaceAfter = 0;
};

ParagraphSettings paragraphOf(const QTextCursor& cursor);
// Every paragraph the cursor's selection touches (or the cursor's paragraph).
void applyParagraph(QTextCursor cursor, const ParagraphSettings& settings);
void applyTabs(QTextCursor cursor, const QList<QTextOption::Tab>& tabs);

// The next occurrence after the edit's cursor, selected; the search wraps once to the
// start. False when there is none.
bool findNext(QTextEdit* edit, const QString& text, QTextDocument::FindFlags flags);
// Replaces the edit's selection when it is an occurrence, then finds the next one.
bool replaceNext(QTextEdit* edit, const QString& text, const QString& with, QTextDocument::FindFlags flags);
// Replaces every occurrence in the document as one undo step; the count replaced.
int replaceAll(QTextDocument* document, const QString& text, const QString& with, QTextDocument::FindFlags flags);

// Puts the picture at the cursor, kept inside the document; false when the file is no
// picture.
bool insertPicture(QTextEdit* edit, const QString& fileName);

// Prints the document on the printer as configured, inside its margins.
bool printDocument(const QTextDocument& document, QPrinter& printer);

// Words against the installed dictionary. Without a dictionary every word passes.
class SpellChecker {
public:
    SpellChecker();
    ~SpellChecker();
    SpellChecker(const SpellChecker&) = delete;
    SpellChecker& operator=(const SpellChecker&) = delete;

    bool available() const;
    bool isCorrect(const QString& word) const;
    QStringList suggestions(const QString& word) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The next word from the cursor on that the checker refuses and that is not ignored,
// selected; a null cursor when there is none.
QTextCursor nextMisspelling(const QTextCursor& from, const SpellChecker& checker, const QSet<QString>& ignored);

// Find, or find and replace, in one edit. Stays open while the user works in the edit.
class FindReplaceDialog : public QDialog {
    Q_OBJECT
public:
    FindReplaceDialog(QTextEdit* edit, bool replace, QWidget* parent = nullptr);

    QLineEdit* findText() const { return m_find; }
    QLineEdit* replaceText() const { return m_replace; }
    QCheckBox* matchCase() const { return m_case; }
    QCheckBox* wholeWord() const { return m_word; }
    QPushButton* findButton() const { return m_findButton; }
    QPushButton* replaceButton() const { return m_replaceButton; }
    QPushButton* replaceAllButton() const { return m_replaceAllButton; }
    QLabel* result() const { return m_result; }

private:
    QTextDocument::FindFlags Flags() const;
    void FindClick();
    void ReplaceClick();
    void ReplaceAllClick();

    QTextEdit* m_edit;
    QLineEdit* m_find = nullptr;
    QLineEdit* m_replace = nullptr;
    QCheckBox* m_case = nullptr;
    QCheckBox* m_word = nullptr;
    QPushButton* m_findButton = nullptr;
    QPushButton* m_replaceButton = nullptr;
    QPushButton* m_replaceAllButton = nullptr;
    QLabel* m_result = nullptr;
};

class ParagraphDialog : public QDialog {
    Q_OBJECT
public:
    explicit ParagraphDialog(const ParagraphSettings& settings, QWidget* parent = nullptr);
    ParagraphSettings settings() const;

    QComboBox* alignment() const { return m_alignment; }
    QDoubleSpinBox* leftIndent() const { return m_left; }
    QDoubleSpinBox* rightIndent() const { return m_right; }
    QDoubleSpinBox* firstLineIndent() const { return m_first; }
    QDoubleSpinBox* spaceBefore() const { return m_before; }
    QDoubleSpinBox* spaceAfter() const { return m_after; }

private:
    QComboBox* m_alignment = nullptr;
    QDoubleSpinBox* m_left = nullptr;
    QDoubleSpinBox* m_right = nullptr;
    QDoubleSpinBox* m_first = nullptr;
    QDoubleSpinBox* m_before = nullptr;
    QDoubleSpinBox* m_after = nullptr;
};

class TabsDialog : public QDialog {
    Q_OBJECT
public:
    explicit TabsDialog(const QList<QTextOption::Tab>& tabs, QWidget* parent = nullptr);
    QList<QTextOption::Tab> tabs() const { return m_tabs; }

    QDoubleSpinBox* position() const { return m_position; }
    QComboBox* kind() const { return m_kind; }
    QPushButton* setButton() const { return m_set; }
    QPushButton* clearButton() const { return m_clear; }
    QPushButton* clearAllButton() const { return m_clearAll; }
    QListWidget* list() const { return m_list; }

private:
    void SetClick();
    void ClearClick();
    void FillList();

    QList<QTextOption::Tab> m_tabs;
    QDoubleSpinBox* m_position = nullptr;
    QComboBox* m_kind = nullptr;
    QPushButton* m_set = nullptr;
    QPushButton* m_clear = nullptr;
    QPushButton* m_clearAll = nullptr;
    QListWidget* m_list = nullptr;
};

// Walks the misspelled words from the cursor on: change, change all, ignore, ignore all.
class SpellCheckDialog : public QDialog {
    Q_OBJECT
public:
    SpellCheckDialog(QTextEdit* edit, const SpellChecker& checker, QWidget* parent = nullptr);
    // Moves to the next misspelled word; false (and the dialog closes) when none is left.
    bool NextWord();

    QLabel* word() const { return m_word; }
    QLineEdit* changeTo() const { return m_changeTo; }
    QListWidget* suggestions() const { return m_suggestions; }
    QPushButton* ignoreButton() const { return m_ignore; }
    QPushButton* ignoreAllButton() const { return m_ignoreAll; }
    QPushButton* changeButton() const { return m_change; }
    QPushButton* changeAllButton() const { return m_changeAll; }

private:
    void Change(bool all);

    QTextEdit* m_edit;
    const SpellChecker& m_checker;
    QSet<QString> m_ignored;
    QTextCursor m_current;
    QLabel* m_word = nullptr;
    QLineEdit* m_changeTo = nullptr;
    QListWidget* m_suggestions = nullptr;
    QPushButton* m_ignore = nullptr;
    QPushButton* m_ignoreAll = nullptr;
    QPushButton* m_change = nullptr;
    QPushButton* m_changeAll = nullptr;
};

// Gives an edit its rich-text context menu. Owned by the edit.
class RichTextMenu : public QObject {
    Q_OBJECT
public:
    // printJobName names the print job ("Job Description" for a job's description).
    RichTextMenu(QTextEdit* edit, const QString& printJobName);

    // The menu as the right click shows it; the caller owns it.
    QMenu* CreateMenu(QWidget* parent);

    void EditInLargerEditor();
    void Paragraph();
    void Tabs();
    void Find();
    void Replace();
    void InsertObject();
    void Print();
    void SpellCheck();

private:
    QTextEdit* m_edit;
    QString m_printJobName;
};

}  // namespace richtext
