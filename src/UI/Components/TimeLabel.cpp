/*
 * Formats seconds as clock text, choosing the layout after the fraction is cut off.
 */
#include "UI/Components/TimeLabel.h"

#include <cinttypes>
#include <cmath>

#include "Platform/CFormat.h"

QString formatTime(double seconds)
{
    if (!std::isfinite(seconds))
        return QStringLiteral("00:00");
    const int64_t n = std::max<int64_t>(0, truncateToInt<int64_t>(seconds));
    // 3599.9 is already 3599 here and shows as 59:59.
    if (n < 3600)
        return qcformat("%02" PRId64 ":%02" PRId64, n / 60, n % 60);
    return qcformat("%" PRId64 ":%02" PRId64 ":%02" PRId64, n / 3600, (n % 3600) / 60, n % 60);
}
