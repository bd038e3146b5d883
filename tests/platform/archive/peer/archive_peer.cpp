// A second process for the archive tests: extracts the archive named on the command
// line into the folder, taking every entry, and stops in the middle of the second
// file: it prints "paused" once part of that file has been read, then waits for a
// line on its input (the test kills it meanwhile). Prints "done" when it finished.
//
// With "extract" first it extracts without stopping and prints "done" or "error"
// and the reason.
//
// usage: archive_peer [extract] ARCHIVE FOLDER

#include <QString>
#include <cstdio>
#include <string>

#include "platform/archive/zip_archive.h"

int main(int argc, char** argv)
{
    const bool straight = argc == 4 && std::string(argv[1]) == "extract";
    if (argc != 3 && !straight) {
        std::fprintf(stderr, "usage: archive_peer [extract] ARCHIVE FOLDER\n");
        return 2;
    }
    if (straight) ++argv;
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
        archive::extractArchive(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]), options, progress);
    } catch (const archive::ArchiveError& e) {
        std::printf("error %s\n", e.what());
        return 1;
    }
    std::printf("done\n");
    return 0;
}
