#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

#include "platform/engine/table.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTextEdit;
class QTimeEdit;

namespace Ui {
class TSimpleEditFormPrototype;
}

// The dialog that creates or changes one row of a list: new or edit mode, the caption,
// one insert or edit of the list's full table per showing, the post on OK with the
// engine's errors mapped by TDM::HandleEngineError, and the cancel on every other way
// out. The dialogs of the five lists add their inputs (bound to the fields of the
// shared current row), their help context and, for employees, the enabling by the
// settings.
class TSimpleEditFormPrototype : public QDialog {
    Q_OBJECT
public:
    explicit TSimpleEditFormPrototype(QWidget* parent = nullptr);
    ~TSimpleEditFormPrototype() override;

    // Mode, ID input and table of the next showing; caption + " (New)" or " (Edit)".
    void PrepareEdit(bool isNew, const QString& caption, QWidget* idControl, engine::Table& table);

    bool NewRecord = false;
    engine::Table* EditTable = nullptr;  // not owned
    QWidget* IDControl = nullptr;        // not owned

    QPushButton* OKButton() const;
    QPushButton* CancelButton() const;

    void FormShow();
    void FormActivate();
    void OKButtonClick();
    // Cancels whatever is still pending; the dialog then closes.
    void FormCloseQuery();
    // Ctrl+F opens the drop-down of a lookup, pick or time box; the key is then dropped.
    bool CtrlFLookup(QObject* control, QEvent* event);

    void done(int result) override;

protected:
    // Places a dialog's inputs: the widget named "IDArea" into the ID panel, the one
    // named "InputArea" into the panel of the other inputs.
    void InstallInputs(QWidget* inputs);
    virtual int HelpContext() const = 0;
    void HelpButtonClick();

    // Bindings of the inputs to the fields of EditTable's current row. The controls
    // show the row when the insert or edit begins and write it back on OK.
    void BindText(QLineEdit* edit, const QString& fieldName, bool upperCase = false);
    void BindFlag(QCheckBox* box, const QString& fieldName);
    // A pick-only list showing the texts and storing the codes.
    void BindCodes(QComboBox* box, const QString& fieldName, const QStringList& texts, const QStringList& codes);
    // Choices from a dormant view, showing its key and text; typing allowed or not. The
    // view is asked for at every showing (its module may be made after the dialog).
    void BindLookup(QComboBox* box, const QString& fieldName, std::function<engine::Table&()> view,
                    const QString& keyField,
                    const QString& textField, bool typingAllowed);
    void BindTime(QTimeEdit* edit, const QString& fieldName);
    void BindNumber(QSpinBox* spin, const QString& fieldName);
    void BindRichText(QTextEdit* edit, const QString& fieldName);
    // Shown empty; a typed password is stored as its hash, an empty box changes nothing.
    void BindPassword(QLineEdit* edit, const QString& fieldName);
    // "###-##-####"; a box without digits stores nothing.
    void BindSsn(QLineEdit* edit, const QString& fieldName);

    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void showEvent(QShowEvent* event) override;

private:
    enum class Kind { Text, Flag, Codes, Lookup, Time, Number, RichText, Password, Ssn };
    struct Binding {
        Kind kind;
        QString fieldName;
        QWidget* control;
        QStringList codes;
        std::function<engine::Table&()> view;
        QString keyField;
        QString textField;
        QVariant shown;  // what the control showed when the row was loaded
    };

    void Bind(Binding binding);
    void LoadControls();
    void StoreControls();
    // The first field marked required that is empty; nullptr when none is.
    engine::Field* MissingRequiredField() const;
    void FillLookup(Binding& binding);
    void SetTabOrder();
    void FocusControlOf(const QString& fieldName);
    // After message 0011: the dialog's own row is read again and shown, or, when
    // another workstation deleted it, nothing more can be posted.
    void RecoverChangedRow();
    // A password typed that may not be stored is refused with a message, the
    // box emptied and focused; true when every one may be stored.
    bool PasswordsAcceptable();
    void SetInputsEnabled(bool enabled);

    std::unique_ptr<Ui::TSimpleEditFormPrototype> ui;
    std::vector<Binding> m_bindings;
    QList<QWidget*> m_tabChain;  // the inputs and buttons in Tab order
    bool m_started = false;   // the insert or edit of this showing has begun
    bool m_rowGone = false;   // the row was deleted elsewhere during the edit
    qint64 m_rowId = 0;       // the row being edited
};
