#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include "platform/ui/upper_case_validator.h"

namespace {

// Key presses carrying the text of each character, as a keyboard layout gives them.
void type(QWidget* widget, const QString& text)
{
    for (const char32_t c : text.toUcs4()) {
        const QString one = QString::fromUcs4(&c, 1);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, one);
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, one);
        QApplication::sendEvent(widget, &release);
    }
}

// Typing into an upper-case entry: capitals as they are typed, the text as long as
// what was typed and the caret where the next key goes.
TEST(UpperCaseValidator, TypedTextKeepsItsLengthAndTheCaretItsPlace)
{
    QLineEdit edit;
    edit.setValidator(new ui::UpperCaseValidator(&edit));
    edit.show();
    edit.setFocus();

    type(&edit, QStringLiteral("straße, anna"));
    EXPECT_EQ(edit.text(), QStringLiteral("STRAßE, ANNA"));
    EXPECT_EQ(edit.cursorPosition(), 12);

    // Back to just after the sharp s, and a letter typed there.
    edit.setCursorPosition(6);
    type(&edit, QStringLiteral("n"));
    EXPECT_EQ(edit.text(), QStringLiteral("STRAßEN, ANNA"));
    EXPECT_EQ(edit.cursorPosition(), 7);

    edit.clear();
    type(&edit, QString::fromUcs4(U"\U00010428x"));  // a Deseret small letter, then x
    EXPECT_EQ(edit.text(), QString::fromUcs4(U"\U00010400X"));
    EXPECT_EQ(edit.cursorPosition(), 3);
}

}  // namespace
