#pragma once

#include <gmock/gmock.h>

#include <QFont>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>
#include <source_location>
#include <vector>

#include "platform/ui/responder.h"
#include "qt_printers.h"

namespace qctest {

enum class DialogKind { Message, Text, Folder, OpenFile, SaveFile, Printer, Font, ReportPrompt, ReportPreview };

// One dialog the code under test asked for, as the responder saw and answered it.
struct ShownDialog {
    DialogKind kind = DialogKind::Message;
    QString caption;
    QString text;        // message text, prompt label, a picker's start path, or the
                         // preset font of a font choice (QFont::toString())
    unsigned flags = 0;  // message boxes; for a font choice 1 when only fixed-pitch fonts were offered
    QString answer;      // button name, typed text, path or font family; empty when cancelled
    bool expected = false;
};

// Answers dialogs from a script. Tests queue the dialogs they expect, in order,
// with the answers to give; each dialog shown is checked against the next
// expectation. A dialog that is not the next expected one is a test failure (it
// gets the answer a user backing out would give, and the expectation stays
// queued); expectations still queued when the responder goes are failures too.
//
// Installs itself on construction and puts back the previous responder on
// destruction, so responders nest.
class ScriptedResponder : public ui::Responder {
public:
    using TextMatcher = ::testing::Matcher<const QString&>;
    using PrinterSetup = std::function<void(QPrinter&)>;

    ScriptedResponder();
    ~ScriptedResponder() override;
    ScriptedResponder(const ScriptedResponder&) = delete;
    ScriptedResponder& operator=(const ScriptedResponder&) = delete;

    // A message box whose text contains / matches / satisfies the first argument,
    // answered with a button code (ui::IDYES ...). When flags are given the box
    // must have exactly those flags. The answer must be a button of the box.
    ScriptedResponder& expectMessage(const QString& textContains, int answer,
                                     std::optional<unsigned> flags = std::nullopt,
                                     std::source_location where = std::source_location::current());
    ScriptedResponder& expectMessage(const QRegularExpression& text, int answer,
                                     std::optional<unsigned> flags = std::nullopt,
                                     std::source_location where = std::source_location::current());
    ScriptedResponder& expectMessage(TextMatcher text, int answer,
                                     std::optional<unsigned> flags = std::nullopt,
                                     std::source_location where = std::source_location::current());

    // A text prompt (password or not) answered with the text, or cancelled with
    // std::nullopt. A non-empty labelContains must occur in the prompt's label.
    ScriptedResponder& expectText(std::optional<QString> answer, const QString& labelContains = {},
                                  std::source_location where = std::source_location::current());

    // File and folder pickers, answered with a path or cancelled with std::nullopt.
    ScriptedResponder& expectFolder(std::optional<QString> answer,
                                    std::source_location where = std::source_location::current());
    ScriptedResponder& expectOpenFile(std::optional<QString> answer,
                                      std::source_location where = std::source_location::current());
    ScriptedResponder& expectSaveFile(std::optional<QString> answer,
                                      std::source_location where = std::source_location::current());

    // The printer choice: accepted or cancelled; setup configures the printer as
    // a user's choice would (a PDF output file, say).
    ScriptedResponder& expectPrinter(bool accept, PrinterSetup setup = {},
                                     std::source_location where = std::source_location::current());

    // The font choice, answered with a font or cancelled with std::nullopt. When
    // fixedPitchOnly is given, the dialog must offer fonts of fixed pitch only (true)
    // or all fonts (false).
    ScriptedResponder& expectFont(std::optional<QFont> answer, std::optional<bool> fixedPitchOnly = std::nullopt,
                                  std::source_location where = std::source_location::current());
    // A report's prompt, answered with a destination.
    ScriptedResponder& expectReportPrompt(ui::ReportDestination answer,
                                          std::source_location where = std::source_location::current());
    // A report's preview. Its pages are drawn into keepPdf (a temporary file when
    // empty); whileShown then runs as if the user were looking at the preview.
    ScriptedResponder& expectReportPreview(const QString& keepPdf = {},
                                           std::function<void()> whileShown = {},
                                           std::source_location where = std::source_location::current());

    // Reports every expectation not yet met as a failure and drops them.
    void verifyAndClear();
    std::size_t pending() const { return m_expected.size(); }

    // Every dialog shown while installed, expected or not, in order.
    const std::vector<ShownDialog>& shown() const { return m_shown; }
    // The texts of the message boxes shown, in order.
    QStringList messages() const;

    // ui::Responder
    int messageBox(const QString& text, const QString& caption, unsigned flags) override;
    std::optional<QString> textPrompt(const QString& caption, const QString& label,
                                      ui::EchoMode echo, const QString& initial) override;
    std::optional<QString> pickFolder(const QString& caption, const QString& start) override;
    std::optional<QString> pickOpenFile(const QString& caption, const QString& start,
                                        const QString& filter) override;
    std::optional<QString> pickSaveFile(const QString& caption, const QString& start,
                                        const QString& filter) override;
    bool pickPrinter(QPrinter& printer, const QString& caption) override;
    std::optional<QFont> pickFont(const QString& caption, const QFont& initial, bool fixedPitchOnly) override;
    ui::ReportDestination chooseReportDestination(const QString& title) override;
    void showReportPreview(const QString& title, QPrinter& printer,
                           const std::function<void(QPrinter&)>& paint) override;

private:
    struct Expectation {
        DialogKind kind = DialogKind::Message;
        std::function<bool(const QString&)> textMatches;  // empty: any text
        QString textDescription;
        std::optional<unsigned> flags;
        int button = 0;
        std::optional<QString> answer;
        bool accept = false;
        PrinterSetup setup;
        std::optional<QFont> font;
        std::optional<bool> fixedPitchOnly;
        ui::ReportDestination destination = ui::ReportDestination::Cancel;
        std::function<void()> whileShown;
        std::source_location where;
    };

    ScriptedResponder& queue(Expectation expectation);
    // The next expectation when it describes this dialog; otherwise reports the
    // dialog as unexpected and returns nullptr.
    const Expectation* match(DialogKind kind, const QString& caption, const QString& text,
                             unsigned flags);
    std::optional<QString> answerPicker(DialogKind kind, const QString& caption,
                                        const QString& start);

    ui::Responder* m_previous = nullptr;
    std::deque<Expectation> m_expected;
    std::vector<ShownDialog> m_shown;
};

QString dialogKindName(DialogKind kind);

}  // namespace qctest
