#pragma once

#include <QList>
#include <QString>

#include "platform/ui/lookup_combo.h"

namespace engine {
class DataSet;
}

namespace ui {

// A column of a lookup list: the data set's field, the drop-down's title and
// its width in average characters.
struct LookupField {
    QString field;
    QString title;
    int width = 10;
};

// Reads every row of the data set into the combo's drop-down, keeping the text
// the combo shows. The data set is left on its last row.
void fillLookupList(LookupCombo& combo, engine::DataSet& rows, const QList<LookupField>& fields);

}  // namespace ui
