#include "platform/os/identity.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <mutex>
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
    // Every stamped row asks for it, and the user database may be a network one: the
    // name is looked up once for each effective user.
    static std::mutex guard;
    static uid_t cachedFor = uid_t(-1);
    static QString cached;
    const std::lock_guard lock(guard);
    const uid_t uid = ::geteuid();
    if (uid == cachedFor && !cached.isEmpty()) return cached;
    QString name = nameFromUserDatabase();
    if (name.isEmpty()) name = qEnvironmentVariable("USER");
    if (name.isEmpty()) name = qEnvironmentVariable("LOGNAME");
    cachedFor = uid;
    cached = name;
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
