#pragma once

#include <initializer_list>

namespace engine {
class DataSet;
}
namespace ui {
class LookupCombo;
}

// A column of a list's drop-down: the field shown, its title and its width in characters.
struct TLookupColumn {
    const char* field;
    const char* title;
    int width;
};

// Reads the rows of a list into the drop-down of its combo, keeping what the combo
// shows. The list's table is left on its last row.
void FillLookupList(ui::LookupCombo* combo, engine::DataSet& table,
                    std::initializer_list<TLookupColumn> columns);
