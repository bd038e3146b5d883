#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>
#include <optional>
#include <memory>
#include <vector>

#include "platform/engine/database.h"
#include "platform/engine/field.h"

namespace engine {

// A stored row as read: its identity and every column as the file holds it.
struct Row {
    qint64 rowId = 0;
    QVector<QVariant> values;
};

struct LocateOptions {
    bool caseInsensitive = false;
    bool partialKey = false;  // text fields match at the start of the value
};

// Navigational data set with a current row, shared by every screen bound to it.
// Posting a row that another workstation changed or deleted since it was read
// fails with RecordChanged (8708).
class DataSet : public QObject {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };

    explicit DataSet(Database& database, QObject* parent = nullptr);
    // Bound by name: the database is looked up when the data set opens, so data sets
    // can be made before the database they will use.
    explicit DataSet(const QString& databaseName, QObject* parent = nullptr);
    ~DataSet() override;

    Database& database() const;
    void setDatabaseName(const QString& name);
    QString databaseName() const { return m_databaseName; }
    State state() const { return m_state; }
    bool isActive() const { return m_state != State::Inactive; }
    bool isEditing() const { return m_state == State::Edit || m_state == State::Insert; }

    void open();
    void close();

    const std::vector<std::unique_ptr<Field>>& fields() const { return m_fields; }
    int fieldCount() const { return int(m_fields.size()); }
    Field* findField(const QString& name) const;  // case-insensitive; nullptr when absent
    Field& fieldByName(const QString& name) const;  // throws FieldNotFound
    Field& field(int index) const { return *m_fields.at(size_t(index)); }

    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    bool isEmpty() const { return !m_hasRow && m_state != State::Insert; }
    bool hasCurrentRow() const { return m_hasRow; }

    void first();
    void last();
    void next();
    void prior();
    int moveBy(int distance);  // rows actually moved, negative backwards

    void append();
    void edit();
    void post();
    void cancel();
    void deleteRecord();
    // Reads the current row again. While an edit is pending (after a post refused with
    // RecordChanged, say), the fields the caller changed keep their new values and
    // the others take what the table holds now, so that the post can be tried again.
    void refresh();
    bool locate(const QString& fieldNames, const QVariantList& values, const LocateOptions& options = {});

    // Bound screens stop following while controls are disabled; one signal on enabling.
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disableCount > 0; }

    // Events. The before-post handler may change fields or throw to stop the post.
    std::function<void(DataSet&)> beforePost;
    std::function<void(DataSet&)> afterPost;
    std::function<void(DataSet&)> onNewRecord;
    std::function<void(DataSet&)> beforeDelete;

    // Values of the current row, for the layer's own use and for grids.
    const QVector<QVariant>& currentValues() const { return m_values; }
    qint64 currentRowId() const { return m_row.rowId; }

signals:
    void currentRowChanged();
    void contentChanged();
    void stateChanged();

protected:
    friend class Field;

    // What a concrete data set supplies.
    virtual void doOpen() = 0;  // sets up fields with setFieldDefs()
    virtual void doClose() = 0;
    virtual std::optional<Row> fetchFirst(bool fromEnd) = 0;
    virtual std::optional<Row> fetchNeighbour(const Row& from, bool forward) = 0;
    // The row `distance` (at least 1) rows from `from`, or the farthest there is short
    // of it; `moved` tells how far that is (0 when `from` is the last, with nullopt).
    // By default step by step; a data set that can reach it at once does so.
    virtual std::optional<Row> fetchBy(const Row& from, int distance, bool forward, int& moved);
    virtual std::optional<Row> fetchRow(qint64 rowId) = 0;  // one row of the data set by its identity
    // The row as the table holds it now (a refresh); nullopt when it no longer exists.
    virtual std::optional<Row> fetchStored(const Row& row) { return fetchRow(row.rowId); }
    // A row found gone from the table leaves whatever the data set holds.
    virtual void forgetRow(const Row&) {}
    // Whether a row found gone is reported (RecordChanged, no current row) rather than
    // replaced by its neighbour.
    virtual bool reportsLostRows() const { return false; }
    virtual std::optional<Row> fetchLocate(const QList<int>& fields, const QVariantList& values,
                                           const LocateOptions& options) = 0;
    virtual Row writeInsert(const QVector<QVariant>& values) = 0;  // returns the stored row
    virtual Row writeUpdate(const Row& stored, const QVector<QVariant>& values) = 0;
    virtual void writeDelete(const Row& stored) = 0;
    virtual bool canModify() const = 0;
    // Writes the field values of `row` over `values` (sized to the fields): by default
    // converted from the row's stored values; a data set that holds its rows in another
    // form may give them from there, for rows it hands out without stored values.
    virtual void fieldValuesOf(const Row& row, QVector<QVariant>& values) const;
    virtual void afterWrite() {}

    void setFieldDefs(const QList<FieldDef>& defs);
    void clearFields();
    void setCurrent(const std::optional<Row>& row);
    void requireActive() const;
    void notifyRowChanged();
    void notifyContentChanged();
    void notifyStateChanged();
    void setState(State state);
    void validateForPost();
    void repositionAfterLoss(const Row& lost);
    void loseCurrentRow(bool report);
    QVector<QVariant> valuesFromStorage(const QVector<QVariant>& stored) const;
    QVector<QVariant> storageValues() const;

    mutable Database* m_database = nullptr;
    QString m_databaseName;
    std::vector<std::unique_ptr<Field>> m_fields;
    State m_state = State::Inactive;
    Row m_row;                    // the current row as stored
    bool m_hasRow = false;
    QVector<QVariant> m_values;   // the current row as the fields hold it
    bool m_eof = true;
    bool m_bof = true;
    std::optional<Row> m_beforeAppend;
    bool m_refusedAsChanged = false;  // the last post of this edit failed with RecordChanged
    int m_disableCount = 0;
    bool m_pendingRowSignal = false;
    bool m_pendingContentSignal = false;
    // The field list of the last locate and the fields it names, worked out once:
    // a search repeated with the same names does not split and look them up again.
    QString m_locateNames;
    QList<int> m_locateFields;
    bool m_locateFieldsKnown = false;
};

}  // namespace engine
