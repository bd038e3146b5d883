/*
 * Matches one family name case-insensitively and swaps in another; other families pass unchanged.
 */
#include "platform/report/face.h"

namespace report {

QString printedFamily(const QString& family) {
    if (family.compare(QLatin1String("MS Sans Serif"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Liberation Sans");
    return family;
}

}  // namespace report
