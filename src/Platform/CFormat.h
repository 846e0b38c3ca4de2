#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include <QString>

// printf-style texts, formatted by the C library so that rounding matches the
// C formats these texts are written in ("%.2g" of 1.25 is "1.2"). LC_NUMERIC is "C".
std::string cformat(const char* format, ...) __attribute__((format(printf, 1, 2)));
QString qcformat(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Shortest text that reads back as the same float.
std::string shortestText(float value);

// Float-to-integer conversion that is defined for every input: NaN gives 0,
// values beyond the target range give its nearest end, fractions are cut off.
template <typename Int, typename Float>
Int truncateToInt(Float value)
{
    if (std::isnan(value))
        return 0;
    constexpr auto lo = static_cast<long double>(std::numeric_limits<Int>::min());
    constexpr auto hi = static_cast<long double>(std::numeric_limits<Int>::max());
    const long double v = std::trunc(static_cast<long double>(value));
    if (v <= lo)
        return std::numeric_limits<Int>::min();
    if (v >= hi)
        return std::numeric_limits<Int>::max();
    return static_cast<Int>(v);
}
