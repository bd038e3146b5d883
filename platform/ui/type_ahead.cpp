/*
 * An event filter owned by the combo, and so deleted with it, catches printable key presses on a
 * combo that cannot be edited. It joins keys that come within the keyboard interval into one name,
 * and moves the combo to the matching enabled item. The typed name is cleared on focus out or
 * after a pause.
 */
#include "platform/ui/type_ahead.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>

namespace ui {

namespace {

class TypeAhead : public QObject {
public:
    explicit TypeAhead(QComboBox* combo) : QObject(combo), m_combo(combo) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusOut) m_typed.clear();
        // Editable combos and other objects get their keys as usual.
        if (watched != m_combo || event->type() != QEvent::KeyPress || m_combo->isEditable()) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
        if (text.isEmpty() || !text.at(0).isPrint()) return false;
        return typed(text);
    }

private:
    bool typed(const QString& text)
    {
        const bool goesOn = m_since.isValid() && m_since.elapsed() <= QApplication::keyboardInputInterval();
        if (!goesOn) m_typed.clear();
        // A blank with nothing typed before it opens the list.
        if (m_typed.isEmpty() && text.trimmed().isEmpty()) return false;
        m_since.start();
        m_typed += text;
        // A new name, or one letter typed over and over, looks from the next item on.
        const bool sameLetter = m_typed.count(m_typed.front()) == m_typed.size();
        const bool fromNext = m_typed.size() == text.size() || sameLetter;
        const QString wanted = sameLetter ? QString(m_typed.front()) : m_typed;
        const int count = m_combo->count();
        const int current = std::max(m_combo->currentIndex(), 0);
        // When stepping on, steps run from 1 to count, so the current item is tried last: with 5
        // items and item 3 current, the order is 4, 0, 1, 2, 3. An empty combo runs no step.
        for (int step = fromNext ? 1 : 0; step < count + (fromNext ? 1 : 0); ++step) {
            const int index = (current + step) % count;
            if (!enabled(index) || !m_combo->itemText(index).startsWith(wanted, Qt::CaseInsensitive)) continue;
            if (index != m_combo->currentIndex()) {
                m_combo->setCurrentIndex(index);
                // setCurrentIndex alone does not emit these signals, so they are sent here as if
                // the user had picked the item.
                emit m_combo->activated(index);
                emit m_combo->textActivated(m_combo->itemText(index));
            }
            break;
        }
        // The key is consumed even with no match, so the combo's own key search does not run as
        // well.
        return true;
    }

    bool enabled(int index) const
    {
        const QAbstractItemModel* model = m_combo->model();
        return model->flags(model->index(index, m_combo->modelColumn(), m_combo->rootModelIndex())) &
               Qt::ItemIsEnabled;
    }

    QComboBox* m_combo;
    QString m_typed;
    QElapsedTimer m_since;
};

}  // namespace

void chooseByTyping(QComboBox* combo)
{
    combo->installEventFilter(new TypeAhead(combo));
}

}  // namespace ui
