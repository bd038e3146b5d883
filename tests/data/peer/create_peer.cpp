// Another workstation creating a new database, for the creation tests: makes the
// database in the folder given and answers one line, "ok" or "error <reason>"; the
// exit code is 0 when it made the database.
//
// usage: create_peer FOLDER PASSWORD

#include <QString>
#include <iostream>

#include "data/DataPathUnit.h"

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::cerr << "usage: create_peer FOLDER PASSWORD\n";
        return 2;
    }
    QString error;
    const bool made = TDataPathForm::CreateDatabaseIn(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]),
                                                      &error);
    std::cout << (made ? std::string("ok") : "error " + error.toStdString()) << std::endl;
    return made ? 0 : 1;
}
