#pragma once

#include <QString>

namespace engine {

// The folder in the temporary folder that holds one program's private copies of its
// tables (see SnapshotCopies): only its user may open it, and it carries a lock file
// that its program holds for as long as it runs, so that the folders of programs
// that are gone can be told from those of programs still running.
class CopyFolder {
public:
    // Makes a new folder in the temporary folder; isValid() tells whether it could be.
    CopyFolder();
    ~CopyFolder();  // removes the folder with everything in it
    CopyFolder(const CopyFolder&) = delete;
    CopyFolder& operator=(const CopyFolder&) = delete;

    bool isValid() const { return !m_path.isEmpty(); }
    QString errorString() const { return m_error; }
    QString path() const { return m_path; }
    // False once the folder was removed from outside (a cleaner of the temporary folder).
    bool exists() const;

    // Removes the copy folders of this user in the temporary folder whose program is gone.
    static void removeAbandoned();
    // The temporary folder as the user named it ($TMPDIR, else /tmp), also when it
    // does not exist.
    static QString temporaryFolder();

private:
    QString m_path;
    QString m_error;
    int m_ownerLock = -1;
};

}  // namespace engine
