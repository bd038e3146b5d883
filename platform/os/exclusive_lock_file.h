#pragma once

#include <QByteArray>
#include <QString>


namespace os {

// A lock file that exists exactly as long as its holder keeps it: the program's
// equivalent of a Windows file created without sharing and deleted on close.
// Holding it is an exclusive kernel lock (flock) on the open file, so it ends
// when the holder closes it or when the holder's process dies for whatever
// reason. A file left behind by a crashed process is only a name: it blocks
// nobody and the next create() takes it over.
//
// One object holds at most one file. Two objects, in this process or in any
// other, never hold the same path at the same time. The descriptor is not
// inherited by programs this process starts; a child made with a bare fork()
// shares the lock until it exits or execs.
class ExclusiveLockFile {
public:
    ExclusiveLockFile() = default;
    ~ExclusiveLockFile();
    ExclusiveLockFile(const ExclusiveLockFile&) = delete;
    ExclusiveLockFile& operator=(const ExclusiveLockFile&) = delete;
    ExclusiveLockFile(ExclusiveLockFile&& other) noexcept;
    ExclusiveLockFile& operator=(ExclusiveLockFile&& other) noexcept;

    // Creates the file (or takes over one left behind) and locks it; a file it
    // makes may be read and written by every user who may write the folder,
    // whatever this process's umask. True when
    // this object now holds it; false when a live holder exists, the file cannot
    // be created, or this object already holds a file. `reason` gets the system's
    // words when the file cannot be created or opened.
    bool create(const QString& path, QString* reason = nullptr);

    // Deletes the file, then drops the lock. Nothing happens when nothing is held,
    // so calling it twice is harmless.
    void close();

    bool held() const { return m_fd >= 0; }
    QString path() const { return m_path; }

    // True while some live process holds a lock file at that path (this one
    // included), and for a file that is there but cannot be opened to look: it
    // may be held, so it is never taken as free. A file nobody holds, or no
    // file, is false.
    static bool existsHeld(const QString& path);

    // What a look at the path finds; `reason` gets the system's words when the
    // file is there but cannot be opened.
    enum class State { Free, Held, Unreadable };
    static State probe(const QString& path, QString* reason = nullptr);

private:
    int m_fd = -1;
    QString m_path;
};

}  // namespace os
