/*
 * Forwards the data set's row, content and state signals as DataChange and StateChange, so that
 * bound screens follow the shared cursor.
 */
#include "data/DataSource.h"

TDataSource::TDataSource(engine::DataSet& DataSet, QObject* parent) : QObject(parent), m_dataSet(&DataSet)
{
    connect(m_dataSet, &engine::DataSet::currentRowChanged, this, &TDataSource::DataChange);
    connect(m_dataSet, &engine::DataSet::contentChanged, this, &TDataSource::DataChange);
    connect(m_dataSet, &engine::DataSet::stateChanged, this, &TDataSource::StateChange);
}
