/*
 * Holds the current media and playback state, and predicts the position between updates from a
 * baseline and a clock. Setters store the new values first and then notify the published service,
 * which reads them back from here.
 */
#include "Platform/NowPlayingInfoCenter.h"

#include <cmath>

#include "Platform/MprisService.h"

NowPlayingInfoCenter::NowPlayingInfoCenter()
{
    MprisService::publish();
}

NowPlayingInfoCenter& NowPlayingInfoCenter::defaultCenter()
{
    static NowPlayingInfoCenter center;
    return center;
}

double NowPlayingInfoCenter::predictedPosition() const
{
    if (!m_baselinePosition)
        return 0;
    // While playing, a baseline of 10 s at rate 2 gives 16 after 3000 ms; otherwise the baseline
    // stands still.
    if (m_playbackState != NowPlayingPlaybackState::playing || !m_info)
        return *m_baselinePosition;
    return *m_baselinePosition + double(m_info->playbackRate) * double(m_baselineClock.elapsed()) / 1000.0;
}

void NowPlayingInfoCenter::setBaseline(double position)
{
    m_baselinePosition = position;
    m_baselineClock.start();
}

void NowPlayingInfoCenter::setNowPlayingInfo(std::optional<NowPlayingInfo> info)
{
    const bool sameMedia = m_info && info && m_info->title == info->title;
    // Must be worked out before the info and baseline are replaced, since the prediction uses
    // both.
    const bool jumped = sameMedia && m_baselinePosition &&
                        !(std::abs(info->elapsedPlaybackTime - predictedPosition()) <= kJumpToleranceSeconds);
    std::optional<NowPlayingInfo> previous = std::exchange(m_info, std::move(info));
    if (m_info)
        setBaseline(m_info->elapsedPlaybackTime);
    else
        m_baselinePosition.reset();
    if (MprisService* service = MprisService::instance()) {
        // Goes out before the jump, so clients have the metadata first.
        service->infoDidChange(previous, m_info);
        if (jumped)
            service->seeked(m_info->elapsedPlaybackTime);
    }
}

void NowPlayingInfoCenter::setPlaybackState(NowPlayingPlaybackState state)
{
    // Playing on from here: the prediction starts again at this moment.
    if (m_baselinePosition)
        setBaseline(predictedPosition());
    // Swapped after the baseline is renewed: pausing 5 s after a baseline of 10 at rate 1 keeps
    // 15, whereas swapping first would fall back to 10.
    const NowPlayingPlaybackState previous = std::exchange(m_playbackState, state);
    if (MprisService* service = MprisService::instance())
        service->playbackStateDidChange(previous, state);
}

NowPlayingLiveState NowPlayingInfoCenter::liveState() const
{
    if (m_liveStateProvider) {
        if (const auto live = m_liveStateProvider())
            return *live;
    }
    // Without a provider or an answer from it, the other fields keep their defaults.
    NowPlayingLiveState live;
    live.position = predictedPosition();
    return live;
}

void NowPlayingInfoCenter::positionDidJump(double seconds)
{
    if (m_info)
        setBaseline(seconds);
    if (MprisService* service = MprisService::instance())
        service->seeked(seconds);
}
