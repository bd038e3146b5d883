#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <optional>
#include <utility>
#include <vector>

namespace qctest {

// Points HOME and the XDG folders at a fresh temporary folder for as long as it
// lives, so that nothing under test reads or writes the user's own files. The
// test main keeps one for the whole run; the previous values come back on
// destruction.
class IsolatedHome {
public:
    IsolatedHome();
    ~IsolatedHome();
    IsolatedHome(const IsolatedHome&) = delete;
    IsolatedHome& operator=(const IsolatedHome&) = delete;

    // Absolute, without a trailing '/'.
    QString path() const;

private:
    QTemporaryDir m_dir;
    std::vector<std::pair<QByteArray, std::optional<QByteArray>>> m_saved;
};

}  // namespace qctest
