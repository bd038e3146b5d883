/*
 * Selects the combo's text at once, then again from the event queue, and only if the combo still
 * has the focus by then.
 */
#include "platform/ui/select_text.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMetaObject>

namespace ui {

void selectWholeText(QComboBox* combo)
{
    if (QLineEdit* edit = combo->lineEdit()) edit->selectAll();
    QMetaObject::invokeMethod(
        combo,
        [combo] {
            if (combo->hasFocus() && combo->lineEdit()) combo->lineEdit()->selectAll();
        },
        Qt::QueuedConnection);
}

}  // namespace ui
