#pragma once

#include "platform/engine/data_set.h"
#include "platform/engine/filter_expression.h"

#include <QHash>

namespace engine {

// A table opened by name, navigated in the order of one of its indexes. Every move
// is a keyset query on the index fields (O(log n)); no rows are held beyond the
// current one, and each statement is reset as soon as its rows are read.
class Table : public DataSet {
    Q_OBJECT
public:
    explicit Table(Database& database, QObject* parent = nullptr);
    explicit Table(const QString& databaseName, QObject* parent = nullptr);
    ~Table() override;

    void setTableName(const QString& name);
    const QString& tableName() const { return m_tableName; }
    // Exclusive use can only change while the table is closed.
    void setExclusive(bool exclusive);
    bool exclusive() const { return m_exclusive; }
    const TableDef& def() const;

    // Order by a named index ("" = primary), or by a field list "A;B" (the index whose
    // fields begin with them gives case and direction; without one, plain ascending).
    void setIndexName(const QString& indexName);
    QString indexName() const { return m_indexName; }
    void setIndexFieldNames(const QString& fieldNames);
    QString indexFieldNames() const;

    void setFilter(const QString& expression);
    const QString& filter() const { return m_filterText; }
    void setFiltered(bool filtered);
    bool filtered() const { return m_filtered; }

    qint64 recordCount();
    // Rows next to `from` in the current order (forward or backward), for grids.
    std::vector<Row> fetchRows(const std::optional<Row>& from, int count, bool forward);
    Row currentRow() const { return m_row; }
    bool gotoRow(qint64 rowId);
    // Every post commits with a full sync; nothing is left to write.
    void flushBuffers() {}

protected:
    void doOpen() override;
    void doClose() override;
    std::optional<Row> fetchFirst(bool fromEnd) override;
    std::optional<Row> fetchNeighbour(const Row& from, bool forward) override;
    std::optional<Row> fetchBy(const Row& from, int distance, bool forward, int& moved) override;
    std::optional<Row> fetchRow(qint64 rowId) override;
    std::optional<Row> fetchLocate(const QList<int>& fields, const QVariantList& values,
                                   const LocateOptions& options) override;
    Row writeInsert(const QVector<QVariant>& values) override;
    Row writeUpdate(const Row& stored, const QVector<QVariant>& values) override;
    void writeDelete(const Row& stored) override;
    bool canModify() const override { return true; }

private:
    struct OrderColumn {
        int field;
        bool caseInsensitive;
        bool descending;
        bool operator==(const OrderColumn&) const = default;
    };

    QString columnExpression(const OrderColumn& column) const;
    const QString& orderBy(bool forward) const;  // " ORDER BY" the index, then rowid
    QString buildOrderBy(bool forward) const;
    const QString& selectPrefix() const;  // "SELECT rowid, every field FROM the table"
    void applyFilterTo(QStringList& conditions, QVariantList& params) const;
    // The text of a move from a row: the rows after it (before it, backwards) that
    // keep its first `level` order columns and lie beyond it in the next one (at
    // `level` = the column count: the same key, a later rowid); `nullsBelow` asks for
    // the NULLs that follow a step backwards below a value. No row: the first rows.
    struct KeptSql {
        QString text;
        Database::PreparedSlot prepared;
    };
    KeptSql& moveSql(const Row* from, int level, bool forward, bool nullsBelow, int limit);
    QString buildMoveSql(const Row* from, int level, bool forward, bool nullsBelow, int limit) const;
    // How a search compares one field; a search's shape is its options, then each
    // field's index * 8 + its kind.
    enum SearchKind { IsNull, IsFalse, IsTrue, StartsWith, Equals };
    QString buildLocateSql(const QList<int>& shape) const;
    void forgetStatementShapes();
    std::optional<Row> selectOne(const QString& sql, const QVariantList& params);
    std::vector<Row> selectRows(const QString& sql, const QVariantList& params);
    std::optional<Row> selectOne(KeptSql& sql, const QVariantList& params);
    std::vector<Row> selectRows(KeptSql& sql, const QVariantList& params);
    std::vector<Row> readRows(Statement& statement, const QVariantList& params);
    // The order of the current index or field list; `sameColumns` says the ORDER BY
    // texts built before still name the right columns, if the order is the same.
    void rebuildOrder(bool sameColumns = true);
    // Fills `order` from the index or field list; true when it is the whole primary key.
    bool findOrder(QVector<OrderColumn>& order) const;
    void buildStatementTexts();
    void repositionAfterReorder();
    void matchAll(QStringList& conditions, QVariantList& params, const Row& stored) const;
    qint64 nextAutoIncrement(const FieldDef& field);
    // Whether `row` comes after `from` in the current order (before it, backwards).
    bool sortsAfter(const Row& row, const Row& from, bool forward) const;
    // Throws TableDamaged unless every row lies beyond the one before it, from `from` on.
    void requireProgress(const Row& from, const std::vector<Row>& rows, bool forward) const;

    QString m_tableName;
    bool m_exclusive = false;
    TableHandle m_handle;
    QString m_indexName;
    QStringList m_indexFields;  // set by setIndexFieldNames, else empty
    QVector<OrderColumn> m_order;
    bool m_orderIsUnique = false;
    mutable QString m_orderBy[2];  // forward and backward, built when first asked for
    QString m_filterText;
    bool m_filtered = false;
    FilterSql m_filterSql;
    QString m_selectPrefix;  // built at an opening, kept for the next one
    // Statements of every insert and update, built with the select prefix.
    QString m_rowByIdSql;  // the row written, read back
    QString m_insertSql;
    QString m_nextNumberSql;  // counts a numbered field on
    QString m_lastNumberSql;  // reads the number just counted
    // What the texts above were built from.
    QString m_textsAlias;
    QString m_textsTableName;
    QString m_textsColumns;
    // The texts of the moves and the searches by the shape of their conditions, built
    // once: they follow from the select prefix, the order and the filter, and are
    // forgotten whenever one of these changes.
    QHash<quint64, KeptSql> m_moveSql;
    QHash<QList<int>, KeptSql> m_locateSql;
    KeptSql m_unkeyedMoveSql;
};

}  // namespace engine
