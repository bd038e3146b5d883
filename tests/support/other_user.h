#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qctest {

// A user of the machine other than the one running the tests, as the superuser can
// make one without an account: an unused user id, the group it shares with the other
// such users, and the strictest umask, so that nothing it makes is open to the
// others unless the program opens it.
struct OtherUser {
    uid_t uid;
    gid_t group;
    QString home;  // its own, made by SharedGroupFolder
};

// Starts the process as that user: its groups, ids and umask are set in the child
// after the fork and before the program runs.
inline void runAs(QProcess& process, const OtherUser& user)
{
    process.setChildProcessModifier([uid = user.uid, group = user.group] {
        const gid_t groups[] = {group};
        if (::setgroups(1, groups) != 0 || ::setresgid(group, group, group) != 0 ||
            ::setresuid(uid, uid, uid) != 0)
            ::_exit(126);
        ::umask(077);
    });
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), user.home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), user.home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), user.home + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), user.home + QStringLiteral("/.local/state"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), user.home + QStringLiteral("/.cache"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), user.home);
    environment.insert(QStringLiteral("TMPDIR"), user.home);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
}

// A data folder shared by two users of one group as the README tells: owned by the
// group, mode 2770 (set-group-ID), in a folder everybody may pass through; and a
// home of its own for each user. Only the superuser can set it up (the tests run as
// root in CI); `ready()` is false elsewhere.
class SharedGroupFolder {
    QTemporaryDir m_root;  // first: the members below are made from its path

public:
    static constexpr gid_t kGroup = 54320;

    SharedGroupFolder()
    {
        if (::geteuid() != 0 || !m_root.isValid()) return;
        // The temporary folder is made for its maker alone: the users must pass through.
        if (::chmod(QFile::encodeName(m_root.path()).constData(), 0711) != 0) return;
        m_ready = makeFolder(data(), 0, kGroup, 02770) && makeFolder(backups(), 0, kGroup, 02770) &&
                  makeFolder(first.home, first.uid, kGroup, 0700) && makeFolder(second.home, second.uid, kGroup, 0700);
    }

    bool ready() const { return m_ready; }
    // With a trailing '/'.
    QString data() const { return m_root.path() + QStringLiteral("/data/"); }
    QString backups() const { return m_root.path() + QStringLiteral("/backups/"); }

    const OtherUser first{54321, kGroup, m_root.path() + QStringLiteral("/home-first")};
    const OtherUser second{54322, kGroup, m_root.path() + QStringLiteral("/home-second")};

    // The files directly in the data folder that a member of the group cannot both
    // read and write, by name.
    QStringList filesClosedToTheGroup() const
    {
        QStringList closed;
        const QDir dir(data());
        for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
            struct stat info {};
            if (::lstat(QFile::encodeName(entry.filePath()).constData(), &info) != 0) continue;
            if (info.st_gid != kGroup || (info.st_mode & 0060) != 0060) closed << entry.fileName();
        }
        return closed;
    }

private:
    static bool makeFolder(const QString& path, uid_t owner, gid_t group, mode_t mode)
    {
        const QByteArray name = QFile::encodeName(path);
        return QDir().mkpath(path) && ::chown(name.constData(), owner, group) == 0 &&
               ::chmod(name.constData(), mode) == 0;
    }

    bool m_ready = false;
};

}  // namespace qctest
