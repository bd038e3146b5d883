#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>

namespace archive {

// A ZIP operation that could not be completed; the message says what and why.
class ArchiveError : public std::runtime_error {
public:
    // What a caller may tell its user beyond the message: a full disk is no fault of
    // the archive.
    enum class Cause { Other, DiskFull };

    explicit ArchiveError(const QString& message, Cause cause = Cause::Other)
        : std::runtime_error(message.toStdString()), m_message(message), m_cause(cause)
    {
    }
    const QString& message() const { return m_message; }
    Cause cause() const { return m_cause; }

private:
    QString m_message;
    Cause m_cause;
};

// Progress of a backup or restore; every part is optional. The callbacks run on the
// caller's thread, in the middle of the operation.
struct Progress {
    std::function<void(const QString& name)> item;  // an item (by bare name) begins
    std::function<void(int percent)> current;        // share of the current item done
    std::function<void(int percent)> overall;        // share of the whole operation done
};

// Whether a file name matches a wildcard mask ("Trx.*", "*.ini"; '*' and '?'),
// without regard to case.
bool matchesMask(const QString& fileName, const QString& mask);

// The plain files directly in the folder (hidden ones and links excluded) whose
// names match the masks: those of the first mask first, each group sorted by name,
// every file once. Full paths.
QStringList filesMatching(const QString& folder, const QStringList& masks);

// A new archive at `target` holding the files, each under its bare name, in the
// order given. It is written beside the target and takes the target's place only
// when complete: an archive already there is replaced as a whole, and is left as it
// was when anything fails. Two files of one bare name (in any case) are refused. The
// log, when a path is given, tells what was done (rewritten by every operation).
void createArchive(const QString& target, const QStringList& files, const Progress& progress = {},
                   const QString& logPath = {});

struct ExtractOptions {
    // An entry is taken by its bare name (the last part of its path) when that matches
    // one of the masks; entries are extracted in the order of the masks.
    QStringList masks;
    // A further test of the bare names the masks took; none takes them all.
    std::function<bool(const QString& name)> accept;
    // Told the name of every entry that is not taken (folders aside).
    std::function<void(const QString& entryName)> skipped;
    // Files named after a replaced file plus one of these are deleted with it.
    QStringList companionSuffixes;
    // When above 0: a taken entry of more than a mebibyte that would unpack to more
    // than this many times its packed size is refused before anything is written.
    double maxExpansion = 0;
    // Looks at the files once all are read, before any replaces its namesake; throws
    // to refuse them. Gets the folder they wait in and their bare names.
    std::function<void(const QString& folder, const QStringList& names)> check;
};

// The names of the archive's entries, in its order; refused like an extraction when
// it cannot be read.
QStringList entryNames(const QString& archivePath);

// Extracts the archive's regular files that the options take into the folder, each
// replacing the folder's file of that name in any case (whose spelling it keeps).
// Folders, links and other special entries are skipped; nothing is written outside
// the folder. The archive is refused before anything is written when two taken
// entries share a bare name in any case. Every file is first read whole into a
// staging folder inside the folder (checksums checked), and only once all are there
// and checked do they replace the folder's files, all of them or none, also across
// a crash (see os::FolderReplacement): a damaged archive, a refusal or an
// interruption leaves the folder's files as they were. Returns the names written.
QStringList extractArchive(const QString& archivePath, const QString& folder, const ExtractOptions& options,
                           const Progress& progress = {}, const QString& logPath = {});

}  // namespace archive
