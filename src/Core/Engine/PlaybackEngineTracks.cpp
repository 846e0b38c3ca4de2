// The engine's loop-point and track commands.

#include "Core/Engine/PlaybackEngine.h"

#include <algorithm>

#include <QPointer>

#include "Core/Engine/MPVDecoder.h"
#include "Core/Engine/MPVNames.h"
#include "Features/Playback/ABLoopManager.h"
#include "Features/Track/TrackManager.h"
#include "Platform/Log.h"
#include "Platform/NativePath.h"
#include "UI/Components/TimeLabel.h"
#include "UI/Player/OSDManager.h"

namespace {

constexpr const char* kTag = "PlaybackEngine";

// Two spaces, an em dash, a space, the clear key and " to clear".
const QString kLoopClearHint = QStringLiteral("  \u2014 \\ to clear");

// "<label> (<position>/<count>)" of the first track with this id.
QString trackWithPosition(const QList<MediaTrack>& tracks, qint64 id)
{
    for (qsizetype i = 0; i < tracks.size(); ++i) {
        if (tracks[i].id == id) {
            return tracks[i].displayLabel() + QStringLiteral(" (") + QString::number(i + 1) + QLatin1Char('/')
                + QString::number(tracks.size()) + QLatin1Char(')');
        }
    }
    return {};
}

QList<qint64> idsOf(const QList<MediaTrack>& tracks)
{
    QList<qint64> ids;
    ids.reserve(tracks.size());
    for (const MediaTrack& t : tracks)
        ids << t.id;
    return ids;
}

} // namespace

void PlaybackEngine::setLoopPointA()
{
    const double t = m_currentTime;
    m_abLoop->setPointA(t);
    if (const auto b = m_abLoop->pointB(); b && *b <= t)
        m_abLoop->setPointB(std::nullopt);
    m_osd->show(OSDMessage::text(QStringLiteral("Loop A: ") + formatTime(m_currentTime) + kLoopClearHint),
                kMessageSeconds);
}

void PlaybackEngine::setLoopPointB()
{
    const double t = m_currentTime;
    if (const auto a = m_abLoop->pointA(); a && *a < t)
        m_abLoop->setPointB(t);
    // A refused B keeps a loop that already exists, and the message says so.
    if (m_abLoop->pointA() && m_abLoop->pointB())
        m_osd->show(OSDMessage::text(QStringLiteral("Loop A-B active") + kLoopClearHint), kMessageSeconds);
}

void PlaybackEngine::cycleSubtitleTrack()
{
    const QList<MediaTrack> subs = m_tracks->subtitleTracks();
    if (subs.isEmpty()) {
        m_osd->show(OSDMessage::text(QStringLiteral("No subtitle tracks")), kMessageSeconds);
        return;
    }
    QList<qint64> ids = idsOf(subs);
    ids << 0; // off
    qsizetype i = ids.indexOf(m_tracks->currentSubtitleID());
    if (i < 0)
        i = ids.size() - 1; // a selection not in the list counts as off
    const qint64 next = ids[(i + 1) % ids.size()];

    if (next == 0) {
        m_decoder->setMPVString(mpvnames::kSid, QStringLiteral("no"));
        m_tracks->setCurrentSubtitleID(0);
        m_osd->show(OSDMessage::text(QStringLiteral("Subtitle: Off")), kMessageSeconds);
        return;
    }
    // The current id follows from mpv's report of the change.
    m_decoder->setMPVInt64(mpvnames::kSid, next);
    m_osd->show(OSDMessage::text(QStringLiteral("Subtitle: ") + trackWithPosition(subs, next)), kMessageSeconds);
}

void PlaybackEngine::cycleAudioTrack()
{
    const QList<MediaTrack> auds = m_tracks->audioTracks();
    if (auds.size() < 2) {
        m_osd->show(OSDMessage::text(QStringLiteral("No other audio tracks")), kMessageSeconds);
        return;
    }
    const QList<qint64> ids = idsOf(auds);
    const qsizetype i = std::max<qsizetype>(ids.indexOf(m_tracks->currentAudioID()), 0);
    const qint64 next = ids[(i + 1) % ids.size()];
    // The current id follows from mpv's report of the change.
    m_decoder->setMPVInt64(mpvnames::kAid, next);
    m_osd->show(OSDMessage::text(QStringLiteral("Audio: ") + trackWithPosition(auds, next)), kMessageSeconds);
}

void PlaybackEngine::setSubtitleTrack(qint64 id)
{
    if (id != 0) {
        m_decoder->setMPVInt64(mpvnames::kSid, id);
        return;
    }
    m_decoder->setMPVString(mpvnames::kSid, QStringLiteral("no"));
    m_tracks->setCurrentSubtitleID(0);
}

QCoro::Task<> PlaybackEngine::addExternalSubtitle(QUrl url)
{
    const QString name = NativePath::lastPathComponent(url);
    // Only local files are handed to mpv, never an address it would fetch.
    int status = MPV_ERROR_INVALID_PARAMETER;
    if (url.isLocalFile()) {
        QPointer<PlaybackEngine> self(this);
        status = co_await m_decoder->addSubtitle(NativePath::fromUrl(url), true);
        // The engine's end stops the wait from inside its destructor, where
        // the weak reference still holds.
        if (!self || m_decoder->isShuttingDown())
            co_return;
    }
    if (status < 0) {
        Log::line(kTag, "sub-add failed: " + std::string(mpv_error_string(status)));
        m_osd->show(OSDMessage::text(QStringLiteral("Subtitle failed: ") + name), kMessageSeconds);
        co_return;
    }
    m_osd->show(OSDMessage::text(QStringLiteral("Subtitle loaded: ") + name), kMessageSeconds);
}
