#pragma once

#include <QDateTimeEdit>
#include <functional>
#include <memory>

namespace ui {

class ControlGate;
class DateTimeTyping;

// Opens the calendar of a date-time edit that has one, as a click on its arrow
// does, and changes nothing else. False when it has no calendar.
bool openCalendarPopup(QDateTimeEdit* edit);

// A date-time picker with a calendar. Its value changes only by what is typed
// into it or picked from its calendar: no arrow key, page key or wheel steps a
// section (those keys go on to the picker's parent, so a grid moves between
// rows). Typing follows the text (see DateTimeTyping): the value taken when the
// picker is left is the text it shows; a text that names no date and time is
// refused with a message and the picker keeps the focus. Two-digit years are
// read in the window 1950..2049. A picker may allow an empty value, which
// Delete or Backspace on its whole text gives. Text pasted (by key, menu or
// middle click) is typed as keys are, and nothing is taken from a drop, so the
// text shown is always the text taken. Ctrl+F goes to the owner's
// lookup key hook (as key code 6) and is dropped when it answers true. The
// owner's entry gate is asked when the picker is entered; refused, no input
// path changes its value. F4 and Alt+Down open the calendar; in it, the keys
// move only the calendar's choice: Enter or a click takes the day (keeping the
// time), Esc or a click elsewhere leaves the value as it was.
//
// The value is a wall-clock time without a zone, as the day counts the system
// stores: a time that daylight saving skips in the workstation's zone (2:30 AM
// on the day the clocks go forward) is typed, shown and taken as itself. The
// value in and out has the date and time of a local QDateTime (its date() and
// time(); such a skipped time gives an invalid QDateTime that still holds
// them). A typed value outside the range is refused with a message, never
// moved to the range's edge.
class DateTimePicker : public QDateTimeEdit {
    Q_OBJECT
public:
    using Gate = std::function<bool()>;
    using LookupKey = std::function<bool(int& key, QObject* sender)>;

    static constexpr int kTwoDigitYearStart = 1950;

    explicit DateTimePicker(QWidget* parent = nullptr);
    ~DateTimePicker() override;

    void setEntryGate(Gate gate);
    void setLookupKey(LookupKey handler) { m_lookupKey = std::move(handler); }
    bool isEntryOpen() const;

    // The wall-clock value and range, whatever the zone of the date-time given.
    void setDateTime(const QDateTime& value);
    QDateTime dateTime() const;
    void setMinimumDateTime(const QDateTime& value);
    void setMaximumDateTime(const QDateTime& value);
    // Opens the calendar (when the gate is open); false when it was not opened.
    bool openCalendar();

    // Whether the value may be empty (shown as no text).
    void setAllowEmpty(bool allow) { m_allowEmpty = allow; }
    bool allowsEmpty() const { return m_allowEmpty; }
    bool isEmpty() const;
    void setEmpty(bool empty);

    // Takes what was typed as the value. False when the text names no date and
    // time: the user has been told, and the text stays as typed. A refusal made
    // when the picker was left is told once: asked again before anything more
    // is typed, it answers false without a second message.
    bool acceptInput();
    // Drops what was typed and shows the value again.
    void discardInput();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The year of two digits in the window.
    static int windowedYear(int twoDigits);
    // The date and time of value held in UTC, so that a time daylight saving
    // skips in the workstation's zone keeps itself.
    static QDateTime wallClock(const QDateTime& value);

protected:
    QDateTime dateTimeFromText(const QString& text) const override;
    QString textFromDateTime(const QDateTime& value) const override;
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void stepBy(int steps) override;
    StepEnabled stepEnabled() const override;

private:
    bool inRange(const QDateTime& wall) const;
    void refuse(const QString& message);
    bool hasTwoDigitYear() const;
    bool wholeTextSelected() const;
    void type(const QString& text);
    // Types text as if the caret had been put at the character position first.
    void typeAt(int caret, const QString& text);
    void pasteClipboard();
    void showTyping();
    void refreshText();

    ControlGate* m_gate;
    LookupKey m_lookupKey;
    std::unique_ptr<DateTimeTyping> m_typing;
    int m_shownStart = -1;   // the section selected for typing, where it was left
    int m_shownLength = 0;
    bool m_allowEmpty = false;
    bool m_empty = false;
    bool m_refusedOnLeaving = false;
    mutable bool m_measuring = false;
};

}  // namespace ui
