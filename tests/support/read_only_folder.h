#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sys/stat.h>
#include <unistd.h>

namespace qctest {

// A folder this process may read but not write, for as long as it lives: the
// folder's write bits go, and a process of the superuser (whom no permission stops)
// acts as an ordinary user meanwhile.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString& path) : m_path(QFile::encodeName(path))
    {
        ::chmod(m_path.constData(), 0555);
        if (::geteuid() == 0) m_wasSuperuser = ::seteuid(kNobody) == 0;
    }
    ~ReadOnlyFolder()
    {
        if (m_wasSuperuser) {
            EXPECT_EQ(::seteuid(0), 0);
        }
        ::chmod(m_path.constData(), 0700);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

private:
    static constexpr uid_t kNobody = 65534;
    QByteArray m_path;
    bool m_wasSuperuser = false;
};

}  // namespace qctest
