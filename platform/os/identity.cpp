#include "platform/os/identity.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

namespace os {

namespace {

QString nameFromUserDatabase()
{
    const uid_t uid = ::geteuid();
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 1024);
    // The suggested size is only a hint; long entries (NSS, LDAP) may need more.
    while (buffer.size() <= 1024 * 1024) {
        passwd entry{};
        passwd* found = nullptr;
        const int rc = ::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found);
        if (rc == ERANGE) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (rc == EINTR) continue;
        if (rc != 0 || found == nullptr || found->pw_name == nullptr) return {};
        return QString::fromLocal8Bit(found->pw_name);
    }
    return {};
}

}  // namespace

QString userName()
{
    QString name = nameFromUserDatabase();
    if (name.isEmpty()) name = qEnvironmentVariable("USER");
    if (name.isEmpty()) name = qEnvironmentVariable("LOGNAME");
    return name;
}

QString computerName()
{
#ifdef HOST_NAME_MAX
    char buffer[HOST_NAME_MAX + 1] = {};
#else
    char buffer[256] = {};
#endif
    if (::gethostname(buffer, sizeof buffer) != 0) return {};
    buffer[sizeof buffer - 1] = '\0';  // a truncated name need not be terminated
    QString name = QString::fromLocal8Bit(buffer);
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0) name.truncate(dot);
    return name;
}

}  // namespace os
