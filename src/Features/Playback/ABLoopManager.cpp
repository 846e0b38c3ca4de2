/*
 * Keeps two optional points, each with its own change signal, and compares playback positions with
 * them on request.
 */
#include "Features/Playback/ABLoopManager.h"

#include "Core/Model/Assign.h"

namespace {

// An unset point becomes an invalid QVariant, which keeps it distinct from a point at 0 seconds.
QVariant toVariant(const std::optional<double>& v)
{
    return v ? QVariant(*v) : QVariant();
}

} // namespace

ABLoopManager::ABLoopManager(QObject* parent) : QObject(parent) {}

void ABLoopManager::setPointA(std::optional<double> seconds)
{
    if (assignIfChanged(m_pointA, seconds))
        Q_EMIT pointAChanged();
}

void ABLoopManager::setPointB(std::optional<double> seconds)
{
    if (assignIfChanged(m_pointB, seconds))
        Q_EMIT pointBChanged();
}

void ABLoopManager::clearLoop()
{
    setPointA(std::nullopt);
    setPointB(std::nullopt);
}

std::optional<double> ABLoopManager::shouldLoop(double currentTime) const
{
    if (!m_pointA || !m_pointB)
        return std::nullopt;
    // With A at 10 and B at 20, 19.9 gives none and 20 gives 10. A NaN position makes the
    // comparison false.
    if (*m_pointB <= currentTime)
        return m_pointA;
    return std::nullopt;
}

QVariant ABLoopManager::pointAValue() const
{
    return toVariant(m_pointA);
}

QVariant ABLoopManager::pointBValue() const
{
    return toVariant(m_pointB);
}
