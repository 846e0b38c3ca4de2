#include "Core/Engine/PlaybackEngine.h"

#include <algorithm>
#include <cmath>

#include <QPointer>

#include "Core/Engine/MPVDecoder.h"
#include "Core/Engine/MPVNames.h"
#include "Features/HDR/HDRManager.h"
#include "Features/Track/TrackManager.h"
#include "Platform/UserDefaults.h"
#include "UI/Player/OSDManager.h"

namespace {

// Only a finite stored volume is taken, held within 0...1.
std::optional<float> storedVolume(const UserDefaults& defaults)
{
    if (!defaults.contains(QLatin1String(PlaybackEngine::kVolumeKey)))
        return std::nullopt;
    const float v = defaults.floatValue(QLatin1String(PlaybackEngine::kVolumeKey));
    return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
}

} // namespace

PlaybackEngine::PlaybackEngine(QObject* parent) : QObject(parent)
{
    // The managers, in the order they depend on each other.
    m_osd = std::make_unique<OSDManager>();
    m_windowState = std::make_unique<WindowState>();
    m_hdr = std::make_unique<HDRManager>();
    m_tracks = std::make_unique<TrackManager>();

    m_decoder = std::make_unique<MPVDecoder>();

    // The decoder keeps these managers up to date; it holds them weakly.
    m_decoder->hdrManager = m_hdr.get();
    m_decoder->trackManager = m_tracks.get();

    UserDefaults& defaults = UserDefaults::standard();
    if (const auto volume = storedVolume(defaults))
        setVolume(*volume);
    setMuted(defaults.boolValue(QLatin1String(kMutedKey)));
    pushVolumeAndMuteToDecoder();

    setupPlaybackEndHandler();
    startMPVTimeUpdateTimer();
}

PlaybackEngine::~PlaybackEngine()
{
    m_decoder->onPlaybackDidEnd = nullptr;
}

// --- observed fields ---

void PlaybackEngine::setState(const PlayerState& state)
{
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged();
}

void PlaybackEngine::setCurrentTime(double t)
{
    if (m_currentTime == t)
        return;
    m_currentTime = t;
    Q_EMIT currentTimeChanged();
    Q_EMIT progressChanged();
}

void PlaybackEngine::setDuration(double d)
{
    if (m_duration == d)
        return;
    m_duration = d;
    Q_EMIT durationChanged();
    Q_EMIT progressChanged();
}

void PlaybackEngine::setMediaTitle(const QString& title)
{
    if (m_mediaTitle == title)
        return;
    m_mediaTitle = title;
    Q_EMIT mediaTitleChanged();
}

void PlaybackEngine::setMediaInfo(std::optional<MediaInfo> info)
{
    // Media information has no equality: every assignment notifies.
    m_mediaInfo = std::move(info);
    Q_EMIT mediaInfoChanged();
}

void PlaybackEngine::setCurrentURL(const QUrl& url)
{
    if (m_currentURL == url)
        return;
    m_currentURL = url;
    Q_EMIT currentURLChanged();
}

void PlaybackEngine::setSeeking(bool seeking)
{
    if (m_isSeeking == seeking)
        return;
    m_isSeeking = seeking;
    Q_EMIT isSeekingChanged();
}

void PlaybackEngine::setNeedsFrameRefresh(bool v)
{
    if (m_needsFrameRefresh == v)
        return;
    m_needsFrameRefresh = v;
    Q_EMIT needsFrameRefreshChanged();
}

void PlaybackEngine::setVideoRotation(int degrees)
{
    if (m_videoRotation == degrees)
        return;
    m_videoRotation = degrees;
    Q_EMIT videoRotationChanged();
}

void PlaybackEngine::setDisplayedImage(const QImage& image)
{
    // Images compare by identity: a new image always notifies.
    if (m_displayedImage.isNull() && image.isNull())
        return;
    m_displayedImage = image;
    Q_EMIT displayedImageChanged();
}

void PlaybackEngine::setAtEnd(bool v)
{
    if (m_isAtEnd == v)
        return;
    m_isAtEnd = v;
    Q_EMIT isAtEndChanged();
    Q_EMIT progressChanged();
}

// --- fields with change handlers ---

void PlaybackEngine::setVolume(float volume)
{
    const bool changed = !(m_volume == volume);
    m_volume = volume;
    if (changed)
        Q_EMIT volumeChanged();
    m_decoder->setVolume(volume);
    UserDefaults::standard().setFloat(QLatin1String(kVolumeKey), volume);
    m_osd->show(OSDMessage::volume(m_isMuted ? 0.0f : volume), kMessageSeconds);
}

void PlaybackEngine::setMuted(bool muted)
{
    const bool changed = m_isMuted != muted;
    m_isMuted = muted;
    if (changed)
        Q_EMIT isMutedChanged();
    m_decoder->setMuted(muted);
    UserDefaults::standard().setBool(QLatin1String(kMutedKey), muted);
    m_osd->show(OSDMessage::muted(muted), kMessageSeconds);
}

void PlaybackEngine::setPlaybackRate(float rate)
{
    const bool changed = !(m_playbackRate == rate);
    m_playbackRate = rate;
    if (changed)
        Q_EMIT playbackRateChanged();
    m_decoder->setRate(rate);
    m_osd->show(OSDMessage::playbackRate(rate), kMessageSeconds);
}

void PlaybackEngine::pushVolumeAndMuteToDecoder()
{
    m_decoder->setVolume(m_volume);
    m_decoder->setMuted(m_isMuted);
}

double PlaybackEngine::progress() const
{
    if (!(m_duration > 0))
        return 0;
    if (m_isAtEnd)
        return 1;
    return std::min(m_currentTime / m_duration, 1.0);
}

// --- end of playback and the time-update tick ---

void PlaybackEngine::setupPlaybackEndHandler()
{
    QPointer<PlaybackEngine> weak(this);
    m_decoder->onPlaybackDidEnd = [weak] {
        if (weak)
            weak->handlePlaybackEnd();
    };
}

void PlaybackEngine::handlePlaybackEnd()
{
    setAtEnd(true);
    setState(PlayerState::paused());
}

void PlaybackEngine::startMPVTimeUpdateTimer()
{
    // The tick only acts while playing, so the timer runs only then: an idle
    // or paused player wakes nobody 30 times a second.
    m_mpvTimeUpdateTimer.stop();
    m_mpvTimeUpdateTimer.setInterval(1000 / 30);
    m_mpvTimeUpdateTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_mpvTimeUpdateTimer, &QTimer::timeout, this, &PlaybackEngine::updateTimeFromDecoder);
    connect(this, &PlaybackEngine::stateChanged, this, [this] {
        if (m_state.kind() == PlayerState::Kind::Playing)
            m_mpvTimeUpdateTimer.start();
        else
            m_mpvTimeUpdateTimer.stop();
    });
    if (m_state.kind() == PlayerState::Kind::Playing)
        m_mpvTimeUpdateTimer.start();
}

void PlaybackEngine::updateTimeFromDecoder()
{
    if (m_state.kind() != PlayerState::Kind::Playing)
        return;
    setCurrentTime(m_decoder->currentTime());
    setDuration(m_decoder->duration());
}
