/*
 * Builds on-screen display messages as small tagged values and derives from them what the display
 * draws. A static factory sets the kind and just the fields that kind uses, leaving the others at
 * their defaults; volume and playback rate share one float. The readers then look at the kind to
 * pick the icon, text, bar fill and the fields that count for equality, so a new kind needs a case
 * in each switch.
 */
#include "Core/Model/PlayerState.h"

#include <cinttypes>
#include <cmath>

#include "Platform/CFormat.h"
#include "UI/Components/TimeLabel.h"

OSDMessage OSDMessage::volume(float level)
{
    OSDMessage m;
    m.m_kind = Kind::Volume;
    m.m_level = level;
    return m;
}

OSDMessage OSDMessage::seek(double currentTime, double duration)
{
    OSDMessage m;
    m.m_kind = Kind::Seek;
    m.m_time = currentTime;
    m.m_duration = duration;
    return m;
}

OSDMessage OSDMessage::playbackRate(float rate)
{
    OSDMessage m;
    m.m_kind = Kind::PlaybackRate;
    m.m_level = rate;
    return m;
}

OSDMessage OSDMessage::muted(bool isMuted)
{
    OSDMessage m;
    m.m_kind = Kind::Muted;
    m.m_flag = isMuted;
    return m;
}

OSDMessage OSDMessage::text(const QString& message)
{
    OSDMessage m;
    m.m_kind = Kind::Text;
    m.m_message = message;
    return m;
}

OSDMessage OSDMessage::paused()
{
    OSDMessage m;
    m.m_kind = Kind::Paused;
    return m;
}

OSDMessage OSDMessage::playing()
{
    OSDMessage m;
    m.m_kind = Kind::Playing;
    return m;
}

QString OSDMessage::icon() const
{
    switch (m_kind) {
    case Kind::Volume:
        // Only an exact zero shows the crossed-out speaker: 0.004 keeps the waves although its
        // percentage reads "0%".
        return m_level == 0.0f ? QStringLiteral("speaker.slash.fill") : QStringLiteral("speaker.wave.2.fill");
    case Kind::Seek:
        return QStringLiteral("arrow.right");
    case Kind::PlaybackRate:
        return QStringLiteral("gauge.with.needle");
    case Kind::Muted:
        return m_flag ? QStringLiteral("speaker.slash.fill") : QStringLiteral("speaker.wave.2.fill");
    case Kind::Text:
        return QStringLiteral("info.circle");
    case Kind::Paused:
        return QStringLiteral("pause.fill");
    case Kind::Playing:
        return QStringLiteral("play.fill");
    }
    return {};
}

QString OSDMessage::text() const
{
    switch (m_kind) {
    case Kind::Volume:
        return QStringLiteral("Volume: ") + percentText();
    case Kind::Seek:
        return formatTime(m_time) + QStringLiteral(" / ") + formatTime(m_duration);
    case Kind::PlaybackRate:
        // Two significant digits, not two decimals, with trailing zeros dropped: 1.0 reads "1x"
        // and 1.75 reads "1.8x".
        return qcformat("%.2gx", static_cast<double>(m_level));
    case Kind::Muted:
        return m_flag ? QStringLiteral("Muted") : QStringLiteral("Unmuted");
    case Kind::Text:
        return m_message;
    case Kind::Paused:
        return QStringLiteral("Paused");
    case Kind::Playing:
        return QStringLiteral("Playing");
    }
    return {};
}

QString OSDMessage::percentText() const
{
    if (m_kind != Kind::Volume)
        return {};
    // Single-precision product, truncated; a level that is not finite or
    // out of range reads at the nearest end instead of being undefined.
    const float percent = m_level * 100.0f;
    // The float product matters: 0.29f is stored slightly below 0.29, but times 100 it rounds to
    // exactly 29 and reads "29%", where a double product would truncate to 28.
    return qcformat("%" PRId64 "%%", truncateToInt<int64_t>(percent));
}

QString OSDMessage::timeText() const
{
    return m_kind == Kind::Seek ? formatTime(m_time) : QString();
}

QString OSDMessage::durationText() const
{
    return m_kind == Kind::Seek ? formatTime(m_duration) : QString();
}

double OSDMessage::barFraction() const
{
    double f = 0;
    if (m_kind == Kind::Volume)
        f = static_cast<double>(m_level);
    else if (m_kind == Kind::Seek && m_duration > 0)
        f = m_time / m_duration;
    // A NaN level or infinity over infinity ends as 0. Other values pass unclamped: 30 s of 120 s
    // gives 0.25, a level of 1.3 gives 1.3.
    return std::isnan(f) ? 0.0 : f;
}

// Compares only the fields the shared kind uses, and exactly, so a message holding a NaN number
// differs even from itself.
bool OSDMessage::operator==(const OSDMessage& other) const
{
    if (m_kind != other.m_kind)
        return false;
    switch (m_kind) {
    case Kind::Volume:
    case Kind::PlaybackRate:
        return m_level == other.m_level;
    case Kind::Seek:
        return m_time == other.m_time && m_duration == other.m_duration;
    case Kind::Muted:
        return m_flag == other.m_flag;
    case Kind::Text:
        return m_message == other.m_message;
    case Kind::Paused:
    case Kind::Playing:
        return true;
    }
    return false;
}
