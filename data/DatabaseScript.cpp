/*
 * Loads the table-creation script from the resources built into the program, and runs it on a
 * database with the table password bound as the script's TablePassword parameter.
 */
#include "data/DatabaseScript.h"

#include <QFile>

#include "platform/engine/script.h"

static void initDataResources()
{
    // Resources of a static library are registered by hand.
    Q_INIT_RESOURCE(data);
}

QString DatabaseCreationScript()
{
    initDataResources();
    QFile file(QStringLiteral(":/data/sql/CreateDatabase.sql"));
    // qFatal ends the program here, so a caller never receives an empty script.
    if (!file.open(QIODevice::ReadOnly)) qFatal("The table-creation script is missing from the program");
    return QString::fromUtf8(file.readAll());
}

void RunDatabaseCreationScript(engine::Database& database, const QString& tablePassword)
{
    engine::runScript(database, DatabaseCreationScript(), {{QStringLiteral("TablePassword"), tablePassword}});
}
