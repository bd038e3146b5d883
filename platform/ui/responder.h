#pragma once

#include <QFont>
#include <QString>
#include <functional>
#include <optional>

class QPrinter;

namespace ui {

// How a text prompt shows what is typed.
enum class EchoMode { Normal, Password };

// Where a report goes, as its prompt asks.
enum class ReportDestination { Cancel, Preview, Printer };

// Answers every dialog the program would show: message boxes, text prompts,
// file and folder pickers, the printer choice and the font choice. When one is installed with
// setResponder(), the functions in message_box.h and prompts.h call it instead
// of showing a widget; tests install a scripted one.
class Responder {
public:
    virtual ~Responder() = default;

    // Returns a button code (IDOK, IDYES ...) valid for the flags.
    virtual int messageBox(const QString& text, const QString& caption, unsigned flags) = 0;
    // std::nullopt when the prompt is cancelled.
    virtual std::optional<QString> textPrompt(const QString& caption, const QString& label,
                                              EchoMode echo, const QString& initial) = 0;
    virtual std::optional<QString> pickFolder(const QString& caption, const QString& start) = 0;
    virtual std::optional<QString> pickOpenFile(const QString& caption, const QString& start,
                                                const QString& filter) = 0;
    virtual std::optional<QString> pickSaveFile(const QString& caption, const QString& start,
                                                const QString& filter) = 0;
    // Configures the printer as the user chose; false when cancelled.
    virtual bool pickPrinter(QPrinter& printer, const QString& caption) = 0;
    // The font chosen, starting from `initial`; fixedPitchOnly offers fonts of
    // fixed pitch only. std::nullopt when cancelled. A responder that does not
    // answer font choices declines them, as a user pressing Cancel would.
    virtual std::optional<QFont> pickFont(const QString& caption, const QFont& initial, bool fixedPitchOnly);
    // A report's prompt ("Preview" / "Printer" / Cancel) and its modal preview,
    // whose pages `paint` draws on the printer it is given. A responder that
    // knows nothing of reports cancels them.
    virtual ReportDestination chooseReportDestination(const QString& /*title*/) {
        return ReportDestination::Cancel;
    }
    virtual void showReportPreview(const QString& /*title*/, QPrinter& /*printer*/,
                                   const std::function<void(QPrinter&)>& /*paint*/) {}
};

// Installs a responder (nullptr restores the real dialogs) and returns the one
// installed before. Not owned. GUI thread only.
Responder* setResponder(Responder* responder);
Responder* responder();

}  // namespace ui
