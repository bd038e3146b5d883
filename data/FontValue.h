#pragma once

#include <QString>
#include <QtGlobal>

// A font as the settings store keeps it: face, colour (system colours negative),
// height, pitch (0 default, 1 variable, 2 fixed), size in points and two styles.
struct TFont {
    QString Name;
    qint32 Color = 0;
    int Height = 0;
    int Pitch = 0;
    int Size = 0;
    bool Bold = false;
    bool Italic = false;

    // The height in pixels that a point size gives on a 96 dots-per-inch screen.
    static int HeightForSize(int size);
    void SetSize(int size);

    bool operator==(const TFont&) const = default;
};

// The window-text system colour.
inline constexpr qint32 clWindowText = qint32(0x80000008);

// The settings dialog's design font, the default of every font setting.
TFont DesignFont();
