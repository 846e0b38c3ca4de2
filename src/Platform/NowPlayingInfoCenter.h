#pragma once

#include <functional>
#include <optional>

#include <QElapsedTimer>
#include <QString>

// What the desktop's media controls show of the player: the information of
// the current media, the playback state, and what they read on demand. One
// default centre per process, published over MPRIS. GUI thread only.

struct NowPlayingInfo
{
    QString title;
    double elapsedPlaybackTime = 0; // seconds
    double playbackDuration = 0;    // seconds
    float playbackRate = 0;
    double defaultPlaybackRate = 1.0;
};

enum class NowPlayingPlaybackState { unknown = 0, playing = 1, paused = 2 };

// Read at the moment a media control asks.
struct NowPlayingLiveState
{
    double position = 0; // seconds
    double volume = 1.0;
    bool canGoNext = false;
    bool canGoPrevious = false;
};

class NowPlayingInfoCenter
{
public:
    // A position off from the one the last information and its rate predict
    // by more than this counts as a jump.
    static constexpr double kJumpToleranceSeconds = 0.5;

    static NowPlayingInfoCenter& defaultCenter();

    // Replaces the whole information.
    void setNowPlayingInfo(std::optional<NowPlayingInfo> info);
    const std::optional<NowPlayingInfo>& nowPlayingInfo() const { return m_info; }

    void setPlaybackState(NowPlayingPlaybackState state);
    NowPlayingPlaybackState playbackState() const { return m_playbackState; }

    using LiveStateProvider = std::function<std::optional<NowPlayingLiveState>()>;
    void setLiveStateProvider(LiveStateProvider provider) { m_liveStateProvider = std::move(provider); }
    // The provider's answer; without one, the position the last information predicts.
    NowPlayingLiveState liveState() const;

    // The position moved by a seek: the media controls are told at once.
    void positionDidJump(double seconds);

private:
    NowPlayingInfoCenter();
    double predictedPosition() const;
    void setBaseline(double position);

    std::optional<NowPlayingInfo> m_info;
    NowPlayingPlaybackState m_playbackState = NowPlayingPlaybackState::unknown;
    LiveStateProvider m_liveStateProvider;

    // Where playback was at a moment, for telling a jump from playing on.
    std::optional<double> m_baselinePosition;
    QElapsedTimer m_baselineClock;
};
