#pragma once

#include <QString>
#include <optional>

#include "platform/ui/message_box.h"
#include "platform/ui/responder.h"

namespace qctest {

// For programs that run unattended (test peers, benchmarks): every message box is
// answered with its default button, every prompt and picker declined. shown() sees
// each message first.
class DefaultAnswers : public ui::Responder {
public:
    int messageBox(const QString& text, const QString&, unsigned flags) override
    {
        shown(text);
        return ui::messageBoxLayout(flags).defaultButton;
    }
    std::optional<QString> textPrompt(const QString&, const QString&, ui::EchoMode, const QString&) override
    {
        return std::nullopt;
    }
    std::optional<QString> pickFolder(const QString&, const QString&) override { return std::nullopt; }
    std::optional<QString> pickOpenFile(const QString&, const QString&, const QString&) override
    {
        return std::nullopt;
    }
    std::optional<QString> pickSaveFile(const QString&, const QString&, const QString&) override
    {
        return std::nullopt;
    }
    bool pickPrinter(QPrinter&, const QString&) override { return false; }

protected:
    virtual void shown(const QString&) {}
};

}  // namespace qctest
