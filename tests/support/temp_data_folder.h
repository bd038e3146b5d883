#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace qctest {

// A data folder of its own for one test, removed with everything in it when
// the object goes.
class TempDataFolder {
public:
    TempDataFolder();

    // Absolute, with a trailing '/', ready for file names to be appended.
    QString path() const;
    QString filePath(const QString& name) const;

    // Names of the plain files directly in the folder matching a wildcard
    // ("*.DAT", "Empl.*") without regard to case, sorted.
    QStringList files(const QString& pattern = QStringLiteral("*")) const;
    // Paths relative to the folder of every file below it, sorted.
    QStringList allFiles() const;
    bool exists(const QString& name) const;

    // Test fixtures: write or read a file below the folder (missing folders are
    // made). Failures are reported as test failures.
    void write(const QString& name, const QByteArray& content) const;
    QByteArray read(const QString& name) const;

private:
    QTemporaryDir m_dir;
};

}  // namespace qctest
