#include "UI/Components/SpringEasing.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr int kSegments = 32;
constexpr double kSettleTolerance = 0.001;

// Degenerate arguments fall back to a quick, well-damped spring.
void sanitise(double& response, double& damping)
{
    if (!(response > 0.01) || !std::isfinite(response))
        response = 0.3;
    if (!(damping > 0.05) || !std::isfinite(damping))
        damping = 1.0;
    damping = std::min(damping, 1.0);
}

} // namespace

double SpringEasing::position(double response, double damping, double t)
{
    sanitise(response, damping);
    const double omega = 2.0 * std::numbers::pi / response;
    if (t <= 0)
        return 0;
    if (damping >= 1.0)
        return 1.0 - std::exp(-omega * t) * (1.0 + omega * t);
    const double decay = damping * omega;
    const double omegaD = omega * std::sqrt(1.0 - damping * damping);
    return 1.0 - std::exp(-decay * t) * (std::cos(omegaD * t) + decay / omegaD * std::sin(omegaD * t));
}

double SpringEasing::settlingTime(double response, double damping)
{
    sanitise(response, damping);
    const double omega = 2.0 * std::numbers::pi / response;
    // The envelope e^(-ζωt) (times 1 + ωt when critically damped) bounds the error.
    double t = -std::log(kSettleTolerance) / (damping * omega);
    if (damping >= 1.0) {
        while (std::exp(-omega * t) * (1.0 + omega * t) > kSettleTolerance)
            t *= 1.1;
    }
    return t;
}

QVariantList SpringEasing::curve(double response, double damping)
{
    const double total = settlingTime(response, damping);
    QVariantList points;
    double previous = 0;
    for (int i = 1; i <= kSegments; ++i) {
        const double x0 = double(i - 1) / kSegments;
        const double x1 = double(i) / kSegments;
        const double y1 = i == kSegments ? 1.0 : position(response, damping, x1 * total);
        // Straight segments: the handles lie on the chord at its thirds.
        points << x0 + (x1 - x0) / 3 << previous + (y1 - previous) / 3;
        points << x0 + 2 * (x1 - x0) / 3 << previous + 2 * (y1 - previous) / 3;
        points << x1 << y1;
        previous = y1;
    }
    return points;
}

int SpringEasing::durationMs(double response, double damping)
{
    return static_cast<int>(std::lround(settlingTime(response, damping) * 1000.0));
}
