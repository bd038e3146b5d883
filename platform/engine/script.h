#pragma once

#include <QString>
#include <QVariantMap>

#include "platform/engine/database.h"

namespace engine {

// Runs a table-creation script: statements separated by ";", /* */ and -- comments.
//
//   DROP TABLE [IF EXISTS] name
//   CREATE TABLE [IF NOT EXISTS] name ( column, ... [, [NOCASE] [DESC] PRIMARY KEY (fields) [COMPRESS x]] )
//       [DESCRIPTION 'text'] [BLOB BLOCK SIZE n] [LANGUAGE 'x'] [SORT 'x'] [USER MAJOR VERSION n]
//       [FILE 'NAME.DAT']
//     column: name type [(size [, scale])] [NOT NULL] [CHARCASE UPPER] [DEFAULT value]
//             [DESCRIPTION 'text']
//     type: CHAR | CHARACTER | VARCHAR | MEMO | BLOB | BOOLEAN | SMALLINT | INTEGER | AUTOINC |
//           FLOAT | DECIMAL | TIMESTAMP | DATE | TIME
//   CREATE [UNIQUE] [NOCASE] INDEX [IF NOT EXISTS] name ON table (field [ASC | DESC], ...)
//       [COMPRESS x] [WHERE filter]
//   ALTER TABLE name ENCRYPTED WITH 'password' | :parameter [NOBACKUP]
//
// Index and encryption statements apply to the table defined just before them; each
// table's file is written once its definition is complete. A statement that fails
// ends the run with its error; tables already written stay.
void runScript(Database& database, const QString& script, const QVariantMap& params = {});

}  // namespace engine
