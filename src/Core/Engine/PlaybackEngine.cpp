#include "Core/Engine/PlaybackEngine.h"

#include <algorithm>
#include <cmath>

#include <QPointer>

#include <qcoro/qcorotimer.h>

#include "Core/Engine/MPVDecoder.h"
#include "Core/Engine/MPVNames.h"
#include "Core/Engine/PlayPauseToggle.h"
#include "Core/Model/Assign.h"
#include "Features/HDR/HDRManager.h"
#include "Features/Track/TrackManager.h"
#include "Infrastructure/Persistence/DatabaseManager.h"
#include "UI/Components/TimeLabel.h"
#include "Platform/FileDates.h"
#include "Platform/FileSystem.h"
#include "Platform/ImageLoader.h"
#include "Platform/MediaTypes.h"
#include "Platform/NativePath.h"
#include "Platform/NowPlayingInfoCenter.h"
#include "Platform/OpenPanel.h"
#include "Platform/UserDefaults.h"
#include "UI/Player/OSDManager.h"

namespace {

// The level a new engine starts with.
constexpr float kDefaultVolume = 1.0f;

// A stored volume is taken when it is a number within 0...1; anything else
// stored there (text, a negative or larger level, a value that is not finite)
// gives the default level rather than silence.
std::optional<float> storedVolume(const UserDefaults& defaults)
{
    const QString key = QLatin1String(PlaybackEngine::kVolumeKey);
    if (!defaults.contains(key))
        return std::nullopt;
    const std::optional<double> v = parseDefaultsNumber(defaults.object(key));
    if (!v || !(*v >= 0.0 && *v <= 1.0))
        return kDefaultVolume;
    return static_cast<float>(*v);
}

} // namespace

PlaybackEngine::PlaybackEngine(QObject* parent) : QObject(parent)
{
    // The managers, in the order they depend on each other.
    m_osd = std::make_unique<OSDManager>();
    m_windowState = std::make_unique<WindowState>();
    m_playlist = std::make_unique<PlaylistManager>();
    m_hdr = std::make_unique<HDRManager>();
    m_nowPlaying = std::make_unique<NowPlayingManager>();
    m_sleepPreventer = std::make_unique<SleepPreventer>();
    m_pip = std::make_unique<PiPManager>();
    m_thumbnails = std::make_unique<ThumbnailGenerator>();
    m_tracks = std::make_unique<TrackManager>();

    m_decoder = std::make_unique<MPVDecoder>();

    // Loads the key bindings from the user defaults.
    m_keyBindings = std::make_unique<KeyBindingManager>();

    // The database, then the stores that load their rows from it.
    DatabaseManager::shared().setup();
    m_history = std::make_unique<PlaybackHistoryManager>();
    m_history->loadHistory();
    m_bookmarks = std::make_unique<BookmarkManager>();
    m_bookmarks->loadBookmarks();
    m_perFileStore->loadAll();

    m_nowPlaying->setup(this);

    // The decoder keeps these managers up to date; it holds them weakly.
    m_decoder->hdrManager = m_hdr.get();
    m_decoder->trackManager = m_tracks.get();

    // The stored volume and mute come back without a message: the on-screen
    // messages tell of changes made while the player runs.
    UserDefaults& defaults = UserDefaults::standard();
    if (const auto volume = storedVolume(defaults))
        storeVolume(*volume);
    storeMuted(defaults.boolValue(QLatin1String(kMutedKey)));
    pushVolumeAndMuteToDecoder();

    setupPlaybackEndHandler();
    setupPiPCallbacks();
    startMPVTimeUpdateTimer();

    // A click on a playlist entry loads it.
    connect(m_playlist.get(), &PlaylistManager::loadRequested, this, [this](const QUrl& url) { load(url); });
}

PlaybackEngine::~PlaybackEngine()
{
    m_decoder->onPlaybackDidEnd = nullptr;
    // Loads and seeks still waiting for mpv unwind now, while the engine they
    // belong to is whole.
    m_decoder->shutdown();
}

// --- observed fields ---

void PlaybackEngine::setState(const PlayerState& state)
{
    if (!assignIfChanged(m_state, state))
        return;
    // Nothing plays behind an error or a stop: the display may sleep again.
    if (state.kind() == PlayerState::Kind::Error || state.kind() == PlayerState::Kind::Stopped)
        m_sleepPreventer->allowSleep();
    Q_EMIT stateChanged();
}

void PlaybackEngine::setCurrentTime(double t)
{
    if (!assignIfChanged(m_currentTime, t))
        return;
    Q_EMIT currentTimeChanged();
    Q_EMIT progressChanged();
}

void PlaybackEngine::setDuration(double d)
{
    if (!assignIfChanged(m_duration, d))
        return;
    Q_EMIT durationChanged();
    Q_EMIT progressChanged();
}

void PlaybackEngine::setMediaTitle(const QString& title)
{
    if (assignIfChanged(m_mediaTitle, title))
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
    if (assignIfChanged(m_currentURL, url))
        Q_EMIT currentURLChanged();
}

void PlaybackEngine::setSeeking(bool seeking)
{
    if (assignIfChanged(m_isSeeking, seeking))
        Q_EMIT isSeekingChanged();
}

void PlaybackEngine::setNeedsFrameRefresh(bool v)
{
    if (assignIfChanged(m_needsFrameRefresh, v))
        Q_EMIT needsFrameRefreshChanged();
}

void PlaybackEngine::setVideoRotation(int degrees)
{
    if (assignIfChanged(m_videoRotation, degrees))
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
    if (!assignIfChanged(m_isAtEnd, v))
        return;
    Q_EMIT isAtEndChanged();
    Q_EMIT progressChanged();
}

// --- fields with change handlers ---

void PlaybackEngine::setVolume(float volume)
{
    storeVolume(volume);
    m_osd->show(OSDMessage::volume(m_isMuted ? 0.0f : volume), kMessageSeconds);
}

void PlaybackEngine::storeVolume(float volume)
{
    if (assignIfChanged(m_volume, volume))
        Q_EMIT volumeChanged();
    m_decoder->setVolume(volume);
    UserDefaults::standard().setFloat(QLatin1String(kVolumeKey), volume);
}

void PlaybackEngine::setMuted(bool muted)
{
    storeMuted(muted);
    m_osd->show(OSDMessage::muted(muted), kMessageSeconds);
}

void PlaybackEngine::storeMuted(bool muted)
{
    if (assignIfChanged(m_isMuted, muted))
        Q_EMIT isMutedChanged();
    m_decoder->setMuted(muted);
    UserDefaults::standard().setBool(QLatin1String(kMutedKey), muted);
}

void PlaybackEngine::setPlaybackRate(float rate)
{
    if (assignIfChanged(m_playbackRate, rate))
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
    m_decoder->onPlaybackFailed = [weak](const QString& reason) {
        if (weak)
            weak->handlePlaybackFailure(reason);
    };
}

void PlaybackEngine::handlePlaybackFailure(const QString& reason)
{
    // A failure right after the load is the new file's own, shown once its
    // load has finished.
    if (m_state.kind() == PlayerState::Kind::Loading) {
        m_failedWhileLoading = reason;
        return;
    }
    if (!m_state.isPlayingOrPaused())
        return;
    setState(PlayerState::error(reason));
    NowPlayingInfoCenter::defaultCenter().setPlaybackState(NowPlayingPlaybackState::paused);
    m_pip->updatePlayingState(false);
}

void PlaybackEngine::handlePlaybackEnd()
{
    // The decoder drops the end of a file being replaced; an end that arrives
    // while loading is the new file's own (a very short file), handled once
    // its load has finished.
    if (m_state.kind() == PlayerState::Kind::Loading) {
        m_endedWhileLoading = true;
        return;
    }
    if (m_playlist->hasNext()) {
        playNext();
        return;
    }
    setAtEnd(true);
    setState(PlayerState::paused());
    m_sleepPreventer->allowSleep();
    NowPlayingInfoCenter::defaultCenter().setPlaybackState(NowPlayingPlaybackState::paused);
    m_pip->updatePlayingState(false);
}

void PlaybackEngine::setupPiPCallbacks()
{
    QPointer<PlaybackEngine> weak(this);
    m_pip->onTogglePlayPause = [weak] {
        if (weak)
            togglePlayPause(*weak);
    };
    m_pip->playbackStateProvider = [weak] { return weak && weak->m_state.kind() == PlayerState::Kind::Playing; };
}

void PlaybackEngine::startMPVTimeUpdateTimer()
{
    // The tick only acts while playing, so the timer runs only then: an idle
    // or paused player wakes nobody 30 times a second.
    m_mpvTimeUpdateTimer.stop();
    m_mpvTimeUpdateTimer.setInterval(kTimeUpdateIntervalMs);
    m_mpvTimeUpdateTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_mpvTimeUpdateTimer, &QTimer::timeout, this, [this] {
        // Frames stopped coming (or never came): the timer keeps the pace.
        if (m_mpvTimeUpdateTimer.interval() != kTimeUpdateIntervalMs)
            m_mpvTimeUpdateTimer.setInterval(kTimeUpdateIntervalMs);
        updateTimeFromDecoder();
    });
    connect(this, &PlaybackEngine::stateChanged, this, [this] {
        if (m_state.kind() == PlayerState::Kind::Playing) {
            if (!m_mpvTimeUpdateTimer.isActive())
                m_mpvTimeUpdateTimer.start(kTimeUpdateIntervalMs);
        } else {
            m_mpvTimeUpdateTimer.stop();
        }
    });
    if (m_state.kind() == PlayerState::Kind::Playing)
        m_mpvTimeUpdateTimer.start();
}

void PlaybackEngine::videoFrameShown()
{
    if (m_state.kind() != PlayerState::Kind::Playing)
        return;
    // The time shown moves with the picture: updated in the same turn as the
    // new frame, the window draws both in one frame instead of drawing once
    // for the picture and once more for the control bar. Faster video does
    // not update more often than the tick would.
    if (m_sinceTimeUpdate.isValid() && m_sinceTimeUpdate.elapsed() < kTimeUpdateIntervalMs * 3 / 4)
        return;
    updateTimeFromDecoder();
    // The timer only steps in when no frame came for three of its intervals
    // (video below 10 fps, a stalled decoder, video that ended before the sound).
    m_mpvTimeUpdateTimer.start(3 * kTimeUpdateIntervalMs);
}

void PlaybackEngine::updateTimeFromDecoder()
{
    if (m_state.kind() != PlayerState::Kind::Playing)
        return;
    m_sinceTimeUpdate.start();
    setCurrentTime(m_decoder->currentTime());
    setDuration(m_decoder->duration());
    m_nowPlaying->updateNowPlayingInfo(m_mediaTitle, m_currentTime, m_duration, m_playbackRate);

    // At or past B: back to A. Every tick that still finds the position past B
    // before that seek took effect seeks again.
    if (const auto loopStart = m_abLoop->shouldLoop(m_currentTime)) {
        QMetaObject::invokeMethod(
            this, [this, target = *loopStart] { seek(target); }, Qt::QueuedConnection);
    }
}

// --- loading a file ---

QCoro::Task<> PlaybackEngine::load(QUrl url)
{
    const quint64 generation = ++m_loadGeneration;
    QPointer<PlaybackEngine> self(this);
    m_endedWhileLoading = false;
    m_failedWhileLoading.reset();

    // Leaving the current file: its position goes into the history, its
    // adjustments into the per-file settings.
    if (!m_currentURL.isEmpty() && m_state.isPlayingOrPaused())
        m_history->recordPosition(m_currentURL, m_mediaTitle, m_currentTime, m_duration);
    if (!m_currentURL.isEmpty())
        savePerFileSettings(m_currentURL);

    setState(PlayerState::loading());
    setCurrentURL(url);
    setMediaTitle(NativePath::deletingPathExtension(NativePath::lastPathComponent(url)));
    setMediaInfo(std::nullopt);
    setDisplayedImage(QImage());

    if (MediaTypes::conformsToImage(url)) {
        loadImage(url);
        co_return;
    }

    m_hdr->reset();
    m_tracks->reset();

    const QByteArray path = NativePath::fromUrl(url);
    try {
        co_await m_decoder->load(path);
    } catch (const MPVError& error) {
        // A load that the quit cut short is no failure of the file: the
        // windows still showing while mpv closes keep what they show.
        if (self && isNewestLoad(generation) && !m_decoder->isShuttingDown())
            setState(PlayerState::error(error.description()));
        co_return;
    }
    if (!self || !isNewestLoad(generation))
        co_return;

    pushVolumeAndMuteToDecoder();
    setDuration(m_decoder->duration());
    // A file opened by another road (handed over, dropped) while a playlist
    // entry is current is not that entry: its length stays the entry's own.
    if (const auto current = m_playlist->currentItem(); current && current->url == url)
        m_playlist->updateCurrentDuration(m_duration);
    m_thumbnails->setup(url, m_duration);

    // Only a position the history would have written for this file resumes: a
    // stored one past the end (or not a number) would open it at its end every time.
    if (const auto position = m_history->resumePosition(url);
        position && PlaybackHistoryManager::isResumablePosition(*position, m_duration)) {
        setState(PlayerState::paused());
        co_await seek(*position);
        if (!self || !isNewestLoad(generation))
            co_return;
        m_osd->show(OSDMessage::text(QStringLiteral("Resumed at ") + formatTime(*position)), kMessageSeconds);
    }

    m_abLoop->clearLoop();

    if (m_decoder->audioDelay() != 0) {
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        if (!self || !isNewestLoad(generation))
            co_return;
        m_decoder->setMPVDouble(mpvnames::kAudioDelay, 0.0);
        m_decoder->setAudioDelay(0);
    }

    restorePerFileSettings(url);

    std::optional<MediaInfo> info = m_decoder->getMediaInfo();
    if (const auto dates = fileDates(path); info && dates) {
        info->createdAt = dates->created;
        info->modifiedAt = dates->modified;
    }
    setMediaInfo(std::move(info));

    setState(PlayerState::paused());
    play();
    if (const auto failure = std::exchange(m_failedWhileLoading, std::nullopt))
        handlePlaybackFailure(*failure);
    else if (std::exchange(m_endedWhileLoading, false))
        handlePlaybackEnd();
}

void PlaybackEngine::loadImage(const QUrl& url)
{
    const QImage image = ImageLoader::load(url);
    if (image.isNull()) {
        setState(PlayerState::error(QStringLiteral("Failed to load image")));
        return;
    }
    setDisplayedImage(image);
    setDuration(0);
    setCurrentTime(0);
    setState(PlayerState::viewingImage());
}

// --- opening files ---

namespace {

bool isFolder(const QUrl& url)
{
    return FileSystem::isDirectory(NativePath::fromUrl(url));
}

QList<QUrl> localOnly(const QList<QUrl>& urls)
{
    QList<QUrl> local;
    for (const QUrl& url : urls) {
        if (url.isLocalFile())
            local << url;
    }
    return local;
}

} // namespace

QCoro::Task<> PlaybackEngine::openFile()
{
    QPointer<PlaybackEngine> self(this);
    const QList<QUrl> urls = co_await OpenPanel::choose();
    if (!self || urls.isEmpty())
        co_return;
    co_await openChosenItems(urls);
}

QCoro::Task<> PlaybackEngine::openChosenItems(QList<QUrl> urls)
{
    urls = localOnly(urls);
    if (urls.isEmpty())
        co_return;
    if (urls.size() == 1) {
        const QUrl& only = urls.first();
        if (isFolder(only)) {
            m_playlist->clear();
            m_playlist->addFolder(only);
            if (const auto first = m_playlist->play(0))
                co_await load(*first);
        } else {
            co_await load(only);
        }
        co_return;
    }
    co_await openSeveral(urls);
}

QCoro::Task<> PlaybackEngine::openSeveral(const QList<QUrl>& urls)
{
    QList<QUrl> list;
    for (const QUrl& url : urls) {
        if (isFolder(url)) {
            PlaylistManager folder;
            folder.addFolder(url);
            for (const PlaylistItem& item : folder.items())
                list << item.url;
        } else {
            list << url;
        }
    }
    if (list.isEmpty())
        co_return;
    m_playlist->clear();
    for (const QUrl& url : list)
        m_playlist->add(url);
    if (const auto first = m_playlist->play(0))
        co_await load(*first);
}

QList<QUrl> PlaybackEngine::filterOpenRequest(const QList<QUrl>& urls)
{
    QList<QUrl> kept;
    for (const QUrl& url : localOnly(urls)) {
        if (PlaylistManager::isVideoFile(url) || isFolder(url))
            kept << url;
    }
    return kept;
}

QCoro::Task<> PlaybackEngine::openRequestedItems(QList<QUrl> urls)
{
    urls = localOnly(urls);
    if (urls.size() <= 1) {
        co_await openChosenItems(urls);
        co_return;
    }
    co_await openSeveral(filterOpenRequest(urls));
}

// --- transport ---

void PlaybackEngine::play()
{
    const auto kind = m_state.kind();
    if (kind != PlayerState::Kind::Paused && kind != PlayerState::Kind::Stopped)
        return;

    if (!m_isAtEnd) {
        m_decoder->setMPVFlag(mpvnames::kPause, false);
        if (m_playbackRate != 1.0f)
            m_decoder->setRate(m_playbackRate);
        setState(PlayerState::playing());
        m_sleepPreventer->preventSleep();
    } else {
        // The last file ended: start it again from the beginning, unpausing
        // mpv only once the exact seek to 0 is done.
        setAtEnd(false);
        setCurrentTime(0);
        m_decoder->scrub(0);
        [](PlaybackEngine* engine) -> QCoro::Task<> {
            QPointer<PlaybackEngine> self(engine);
            co_await engine->m_decoder->seek(0);
            // A pause pressed while mpv went back to the start wins.
            if (!self || engine->m_state.kind() != PlayerState::Kind::Playing)
                co_return;
            engine->m_decoder->setMPVFlag(mpvnames::kPause, false);
            if (engine->m_playbackRate != 1.0f)
                engine->m_decoder->setRate(engine->m_playbackRate);
        }(this);
        setState(PlayerState::playing());
        m_sleepPreventer->preventSleep();
    }
    NowPlayingInfoCenter::defaultCenter().setPlaybackState(NowPlayingPlaybackState::playing);
    m_pip->updatePlayingState(true);
}

void PlaybackEngine::pause()
{
    if (m_state.kind() != PlayerState::Kind::Playing)
        return;
    m_decoder->setMPVFlag(mpvnames::kPause, true);
    setState(PlayerState::paused());
    m_sleepPreventer->allowSleep();
    NowPlayingInfoCenter::defaultCenter().setPlaybackState(NowPlayingPlaybackState::paused);
    m_pip->updatePlayingState(false);
}

QCoro::Task<> PlaybackEngine::seek(double time)
{
    // A time that is not finite has no place in the file: mpv is not asked.
    if (!m_state.isPlayingOrPaused() || !std::isfinite(time))
        co_return;
    QPointer<PlaybackEngine> self(this);
    setAtEnd(false);
    setSeeking(true);
    setCurrentTime(time);
    co_await m_decoder->seek(time);
    if (!self)
        co_return;
    setSeeking(false);
    setNeedsFrameRefresh(true);
}

void PlaybackEngine::scrubBegan()
{
    if (!m_state.isPlayingOrPaused())
        return;
    m_wasPlayingBeforeScrub = m_state.kind() == PlayerState::Kind::Playing;
    if (m_wasPlayingBeforeScrub)
        m_decoder->setMPVFlag(mpvnames::kPause, true);
}

void PlaybackEngine::scrub(double time)
{
    if (!m_state.isPlayingOrPaused() || !std::isfinite(time))
        return;
    setCurrentTime(time);
    m_decoder->scrub(time);
    setNeedsFrameRefresh(true);
}

void PlaybackEngine::scrubEnded(double time)
{
    if (!m_state.isPlayingOrPaused())
        return;
    // Without a usable time the position stays, but a scrub that paused
    // playback still resumes it.
    if (!std::isfinite(time)) {
        resumeAfterScrub();
        return;
    }
    [](PlaybackEngine* engine, double target) -> QCoro::Task<> {
        QPointer<PlaybackEngine> self(engine);
        co_await engine->seek(target);
        if (!self)
            co_return;
        engine->resumeAfterScrub();
    }(this, time);
}

void PlaybackEngine::resumeAfterScrub()
{
    // A pause pressed during the drag wins: mpv resumes only while the state
    // still says playing.
    if (m_wasPlayingBeforeScrub && m_state.kind() == PlayerState::Kind::Playing) {
        m_decoder->setMPVFlag(mpvnames::kPause, false);
        if (m_playbackRate != 1.0f)
            m_decoder->setRate(m_playbackRate);
    }
    m_wasPlayingBeforeScrub = false;
}
