/*
 * Wraps Qt's modal dialogs so that each prompt first looks for an installed Responder and, when
 * there is one, returns its answer without showing any widget. Otherwise it runs the matching
 * QInputDialog, QFileDialog, QPrintDialog, QFontDialog or QMessageBox. Cancelling becomes
 * std::nullopt, false or ReportDestination::Cancel.
 */
#include "platform/ui/prompts.h"

#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QPrinter>

namespace ui {

namespace {

// The static QFileDialog functions return an empty string on cancel, so empty means no choice.
std::optional<QString> nonEmpty(const QString& path) {
    if (path.isEmpty()) return std::nullopt;
    return path;
}

}  // namespace

std::optional<QString> textPrompt(const QString& caption, const QString& label, EchoMode echo,
                                  const QString& initial, QWidget* parent) {
    if (Responder* r = responder()) return r->textPrompt(caption, label, echo, initial);

    bool ok = false;
    const QString text = QInputDialog::getText(
        parent, caption, label,
        echo == EchoMode::Password ? QLineEdit::Password : QLineEdit::Normal, initial, &ok);
    // ok tells a cancelled dialog apart from an accepted empty entry, which is returned as an
    // empty string.
    if (!ok) return std::nullopt;
    return text;
}

std::optional<QString> pickFolder(const QString& caption, const QString& start, QWidget* parent) {
    if (Responder* r = responder()) return r->pickFolder(caption, start);
    return nonEmpty(QFileDialog::getExistingDirectory(parent, caption, start));
}

std::optional<QString> pickOpenFile(const QString& caption, const QString& start,
                                    const QString& filter, QWidget* parent) {
    if (Responder* r = responder()) return r->pickOpenFile(caption, start, filter);
    return nonEmpty(QFileDialog::getOpenFileName(parent, caption, start, filter));
}

std::optional<QString> pickSaveFile(const QString& caption, const QString& start,
                                    const QString& filter, QWidget* parent,
                                    const QString& defaultSuffix) {
    // The responder does not receive defaultSuffix; only the real dialog applies it.
    if (Responder* r = responder()) return r->pickSaveFile(caption, start, filter);
    // The static getSaveFileName takes no default suffix, so a suffix needs a QFileDialog instance
    // in AcceptSave mode.
    if (defaultSuffix.isEmpty())
        return nonEmpty(QFileDialog::getSaveFileName(parent, caption, start, filter));
    QFileDialog dialog(parent, caption, start, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(defaultSuffix);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // value(0) gives an empty string when nothing is selected, which nonEmpty turns into
    // std::nullopt.
    return nonEmpty(dialog.selectedFiles().value(0));
}

bool pickPrinter(QPrinter& printer, const QString& caption, QWidget* parent) {
    if (Responder* r = responder()) return r->pickPrinter(printer, caption);
    QPrintDialog dialog(&printer, parent);
    // An empty caption keeps the dialog's own title.
    if (!caption.isEmpty()) dialog.setWindowTitle(caption);
    return dialog.exec() == QDialog::Accepted;
}

std::optional<QFont> pickFont(const QString& caption, const QFont& initial, bool fixedPitchOnly,
                              QWidget* parent) {
    if (Responder* r = responder()) return r->pickFont(caption, initial, fixedPitchOnly);
    QFontDialog::FontDialogOptions options;
    if (fixedPitchOnly) options |= QFontDialog::MonospacedFonts;
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, initial, parent, caption, options);
    if (!ok) return std::nullopt;
    return font;
}

ReportDestination chooseReportDestination(const QString& title, QWidget* parent) {
    if (Responder* r = responder()) return r->chooseReportDestination(title);
    QMessageBox box(QMessageBox::Question, title, QStringLiteral("Where should the report go?"),
                    QMessageBox::NoButton, parent);
    // Both custom buttons share AcceptRole, so the result is found by comparing clickedButton()
    // rather than by what exec() returns.
    QPushButton* preview = box.addButton(QStringLiteral("Preview"), QMessageBox::AcceptRole);
    QPushButton* printer = box.addButton(QStringLiteral("Printer"), QMessageBox::AcceptRole);
    box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(preview);
    box.exec();
    if (box.clickedButton() == preview) return ReportDestination::Preview;
    if (box.clickedButton() == printer) return ReportDestination::Printer;
    // Cancel, and closing the box without a click, both end here.
    return ReportDestination::Cancel;
}

void showReportPreview(const QString& title, QPrinter& printer,
                       const std::function<void(QPrinter&)>& paint,
                       const std::function<void()>& show, QWidget* /*parent*/) {
    if (Responder* r = responder()) {
        r->showReportPreview(title, printer, paint);
        return;
    }
    // Without a responder, the preview is entirely the caller's show callback; printer, paint and
    // parent go unused here.
    show();
}

}  // namespace ui
