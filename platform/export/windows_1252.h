#pragma once

#include <QByteArray>
#include <QStringView>

namespace exporter {

// Windows-1252, written here because Qt converts only the Unicode forms and
// Latin-1 without help from ICU.

// Index in text of the first character that Windows-1252 cannot hold, or -1.
qsizetype firstNonWindows1252(QStringView text);
// The bytes of text; a character it cannot hold becomes '?' (check first).
QByteArray toWindows1252(QStringView text);

}  // namespace exporter
