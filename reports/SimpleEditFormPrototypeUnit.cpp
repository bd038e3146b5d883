/*
 * Runs a modal edit of one row of an engine table. PrepareEdit records the mode, the ID input and
 * the table. Each showing then begins one append or edit, loads the bound controls from the row's
 * fields and, on OK, writes them back and posts. Inputs are bound through the Bind methods into a
 * list of Binding records, each naming a kind, a field and a control; LoadControls and
 * StoreControls walk that list with one case per kind. Engine errors go to DM->HandleEngineError,
 * a retry answer re-reads the row through RecoverChangedRow, and every way out passes through
 * done, which cancels whatever insert or edit is still pending.
 */
#include "reports/SimpleEditFormPrototypeUnit.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QTextEdit>
#include <QTimeEdit>
#include <QValidator>

#include "data/DMUnit.h"
#include "data/PWUnit.h"
#include "data/SettingsUnit.h"
#include "platform/engine/day_count.h"
#include "platform/engine/engine_error.h"
#include "platform/ui/help_router.h"
#include "platform/ui/message_box.h"
#include "reports/FormLook.h"
#include "ui_SimpleEditFormPrototypeUnit.h"
#include "platform/ui/upper_case_validator.h"

namespace {

using ui::UpperCaseValidator;

// Midnight is the time edit's minimum. BindTime shows it as a blank, LoadControls puts it in for a
// null field, and StoreControls clears the field when it is chosen, so a time of exactly midnight
// is stored as an empty field.
const QTime kNoTime(0, 0);

// Returns true at the first digit found. StoreControls uses it to tell an SSN box left empty,
// whose text holds only the mask's hyphens, from one where any digit was typed.
bool hasDigit(const QString& text)
{
    for (const QChar c : text)
        if (c.isDigit()) return true;
    return false;
}

}  // namespace

// Builds the designer layout, fixes the dialog's size and title-bar buttons, and wires the three
// buttons. Cancel goes straight to reject, which still passes through done and so cancels the
// pending edit.
TSimpleEditFormPrototype::TSimpleEditFormPrototype(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TSimpleEditFormPrototype>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    connect(ui->OKButton, &QPushButton::clicked, this, &TSimpleEditFormPrototype::OKButtonClick);
    connect(ui->CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->HelpButton, &QPushButton::clicked, this, &TSimpleEditFormPrototype::HelpButtonClick);
}

// Defined here, where Ui::TSimpleEditFormPrototype is a complete type, so that the unique_ptr can
// delete it.
TSimpleEditFormPrototype::~TSimpleEditFormPrototype() = default;

QPushButton* TSimpleEditFormPrototype::OKButton() const
{
    return ui->OKButton;
}

QPushButton* TSimpleEditFormPrototype::CancelButton() const
{
    return ui->CancelButton;
}

// Moves the two named child areas out of a separate container into the dialog's panels; addWidget
// reparents them. An area that is not found is skipped, and the container itself is only hidden.
void TSimpleEditFormPrototype::InstallInputs(QWidget* inputs)
{
    if (auto* id = inputs->findChild<QWidget*>(QStringLiteral("IDArea"))) ui->Panel1Layout->addWidget(id);
    if (auto* rest = inputs->findChild<QWidget*>(QStringLiteral("InputArea"))) ui->Panel3Layout->addWidget(rest);
    inputs->hide();
}

// Resets the per-showing flags so that the next FormActivate begins a fresh append or edit. The
// Tab chain is rebuilt here because its order depends on NewRecord. Without a table, FormActivate
// does nothing.
void TSimpleEditFormPrototype::PrepareEdit(bool isNew, const QString& caption, QWidget* idControl,
                                           engine::Table& table)
{
    NewRecord = isNew;
    IDControl = idControl;
    EditTable = &table;
    m_started = false;
    m_rowGone = false;
    SetTabOrder();
    setWindowTitle(caption + (isNew ? QStringLiteral(" (New)") : QStringLiteral(" (Edit)")));
}

void TSimpleEditFormPrototype::SetTabOrder()
{
    // The dialog walks its own chain: Qt's chain of compound inputs (editable
    // combos, time edits) can close on itself and leave inputs unreachable.
    QList<QWidget*> inputs;
    // Takes every focusable widget inside the two panels that belongs to this window and has no
    // focus proxy, in the order findChildren returns them.
    for (QWidget* panel : {static_cast<QWidget*>(ui->Panel1), static_cast<QWidget*>(ui->Panel3)})
        for (QWidget* w : panel->findChildren<QWidget*>())
            if (w->window() == this && w->focusPolicy() != Qt::NoFocus && !w->focusProxy()) inputs << w;
    const QList<QWidget*> buttons{ui->OKButton, ui->CancelButton, ui->HelpButton};
    // A new row starts Tab at the inputs, an edit at the buttons. For example, inputs A and B give
    // A, B, OK, Cancel, Help when new, and OK, Cancel, Help, A, B when editing.
    m_tabChain = NewRecord ? inputs + buttons : buttons + inputs;
}

bool TSimpleEditFormPrototype::focusNextPrevChild(bool next)
{
    // Climbs from the focused widget to the nearest ancestor that is in the chain, so focus inside
    // a compound input counts as that input. Focus outside the chain falls back to Qt's own order.
    QWidget* current = focusWidget();
    while (current && !m_tabChain.contains(current)) current = current->parentWidget();
    if (!current) return QDialog::focusNextPrevChild(next);
    const qsizetype count = m_tabChain.size();
    const qsizetype at = m_tabChain.indexOf(current);
    for (qsizetype step = 1; step < count; ++step) {
        // Wraps in both directions. With count 5, at 0 and Shift+Tab at step 1 gives ((0-1)%5+5)%5
        // = 4, the last entry; the added count keeps C++'s negative remainder in range.
        QWidget* w = m_tabChain[((at + (next ? step : -step)) % count + count) % count];
        // Stops only where Tab may stop: enabled, shown, a tab stop.
        if (w->isEnabled() && w->isVisibleTo(this) && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    // Returns true even when no other entry can take focus, so focus stays where it is instead of
    // leaving the chain.
    return true;
}

void TSimpleEditFormPrototype::showEvent(QShowEvent* event)
{
    // Runs on every showing after Qt's own handling: settings and look first, then the insert or
    // edit begins.
    QDialog::showEvent(event);
    FormShow();
    FormActivate();
}

void TSimpleEditFormPrototype::FormShow()
{
    // Settings saved on another workstation take effect here.
    if (SettingsForm) SettingsForm->LoadSettings();
    ApplyFormLook(this);
}

void TSimpleEditFormPrototype::FormActivate()
{
    // Once per showing: a message box closing over the dialog activates it again, and
    // must not begin a new insert over the values typed so far.
    if (m_started || !EditTable) return;
    m_started = true;
    // RecoverChangedRow may have disabled the inputs and OK in an earlier showing, when the row
    // was gone, so each showing enables them again.
    SetInputsEnabled(true);
    ui->OKButton->setEnabled(true);
    // The ID can be typed only for a new row; an edit keeps the stored key.
    if (IDControl) IDControl->setEnabled(NewRecord);
    try {
        if (NewRecord) {
            EditTable->append();
            // Zero marks that there is no stored row to return to. RecoverChangedRow reads m_rowId
            // only for an edit.
            m_rowId = 0;
        } else {
            EditTable->edit();
            // Kept so that, after a retry, the dialog's own row can be found again even if the
            // table's current row has moved.
            m_rowId = EditTable->currentRowId();
        }
    } catch (const engine::EngineError& e) {
        DM->HandleEngineError(e.code(), e.message());
        // The reject is queued, so the dialog closes after the show handling that called this has
        // returned.
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
        return;
    }
    LoadControls();
    // A new row starts at the ID; an edit, whose ID is disabled, starts at OK.
    if (NewRecord && IDControl)
        IDControl->setFocus();
    else
        ui->OKButton->setFocus();
}

void TSimpleEditFormPrototype::OKButtonClick()
{
    // Does nothing unless an insert or edit is pending and the row still exists. A refused
    // password stops the click before anything is written.
    if (!EditTable || !EditTable->isEditing() || m_rowGone) return;
    if (!PasswordsAcceptable()) return;
    try {
        // All controls are written into the row before the required check, so the check sees the
        // typed values.
        StoreControls();
        if (engine::Field* missing = MissingRequiredField()) {
            // The data set's own refusal, shown as the application shows an error.
            ui::showErrorMessage(QStringLiteral("Field '%1' must have a value").arg(missing->name()));
            FocusControlOf(missing->name());
            return;
        }
        EditTable->post();
    } catch (const engine::EngineError& e) {
        const TDataAction action = DM->HandleEngineError(e.code(), e.message());
        // daRetry re-reads the row and keeps the dialog open. Any other answer returns focus to
        // the ID input when it can be changed.
        if (action == daRetry) {
            RecoverChangedRow();
        } else if (IDControl && IDControl->isEnabled()) {
            IDControl->setFocus();
        }
        return;
    }
    // Typed passwords are cleared from their boxes once the row is posted.
    for (const Binding& b : m_bindings)
        if (b.kind == Kind::Password) static_cast<QLineEdit*>(b.control)->clear();
    accept();
}

bool TSimpleEditFormPrototype::PasswordsAcceptable()
{
    for (const Binding& b : m_bindings) {
        if (b.kind != Kind::Password) continue;
        auto* edit = static_cast<QLineEdit*>(b.control);
        const QString refusal = TPasswordForm::EmployeePasswordRefusal(edit->text());
        // An empty refusal text means the password may be stored. The first refused box ends the
        // check.
        if (refusal.isEmpty()) continue;
        DM->ShowSystemMessage(refusal);
        edit->clear();
        edit->setFocus();
        return false;
    }
    return true;
}

void TSimpleEditFormPrototype::RecoverChangedRow()
{
    try {
        // The failed insert or edit is dropped first, so that the table can be refreshed or moved.
        EditTable->cancel();
        if (NewRecord) {
            // Nothing of ours was stored: begin the insert again over the typed values.
            EditTable->refresh();
            EditTable->append();
            return;
        }
        // gotoRow fails when the row id saved by FormActivate is no longer found.
        if (!EditTable->gotoRow(m_rowId)) {
            // Its own row is gone: the typed values must not land on another one.
            m_rowGone = true;
            EditTable->refresh();
            SetInputsEnabled(false);
            ui->OKButton->setEnabled(false);
            DM->ShowSystemMessage(QStringLiteral(
                "The record being changed no longer exists: another workstation deleted it. The changes cannot be "
                "saved; choose Cancel to close."));
            ui->CancelButton->setFocus();
            return;
        }
        // Reloading replaces the typed values with the row as it is now stored.
        EditTable->edit();
        LoadControls();
        ui->OKButton->setFocus();
    } catch (const engine::EngineError& e) {
        // An error while recovering is reported, and the dialog stays as it is.
        DM->HandleEngineError(e.code(), e.message());
    }
}

void TSimpleEditFormPrototype::SetInputsEnabled(bool enabled)
{
    // Disabling the two panels disables every bound input inside them; the buttons sit outside the
    // panels and keep their own state.
    ui->Panel1->setEnabled(enabled);
    ui->Panel3->setEnabled(enabled);
}

void TSimpleEditFormPrototype::FormCloseQuery()
{
    if (EditTable && EditTable->isEditing()) EditTable->cancel();
}

void TSimpleEditFormPrototype::done(int result)
{
    // Every close passes here: accept after a post, reject, Escape or the title bar's close
    // button. This way a pending insert or edit never outlives the dialog.
    FormCloseQuery();
    QDialog::done(result);
}

void TSimpleEditFormPrototype::HelpButtonClick()
{
    ui::showHelpContext(HelpContext(), this);
}

bool TSimpleEditFormPrototype::CtrlFLookup(QObject* control, QEvent* event)
{
    // Handles only a key press of F with Ctrl held, and only when DM exists. The lookup handler
    // receives the control and a key code passed by reference.
    if (event->type() != QEvent::KeyPress || !DM) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_F || !(key->modifiers() & Qt::ControlModifier)) return false;
    int code = 6;
    DM->HandleLookupKey(code, control);
    return true;  // the key is dropped either way: it types nothing
}

bool TSimpleEditFormPrototype::eventFilter(QObject* watched, QEvent* event)
{
    // Installed on code, lookup, time and number boxes and on a typing lookup's line edit. Ctrl+F
    // is checked first for all of them.
    if (CtrlFLookup(watched, event)) return true;
    // Tab leaves a time box at once (Qt's would first step through its parts).
    if (event->type() == QEvent::KeyPress && qobject_cast<QAbstractSpinBox*>(watched)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
            (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)) {
            // Shift+Tab may arrive as Key_Backtab or as Key_Tab with Shift held; both go
            // backwards.
            focusNextPrevChild(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool TSimpleEditFormPrototype::event(QEvent* event)
{
    // ShowStatusTip sees every event first; when it takes one, Qt's handling is skipped.
    if (ShowStatusTip(event, ui->StatusBar)) return true;
    return QDialog::event(event);
}

// ---------------------------------------------------------------------------------
// Bindings

void TSimpleEditFormPrototype::Bind(Binding binding)
{
    // Bindings are kept in the order they are bound. LoadControls and StoreControls walk them in
    // that order, and FocusControlOf picks the first match.
    m_bindings.push_back(std::move(binding));
}

void TSimpleEditFormPrototype::BindText(QLineEdit* edit, const QString& fieldName, bool upperCase)
{
    if (upperCase) edit->setValidator(new UpperCaseValidator(edit));
    // Members in declaration order: kind, field name and control, then empty codes, no view, empty
    // key and text fields, and an empty shown value.
    Bind({Kind::Text, fieldName, edit, {}, nullptr, {}, {}, {}});
}

void TSimpleEditFormPrototype::BindFlag(QCheckBox* box, const QString& fieldName)
{
    Bind({Kind::Flag, fieldName, box, {}, nullptr, {}, {}, {}});
}

void TSimpleEditFormPrototype::BindCodes(QComboBox* box, const QString& fieldName, const QStringList& texts,
                                         const QStringList& codes)
{
    box->clear();
    box->setEditable(false);
    // Only the texts are offered; a row without a value shows none.
    for (int i = 0; i < texts.size(); ++i) box->addItem(texts[i], codes.value(i));
    box->installEventFilter(this);
    Bind({Kind::Codes, fieldName, box, codes, nullptr, {}, {}, {}});
}

void TSimpleEditFormPrototype::BindLookup(QComboBox* box, const QString& fieldName,
                                          std::function<engine::Table&()> view,
                                          const QString& keyField, const QString& textField, bool typingAllowed)
{
    // A two-column model of key and text, with a table view as the drop-down. The box itself shows
    // and stores column 0, the key. Rows are added only later, by FillLookup.
    auto* model = new QStandardItemModel(0, 2, box);
    box->setModel(model);
    model->setHorizontalHeaderLabels({keyField, textField});
    auto* list = new QTableView(box);
    list->verticalHeader()->hide();
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setShowGrid(false);
    list->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    box->setView(list);
    box->setModelColumn(0);
    box->setEditable(typingAllowed);
    // NoInsert keeps typed values out of the list.
    box->setInsertPolicy(QComboBox::NoInsert);
    if (typingAllowed) {
        // What is typed is the value: Qt's inline completer would turn it into
        // the first listed value that begins with it.
        box->setCompleter(nullptr);
        box->lineEdit()->setValidator(new UpperCaseValidator(box->lineEdit()));
        box->lineEdit()->installEventFilter(this);
    }
    box->installEventFilter(this);
    Bind({Kind::Lookup, fieldName, box, {}, std::move(view), keyField, textField, {}});
}

void TSimpleEditFormPrototype::BindTime(QTimeEdit* edit, const QString& fieldName)
{
    // A time of day only, with AM/PM.
    edit->setDisplayFormat(QStringLiteral("hh:mm AP"));
    edit->setMinimumTime(kNoTime);
    edit->setSpecialValueText(QStringLiteral(" "));  // the minimum stands for no time
    edit->installEventFilter(this);
    Bind({Kind::Time, fieldName, edit, {}, nullptr, {}, {}, {}});
}

void TSimpleEditFormPrototype::BindNumber(QSpinBox* spin, const QString& fieldName)
{
    // Only the Tab and Ctrl+F handling is added; range and step are the spin box's own.
    spin->installEventFilter(this);
    Bind({Kind::Number, fieldName, spin, {}, nullptr, {}, {}, {}});
}

void TSimpleEditFormPrototype::BindRichText(QTextEdit* edit, const QString& fieldName)
{
    edit->setAcceptRichText(true);
    edit->setTabChangesFocus(true);  // Tab moves on, as in every other input
    Bind({Kind::RichText, fieldName, edit, {}, nullptr, {}, {}, {}});
}

void TSimpleEditFormPrototype::BindPassword(QLineEdit* edit, const QString& fieldName)
{
    // The stored hash is never loaded back: LoadControls always empties this box.
    edit->setEchoMode(QLineEdit::Password);
    Bind({Kind::Password, fieldName, edit, {}, nullptr, {}, {}, {}});
}

void TSimpleEditFormPrototype::BindSsn(QLineEdit* edit, const QString& fieldName)
{
    // Nine digits with fixed hyphens; only digits can be typed in the blanks.
    edit->setInputMask(QStringLiteral("999-99-9999"));
    Bind({Kind::Ssn, fieldName, edit, {}, nullptr, {}, {}, {}});
}

void TSimpleEditFormPrototype::FillLookup(Binding& b)
{
    // Rebuilds the list on each load from the view the binding fetches, so changes to the view
    // since the last showing are seen.
    auto* box = static_cast<QComboBox*>(b.control);
    auto* model = static_cast<QStandardItemModel*>(box->model());
    model->removeRows(0, model->rowCount());
    // A box that takes typing is emptied by choosing its empty row; a pick-only box
    // offers the entries alone, so that a choice never clears the value.
    if (box->isEditable()) model->appendRow({new QStandardItem(QString()), new QStandardItem(QString())});
    engine::Table& view = b.view();
    // An inactive view leaves only the empty row, if the box has one.
    if (!view.isActive()) return;
    const int key = view.fieldByName(b.keyField).index();
    const int text = view.fieldByName(b.textField).index();
    // The lists are short; read them in steps all the same, from the view's first row.
    std::optional<engine::Row> from;
    for (;;) {
        // Reads up to 200 rows per call, passing the last row read as the next starting point; the
        // first call passes none.
        const std::vector<engine::Row> rows = view.fetchRows(from, 200, true);
        for (const engine::Row& row : rows)
            model->appendRow({new QStandardItem(row.values.value(key).toString()),
                              new QStandardItem(row.values.value(text).toString())});
        // A short batch is the last one. With 450 rows the batches are 200, 200 and 50; with
        // exactly 400, a third call returns nothing and ends the loop.
        if (rows.size() < 200) break;
        from = rows.back();
    }
}

void TSimpleEditFormPrototype::LoadControls()
{
    // Also fills each lookup and records what the time and number controls showed, which
    // StoreControls compares against.
    for (Binding& b : m_bindings) {
        engine::Field& field = EditTable->fieldByName(b.fieldName);
        switch (b.kind) {
            case Kind::Text:
            case Kind::Ssn: {
                auto* edit = static_cast<QLineEdit*>(b.control);
                // Text boxes take the field's size as their length limit, and a size of 0 leaves
                // the box's limit as it was. SSN boxes rely on their mask instead.
                if (b.kind == Kind::Text && field.size() > 0) edit->setMaxLength(field.size());
                edit->setText(field.asString());
                break;
            }
            case Kind::Password:
                static_cast<QLineEdit*>(b.control)->clear();
                break;
            case Kind::Flag:
                static_cast<QCheckBox*>(b.control)->setChecked(field.asBoolean());
                break;
            case Kind::Codes: {
                auto* box = static_cast<QComboBox*>(b.control);
                // A null code selects nothing. A stored code the list lacks makes findData return
                // -1, which also selects nothing.
                box->setCurrentIndex(field.isNull() ? -1 : box->findData(field.asString()));
                break;
            }
            case Kind::Lookup: {
                auto* box = static_cast<QComboBox*>(b.control);
                FillLookup(b);
                const QString value = field.asString();
                // Matched exactly against column 0, the key.
                int at = box->findText(value, Qt::MatchExactly);
                if (at < 0 && value.isEmpty() && !box->isEditable()) {
                    // No value stays no value, with no empty entry offered for it.
                } else if (at < 0) {
                    // A stored value no longer offered (dormant, or typed) is still shown.
                    static_cast<QStandardItemModel*>(box->model())
                        ->appendRow({new QStandardItem(value), new QStandardItem(QString())});
                    at = box->count() - 1;
                }
                box->setCurrentIndex(at);
                if (box->isEditable()) {
                    // 32767 is QLineEdit's default limit, used when the field reports no size.
                    box->lineEdit()->setMaxLength(field.size() > 0 ? field.size() : 32767);
                    box->setEditText(value);
                }
                break;
            }
            case Kind::Time: {
                auto* edit = static_cast<QTimeEdit*>(b.control);
                edit->setTime(field.isNull() ? kNoTime : engine::timeFromDays(field.asFloat()));
                // Read back after setTime, so shown holds what the control really displays, and an
                // unchanged control writes nothing.
                b.shown = edit->time();
                break;
            }
            case Kind::Number: {
                auto* spin = static_cast<QSpinBox*>(b.control);
                // The float is truncated toward zero, so 3.7 shows as 3.
                spin->setValue(field.isNull() ? 0 : int(field.asFloat()));
                b.shown = spin->value();
                break;
            }
            case Kind::RichText: {
                auto* edit = static_cast<QTextEdit*>(b.control);
                const QString text = field.asString();
                if (Qt::mightBeRichText(text))
                    edit->setHtml(text);
                else
                    edit->setPlainText(text);
                // Cleared so that only the user's own editing marks the text changed.
                edit->document()->setModified(false);
                break;
            }
        }
    }
}

void TSimpleEditFormPrototype::StoreControls()
{
    // Writes each control back into the row's fields in binding order. Password, code, time,
    // number and rich-text bindings write only when something was entered or changed; otherwise
    // their stored values are left as read.
    for (Binding& b : m_bindings) {
        engine::Field& field = EditTable->fieldByName(b.fieldName);
        switch (b.kind) {
            case Kind::Text:
                field.setValue(static_cast<QLineEdit*>(b.control)->text());
                break;
            case Kind::Ssn: {
                // An SSN left empty is stored empty, not as the bare hyphens of the mask.
                const QString text = static_cast<QLineEdit*>(b.control)->text();
                // For example, "123-45-6789" is stored with its hyphens, while a box holding no
                // digit clears the field.
                if (hasDigit(text))
                    field.setValue(text);
                else
                    field.clear();
                break;
            }
            case Kind::Password: {
                const QString text = static_cast<QLineEdit*>(b.control)->text();
                // Only the hash reaches the field. An empty box keeps the stored hash.
                if (!text.isEmpty()) field.setValue(TPasswordForm::HashPassword(text));
                break;
            }
            case Kind::Flag:
                field.setValue(static_cast<QCheckBox*>(b.control)->isChecked());
                break;
            case Kind::Codes: {
                // Nothing chosen (a new row, or a stored code the list does not
                // offer) leaves the field as it is.
                auto* box = static_cast<QComboBox*>(b.control);
                if (box->currentIndex() >= 0) field.setValue(box->currentData().toString());
                break;
            }
            case Kind::Lookup: {
                auto* box = static_cast<QComboBox*>(b.control);
                // A typing box stores its text trimmed. A pick-only box stores the key of the
                // chosen entry, or empty text when none is chosen.
                field.setValue(box->isEditable() ? box->currentText().trimmed() : box->currentText());
                break;
            }
            case Kind::Time: {
                const QTime time = static_cast<QTimeEdit*>(b.control)->time();
                if (time == b.shown.toTime()) break;  // untouched: the stored value stays
                // Choosing the blank minimum clears the field.
                if (time == kNoTime)
                    field.clear();
                else
                    field.setValue(engine::timeToDays(time));
                break;
            }
            case Kind::Number: {
                const int value = static_cast<QSpinBox*>(b.control)->value();
                // Stored as a double, as LoadControls reads the field as a float.
                if (value != b.shown.toInt()) field.setValue(double(value));
                break;
            }
            case Kind::RichText: {
                auto* edit = static_cast<QTextEdit*>(b.control);
                if (!edit->document()->isModified()) break;
                // Text that is only whitespace clears the field. Any other text is stored as the
                // document's HTML, even if it was loaded as plain text.
                if (edit->toPlainText().trimmed().isEmpty())
                    field.clear();
                else
                    field.setValue(edit->toHtml());
                break;
            }
        }
    }
}

engine::Field* TSimpleEditFormPrototype::MissingRequiredField() const
{
    // Checks every field of the table, bound or not, in the table's own field order.
    for (const auto& field : EditTable->fields())
        if (field->requiredMark && field->isNull()) return field.get();
    return nullptr;
}

void TSimpleEditFormPrototype::FocusControlOf(const QString& fieldName)
{
    for (const Binding& b : m_bindings)
        if (b.fieldName.compare(fieldName, Qt::CaseInsensitive) == 0 && b.control->isEnabled()) {
            b.control->setFocus();
            return;
        }
}
