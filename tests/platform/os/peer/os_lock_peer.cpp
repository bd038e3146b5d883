// A second process for the lock file tests: takes the lock file named on the
// command line, prints "held" (or "busy" when someone else has it) and keeps it
// until its input ends, then closes it and exits. Killing it instead leaves the
// file behind the way a crashed program would.

#include <QString>
#include <cstdio>

#include "platform/os/exclusive_lock_file.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: os_lock_peer <lock file>\n");
        return 2;
    }
    os::ExclusiveLockFile lock;
    const bool held = lock.create(QString::fromLocal8Bit(argv[1]));
    std::printf(held ? "held\n" : "busy\n");
    std::fflush(stdout);

    char line[256];
    while (std::fgets(line, sizeof line, stdin) != nullptr) {
    }
    lock.close();
    return held ? 0 : 1;
}
