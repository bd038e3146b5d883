#pragma once

#include <sys/stat.h>

namespace qctest {

// Sets the process's umask for a scope and puts the old one back however the scope
// is left (a failed ASSERT returns early).
class UmaskScope {
public:
    explicit UmaskScope(mode_t mask) : m_previous(::umask(mask)) {}
    ~UmaskScope() { ::umask(m_previous); }
    UmaskScope(const UmaskScope&) = delete;
    UmaskScope& operator=(const UmaskScope&) = delete;

private:
    mode_t m_previous;
};

}  // namespace qctest
