#pragma once

class QWidget;

namespace ui {

// Sizes a window, before it is shown, so that it opens with every control in sight: each
// scroll box as large as what it holds and each word-wrapped label on one line, as far
// as the screen's free area allows. The user may still make the window smaller; the
// boxes then scroll and the labels wrap.
void sizeToShowEveryControl(QWidget* window);

// Places a window in the middle of its screen's free area.
void centreOnScreen(QWidget* window);

}  // namespace ui
