#pragma once

class QComboBox;

namespace ui {

// Lets a drop-down box without an edit field be chosen by typing an item's name,
// blanks included: the keys typed one after another within the platform's
// keyboard interval make one name, and the first enabled item that begins with it
// is chosen. A blank that begins a name opens the list, as before; the same letter
// typed again steps to the next item that begins with it.
void chooseByTyping(QComboBox* combo);

}  // namespace ui
