// A second process for the replacement tests: replaces files of the folder named on
// the command line with the given contents (each NAME=CONTENT replaces NAME and
// deletes NAME-journal first) and prints "done", or "refused" and the reason.
//
// --as UID runs it as that user (and group), given up before anything is touched,
// the way another user of a shared folder would. --stop STEP prints "stopped" once
// the replacement has done STEP ("journal", "replaced NAME" ...) and waits for a
// line on its input; the test kills it meanwhile.
//
// usage: os_replacement_peer [--as UID] [--stop STEP] FOLDER NAME=CONTENT...

#include <QFile>
#include <QString>
#include <cstdio>
#include <cstring>
#include <vector>

#include <grp.h>
#include <unistd.h>

#include "platform/os/folder_replacement.h"

namespace {

bool becomeUser(uid_t uid)
{
    return ::setgroups(0, nullptr) == 0 && ::setresgid(uid, uid, uid) == 0 && ::setresuid(uid, uid, uid) == 0;
}

int refused(const QString& reason)
{
    std::printf("refused %s\n", reason.toLocal8Bit().constData());
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    int at = 1;
    QString stopAt;
    for (; at + 1 < argc && std::strncmp(argv[at], "--", 2) == 0; at += 2) {
        if (std::strcmp(argv[at], "--as") == 0 && !becomeUser(uid_t(std::atoi(argv[at + 1])))) {
            std::printf("cannot become user %s\n", argv[at + 1]);
            return 2;
        }
        if (std::strcmp(argv[at], "--stop") == 0) stopAt = QString::fromLocal8Bit(argv[at + 1]);
    }
    if (at >= argc) {
        std::fprintf(stderr, "usage: os_replacement_peer [--as UID] [--stop STEP] FOLDER NAME=CONTENT...\n");
        return 2;
    }
    os::FolderReplacement::setStepHook([&](const QString& step) {
        if (step != stopAt) return;
        std::printf("stopped\n");
        std::fflush(stdout);
        char line[64];
        (void)std::fgets(line, sizeof line, stdin);
    });

    os::FolderReplacement replacement;
    QString reason;
    if (!replacement.begin(QString::fromLocal8Bit(argv[at]), &reason)) return refused(reason);
    std::vector<os::FolderReplacement::Item> items;
    for (int i = at + 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        const QString name = argument.section('=', 0, 0);
        QFile staged(replacement.stagingFolder() + name);
        if (!staged.open(QIODevice::WriteOnly) || staged.write(argument.section('=', 1).toUtf8()) < 0)
            return refused(staged.errorString());
        items.push_back({name, name, {name + QStringLiteral("-journal")}});
    }
    if (!replacement.commit(items, &reason)) return refused(reason);
    std::printf("done\n");
    return 0;
}
