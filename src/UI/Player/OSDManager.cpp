#include "UI/Player/OSDManager.h"

#include <chrono>
#include <cmath>

OSDManager::OSDManager(QObject* parent) : QObject(parent)
{
    m_dismissTimer.setSingleShot(true);
    m_dismissTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_dismissTimer, &QTimer::timeout, this, [this] { setCurrentMessage(std::nullopt); });
}

void OSDManager::show(const OSDMessage& message, double durationSeconds)
{
    m_dismissTimer.stop();
    setCurrentMessage(message);
    Q_EMIT messageShown();
    const double ms = std::isfinite(durationSeconds) ? std::clamp(durationSeconds * 1000.0, 0.0, 86'400'000.0) : 0.0;
    m_dismissTimer.start(std::chrono::milliseconds(static_cast<long long>(ms)));
}

void OSDManager::setCurrentMessage(std::optional<OSDMessage> message)
{
    const bool changed = m_currentMessage != message;
    m_currentMessage = std::move(message);
    if (changed)
        Q_EMIT currentMessageChanged();
}
