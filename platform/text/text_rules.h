#pragma once

#include <QString>

namespace text {

// Capitals for the characters that have a capital of one character; every other
// character (the German sharp s, say, whose capital is two letters) stays as it
// is. The text keeps its length, so a caret keeps its place.
QString toUpperSameLength(const QString& text);

// At most width UTF-16 units, cut where one character ends and the next begins:
// never inside a surrogate pair or between a letter and its accent.
QString cutToWidth(const QString& text, int width);

// The text without the blanks (space separators of any width) around it: what is
// left of a key as it is stored, and of a box that holds nothing but blanks.
QString withoutSurroundingBlanks(const QString& text);

}  // namespace text
