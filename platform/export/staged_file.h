#pragma once

#include <QString>

namespace exporter {

// A file written under a temporary name beside its target and put in its place
// only when complete: a failed or cancelled write leaves no file behind, and an
// existing file stays untouched until the new one is whole on disk.
class StagedFile {
public:
    // Throws ExportError when the folder cannot take a file.
    explicit StagedFile(const QString& target);
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    // The temporary name; it keeps the target's extension (some writers add theirs).
    const QString& path() const { return m_path; }
    // Flushes the file to disk and renames it to the target; throws ExportError.
    void commit();

private:
    QString m_target;
    QString m_path;
    bool m_committed = false;
};

}  // namespace exporter
