#include "UI/Components/SpringEasing.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <QEasingCurve>

namespace {

constexpr double kSettleTolerance = 0.001;
// Below this the overshoot is too small to see: a plain ease-out.
constexpr double kVisibleOvershoot = 0.005;

// Degenerate arguments fall back to a quick, well-damped spring.
void sanitise(double& response, double& damping)
{
    if (!(response > 0.01) || !std::isfinite(response))
        response = 0.3;
    if (!(damping > 0.05) || !std::isfinite(damping))
        damping = 1.0;
    damping = std::min(damping, 1.0);
}

// The peak of Qt's OutBack curve past 1 for its overshoot parameter s.
double outBackPeak(double s)
{
    return 4.0 * s * s * s / (27.0 * (s + 1.0) * (s + 1.0));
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

double SpringEasing::overshootFraction(double damping)
{
    double response = 1.0;
    sanitise(response, damping);
    if (damping >= 1.0)
        return 0;
    return std::exp(-damping * std::numbers::pi / std::sqrt(1.0 - damping * damping));
}

int SpringEasing::easingType(double, double damping)
{
    return overshootFraction(damping) > kVisibleOvershoot ? QEasingCurve::OutBack : QEasingCurve::OutCubic;
}

double SpringEasing::overshoot(double, double damping)
{
    const double peak = overshootFraction(damping);
    if (!(peak > kVisibleOvershoot))
        return 0;
    // outBackPeak grows with s: find the s whose peak is the spring's.
    double low = 0, high = 20;
    for (int i = 0; i < 60; ++i) {
        const double mid = (low + high) / 2;
        (outBackPeak(mid) < peak ? low : high) = mid;
    }
    return (low + high) / 2;
}

int SpringEasing::durationMs(double response, double damping)
{
    return static_cast<int>(std::lround(settlingTime(response, damping) * 1000.0));
}
