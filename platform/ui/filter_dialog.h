#pragma once

#include <QDialog>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

#include "platform/engine/table_def.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QTabWidget;

namespace ui {

// SQL conditions over the fields given to a filter dialog, each value bound by
// its named parameter (":filter1" ...). The conditions all hold together.
struct FilterConditions {
    QStringList conditions;
    QVariantMap params;
};

// "Select Filter Options": a condition per field, typed on one of two tabs: a
// value (matching the whole field, its start or any part of it) or a range of
// values from-to; either may select the rows that do not match instead. The
// summary lists every field's condition.
//
// In smart mode a value may hold the operator words "or", "and" and "null", and
// "%" as a wildcard; in plain mode the value is matched as typed. Dates are
// written year-month-day ("2024-03-31", with "13:45" after it for a time).
// A value that cannot be read for its field gets a message naming the field and
// keeps the dialog open.
class FilterDialog : public QDialog {
    Q_OBJECT
public:
    enum class Match { Exact, Start, Anywhere };

    explicit FilterDialog(QWidget* parent = nullptr);
    ~FilterDialog() override;

    // The fields offered, in the order given; forgets every condition.
    void setFields(const QList<engine::FieldDef>& fields);
    void clearFilter();

    // Shows the dialog modally; true when it was closed with OK.
    bool execute();
    FilterConditions conditions() const { return m_result; }

    // What a condition of one field holds.
    struct FieldFilter {
        QString value;
        QString from;
        QString to;
        bool range = false;  // the range tab holds the condition
        bool nonMatching = false;
        Match match = Match::Anywhere;
        bool smart = true;
        bool isEmpty() const { return range ? from.isEmpty() && to.isEmpty() : value.isEmpty(); }
    };
    // Sets a field's condition as the controls would (for callers that preset one).
    void setFieldFilter(const QString& fieldName, const FieldFilter& filter);

    // The conditions of the filters, or the first message of a value that
    // cannot be read for its field.
    struct Compiled {
        FilterConditions conditions;
        QString error;
    };
    static Compiled compile(const QList<engine::FieldDef>& fields, const QHash<QString, FieldFilter>& filters);

    void accept() override;

private:
    void fieldChanged();
    void storeControls();
    void loadControls();
    void updateSummary();
    QString currentField() const;

    QList<engine::FieldDef> m_fields;
    QHash<QString, FieldFilter> m_filters;
    QString m_shownField;
    FilterConditions m_result;
    bool m_loading = false;

    QListWidget* m_fieldList;
    QTabWidget* m_tabs;
    QLineEdit* m_value;
    QRadioButton* m_exact;
    QRadioButton* m_start;
    QRadioButton* m_anywhere;
    QCheckBox* m_smart;
    QLineEdit* m_from;
    QLineEdit* m_to;
    QCheckBox* m_nonMatching;
    QListWidget* m_summary;
};

}  // namespace ui
