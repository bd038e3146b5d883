#include "platform/ui/date_time_picker.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionComboBox>

#include "platform/ui/control_gate.h"
#include "platform/ui/date_time_typing.h"
#include "platform/ui/lookup_combo.h"
#include "platform/ui/message_box.h"

namespace ui {

namespace {

QRect calendarArrow(QDateTimeEdit* edit)
{
    QStyleOptionComboBox option;
    option.initFrom(edit);
    option.editable = true;
    option.subControls = QStyle::SC_All;
    return edit->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, edit);
}

bool isStepKey(int key)
{
    return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown;
}

}  // namespace

bool openCalendarPopup(QDateTimeEdit* edit)
{
    if (!edit || !edit->calendarPopup() || edit->isReadOnly() || !edit->isEnabled()) return false;
    // Qt opens the calendar only from a press on the arrow, so the press is made
    // where the arrow is drawn.
    const QRect arrow = calendarArrow(edit);
    if (!arrow.isValid()) return false;
    const QPointF at = arrow.center();
    QMouseEvent press(QEvent::MouseButtonPress, at, edit->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(edit, &press);
    return press.isAccepted();
}

DateTimePicker::DateTimePicker(QWidget* parent) : QDateTimeEdit(parent), m_gate(new ControlGate(this))
{
    // Qt keeps a local value in the zone's time: a skipped hour would move. Held
    // as UTC, the wall clock is kept as it is.
    const QDateTime minimum = QDateTimeEdit::minimumDateTime();
    const QDateTime maximum = QDateTimeEdit::maximumDateTime();
    const QDateTime value = QDateTimeEdit::dateTime();
    setTimeSpec(Qt::UTC);
    setMinimumDateTime(minimum);
    setMaximumDateTime(maximum);
    setDateTime(value);
    setCalendarPopup(true);
    // A middle click's paste into the line edit is typed (watched after the
    // gate, which refuses it first when closed). Qt's spin boxes take no drops.
    lineEdit()->installEventFilter(this);
    m_gate->watch(lineEdit());
    // A value set or picked ends an empty one.
    const auto filled = [this] {
        if (!m_empty || m_typing) return;
        m_empty = false;
        refreshText();
    };
    connect(this, &QDateTimeEdit::dateTimeChanged, this, filled);
    // Picked with the mouse or with Enter on the day already shown.
    if (QCalendarWidget* calendar = calendarWidget()) {
        connect(calendar, &QCalendarWidget::clicked, this, filled);
        connect(calendar, &QCalendarWidget::activated, this, filled);
        // Qt's calendar sets the date at every key that moves its choice, so Esc
        // would leave the last day stepped on: only a day picked is taken.
        if (QObject* popup = findChild<QObject*>(QStringLiteral("qt_datetimedit_calendar")))
            disconnect(popup, SIGNAL(newDateSelected(QDate)), this, SLOT(setDate(QDate)));
    }
}

QDateTime DateTimePicker::wallClock(const QDateTime& value)
{
    return QDateTime(value.date(), value.time(), Qt::UTC);
}

void DateTimePicker::setDateTime(const QDateTime& value)
{
    if (value.date().isValid() && value.time().isValid()) QDateTimeEdit::setDateTime(wallClock(value));
}

QDateTime DateTimePicker::dateTime() const
{
    const QDateTime wall = QDateTimeEdit::dateTime();
    return QDateTime(wall.date(), wall.time());
}

void DateTimePicker::setMinimumDateTime(const QDateTime& value)
{
    QDateTimeEdit::setMinimumDateTime(wallClock(value));
}

void DateTimePicker::setMaximumDateTime(const QDateTime& value)
{
    QDateTimeEdit::setMaximumDateTime(wallClock(value));
}

bool DateTimePicker::inRange(const QDateTime& wall) const
{
    return wall >= QDateTimeEdit::minimumDateTime() && wall <= QDateTimeEdit::maximumDateTime();
}

DateTimePicker::~DateTimePicker() = default;

void DateTimePicker::setEntryGate(Gate gate)
{
    m_gate->setHook(std::move(gate));
}

bool DateTimePicker::isEntryOpen() const
{
    return m_gate->isOpen();
}

bool DateTimePicker::openCalendar()
{
    return isEntryOpen() && openCalendarPopup(this);
}

int DateTimePicker::windowedYear(int twoDigits)
{
    const int start = kTwoDigitYearStart % 100;
    const int century = kTwoDigitYearStart - start;
    return twoDigits >= start ? century + twoDigits : century + 100 + twoDigits;
}

bool DateTimePicker::hasTwoDigitYear() const
{
    const QString format = displayFormat();
    return format.contains(QLatin1String("yy")) && !format.contains(QLatin1String("yyyy"));
}

QDateTime DateTimePicker::dateTimeFromText(const QString& text) const
{
    QDateTime value = QDateTimeEdit::dateTimeFromText(text);
    if (!value.isValid() || !hasTwoDigitYear()) return value;
    const QDate date = value.date();
    const int year = windowedYear(((date.year() % 100) + 100) % 100);
    if (year == date.year()) return value;
    // 29 February of a year that has none is refused as the parser would.
    const QDate windowed(year, date.month(), date.day());
    if (!windowed.isValid()) return value;
    value.setDate(windowed);
    return value;
}

QString DateTimePicker::textFromDateTime(const QDateTime& value) const
{
    if (!m_measuring) {
        if (m_typing) return m_typing->text();
        if (m_empty) return {};
    }
    return QDateTimeEdit::textFromDateTime(value);
}

QValidator::State DateTimePicker::validate(QString& input, int& pos) const
{
    // While typing, the text is the typing's own: Qt neither mends nor reads it.
    if (m_typing) return QValidator::Intermediate;
    if (m_empty && input.isEmpty()) return QValidator::Intermediate;
    return QDateTimeEdit::validate(input, pos);
}

void DateTimePicker::fixup(QString& input) const
{
    if (m_typing || (m_empty && input.isEmpty())) return;
    QDateTimeEdit::fixup(input);
}

QSize DateTimePicker::sizeHint() const
{
    m_measuring = true;
    const QSize size = QDateTimeEdit::sizeHint();
    m_measuring = false;
    return size;
}

QSize DateTimePicker::minimumSizeHint() const
{
    m_measuring = true;
    const QSize size = QDateTimeEdit::minimumSizeHint();
    m_measuring = false;
    return size;
}

bool DateTimePicker::isEmpty() const
{
    return m_empty && !m_typing;
}

void DateTimePicker::setEmpty(bool empty)
{
    if (empty && !m_allowEmpty) return;
    m_typing.reset();
    m_refusedOnLeaving = false;
    m_empty = empty;
    refreshText();
}

void DateTimePicker::refreshText()
{
    // Qt shows the text of the value through textFromDateTime.
    QDateTimeEdit::setDateTime(QDateTimeEdit::dateTime());
    const QString shown = textFromDateTime(dateTime());
    if (lineEdit()->text() != shown) lineEdit()->setText(shown);
}

bool DateTimePicker::acceptInput()
{
    if (!m_typing) return true;
    m_typing->finish();
    showTyping();
    const std::optional<QDateTime> typed = m_typing->value();
    if (!typed) {
        refuse(QStringLiteral("'%1' is not a valid date and time.").arg(lineEdit()->text()));
        return false;
    }
    if (!inRange(*typed)) {
        const auto shown = [](const QDateTime& value) {
            return QLocale::c().toString(value, QStringLiteral("MM/dd/yyyy hh:mm AP"));
        };
        refuse(QStringLiteral("'%1' is not a date and time from %2 to %3.")
                   .arg(lineEdit()->text(), shown(QDateTimeEdit::minimumDateTime()),
                        shown(QDateTimeEdit::maximumDateTime())));
        return false;
    }
    m_typing.reset();
    m_refusedOnLeaving = false;
    QDateTimeEdit::setDateTime(*typed);
    refreshText();
    return true;
}

void DateTimePicker::refuse(const QString& message)
{
    if (!m_refusedOnLeaving) showMessageBox(message, QApplication::applicationName(), MB_OK | MB_ICONSTOP, this);
    m_refusedOnLeaving = false;
}

void DateTimePicker::discardInput()
{
    if (!m_typing) return;
    m_typing.reset();
    m_refusedOnLeaving = false;
    refreshText();
}

bool DateTimePicker::wholeTextSelected() const
{
    const QString shown = lineEdit()->text();
    return shown.isEmpty() || lineEdit()->selectedText() == shown;
}

void DateTimePicker::type(const QString& text)
{
    if (text.isEmpty()) return;  // nothing pasted leaves an empty picker empty
    const int caret = lineEdit()->hasSelectedText() ? lineEdit()->selectionStart() : lineEdit()->cursorPosition();
    if (!m_typing) {
        m_typing = std::make_unique<DateTimeTyping>(displayFormat(), locale(), dateTime());
        m_empty = false;
        m_typing->moveTo(caret);
    } else if (caret != m_shownStart || lineEdit()->selectedText().size() != m_shownLength) {
        m_typing->moveTo(caret);  // the user put the caret elsewhere
    }
    for (const QChar c : text) m_typing->type(c);
    showTyping();
}

void DateTimePicker::showTyping()
{
    // The value follows the text whenever the text names one.
    const std::optional<QDateTime> value = m_typing->value();
    if (value && inRange(*value)) QDateTimeEdit::setDateTime(*value);
    const QString shown = m_typing->text();
    if (lineEdit()->text() != shown) lineEdit()->setText(shown);
    m_shownStart = m_typing->selectionStart();
    m_shownLength = m_typing->selectionLength();
    // Selected from its end, so the caret stands at the section's start.
    lineEdit()->setSelection(m_shownStart + m_shownLength, -m_shownLength);
}

void DateTimePicker::keyPressEvent(QKeyEvent* event)
{
    if (isLookupKey(event) && m_lookupKey) {
        int key = kLookupKeyCode;
        if (m_lookupKey(key, this)) {
            event->accept();
            return;
        }
    }
    m_refusedOnLeaving = false;
    if (isReadOnly()) {
        QDateTimeEdit::keyPressEvent(event);
        return;
    }
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if ((event->key() == Qt::Key_F4 && modifiers == Qt::NoModifier) ||
        (event->key() == Qt::Key_Down && modifiers == Qt::AltModifier)) {
        openCalendar();  // on the text typed, as a click on the arrow
        event->accept();
        return;
    }
    if (isStepKey(event->key())) {
        event->ignore();  // for the parent: a grid moves between rows
        return;
    }
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
        if (m_allowEmpty && wholeTextSelected())
            setEmpty(true);
        else if (event->key() == Qt::Key_Backspace && modifiers == Qt::NoModifier && m_typing) {
            m_typing->backspace();
            showTyping();
        }
        event->accept();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !acceptInput()) {
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        pasteClipboard();
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Cut) || event->matches(QKeySequence::Undo) ||
        event->matches(QKeySequence::Redo)) {
        event->accept();
        return;
    }
    const QString text = event->text();
    if (!text.isEmpty() && text.at(0).isPrint() && !(modifiers & (Qt::ControlModifier | Qt::AltModifier))) {
        type(text);
        event->accept();
        return;
    }
    QDateTimeEdit::keyPressEvent(event);
}

bool DateTimePicker::eventFilter(QObject* watched, QEvent* event)
{
    // A middle click pastes the selection where it was made.
    if (watched == lineEdit() && event->type() == QEvent::MouseButtonRelease && !isReadOnly()) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QClipboard* clipboard = QGuiApplication::clipboard();
        if (mouse->button() == Qt::MiddleButton && clipboard->supportsSelection()) {
            typeAt(lineEdit()->cursorPositionAt(mouse->position().toPoint()), clipboard->text(QClipboard::Selection));
            return true;
        }
    }
    return QDateTimeEdit::eventFilter(watched, event);
}

void DateTimePicker::contextMenuEvent(QContextMenuEvent* event)
{
    // The line edit's own menu would write into the text past the typing: this
    // one offers what the keys do, each as its key does it.
    QPointer<QMenu> menu = new QMenu(this);
    QLineEdit* line = lineEdit();
    const bool editable = !isReadOnly();
    QAction* copy = menu->addAction(QLineEdit::tr("&Copy") + QLatin1Char('\t') +
                                    QKeySequence(QKeySequence::Copy).toString(QKeySequence::NativeText));
    copy->setEnabled(line->hasSelectedText());
    connect(copy, &QAction::triggered, line, &QLineEdit::copy);
    QAction* paste = menu->addAction(QLineEdit::tr("&Paste") + QLatin1Char('\t') +
                                     QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText));
    paste->setEnabled(editable && !QGuiApplication::clipboard()->text().isEmpty());
    connect(paste, &QAction::triggered, this, [this] { pasteClipboard(); });
    QAction* remove = menu->addAction(QLineEdit::tr("Delete"));
    remove->setEnabled(editable && m_allowEmpty && line->hasSelectedText() && wholeTextSelected());
    connect(remove, &QAction::triggered, this, [this] { setEmpty(true); });
    menu->addSeparator();
    QAction* all = menu->addAction(QLineEdit::tr("Select All") + QLatin1Char('\t') +
                                   QKeySequence(QKeySequence::SelectAll).toString(QKeySequence::NativeText));
    all->setEnabled(!line->text().isEmpty());
    connect(all, &QAction::triggered, line, &QLineEdit::selectAll);
    const QPoint at = event->reason() == QContextMenuEvent::Mouse ? event->globalPos()
                                                                   : mapToGlobal(rect().center());
    menu->exec(at);
    delete menu.data();
    event->accept();
}

void DateTimePicker::pasteClipboard()
{
    m_refusedOnLeaving = false;
    type(QGuiApplication::clipboard()->text());
}

void DateTimePicker::typeAt(int caret, const QString& text)
{
    m_refusedOnLeaving = false;
    lineEdit()->setCursorPosition(caret);
    type(text);
}

void DateTimePicker::wheelEvent(QWheelEvent* event)
{
    event->ignore();  // no stepping; a grid under the picker scrolls
}

void DateTimePicker::mousePressEvent(QMouseEvent* event)
{
    m_refusedOnLeaving = false;
    // The calendar opens on what the text says.
    if (m_typing && calendarArrow(this).contains(event->position().toPoint()) && !acceptInput()) {
        event->accept();
        return;
    }
    QDateTimeEdit::mousePressEvent(event);
}

void DateTimePicker::focusOutEvent(QFocusEvent* event)
{
    const bool leaving = event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason;
    if (leaving && m_typing && !acceptInput()) {
        QDateTimeEdit::focusOutEvent(event);
        m_refusedOnLeaving = true;
        setFocus(Qt::OtherFocusReason);
        return;
    }
    QDateTimeEdit::focusOutEvent(event);
}

void DateTimePicker::hideEvent(QHideEvent* event)
{
    // A picker put away (its dialog closed, its grid cell left) keeps no typing
    // for the next time it is shown.
    discardInput();
    QDateTimeEdit::hideEvent(event);
}

void DateTimePicker::stepBy(int)
{
}

QAbstractSpinBox::StepEnabled DateTimePicker::stepEnabled() const
{
    return StepNone;
}

}  // namespace ui
