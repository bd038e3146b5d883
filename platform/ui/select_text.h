#pragma once

class QComboBox;

namespace ui {

// Selects the whole text of an editable combo that has or is getting the focus,
// so that what is typed next replaces the text instead of joining it. The text
// is selected again once the focus change under way is through: a combo that is
// being left drops its selection after its owner has sent the focus back to it.
void selectWholeText(QComboBox* combo);

}  // namespace ui
