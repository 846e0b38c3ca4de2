/*
 * Links the engine with two shared platform centers in both directions. Remote commands come in
 * through handlers that call the engine, and the info center pulls position, volume and playlist
 * neighbours through a callback when it needs them. Finished seeks are pushed out by a signal
 * connection, while title, duration and rate go out when updateNowPlayingInfo is called. The
 * callbacks given to the centers hold this object by QPointer, so after its destruction they find
 * null, not a dangling pointer.
 */
#include "Infrastructure/SystemIntegration/NowPlayingManager.h"

#include "Core/Engine/PlayPauseToggle.h"
#include "Core/Engine/PlaybackEngine.h"
#include "Platform/NowPlayingInfoCenter.h"
#include "Platform/RemoteCommandCenter.h"

NowPlayingManager::NowPlayingManager() = default;

void NowPlayingManager::setup(PlaybackEngine* e)
{
    // Must come before watchForJumps, which connects nothing while the engine is null. A second
    // setup with the same engine would connect again and report each jump twice.
    engine = e;
    NowPlayingInfoCenter::defaultCenter().setPlaybackState(NowPlayingPlaybackState::paused);
    setupRemoteCommands();

    // The media controls read the position, the volume and the playlist's
    // neighbours when they ask.
    QPointer<NowPlayingManager> weak(this);
    NowPlayingInfoCenter::defaultCenter().setLiveStateProvider([weak]() -> std::optional<NowPlayingLiveState> {
        if (!weak || !weak->engine)
            return std::nullopt;
        PlaybackEngine* engine = weak->engine;
        NowPlayingLiveState live;
        live.position = engine->currentTime();
        // Muting leaves the engine's own volume alone, so it is reported here as 0.
        live.volume = engine->isMuted() ? 0.0 : double(engine->volume());
        live.canGoNext = engine->playlist()->hasNext();
        live.canGoPrevious = engine->playlist()->hasPrevious();
        return live;
    });
    watchForJumps();
}

void NowPlayingManager::watchForJumps()
{
    // An exact seek of the engine (remote position changes, the seek bar,
    // bookmarks, the loop, a resume) is a jump once it has finished.
    if (!engine)
        return;
    // The signal fires at both ends of a seek; the check lets only the end through, when
    // currentTime is the place landed on.
    connect(engine, &PlaybackEngine::isSeekingChanged, this, [this] {
        if (engine && !engine->isSeeking())
            NowPlayingInfoCenter::defaultCenter().positionDidJump(engine->currentTime());
    });
}

void NowPlayingManager::setupRemoteCommands()
{
    m_commandCenter = &RemoteCommandCenter::shared();
    QPointer<NowPlayingManager> weak(this);
    // Looks the engine up anew at each command, giving null once the manager or the engine is
    // gone. The handlers then do nothing but still answer success.
    const auto engineOf = [weak]() -> PlaybackEngine* { return weak ? weak->engine.data() : nullptr; };
    using Status = RemoteCommandHandlerStatus;

    m_commandCenter->playCommand().addTarget([engineOf](const RemoteCommandEvent&) {
        if (PlaybackEngine* e = engineOf())
            e->play();
        return Status::success;
    });
    m_commandCenter->pauseCommand().addTarget([engineOf](const RemoteCommandEvent&) {
        if (PlaybackEngine* e = engineOf())
            e->pause();
        return Status::success;
    });
    m_commandCenter->togglePlayPauseCommand().addTarget([engineOf](const RemoteCommandEvent&) {
        if (PlaybackEngine* e = engineOf())
            togglePlayPause(*e);
        return Status::success;
    });
    // The seek and playlist commands start their work after the handler has
    // answered; the engine is looked up again then.
    const auto later = [weak, engineOf](std::function<void(PlaybackEngine&)> work) {
        if (!weak)
            return;
        // The manager is the context object: if it is destroyed before the event loop gets here,
        // Qt discards the call.
        QMetaObject::invokeMethod(weak, [engineOf, work = std::move(work)] {
            if (PlaybackEngine* e = engineOf())
                work(*e);
        }, Qt::QueuedConnection);
    };
    m_commandCenter->changePlaybackPositionCommand().addTarget([later](const RemoteCommandEvent& event) {
        // The pointer form of dynamic_cast yields null for another event type, which is answered
        // with commandFailed.
        const auto* change = dynamic_cast<const ChangePlaybackPositionCommandEvent*>(&event);
        if (!change)
            return Status::commandFailed;
        // Copied out now, because the seek runs after the handler has returned and its event
        // reference may no longer be valid.
        const double position = change->positionTime();
        later([position](PlaybackEngine& e) { e.seek(position); });
        return Status::success;
    });
    m_commandCenter->nextTrackCommand().addTarget([later](const RemoteCommandEvent&) {
        later([](PlaybackEngine& e) { e.playNext(); });
        return Status::success;
    });
    m_commandCenter->previousTrackCommand().addTarget([later](const RemoteCommandEvent&) {
        later([](PlaybackEngine& e) { e.playPrevious(); });
        return Status::success;
    });
}

void NowPlayingManager::updateNowPlayingInfo(const QString& title, double currentTime, double duration, float rate)
{
    NowPlayingInfo info;
    info.title = title;
    info.elapsedPlaybackTime = currentTime;
    info.playbackDuration = duration;
    info.playbackRate = rate;
    info.defaultPlaybackRate = 1.0;
    NowPlayingInfoCenter::defaultCenter().setNowPlayingInfo(info);
}
