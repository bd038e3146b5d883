/*
 * Answers the program's dialogs from a queue of expectations that tests fill through the expect*
 * methods, each of which builds one Expectation and appends it. Every responder entry point passes
 * its dialog to match, which compares it with the front of the queue only. On a hit, the entry
 * point reads the scripted answer and pops the front. On a miss, it reports a failure, leaves the
 * queue alone and returns what a user backing out would give. Every call, hit or miss, is appended
 * to m_shown. Construction installs the object as the responder, and destruction reports what is
 * still queued before putting the previous one back.
 */
#include "scripted_responder.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryDir>
#include <algorithm>
#include <sstream>

#include "platform/ui/message_box.h"

namespace qctest {

namespace {

std::string quoted(const QString& text) {
    return '"' + text.toStdString() + '"';
}

QString hex(unsigned flags) {
    // Pads to at least three hex digits, so flags 0x24 read "0x024"; wider values keep all their
    // digits.
    return QStringLiteral("0x%1").arg(flags, 3, 16, QLatin1Char('0'));
}

// Keeps only the base name and line, e.g. "dialog_test.cpp:42", so failure messages stay short
// whatever the build paths are.
QString shortFile(const std::source_location& where) {
    return QStringLiteral("%1:%2")
        .arg(QFileInfo(QString::fromUtf8(where.file_name())).fileName())
        .arg(where.line());
}

}  // namespace

QString dialogKindName(DialogKind kind) {
    switch (kind) {
        case DialogKind::Message:
            return QStringLiteral("message box");
        case DialogKind::Text:
            return QStringLiteral("text prompt");
        case DialogKind::Folder:
            return QStringLiteral("folder picker");
        case DialogKind::OpenFile:
            return QStringLiteral("open-file picker");
        case DialogKind::SaveFile:
            return QStringLiteral("save-file picker");
        case DialogKind::Printer:
            return QStringLiteral("printer choice");
        case DialogKind::Font:
            return QStringLiteral("font choice");
        case DialogKind::ReportPrompt:
            return QStringLiteral("report prompt");
        case DialogKind::ReportPreview:
            return QStringLiteral("report preview");
    }
    // Reached only for a value outside the enumerators, such as one cast from an int.
    return QStringLiteral("dialog");
}

// setResponder installs this object, and the value it returns is what the destructor puts back.
ScriptedResponder::ScriptedResponder() : m_previous(ui::setResponder(this)) {}

ScriptedResponder::~ScriptedResponder() {
    // Leftover expectations become failures here, each pointing at the line that queued it.
    verifyAndClear();
    // Restores only while this object is still installed, so an inner responder or RealDialogs
    // that replaced it is not overwritten.
    if (ui::responder() == this) ui::setResponder(m_previous);
}

ScriptedResponder& ScriptedResponder::queue(Expectation expectation) {
    // Appended at the back, while match only ever looks at the front, so dialogs must appear in
    // the order they were queued.
    m_expected.push_back(std::move(expectation));
    return *this;
}

ScriptedResponder& ScriptedResponder::expectMessage(const QString& textContains, int answer,
                                                    std::optional<unsigned> flags,
                                                    std::source_location where) {
    Expectation e;
    e.kind = DialogKind::Message;
    // textContains is captured by value because the lambda runs later, when the dialog appears;
    // QString::contains is case-sensitive here.
    e.textMatches = [textContains](const QString& text) { return text.contains(textContains); };
    e.textDescription = QStringLiteral("containing \"%1\"").arg(textContains);
    e.flags = flags;
    e.button = answer;
    e.where = where;
    return queue(std::move(e));
}

ScriptedResponder& ScriptedResponder::expectMessage(const QRegularExpression& text, int answer,
                                                    std::optional<unsigned> flags,
                                                    std::source_location where) {
    Expectation e;
    e.kind = DialogKind::Message;
    e.textMatches = [text](const QString& shown) { return text.match(shown).hasMatch(); };
    // The description only feeds failure messages; matching uses textMatches alone.
    e.textDescription = QStringLiteral("matching /%1/").arg(text.pattern());
    e.flags = flags;
    e.button = answer;
    e.where = where;
    return queue(std::move(e));
}

ScriptedResponder& ScriptedResponder::expectMessage(TextMatcher text, int answer,
                                                    std::optional<unsigned> flags,
                                                    std::source_location where) {
    std::ostringstream description;
    // gmock's own description of the matcher is kept as text for failure messages.
    text.DescribeTo(&description);
    Expectation e;
    e.kind = DialogKind::Message;
    e.textMatches = [text](const QString& shown) { return text.Matches(shown); };
    e.textDescription = QStringLiteral("that %1").arg(QString::fromStdString(description.str()));
    e.flags = flags;
    e.button = answer;
    e.where = where;
    return queue(std::move(e));
}

ScriptedResponder& ScriptedResponder::expectText(std::optional<QString> answer,
                                                 const QString& labelContains,
                                                 std::source_location where) {
    Expectation e;
    e.kind = DialogKind::Text;
    // An empty labelContains leaves textMatches empty, which match treats as "any label".
    if (!labelContains.isEmpty()) {
        e.textMatches = [labelContains](const QString& label) {
            return label.contains(labelContains);
        };
        e.textDescription = QStringLiteral("labelled \"%1\"").arg(labelContains);
    }
    // std::nullopt scripts a cancel, which textPrompt hands back unchanged.
    e.answer = std::move(answer);
    e.where = where;
    return queue(std::move(e));
}

ScriptedResponder& ScriptedResponder::expectFolder(std::optional<QString> answer,
                                                   std::source_location where) {
    Expectation e;
    e.kind = DialogKind::Folder;
    e.answer = std::move(answer);
    e.where = where;
    return queue(std::move(e));
}

ScriptedResponder& ScriptedResponder::expectOpenFile(std::optional<QString> answer,
                                                     std::source_location where) {
    Expectation e;
    e.kind = DialogKind::OpenFile;
    e.answer = std::move(answer);
    e.where = where;
    return queue(std::move(e));
}

ScriptedResponder& ScriptedResponder::expectSaveFile(std::optional<QString> answer,
                                                     std::source_location where) {
    Expectation e;
    e.kind = DialogKind::SaveFile;
    e.answer = std::move(answer);
    e.where = where;
    return queue(std::move(e));
}

ScriptedResponder& ScriptedResponder::expectPrinter(bool accept, PrinterSetup setup,
                                                    std::source_location where) {
    Expectation e;
    e.kind = DialogKind::Printer;
    // setup is run only when accept is true; see pickPrinter.
    e.accept = accept;
    e.setup = std::move(setup);
    e.where = where;
    return queue(std::move(e));
}

ScriptedResponder& ScriptedResponder::expectFont(std::optional<QFont> answer,
                                                 std::optional<bool> fixedPitchOnly,
                                                 std::source_location where) {
    Expectation e;
    e.kind = DialogKind::Font;
    e.font = std::move(answer);
    e.fixedPitchOnly = fixedPitchOnly;
    e.where = where;
    return queue(std::move(e));
}

ScriptedResponder& ScriptedResponder::expectReportPrompt(ui::ReportDestination answer,
                                                         std::source_location where) {
    Expectation e;
    e.kind = DialogKind::ReportPrompt;
    e.destination = answer;
    e.where = where;
    return queue(std::move(e));
}

ScriptedResponder& ScriptedResponder::expectReportPreview(const QString& keepPdf,
                                                          std::function<void()> whileShown,
                                                          std::source_location where) {
    Expectation e;
    e.kind = DialogKind::ReportPreview;
    // keepPdf shares the answer field with the path pickers; an empty string later selects a
    // scratch file.
    e.answer = keepPdf;
    e.whileShown = std::move(whileShown);
    e.where = where;
    return queue(std::move(e));
}

namespace {

QString describeExpectation(DialogKind kind, const QString& textDescription,
                            const std::optional<unsigned>& flags) {
    // Kind Message, text description containing "Save?" and flags 0x24 give: message box
    // containing "Save?" with flags 0x024.
    QString description = dialogKindName(kind);
    if (!textDescription.isEmpty()) description += QLatin1Char(' ') + textDescription;
    if (flags) description += QStringLiteral(" with flags %1").arg(hex(*flags));
    return description;
}

}  // namespace

void ScriptedResponder::verifyAndClear() {
    for (const Expectation& e : m_expected) {
        ADD_FAILURE_AT(e.where.file_name(), static_cast<int>(e.where.line()))
            << "Expected " << describeExpectation(e.kind, e.textDescription, e.flags).toStdString()
            << " was never shown";
    }
    // Cleared so that a later call, or the destructor, does not report the same expectations
    // again.
    m_expected.clear();
}

QStringList ScriptedResponder::messages() const {
    QStringList texts;
    for (const ShownDialog& d : m_shown) {
        // Unexpected message boxes are included too, since every messageBox call is recorded.
        if (d.kind == DialogKind::Message) texts << d.text;
    }
    return texts;
}

const ScriptedResponder::Expectation* ScriptedResponder::match(DialogKind kind,
                                                               const QString& caption,
                                                               const QString& text,
                                                               unsigned flags) {
    // Built before the checks because both failure paths use it; the caption appears here although
    // it is never matched.
    std::ostringstream shown;
    shown << "Unexpected " << dialogKindName(kind).toStdString() << ' ' << quoted(caption) << ": "
          << quoted(text);
    // Flags are shown only for message boxes; the other kinds always pass 0.
    if (kind == DialogKind::Message) shown << " (flags " << hex(flags).toStdString() << ')';

    // With an empty queue every dialog is unexpected; the strict responder in the test main never
    // gets expectations, so every dialog reaching it fails here.
    if (m_expected.empty()) {
        ADD_FAILURE() << shown.str() << "; no dialog was expected";
        return nullptr;
    }
    const Expectation& next = m_expected.front();
    // All three must hold: the same kind, text accepted by the matcher (or no matcher), and
    // identical flags when flags were scripted. The caption is never compared.
    const bool matches = next.kind == kind && (!next.textMatches || next.textMatches(text)) &&
                         (!next.flags || *next.flags == flags);
    // Points at the deque's front; callers must read from it before pop_front, which destroys it.
    if (matches) return &next;

    // Nothing is popped on a mismatch, so the same expectation is tried against the next dialog
    // too.
    ADD_FAILURE() << shown.str() << "; expected next: "
                  << describeExpectation(next.kind, next.textDescription, next.flags).toStdString()
                  << " (queued at " << shortFile(next.where).toStdString() << ')';
    return nullptr;
}

int ScriptedResponder::messageBox(const QString& text, const QString& caption, unsigned flags) {
    // The layout is worked out first so that a fallback answer exists even when match fails.
    const ui::MessageBoxLayout layout = ui::messageBoxLayout(flags);
    // The escape button is the answer of a user backing out, used for unexpected boxes and refused
    // answers.
    int answer = layout.escapeButton;
    const Expectation* e = match(DialogKind::Message, caption, text, flags);
    if (e) {
        // A scripted button the box does not have is refused: the escape button is returned
        // instead, but the expectation is still consumed so the script moves on.
        if (std::find(layout.buttons.begin(), layout.buttons.end(), e->button) !=
            layout.buttons.end()) {
            answer = e->button;
        } else {
            ADD_FAILURE_AT(e->where.file_name(), static_cast<int>(e->where.line()))
                << "Scripted answer " << ui::buttonCodeName(e->button).toStdString()
                << " is not a button of the message box " << quoted(text) << " (flags "
                << hex(flags).toStdString() << ')';
        }
        m_expected.pop_front();
    }
    // Records the name of the button actually returned, which differs from the scripted one when
    // that was refused.
    m_shown.push_back(
        {DialogKind::Message, caption, text, flags, ui::buttonCodeName(answer), e != nullptr});
    return answer;
}

std::optional<QString> ScriptedResponder::textPrompt(const QString& caption, const QString& label,
                                                     ui::EchoMode, const QString&) {
    // Starts empty, so an unexpected prompt reads to the caller as cancelled.
    std::optional<QString> answer;
    const Expectation* e = match(DialogKind::Text, caption, label, 0);
    if (e) {
        answer = e->answer;
        m_expected.pop_front();
    }
    // A cancel is recorded as an empty answer, the same as empty typed text.
    m_shown.push_back(
        {DialogKind::Text, caption, label, 0, answer.value_or(QString()), e != nullptr});
    return answer;
}

// Shared by the three path pickers; the start path takes the place of the text, though the picker
// expect methods set no text matcher.
std::optional<QString> ScriptedResponder::answerPicker(DialogKind kind, const QString& caption,
                                                       const QString& start) {
    std::optional<QString> answer;
    const Expectation* e = match(kind, caption, start, 0);
    if (e) {
        answer = e->answer;
        m_expected.pop_front();
    }
    m_shown.push_back({kind, caption, start, 0, answer.value_or(QString()), e != nullptr});
    return answer;
}

std::optional<QString> ScriptedResponder::pickFolder(const QString& caption, const QString& start) {
    return answerPicker(DialogKind::Folder, caption, start);
}

// The filter is neither matched nor recorded.
std::optional<QString> ScriptedResponder::pickOpenFile(const QString& caption, const QString& start,
                                                       const QString&) {
    return answerPicker(DialogKind::OpenFile, caption, start);
}

std::optional<QString> ScriptedResponder::pickSaveFile(const QString& caption, const QString& start,
                                                       const QString&) {
    return answerPicker(DialogKind::SaveFile, caption, start);
}

bool ScriptedResponder::pickPrinter(QPrinter& printer, const QString& caption) {
    // An unexpected printer choice is rejected.
    bool accept = false;
    const Expectation* e = match(DialogKind::Printer, caption, QString(), 0);
    if (e) {
        accept = e->accept;
        // setup runs on the caller's printer before true is returned, so the caller prints with
        // those settings.
        if (accept && e->setup) e->setup(printer);
        m_expected.pop_front();
    }
    m_shown.push_back({DialogKind::Printer, caption, QString(), 0,
                       accept ? QStringLiteral("accepted") : QString(), e != nullptr});
    return accept;
}

std::optional<QFont> ScriptedResponder::pickFont(const QString& caption, const QFont& initial,
                                                 bool fixedPitchOnly) {
    std::optional<QFont> answer;
    const Expectation* e = match(DialogKind::Font, caption, QString(), 0);
    if (e) {
        // A mismatch in the offered font range is reported, but the scripted font is still
        // returned and the expectation consumed.
        if (e->fixedPitchOnly && *e->fixedPitchOnly != fixedPitchOnly) {
            ADD_FAILURE_AT(e->where.file_name(), static_cast<int>(e->where.line()))
                << "The font choice " << quoted(caption) << " offered "
                << (fixedPitchOnly ? "fixed-pitch fonts only" : "all fonts") << ", expected "
                << (*e->fixedPitchOnly ? "fixed-pitch fonts only" : "all fonts");
        }
        answer = e->font;
        m_expected.pop_front();
    }
    // The preset font's string goes into text, and flags holds 1 when only fixed-pitch fonts were
    // offered.
    m_shown.push_back({DialogKind::Font, caption, initial.toString(), fixedPitchOnly ? 1u : 0u,
                       answer ? answer->family() : QString(), e != nullptr});
    return answer;
}

namespace {

// Cancel maps to an empty name, matching ShownDialog's rule that a cancel has an empty answer.
QString destinationName(ui::ReportDestination destination) {
    switch (destination) {
        case ui::ReportDestination::Preview:
            return QStringLiteral("Preview");
        case ui::ReportDestination::Printer:
            return QStringLiteral("Printer");
        case ui::ReportDestination::Cancel:
            break;
    }
    return {};
}

}  // namespace

ui::ReportDestination ScriptedResponder::chooseReportDestination(const QString& title) {
    // An unexpected report prompt is answered with Cancel.
    ui::ReportDestination answer = ui::ReportDestination::Cancel;
    // The title serves as both caption and text, though no prompt expectation sets a text matcher.
    const Expectation* e = match(DialogKind::ReportPrompt, title, title, 0);
    if (e) {
        answer = e->destination;
        m_expected.pop_front();
    }
    m_shown.push_back({DialogKind::ReportPrompt, title, title, 0, destinationName(answer), e != nullptr});
    return answer;
}

void ScriptedResponder::showReportPreview(const QString& title, QPrinter& printer,
                                          const std::function<void(QPrinter&)>& paint) {
    const Expectation* e = match(DialogKind::ReportPreview, title, title, 0);
    // Recorded before the early return so that an unexpected preview still appears in shown().
    m_shown.push_back({DialogKind::ReportPreview, title, title, 0, QString(), e != nullptr});
    // An unexpected preview paints nothing.
    if (!e) return;
    // Copied before pop_front destroys the element e points at, because answer and whileShown are
    // used after the pop.
    const Expectation expectation = *e;
    m_expected.pop_front();

    // The folder and its preview.pdf are removed when the method returns, so a scratch PDF exists
    // only while whileShown runs.
    QTemporaryDir scratch;
    // Both std::nullopt and an empty string select the scratch file.
    const QString pdf = expectation.answer.value_or(QString()).isEmpty()
                            ? scratch.filePath(QStringLiteral("preview.pdf"))
                            : *expectation.answer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    // The pages are drawn into the PDF before whileShown runs, so whileShown can inspect the
    // finished file.
    paint(printer);
    if (expectation.whileShown) expectation.whileShown();
}

}  // namespace qctest
