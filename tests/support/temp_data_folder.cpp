/*
 * Gives each test a fresh folder under the system temp path, removed with its contents when the
 * QTemporaryDir member is destroyed. Every helper builds its paths from path(), which ends in '/',
 * and problems are reported as gtest failures without stopping the test.
 */
#include "temp_data_folder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace qctest {

// QTemporaryDir replaces XXXXXX with random characters, so tests running in parallel get distinct
// folders.
TempDataFolder::TempDataFolder() : m_dir(QDir::tempPath() + QStringLiteral("/qc-data-XXXXXX")) {
    if (!m_dir.isValid()) {
        ADD_FAILURE() << "cannot create a temporary data folder: "
                      << m_dir.errorString().toStdString();
    }
}

QString TempDataFolder::path() const {
    return m_dir.path() + QLatin1Char('/');
}

QString TempDataFolder::filePath(const QString& name) const {
    return path() + name;
}

QStringList TempDataFolder::files(const QString& pattern) const {
    QDir dir(m_dir.path());
    dir.setFilter(QDir::Files | QDir::Hidden | QDir::System);
    dir.setNameFilters({pattern});
    dir.setSorting(QDir::Name);
    QStringList names = dir.entryList();  // name filters ignore case by default
    // The final order is that of QStringList::sort, which is case-sensitive: "B.DAT" comes before
    // "a.dat".
    names.sort();
    return names;
}

QStringList TempDataFolder::allFiles() const {
    const QDir root(m_dir.path());
    QStringList names;
    QDirIterator it(m_dir.path(), QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) names << root.relativeFilePath(it.next());
    names.sort();
    return names;
}

bool TempDataFolder::exists(const QString& name) const {
    return QFileInfo::exists(filePath(name));
}

void TempDataFolder::write(const QString& name, const QByteArray& content) const {
    const QString target = filePath(name);
    // Creates any missing parent folders; for a bare file name this is the data folder itself,
    // which already exists.
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile file(target);
    // Truncate drops earlier content; a short write counts as a failure, just like a failed open.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(content) != content.size()) {
        ADD_FAILURE() << "cannot write " << target.toStdString() << ": "
                      << file.errorString().toStdString();
    }
}

QByteArray TempDataFolder::read(const QString& name) const {
    QFile file(filePath(name));
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << file.fileName().toStdString() << ": "
                      << file.errorString().toStdString();
        // Returns empty bytes after reporting, so the test can go on.
        return {};
    }
    return file.readAll();
}

}  // namespace qctest
