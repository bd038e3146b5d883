#pragma once

#include <QObject>

#include "platform/engine/data_set.h"

// The link through which screens show a data set: grids, edits and lookups are bound
// to a data source and follow the one shared cursor it names (its current row, order
// and filter). It holds no rows of its own.
class TDataSource : public QObject {
    Q_OBJECT
public:
    explicit TDataSource(engine::DataSet& DataSet, QObject* parent = nullptr);

    engine::DataSet& DataSet() const { return *m_dataSet; }

signals:
    // The current row moved or the rows changed.
    void DataChange();
    // Browse, edit, insert or closed.
    void StateChange();

private:
    engine::DataSet* m_dataSet;
};
