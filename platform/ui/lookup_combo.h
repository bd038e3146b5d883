#pragma once

#include <QComboBox>
#include <QList>
#include <QStringList>
#include <functional>

class QStandardItemModel;
class QTableView;

namespace ui {

class ControlGate;

// A lookup combo: free typing with a drop-down list of several columns whose
// first column is the value. What is typed is the value: it is never completed
// to another list entry (unless completion is asked for), never added to the
// list by itself. Optionally upper case and limited in length; the drop-down
// button can be taken away (the list then cannot be opened by mouse or key).
// Two hooks belong to the owner: the entry gate, asked when the combo is
// entered (refused, no input path changes the combo), and the lookup key,
// which gets Ctrl+F (as key code 6) and drops it when it answers true.
class LookupCombo : public QComboBox {
    Q_OBJECT
    Q_PROPERTY(bool upperCase READ upperCase WRITE setUpperCase)
    Q_PROPERTY(int maxLength READ maxLength WRITE setMaxLength)
public:
    // A column of the drop-down: title and width in average characters.
    struct Column {
        QString title;
        int width = 10;
    };
    using Gate = std::function<bool()>;
    using LookupKey = std::function<bool(int& key, QObject* sender)>;

    explicit LookupCombo(QWidget* parent = nullptr);

    bool upperCase() const { return m_upperCase; }
    void setUpperCase(bool on);
    int maxLength() const;
    void setMaxLength(int length);

    bool dropDownButtonVisible() const { return m_buttonVisible; }
    void setDropDownButtonVisible(bool visible);
    // Inline completion of typed text from the list (off unless asked for).
    void setCompletion(bool on);

    // The drop-down's columns and rows (each row one text per column); the text
    // shown in the combo stays as it is.
    void setColumns(const QList<Column>& columns);
    void setRows(const QList<QStringList>& rows);
    QTableView* listView() const { return m_view; }

    void setEntryGate(Gate gate);
    void setLookupKey(LookupKey handler) { m_lookupKey = std::move(handler); }
    // Whether input may change the combo now (no gate, or the gate granted).
    bool isEntryOpen() const;

    void showPopup() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void fitListWidth();

    QStandardItemModel* m_model;
    QTableView* m_view;
    ControlGate* m_gate;
    LookupKey m_lookupKey;
    QList<Column> m_columns;
    bool m_upperCase = false;
    bool m_buttonVisible = true;
};

// Ctrl+F as the lookup key code that the owners' handlers take.
constexpr int kLookupKeyCode = 6;
bool isLookupKey(const QKeyEvent* event);

}  // namespace ui
