// A second process for the archive tests: extracts the archive named on the command
// line into the folder, taking every entry, and stops in the middle of the second
// file: it prints "paused" once part of that file has been read, then waits for a
// line on its input (the test kills it meanwhile). Prints "done" when it finished.
//
// With "extract" first it extracts without stopping and prints "done" or "error"
// and the reason. With "backup" first it writes a new archive of the files named and
// stops the same way in the middle of the second file.
//
// usage: archive_peer [extract] ARCHIVE FOLDER
//        archive_peer backup ARCHIVE FILE...

#include <QString>
#include <QStringList>
#include <cstdio>
#include <string>

#include "platform/archive/zip_archive.h"

int main(int argc, char** argv)
{
    const bool straight = argc == 4 && std::string(argv[1]) == "extract";
    const bool backup = argc >= 4 && std::string(argv[1]) == "backup";
    if (argc != 3 && !straight && !backup) {
        std::fprintf(stderr, "usage: archive_peer [extract] ARCHIVE FOLDER\n");
        return 2;
    }
    if (straight || backup) ++argv;
    int items = 0;
    bool paused = false;
    archive::Progress progress;
    progress.item = [&](const QString&) { ++items; };
    progress.current = [&](int percent) {
        if (straight || items < 2 || paused || percent == 0 || percent == 100) return;
        paused = true;
        std::printf("paused\n");
        std::fflush(stdout);
        char line[64];
        (void)std::fgets(line, sizeof line, stdin);
    };
    archive::ExtractOptions options;
    options.masks = {QStringLiteral("*")};
    try {
        if (backup) {
            QStringList files;
            for (int i = 2; i < argc - 1; ++i) files << QString::fromLocal8Bit(argv[i]);
            archive::createArchive(QString::fromLocal8Bit(argv[1]), files, progress);
            std::printf("done\n");
            return 0;
        }
        archive::extractArchive(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]), options, progress);
    } catch (const archive::ArchiveError& e) {
        std::printf("error %s\n", e.what());
        return 1;
    }
    std::printf("done\n");
    return 0;
}
