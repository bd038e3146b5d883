#pragma once

#include <QHash>
#include <QVariantMap>

#include "platform/engine/data_set.h"

namespace engine {

// An SQL query with named parameters (":name"), always bound. Opening reads every
// result row at once and resets the statement, so no read stays open while the
// rows are on screen. A live query writes its changes back to the one table it
// selects from; it must select that table's primary key fields.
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
    int rowCount() const { return int(m_rows.size()); }
    const std::vector<Row>& rows() const { return m_rows; }
    int currentPosition() const;  // -1 without a current row

protected:
    void doOpen() override;
    void doClose() override;
    std::optional<Row> fetchFirst(bool fromEnd) override;
    std::optional<Row> fetchNeighbour(const Row& from, bool forward) override;
    std::optional<Row> fetchRow(qint64 rowId) override;
    std::optional<Row> fetchLocate(const QList<int>& fields, const QVariantList& values,
                                   const LocateOptions& options) override;
    Row writeInsert(const QVector<QVariant>& values) override;
    Row writeUpdate(const Row& stored, const QVector<QVariant>& values) override;
    void writeDelete(const Row& stored) override;
    bool canModify() const override { return m_live; }

private:
    void bindParams(Statement::Run& run) const;
    int positionOf(qint64 rowId) const;
    void checkLive();
    void matchStored(QStringList& conditions, QVariantList& params, const Row& stored) const;

    QString m_sql;
    QVariantMap m_params;
    bool m_live = false;
    QList<TableHandle> m_tables;
    std::vector<Row> m_rows;
    qint64 m_nextRowId = 1;
    // Live mode: the base table and, per result column, its base field (-1 if computed).
    TableHandle m_base;
    QVector<int> m_baseField;
    QPair<qint64, int> m_removed{0, -1};  // the last deleted row and where it stood
};

}  // namespace engine
