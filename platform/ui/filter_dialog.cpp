/*
 * Turns each field's filter into SQL conditions with bound parameters, and runs the dialog where
 * those filters are typed. compile walks the fields in their given order and gives each a
 * FieldCompiler. All of them share one Binder, so parameter numbers run on across fields, and
 * compile stops at the first value that cannot be read. The dialog keeps a FieldFilter per field
 * name: storeControls copies the controls into it for the shown field, and loadControls copies it
 * back. m_loading stops the change handlers from storing while controls are being set by code.
 * accept stores, compiles and closes only when nothing failed, so conditions() is empty after
 * Cancel.
 */
#include "platform/ui/filter_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QVBoxLayout>

#include "platform/engine/day_count.h"
#include "platform/engine/sql_text.h"
#include "platform/ui/message_box.h"

namespace ui {

namespace {

// Names the bound values of one compilation.
class Binder {
public:
    explicit Binder(QVariantMap& params) : m_params(params) {}
    QString bind(const QVariant& value)
    {
        // The name comes from the map's size, so the first value bound is ":filter1" and the third
        // ":filter3"; numbering depends on the order in which terms call bind.
        const QString name = QStringLiteral("filter%1").arg(m_params.size() + 1);
        m_params.insert(name, value);
        return QLatin1Char(':') + name;
    }

private:
    QVariantMap& m_params;
};

// A value read for a field: one value, or for a date without time the day it
// spans [value, end).
struct FieldValue {
    QVariant value;
    // Invalid except for a date typed without a time, where it holds the start of the next day.
    QVariant end;
};

// Goes into the message shown when a typed value cannot be read, telling the user what the field
// accepts.
QString describeType(engine::FieldType type)
{
    switch (type) {
        case engine::FieldType::Boolean:
            return QStringLiteral("True or False");
        case engine::FieldType::SmallInt:
        case engine::FieldType::Integer:
        case engine::FieldType::AutoInc:
            return QStringLiteral("a whole number");
        case engine::FieldType::Float:
        case engine::FieldType::Decimal:
            return QStringLiteral("a number");
        case engine::FieldType::Date:
            return QStringLiteral("a date written year-month-day");
        case engine::FieldType::Timestamp:
            return QStringLiteral("a date written year-month-day, with hh:mm after it for a time");
        case engine::FieldType::Time:
            return QStringLiteral("a time written hh:mm");
        default:
            return QStringLiteral("a value of this field");
    }
}

// Returns nullopt when the text does not parse for the field's type; Blob never parses, and types
// not listed fall to the default and keep the text as it is. For a Date or Timestamp, "2024-03-31"
// yields that day and day + 1, so a condition can take in any time within the day.
std::optional<FieldValue> readValue(const engine::FieldDef& field, const QString& text)
{
    bool ok = false;
    switch (field.type) {
        case engine::FieldType::Boolean: {
            // Case-insensitive; any other word, and an empty text, cannot be read.
            static const QStringList yes{"true", "t", "yes", "y", "1"}, no{"false", "f", "no", "n", "0"};
            if (yes.contains(text, Qt::CaseInsensitive)) return FieldValue{true, {}};
            if (no.contains(text, Qt::CaseInsensitive)) return FieldValue{false, {}};
            return std::nullopt;
        }
        case engine::FieldType::SmallInt:
        case engine::FieldType::Integer:
        case engine::FieldType::AutoInc: {
            const qlonglong n = text.toLongLong(&ok);
            return ok ? std::optional<FieldValue>(FieldValue{n, {}}) : std::nullopt;
        }
        case engine::FieldType::Float:
        case engine::FieldType::Decimal: {
            const double d = text.toDouble(&ok);
            return ok ? std::optional<FieldValue>(FieldValue{d, {}}) : std::nullopt;
        }
        case engine::FieldType::Date:
        case engine::FieldType::Timestamp: {
            const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
            if (date.isValid()) {
                const double day = engine::toDays(date);
                return FieldValue{day, day + 1};
            }
            if (field.type == engine::FieldType::Date) return std::nullopt;
            // Tried only after the date-only format failed, and only for a Timestamp; a time gives
            // one instant with no end.
            for (const char* format : {"yyyy-MM-dd hh:mm", "yyyy-MM-dd hh:mm:ss"}) {
                const QDateTime at = QDateTime::fromString(text, QString::fromLatin1(format));
                if (at.isValid()) return FieldValue{engine::toDays(at), {}};
            }
            return std::nullopt;
        }
        case engine::FieldType::Time:
            // "h:mm" also accepts a one-digit hour such as "9:05".
            for (const char* format : {"hh:mm", "hh:mm:ss", "h:mm"}) {
                const QTime time = QTime::fromString(text, QString::fromLatin1(format));
                if (time.isValid()) return FieldValue{engine::timeToDays(time), {}};
            }
            return std::nullopt;
        case engine::FieldType::Blob:
            return std::nullopt;
        default:
            return FieldValue{text, {}};
    }
}

// A LIKE pattern matching the text as typed; with keepWildcards "%" stays one.
QString likeText(const QString& text, bool keepWildcards)
{
    // Backslash and underscore are always escaped with a backslash, the escape character that
    // like() declares; "%" is escaped only without keepWildcards. "50%_off" becomes "50\%\_off",
    // or "50%\_off" when wildcards are kept.
    QString out;
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('_') || (c == QLatin1Char('%') && !keepWildcards))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

// Builds the SQL text for one field. m_id is the quoted column name, and error is filled by read()
// when a value fails, for compile to report.
class FieldCompiler {
public:
    FieldCompiler(const engine::FieldDef& field, Binder& binder)
        : m_field(field),
          m_id(engine::quoteIdentifier(field.name)),
          m_binder(binder),
          m_text(engine::isTextType(field.type))
    {
    }

    // One term of a value; empty with `error` set when it cannot be read.
    QString term(const QString& text, FilterDialog::Match match, bool smart)
    {
        // Checked before anything else, so in smart mode "null" (any case) never becomes a literal
        // match; for text fields it also matches an empty string.
        if (smart && text.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0)
            return m_text ? QStringLiteral("(%1 IS NULL OR %1 = '')").arg(m_id)
                          : QStringLiteral("%1 IS NULL").arg(m_id);
        if (m_text) {
            // A "%" typed in smart mode turns the term into a pattern used as typed, whatever
            // match was chosen.
            if (smart && text.contains(QLatin1Char('%'))) return like(likeText(text, true));
            switch (match) {
                case FilterDialog::Match::Exact:
                    // Exact text matching ignores case through COLLATE NOCASE.
                    return QStringLiteral("%1 = %2 COLLATE NOCASE").arg(m_id, m_binder.bind(text));
                case FilterDialog::Match::Start:
                    return like(likeText(text, false) + QLatin1Char('%'));
                case FilterDialog::Match::Anywhere:
                    return like(QLatin1Char('%') + likeText(text, false) + QLatin1Char('%'));
            }
        }
        // Non-text fields are parsed; a whole-day date becomes the half-open span [day, next day),
        // compared on the plain column.
        const auto value = read(text);
        if (!value) return {};
        if (value->end.isValid())
            return QStringLiteral("(%1 >= %2 AND %1 < %3)")
                .arg(m_id, m_binder.bind(value->value), m_binder.bind(value->end));
        // Equality uses subject(), so matching a Boolean against false also takes rows with no
        // value.
        return QStringLiteral("%1 = %2").arg(subject(), m_binder.bind(value->value));
    }

    // Either end may be empty, which leaves that side open; the first end that cannot be read
    // makes the whole result empty.
    QString range(const QString& from, const QString& to)
    {
        QStringList parts;
        // Only text fields get the case-insensitive collation; their values come back from
        // readValue as text.
        const QString collate = m_text ? QStringLiteral(" COLLATE NOCASE") : QString();
        if (!from.isEmpty()) {
            const auto value = read(from);
            if (!value) return {};
            parts << QStringLiteral("%1 >= %2%3").arg(subject(), m_binder.bind(value->value), collate);
        }
        if (!to.isEmpty()) {
            const auto value = read(to);
            if (!value) return {};
            // For a whole-day date the upper end binds the next day's start, so "to 2024-03-31"
            // still takes a row at 13:45 on that day. The lower end binds the day's start.
            parts << (value->end.isValid()
                          ? QStringLiteral("%1 < %2").arg(subject(), m_binder.bind(value->end))
                          : QStringLiteral("%1 <= %2%3").arg(subject(), m_binder.bind(value->value), collate));
        }
        return parts.join(QStringLiteral(" AND "));
    }

    QString error;

private:
    QString like(const QString& pattern)
    {
        // Declares the backslash that likeText puts before the characters it escapes.
        return QStringLiteral("%1 LIKE %2 ESCAPE '\\'").arg(m_id, m_binder.bind(pattern));
    }

    // A flag never set reads as off.
    QString subject() const
    {
        return m_field.type == engine::FieldType::Boolean ? QStringLiteral("COALESCE(%1, 0)").arg(m_id) : m_id;
    }

    std::optional<FieldValue> read(const QString& text)
    {
        const auto value = readValue(m_field, text);
        if (!value)
            error = QStringLiteral("\"%1\" is not a value of the field %2: type %3.")
                        .arg(text, m_field.name, describeType(m_field.type));
        return value;
    }

    const engine::FieldDef& m_field;
    QString m_id;
    Binder& m_binder;
    bool m_text;
};

// The condition of a value: its terms joined by the operator words in smart mode.
QString valueCondition(FieldCompiler& compiler, const FilterDialog::FieldFilter& filter)
{
    // Plain mode makes the whole value one term: no splitting, no trimming, no "null", and "%" and
    // "_" are escaped.
    if (!filter.smart) return compiler.term(filter.value, filter.match, false);
    // Splits only on "or"/"and" with whitespace on both sides, in any case, so a word such as
    // "oregon" stays whole. "smith or jones AND null" gives the terms "smith", "jones" and "null",
    // joined by " OR " and then " AND ".
    static const QRegularExpression words(QStringLiteral("\\s+(or|and)\\s+"),
                                          QRegularExpression::CaseInsensitiveOption);
    QString sql;
    int start = 0;
    QString joiner;
    const QString value = filter.value.trimmed();
    auto it = words.globalMatch(value);
    while (true) {
        const bool more = it.hasNext();
        const auto m = more ? it.next() : QRegularExpressionMatch();
        // For the last piece the length is -1, taking the rest of the value.
        const QString text = value.mid(start, more ? m.capturedStart() - start : -1).trimmed();
        const QString term = compiler.term(text, filter.match, true);
        // A single unreadable term drops the whole condition; compiler.error says which text
        // failed.
        if (term.isEmpty()) return {};
        sql += joiner + term;
        if (!more) break;
        // Terms are joined in the order typed inside one pair of parentheses, so SQL's own
        // precedence applies: AND binds before OR.
        joiner = QLatin1Char(' ') + m.captured(1).toUpper() + QLatin1Char(' ');
        start = m.capturedEnd();
    }
    return QStringLiteral("(%1)").arg(sql);
}

QString summaryOf(const QString& field, const FilterDialog::FieldFilter& filter)
{
    QString what;
    if (filter.range) {
        what = QStringLiteral("from \"%1\" to \"%2\"").arg(filter.from, filter.to);
    } else {
        static const char* kinds[] = {"exactly", "starting with", "containing"};
        // kinds follows the order of Match (Exact, Start, Anywhere). Name, Start, "Sm",
        // non-matching gives: Name: not starting with "Sm".
        what = QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(kinds[int(filter.match)]), filter.value);
    }
    return QStringLiteral("%1: %2%3").arg(field, filter.nonMatching ? QStringLiteral("not ") : QString(), what);
}

}  // namespace

// Filters for names not among fields are ignored. The order of fields decides parameter numbering
// and which failure is reported. On failure the result holds only the message, with no conditions.
FilterDialog::Compiled FilterDialog::compile(const QList<engine::FieldDef>& fields,
                                             const QHash<QString, FieldFilter>& filters)
{
    Compiled out;
    Binder binder(out.conditions.params);
    for (const engine::FieldDef& field : fields) {
        const auto found = filters.constFind(field.name);
        // Emptiness is judged on the untrimmed texts; the range ends are trimmed only afterwards.
        if (found == filters.constEnd() || found->isEmpty()) continue;
        FieldCompiler compiler(field, binder);
        const QString condition = found->range ? compiler.range(found->from.trimmed(), found->to.trimmed())
                                               : valueCondition(compiler, *found);
        if (condition.isEmpty()) {
            out.error = compiler.error;
            out.conditions = {};
            return out;
        }
        // Rows without a value do not match, so they are among the non-matching.
        out.conditions.conditions << (found->nonMatching ? QStringLiteral("NOT COALESCE((%1), 0)").arg(condition)
                                                         : condition);
    }
    return out;
}

FilterDialog::FilterDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FilterDialog"));
    setWindowTitle(QStringLiteral("Select Filter Options"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    m_fieldList = new QListWidget(this);
    m_fieldList->setObjectName(QStringLiteral("FieldList"));

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("Tabs"));
    m_tabs->setTabPosition(QTabWidget::North);

    auto* valuePage = new QWidget;
    valuePage->setObjectName(QStringLiteral("ValuePage"));
    m_value = new QLineEdit(valuePage);
    m_value->setObjectName(QStringLiteral("ValueEdit"));
    auto* matchBox = new QGroupBox(QStringLiteral("Match"), valuePage);
    m_exact = new QRadioButton(QStringLiteral("Exact match"), matchBox);
    m_exact->setObjectName(QStringLiteral("ExactMatch"));
    m_start = new QRadioButton(QStringLiteral("Start of field"), matchBox);
    m_start->setObjectName(QStringLiteral("StartMatch"));
    m_anywhere = new QRadioButton(QStringLiteral("Any part of field"), matchBox);
    m_anywhere->setObjectName(QStringLiteral("AnywhereMatch"));
    // Anywhere and smart are the defaults of FieldFilter as well, so a field with no filter loads
    // with the same controls.
    m_anywhere->setChecked(true);
    auto* matchLayout = new QVBoxLayout(matchBox);
    for (QRadioButton* b : {m_exact, m_start, m_anywhere}) matchLayout->addWidget(b);
    m_smart = new QCheckBox(QStringLiteral("Smart filter (\"or\", \"and\", \"null\", % wildcard)"), valuePage);
    m_smart->setObjectName(QStringLiteral("SmartMode"));
    m_smart->setChecked(true);
    auto* valueLayout = new QVBoxLayout(valuePage);
    auto* valueLabel = new QLabel(QStringLiteral("&Search value:"), valuePage);
    valueLabel->setBuddy(m_value);
    valueLayout->addWidget(valueLabel);
    valueLayout->addWidget(m_value);
    valueLayout->addWidget(matchBox);
    valueLayout->addWidget(m_smart);
    valueLayout->addStretch();
    m_tabs->addTab(valuePage, QStringLiteral("By Value"));

    auto* rangePage = new QWidget;
    rangePage->setObjectName(QStringLiteral("RangePage"));
    m_from = new QLineEdit(rangePage);
    m_from->setObjectName(QStringLiteral("FromEdit"));
    m_to = new QLineEdit(rangePage);
    m_to->setObjectName(QStringLiteral("ToEdit"));
    auto* rangeLayout = new QVBoxLayout(rangePage);
    auto* fromLabel = new QLabel(QStringLiteral("&From:"), rangePage);
    fromLabel->setBuddy(m_from);
    auto* toLabel = new QLabel(QStringLiteral("&To:"), rangePage);
    toLabel->setBuddy(m_to);
    rangeLayout->addWidget(fromLabel);
    rangeLayout->addWidget(m_from);
    rangeLayout->addWidget(toLabel);
    rangeLayout->addWidget(m_to);
    rangeLayout->addStretch();
    m_tabs->addTab(rangePage, QStringLiteral("By Range"));

    m_nonMatching = new QCheckBox(QStringLiteral("&Non-matching records"), this);
    m_nonMatching->setObjectName(QStringLiteral("NonMatching"));

    m_summary = new QListWidget(this);
    m_summary->setObjectName(QStringLiteral("Summary"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* clear = buttons->addButton(QStringLiteral("C&lear"), QDialogButtonBox::ResetRole);
    clear->setObjectName(QStringLiteral("ClearButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &FilterDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &FilterDialog::reject);
    // Drops the condition of every field and resets the controls, but unlike clearFilter it leaves
    // the last result as it is.
    connect(clear, &QPushButton::clicked, this, [this] {
        m_filters.clear();
        loadControls();
        updateSummary();
    });

    auto* right = new QVBoxLayout;
    right->addWidget(m_tabs);
    right->addWidget(m_nonMatching);
    auto* top = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    auto* fieldsLabel = new QLabel(QStringLiteral("F&ields:"), this);
    fieldsLabel->setBuddy(m_fieldList);
    left->addWidget(fieldsLabel);
    left->addWidget(m_fieldList);
    top->addLayout(left);
    top->addLayout(right);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(new QLabel(QStringLiteral("Filter summary:"), this));
    layout->addWidget(m_summary);
    layout->addWidget(buttons);

    connect(m_fieldList, &QListWidget::currentRowChanged, this, [this] { fieldChanged(); });
    // toggled and currentChanged also fire when loadControls sets the controls, so m_loading keeps
    // those changes from storing a half-loaded filter. Each change made by the user is stored at
    // once, which keeps the summary current.
    const auto edited = [this] {
        if (m_loading) return;
        storeControls();
        updateSummary();
    };
    // textEdited fires only for typing, not for setText, so loading a field's text stores nothing.
    for (QLineEdit* e : {m_value, m_from, m_to}) connect(e, &QLineEdit::textEdited, this, edited);
    for (QAbstractButton* b :
         std::initializer_list<QAbstractButton*>{m_exact, m_start, m_anywhere, m_smart, m_nonMatching})
        connect(b, &QAbstractButton::toggled, this, edited);
    connect(m_tabs, &QTabWidget::currentChanged, this, edited);
}

FilterDialog::~FilterDialog() = default;

// m_loading covers filling the list so row changes during it store nothing. With m_shownField
// cleared, the later row change stores nothing either and only loads. The explicit load still
// resets the controls when the row does not change, as with no fields.
void FilterDialog::setFields(const QList<engine::FieldDef>& fields)
{
    m_fields = fields;
    m_filters.clear();
    m_shownField.clear();
    m_loading = true;
    m_fieldList->clear();
    for (const engine::FieldDef& field : fields) m_fieldList->addItem(field.name);
    m_loading = false;
    m_fieldList->setCurrentRow(fields.isEmpty() ? -1 : 0);
    loadControls();
    updateSummary();
}

// Unlike the Clear button, this also forgets the last result.
void FilterDialog::clearFilter()
{
    m_filters.clear();
    m_result = {};
    loadControls();
    updateSummary();
}

// The controls are reloaded only when they show this field; otherwise they keep their own edits.
void FilterDialog::setFieldFilter(const QString& fieldName, const FieldFilter& filter)
{
    m_filters.insert(fieldName, filter);
    if (fieldName == m_shownField) loadControls();
    updateSummary();
}

// The result is reset first, so a Cancel leaves conditions() empty.
bool FilterDialog::execute()
{
    m_result = {};
    m_value->setFocus();
    return exec() == QDialog::Accepted;
}

void FilterDialog::accept()
{
    // Stores the shown field's controls before compiling, so the filter on screen is part of the
    // result.
    storeControls();
    const Compiled compiled = compile(m_fields, m_filters);
    if (!compiled.error.isEmpty()) {
        // On failure the dialog stays open with the user's text, and the message names the field.
        showMessageBox(compiled.error, windowTitle(), MB_OK | MB_ICONEXCLAMATION, this);
        return;
    }
    m_result = compiled.conditions;
    QDialog::accept();
}

QString FilterDialog::currentField() const
{
    const QListWidgetItem* item = m_fieldList->currentItem();
    return item ? item->text() : QString();
}

// The old field's controls must be stored before m_shownField moves on, or its edits would be
// written under the new field's name.
void FilterDialog::fieldChanged()
{
    if (m_loading) return;
    storeControls();
    m_shownField = currentField();
    loadControls();
}

void FilterDialog::storeControls()
{
    // Nothing is stored before a field is shown, as while setFields fills the list.
    if (m_shownField.isEmpty()) return;
    FieldFilter f;
    f.value = m_value->text();
    f.from = m_from->text();
    f.to = m_to->text();
    // Index 1 is the range page, added second in the constructor.
    f.range = m_tabs->currentIndex() == 1;
    f.nonMatching = m_nonMatching->isChecked();
    f.match = m_exact->isChecked() ? Match::Exact : m_start->isChecked() ? Match::Start : Match::Anywhere;
    f.smart = m_smart->isChecked();
    // An empty filter removes the entry, so neither the summary nor compile sees it; the other
    // tab's text is stored along with it.
    if (f.isEmpty())
        m_filters.remove(m_shownField);
    else
        m_filters.insert(m_shownField, f);
}

void FilterDialog::loadControls()
{
    m_loading = true;
    m_shownField = currentField();
    // A field without an entry gets a default FieldFilter: empty texts, Anywhere, smart on.
    const FieldFilter f = m_filters.value(m_shownField);
    m_value->setText(f.value);
    m_from->setText(f.from);
    m_to->setText(f.to);
    m_tabs->setCurrentIndex(f.range ? 1 : 0);
    m_nonMatching->setChecked(f.nonMatching);
    (f.match == Match::Exact ? m_exact : f.match == Match::Start ? m_start : m_anywhere)->setChecked(true);
    m_smart->setChecked(f.smart);
    m_loading = false;
}

void FilterDialog::updateSummary()
{
    m_summary->clear();
    // Walks m_fields rather than the hash, so the summary lists fields in the order they were
    // given.
    for (const engine::FieldDef& field : m_fields) {
        const auto found = m_filters.constFind(field.name);
        if (found != m_filters.constEnd() && !found->isEmpty()) m_summary->addItem(summaryOf(field.name, *found));
    }
}

}  // namespace ui
