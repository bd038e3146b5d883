/*
 * Redirects HOME and the XDG folders to a fresh temporary folder for the object's lifetime. The
 * constructor saves each variable's prior value, creates the folder and sets the variable. The
 * destructor restores the saved values, unsetting any variable that was not set before.
 */
#include "isolated_home.h"

#include <QDir>
#include <QFile>
#include <cstdlib>
#include <stdexcept>

namespace qctest {

// QTemporaryDir replaces the trailing XXXXXX with a unique suffix; without a folder nothing could
// be isolated, hence the throw.
IsolatedHome::IsolatedHome() : m_dir(QDir::tempPath() + QStringLiteral("/qc-home-XXXXXX")) {
    if (!m_dir.isValid()) {
        throw std::runtime_error("cannot create a temporary home folder: " +
                                 m_dir.errorString().toStdString());
    }
    const QString home = m_dir.path();
    const std::pair<const char*, QString> folders[] = {
        {"HOME", home},
        {"XDG_CONFIG_HOME", home + QStringLiteral("/.config")},
        {"XDG_DATA_HOME", home + QStringLiteral("/.local/share")},
        {"XDG_STATE_HOME", home + QStringLiteral("/.local/state")},
        {"XDG_CACHE_HOME", home + QStringLiteral("/.cache")},
        {"XDG_RUNTIME_DIR", home + QStringLiteral("/.runtime")},
    };
    for (const auto& [name, folder] : folders) {
        const QByteArray key(name);
        // nullopt records "was unset", as distinct from "set to empty", so the destructor can
        // restore the exact state.
        m_saved.emplace_back(key, qEnvironmentVariableIsSet(name)
                                      ? std::optional<QByteArray>(qgetenv(name))
                                      : std::nullopt);
        // Created up front, because code under test may expect these folders to exist.
        QDir().mkpath(folder);
        qputenv(name, QFile::encodeName(folder));
    }
    // Qt refuses a runtime folder that others may read.
    QFile::setPermissions(home + QStringLiteral("/.runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

IsolatedHome::~IsolatedHome() {
    for (const auto& [name, value] : m_saved) {
        if (value) {
            qputenv(name.constData(), *value);
        } else {
            qunsetenv(name.constData());
        }
    }
}

QString IsolatedHome::path() const {
    return m_dir.path();
}

}  // namespace qctest
