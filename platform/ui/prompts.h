#pragma once

#include <QString>
#include <optional>

#include "platform/ui/responder.h"

class QPrinter;
class QWidget;

namespace ui {

// Modal prompts: each goes to the installed responder when there is one, and
// otherwise shows the real Qt dialog. std::nullopt / false mean cancelled.

std::optional<QString> textPrompt(const QString& caption, const QString& label,
                                  EchoMode echo = EchoMode::Normal, const QString& initial = {},
                                  QWidget* parent = nullptr);

// The chosen folder, as the dialog gives it (no trailing '/').
std::optional<QString> pickFolder(const QString& caption, const QString& start,
                                  QWidget* parent = nullptr);

// filter uses Qt's form: "Data files (*.dat);;All files (*)".
std::optional<QString> pickOpenFile(const QString& caption, const QString& start,
                                    const QString& filter, QWidget* parent = nullptr);
// A name typed without an extension gets defaultSuffix (when given) before the
// dialog asks whether an existing file may be overwritten.
std::optional<QString> pickSaveFile(const QString& caption, const QString& start,
                                    const QString& filter, QWidget* parent = nullptr,
                                    const QString& defaultSuffix = {});

bool pickPrinter(QPrinter& printer, const QString& caption, QWidget* parent = nullptr);

// The font dialog, preset with `initial`; with fixedPitchOnly it lists only the
// fonts of fixed pitch. std::nullopt when cancelled.
std::optional<QFont> pickFont(const QString& caption, const QFont& initial, bool fixedPitchOnly,
                              QWidget* parent = nullptr);
// A report's prompt: "Preview", "Printer" or Cancel.
ReportDestination chooseReportDestination(const QString& title, QWidget* parent = nullptr);
// The modal preview of a report: `show` shows it; a test responder takes the
// pages through `paint` in its place.
void showReportPreview(const QString& title, QPrinter& printer,
                       const std::function<void(QPrinter&)>& paint,
                       const std::function<void()>& show, QWidget* parent = nullptr);

}  // namespace ui
