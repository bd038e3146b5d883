#include "data/FontValue.h"

#include <cmath>

int TFont::HeightForSize(int size)
{
    // Rounded like an integer multiply-divide: half away from zero.
    return -int(std::lround(double(size) * 96.0 / 72.0));
}

void TFont::SetSize(int size)
{
    Size = size;
    Height = HeightForSize(size);
}

TFont DesignFont()
{
    TFont font;
    font.Name = QStringLiteral("MS Sans Serif");
    font.Color = clWindowText;
    font.Height = -11;
    font.Pitch = 0;
    font.Size = 8;
    return font;
}
