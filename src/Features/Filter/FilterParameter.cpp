/*
 * Sends infinity to the default as well as NaN, which std::clamp would let through.
 */
#include "Features/Filter/FilterParameter.h"

#include <algorithm>
#include <cmath>

float FilterParameter::clamped(float v) const
{
    if (!std::isfinite(v))
        return defaultValue;
    return std::clamp(v, minValue, maxValue);
}
