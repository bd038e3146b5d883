#pragma once

#include <QHash>
#include <QVariantMap>

#include "platform/engine/data_set.h"
#include "platform/engine/result_store.h"

namespace engine {

// An SQL query with named parameters (":name"), always bound. Opening reads every
// result row at once into a compact store and resets the statement, so no read stays
// open while the rows are on screen (a long read runs on a snapshot, as readAll's); every move and position lookup then costs the
// same whatever the size of the result. A live query writes its changes back to the
// one table it selects from; it must select that table's primary key fields. Its
// refresh reads the current row again from the table (keeping the changes of a
// pending edit), as does a cancel after a post refused with RecordChanged; a row
// deleted elsewhere leaves the held result and is reported as gone (RecordChanged),
// never replaced by a neighbour.
class Query : public DataSet {
    Q_OBJECT
public:
    explicit Query(Database& database, QObject* parent = nullptr);
    explicit Query(const QString& databaseName, QObject* parent = nullptr);
    ~Query() override;

    void setSql(const QString& sql);
    const QString& sql() const { return m_sql; }
    void setParam(const QString& name, const QVariant& value);
    QVariant param(const QString& name) const { return m_params.value(name); }
    void clearParams() { m_params.clear(); }
    void setRequestLive(bool live);
    bool requestLive() const { return m_live; }

    // Runs a statement that returns no rows; the number of rows changed.
    int execSql();
    int rowCount() const { return m_store.rowCount(); }
    const ResultStore& store() const { return m_store; }  // the held rows as stored
    int currentPosition() const;  // -1 without a current row

protected:
    void doOpen() override;
    void doClose() override;
    std::optional<Row> fetchFirst(bool fromEnd) override;
    std::optional<Row> fetchNeighbour(const Row& from, bool forward) override;
    std::optional<Row> fetchBy(const Row& from, int distance, bool forward, int& moved) override;
    std::optional<Row> fetchRow(qint64 rowId) override;
    std::optional<Row> fetchStored(const Row& row) override;
    void forgetRow(const Row& row) override;
    bool reportsLostRows() const override { return m_live; }
    std::optional<Row> fetchLocate(const QList<int>& fields, const QVariantList& values,
                                   const LocateOptions& options) override;
    Row writeInsert(const QVector<QVariant>& values) override;
    Row writeUpdate(const Row& stored, const QVector<QVariant>& values) override;
    void writeDelete(const Row& stored) override;
    bool canModify() const override { return m_live; }

private:
    void bindParams(Statement::Run& run) const;
    int positionOf(qint64 rowId) const;
    Row rowAt(int position) const;
    void fieldValuesOf(const Row& row, QVector<QVariant>& values) const override;
    void insertAt(int position, qint64 rowId, const QVector<QVariant>& values);
    void removeAt(int position);
    void checkLive();
    void matchStored(QStringList& conditions, QVariantList& params, const Row& stored) const;
    void matchKey(QStringList& conditions, QVariantList& params, const Row& stored) const;

    QString m_sql;
    QVariantMap m_params;
    bool m_live = false;
    QList<TableHandle> m_tables;
    ResultStore m_store;
    // Each held row's identity, by position. Rows read at open are numbered 1, 2, ...
    // in order, so a position is found from its number at once; after a live insert or
    // delete an index by number is built again the first time it is needed.
    std::vector<qint64> m_ids;
    mutable std::vector<int> m_positionById;  // by number - 1; empty while numbers are positions + 1
    mutable bool m_positionsStale = false;
    qint64 m_nextRowId = 1;
    // Live mode: the base table and, per result column, its base field (-1 if computed).
    TableHandle m_base;
    QVector<int> m_baseField;
    QPair<qint64, int> m_removed{0, -1};  // the last deleted row and where it stood
};

}  // namespace engine
