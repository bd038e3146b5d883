#pragma once

#include <QComboBox>

// An entry combo of the clock screen: free typing with a pick list, typed text
// never added to the list by itself, optionally upper case and limited in
// length, and a drop-down button that can be taken away (the list then cannot
// be opened by mouse or key).
class TEntryCombo : public QComboBox {
    Q_OBJECT
    Q_PROPERTY(bool upperCase READ upperCase WRITE setUpperCase)
    Q_PROPERTY(int maxLength READ maxLength WRITE setMaxLength)
public:
    explicit TEntryCombo(QWidget* parent = nullptr);

    bool upperCase() const { return m_upperCase; }
    void setUpperCase(bool on);
    int maxLength() const;
    void setMaxLength(int length);

    bool dropDownButtonVisible() const { return m_buttonVisible; }
    void setDropDownButtonVisible(bool visible);
    // Completion of typed text from the list.
    void setCompletion(bool on);

    void showPopup() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_upperCase = false;
    bool m_buttonVisible = true;
};
