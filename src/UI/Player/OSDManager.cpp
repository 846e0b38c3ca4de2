#include "UI/Player/OSDManager.h"

#include <chrono>
#include <cmath>

#include "Core/Model/TextLimit.h"

namespace {

// More than the widest window shows in one line of the capsule; a longer text
// (a stored name can be of any length) is cut here, and the view elides what
// is left to the window's width.
constexpr qsizetype kLongestText = 500;

OSDMessage bounded(const OSDMessage& message)
{
    if (message.kind() != OSDMessage::Kind::Text || message.text().size() <= kLongestText)
        return message;
    return OSDMessage::text(textWithin(message.text(), kLongestText - 1) + QChar(0x2026));
}

} // namespace

OSDManager::OSDManager(QObject* parent) : QObject(parent)
{
    m_dismissTimer.setSingleShot(true);
    m_dismissTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_dismissTimer, &QTimer::timeout, this, [this] { setCurrentMessage(std::nullopt); });
}

void OSDManager::show(const OSDMessage& message, double durationSeconds)
{
    m_dismissTimer.stop();
    setCurrentMessage(bounded(message));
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
