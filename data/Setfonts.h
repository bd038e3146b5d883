#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <optional>

#include "data/FontValue.h"

class QWidget;

// The field-font service, and the mapping between the fonts and colours the
// settings keep and Qt's.
//
// Colours are signed 32-bit values. Zero and above hold red in the low byte, then
// green, then blue. Negative values are system colours: the low byte numbers the
// system colour (8 is the window text, 15 the button face ...), which here is a
// role of the desktop's palette, so that it follows the desktop's colour scheme.

// Where a system colour is found in a palette.
struct SystemColorRole {
    QPalette::ColorGroup group = QPalette::Active;
    QPalette::ColorRole role = QPalette::WindowText;
};

// The palette role of a system colour; nullopt for a plain colour and for a
// system colour of an unknown number.
std::optional<SystemColorRole> SystemColorRoleOf(qint32 color);

// The colour a colour value shows in the palette given (the application's when
// none is). An unknown system colour shows black.
QColor ToQColor(qint32 color, const QPalette& palette);
QColor ToQColor(qint32 color);
// The plain colour value of a Qt colour.
qint32 FromQColor(const QColor& color);

// The Qt font of a font value. A face that is not installed here is matched by
// Qt to an installed face of the same kind: sans serif for "MS Sans Serif",
// fixed pitch for "Courier New" and for any font of fixed pitch. An empty face
// name, or a font without a size and height, leaves that part to the widget's
// parent. Underline and strike-out are always off.
QFont ToQFont(const TFont& font);
// The font value of a Qt font with the colour given. Underline and strike-out
// are not kept; the pitch is fixed (2) or default (0).
TFont FromQFont(const QFont& font, qint32 color);

// Gives a widget the font and its colour as the colour of its texts.
void ApplyFont(QWidget* widget, const TFont& font);

// Whether a widget is an entry control: a line edit, combo box (lookup combos
// included), spin box, date-time edit, list view or table view (grids included),
// or a widget of the system's own that sets the dynamic property "entryControl"
// to true.
bool IsEntryControl(const QWidget* widget);

// Gives every entry control of a form a copy of the font; every other control
// keeps its font. The parts of an entry control follow it, and the controls of
// other windows (a child dialog, a drop-down list) are not the form's. No font:
// nothing changes.
void SetFonts(QWidget* form, const std::optional<TFont>& font);
