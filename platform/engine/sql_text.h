#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

namespace engine {

// Identifiers come from table descriptions only; they are quoted, never trusted.
QString quoteIdentifier(const QString& identifier);
// A literal for the engine's own DDL (defaults, descriptions); values of users are bound.
QString sqlLiteral(const QVariant& value);
// Table names that follow FROM, JOIN, INTO and UPDATE (and the comma lists of FROM).
QStringList tablesNamedIn(const QString& sql);

}  // namespace engine
