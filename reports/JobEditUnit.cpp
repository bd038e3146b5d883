#include "reports/JobEditUnit.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QMenu>
#include <QTextList>
#include <QVBoxLayout>

#include "ui_JobEditUnit.h"

TJobTitleEditForm* JobTitleEditForm = nullptr;

TJobTitleEditForm::TJobTitleEditForm(QWidget* parent) : TSimpleEditFormPrototype(parent), ui(std::make_unique<Ui::TJobTitleEditInputs>())
{
    auto* inputs = new QWidget(this);
    ui->setupUi(inputs);
    InstallInputs(inputs);
    BindText(ui->JobTitleIDEdit, QStringLiteral("Job Title ID"), true);
    BindText(ui->wwDBEdit2, QStringLiteral("Job Title"));
    BindRichText(ui->JobDescriptionEdit, QStringLiteral("Job Description"));
    BindFlag(ui->wwCheckBox1, QStringLiteral("Job Title Dormant"));
    connect(ui->JobDescriptionEdit, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { JobDescriptionMenu(at); });
}

TJobTitleEditForm::~TJobTitleEditForm()
{
    if (JobTitleEditForm == this) JobTitleEditForm = nullptr;
}

void TJobTitleEditForm::Execute(bool isNew, const QString& caption, engine::Table& table)
{
    PrepareEdit(isNew, caption, ui->JobTitleIDEdit, table);
    exec();
}

void TJobTitleEditForm::JobDescriptionMenu(const QPoint& at)
{
    QTextEdit* edit = ui->JobDescriptionEdit;
    QMenu menu(edit);
    menu.addAction(QStringLiteral("Edit in Larger Editor..."), this, &TJobTitleEditForm::EditInLargerEditor);
    menu.addSeparator();
    menu.addAction(QStringLiteral("Cu&t"), edit, &QTextEdit::cut)->setEnabled(edit->textCursor().hasSelection());
    menu.addAction(QStringLiteral("&Copy"), edit, &QTextEdit::copy)->setEnabled(edit->textCursor().hasSelection());
    menu.addAction(QStringLiteral("&Paste"), edit, &QTextEdit::paste)->setEnabled(edit->canPaste());
    menu.addSeparator();
    QAction* bold = menu.addAction(QStringLiteral("&Bold"), edit, [edit](bool on) {
        edit->setFontWeight(on ? QFont::Bold : QFont::Normal);
    });
    bold->setCheckable(true);
    bold->setChecked(edit->fontWeight() >= QFont::Bold);
    QAction* italic = menu.addAction(QStringLiteral("&Italic"), edit, &QTextEdit::setFontItalic);
    italic->setCheckable(true);
    italic->setChecked(edit->fontItalic());
    QAction* underline = menu.addAction(QStringLiteral("&Underline"), edit, &QTextEdit::setFontUnderline);
    underline->setCheckable(true);
    underline->setChecked(edit->fontUnderline());
    menu.addAction(QStringLiteral("&Font..."), edit, [edit] {
        bool ok = false;
        const QFont font = QFontDialog::getFont(&ok, edit->currentFont(), edit, QStringLiteral("Font"));
        if (ok) edit->setCurrentFont(font);
    });
    QAction* bullets = menu.addAction(QStringLiteral("B&ullets"), edit, [edit](bool on) {
        QTextCursor cursor = edit->textCursor();
        if (on) {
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
    menu.exec(edit->mapToGlobal(at));
}

void TJobTitleEditForm::EditInLargerEditor()
{
    QDialog editor(this);
    editor.setWindowTitle(QStringLiteral("Edit Rich Text"));
    editor.resize(640, 480);
    auto* layout = new QVBoxLayout(&editor);
    auto* text = new QTextEdit(&editor);
    text->setAcceptRichText(true);
    text->setHtml(ui->JobDescriptionEdit->toHtml());
    layout->addWidget(text);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &editor);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &editor, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &editor, &QDialog::reject);
    if (editor.exec() != QDialog::Accepted) return;
    ui->JobDescriptionEdit->setHtml(text->toHtml());
    ui->JobDescriptionEdit->document()->setModified(true);
}
