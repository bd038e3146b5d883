#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include "platform/engine/result_store.h"

namespace engine {
class DataSet;
}

namespace report {

// The rows a report lays out are read to their end before the first page, into the
// engine's compact store: from SQL with engine::readAll (one pass, every lock
// released before the report lays out), or from rows a screen already holds.

// Every row of an open data set, from its first to its end, with every field it
// offers. The data set's own cursor is put back where it stood, and the screens
// bound to it do not follow the walk.
engine::ResultStore rowsOfDataSet(engine::DataSet& dataSet);

// An empty store with computed columns of the given names and types, for rows a
// caller builds itself.
engine::ResultStore rowStore(const QList<QPair<QString, engine::FieldType>>& columns);

}  // namespace report
