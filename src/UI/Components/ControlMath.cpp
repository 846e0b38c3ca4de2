/*
 * Turns raw positions, sizes, rates and levels into bounded numbers or display text. The results
 * depend on the arguments alone, so the functions need no set-up and can be called in any order.
 * Several tests are written in negated form because a comparison with NaN is false, which sends
 * NaN to the fallback value.
 */
#include "UI/Components/ControlMath.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>

#include "Core/Model/PlayerState.h"
#include "Platform/CFormat.h"
#include "UI/Components/TimeLabel.h"

namespace controlmath {

double clampUnit(double v)
{
    const double r = std::max(std::min(v, 1.0), 0.0);
    // std::min and std::max hand a NaN first argument through, so NaN has to be caught here;
    // infinity is clamped like any other number.
    return std::isnan(r) || std::isnan(v) ? 0.0 : r;
}

double fractionAt(double x, double width)
{
    return clampUnit(x / width);
}

double usableDuration(double duration)
{
    return std::isfinite(duration) && duration > 0 ? duration : 0.0;
}

double previewCardCentre(double fraction, double width)
{
    constexpr double half = 120;
    double x = fraction * width;
    // The negated test also moves NaN to 120. On a bar 200 wide, fraction 0.1 gives 20, is raised
    // to 120 and then ends at 80.
    if (!(x > half))
        x = half;
    if (width - half < x)
        x = width - half;
    return x;
}

double previewImageHeight(double imageWidth, double imageHeight, double boxWidth, double minHeight, double maxHeight)
{
    if (!(imageWidth > 0))
        return 135;
    // A 1920 x 1080 image in a box 240 wide gives 240 / 1.778 = 135. A height of 0 makes the
    // aspect infinite and h 0, which minHeight then lifts.
    const double aspect = imageWidth / imageHeight;
    double h = boxWidth / aspect;
    if (h < minHeight || std::isnan(h))
        h = minHeight;
    if (!(h < maxHeight))
        h = maxHeight;
    return h;
}

QString rateText(float rate)
{
    return OSDMessage::playbackRate(rate).text();
}

QString volumeIcon(float volume, bool muted)
{
    if (muted || volume == 0.0f)
        return QStringLiteral("speaker.slash.fill");
    if (volume < 0.33f)
        return QStringLiteral("speaker.wave.1.fill");
    if (volume < 0.66f)
        return QStringLiteral("speaker.wave.2.fill");
    return QStringLiteral("speaker.wave.3.fill");
}

QString volumeValueText(float volume)
{
    const float percent = volume * 100.0f;
    return qcformat("Volume %" PRId64 "%%", truncateToInt<int64_t>(percent));
}

QString seekValueText(double seconds, double duration)
{
    return formatTime(seconds) + QStringLiteral(" of ") + formatTime(duration);
}

} // namespace controlmath

QString ControlMath::formatTime(double seconds) const
{
    // The leading :: selects the free function; without it this method would call itself.
    return ::formatTime(seconds);
}
