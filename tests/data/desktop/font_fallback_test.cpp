// A missing fixed-pitch face on a desktop whose own choice for "monospace" is
// not fixed pitch (this program runs with a font configuration of its own).

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>

#include "data/Setfonts.h"

namespace {

TFont fixedPitchFont(const QString& name)
{
    TFont font;
    font.Name = name;
    font.Pitch = 2;
    font.Size = 10;
    return font;
}

TEST(FontFallback, AMissingFixedPitchFaceGetsAnInstalledOneQtTakesAsFixedPitch)
{
    // The desktop's choice is wrong here: the fault this guards against.
    QFont desktopChoice(QStringLiteral("No Such Face"));
    desktopChoice.setStyleHint(QFont::Monospace);
    ASSERT_FALSE(QFontInfo(desktopChoice).fixedPitch()) << "the font configuration of this test is not in use";

    for (const char* name : {"No Such Face", "Courier New", "Lucida Console"}) {
        const QFont font = ToQFont(fixedPitchFont(QString::fromLatin1(name)));
        EXPECT_TRUE(QFontInfo(font).fixedPitch()) << name << " -> " << QFontInfo(font).family().toStdString();
        EXPECT_EQ(font.family(), QString::fromLatin1(name)) << "the stored name is kept";
    }
    // An installed face is used as it is.
    EXPECT_EQ(QFontInfo(ToQFont(fixedPitchFont(QStringLiteral("Liberation Mono")))).family(),
              QStringLiteral("Liberation Mono"));
}

}  // namespace
