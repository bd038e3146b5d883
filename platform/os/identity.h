#pragma once

#include <QString>

namespace os {

// The login name of the user this process runs as (the effective user), taken
// from the user database, else from $USER or $LOGNAME. Empty when none of them
// can be read. Returned as it is stored: callers that want it in capitals do
// that themselves.
QString userName();

// The short host name: what gethostname() reports, cut at the first '.', the way
// a Windows computer name carries no domain. Empty when it cannot be read.
QString computerName();

}  // namespace os
