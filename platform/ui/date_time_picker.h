#pragma once

#include <QDateTimeEdit>
#include <functional>

namespace ui {

class ControlGate;

// Opens the calendar of a date-time edit that has one, as a click on its arrow
// does, and changes nothing else. False when it has no calendar.
bool openCalendarPopup(QDateTimeEdit* edit);

// A date-time picker with a calendar. Two-digit years are read in the window
// 1950..2049 (Qt keeps the current century: "50" would be 2050). Ctrl+F goes
// to the owner's lookup key hook (as key code 6) and is dropped when it
// answers true; Alt+Down keeps Qt's stepping. The owner's entry gate is asked
// when the picker is entered; refused, no input path changes its value.
class DateTimePicker : public QDateTimeEdit {
    Q_OBJECT
public:
    using Gate = std::function<bool()>;
    using LookupKey = std::function<bool(int& key, QObject* sender)>;

    static constexpr int kTwoDigitYearStart = 1950;

    explicit DateTimePicker(QWidget* parent = nullptr);

    void setEntryGate(Gate gate);
    void setLookupKey(LookupKey handler) { m_lookupKey = std::move(handler); }
    bool isEntryOpen() const;
    // Opens the calendar (when the gate is open); false when it was not opened.
    bool openCalendar();

    // The year of two digits in the window.
    static int windowedYear(int twoDigits);

protected:
    QDateTime dateTimeFromText(const QString& text) const override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool hasTwoDigitYear() const;

    ControlGate* m_gate;
    LookupKey m_lookupKey;
};

}  // namespace ui
