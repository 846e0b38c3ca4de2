#pragma once

#include <functional>
#include <vector>

// The remote commands of the desktop's media controls (media keys, the
// panel's player widget, playerctl), as handlers the player adds to one
// shared command centre. The desktop reaches them over MPRIS; tests and the
// MPRIS object dispatch events to them. GUI thread only.

enum class RemoteCommandHandlerStatus { success = 0, commandFailed = 200 };

class RemoteCommandEvent
{
public:
    virtual ~RemoteCommandEvent() = default;
};

// A request to play from a position, in seconds.
class ChangePlaybackPositionCommandEvent : public RemoteCommandEvent
{
public:
    explicit ChangePlaybackPositionCommandEvent(double positionTime) : m_positionTime(positionTime) {}
    double positionTime() const { return m_positionTime; }

private:
    double m_positionTime;
};

class RemoteCommand
{
public:
    using Handler = std::function<RemoteCommandHandlerStatus(const RemoteCommandEvent&)>;

    // Handlers stay for the life of the process.
    void addTarget(Handler handler);
    // Runs every handler in the order they were added: failed when one of
    // them failed, or when there is none.
    RemoteCommandHandlerStatus dispatch(const RemoteCommandEvent& event) const;

private:
    std::vector<Handler> m_handlers;
};

class RemoteCommandCenter
{
public:
    static RemoteCommandCenter& shared();

    RemoteCommand& playCommand() { return m_play; }
    RemoteCommand& pauseCommand() { return m_pause; }
    RemoteCommand& togglePlayPauseCommand() { return m_togglePlayPause; }
    RemoteCommand& changePlaybackPositionCommand() { return m_changePlaybackPosition; }
    RemoteCommand& nextTrackCommand() { return m_nextTrack; }
    RemoteCommand& previousTrackCommand() { return m_previousTrack; }

private:
    RemoteCommandCenter();

    RemoteCommand m_play;
    RemoteCommand m_pause;
    RemoteCommand m_togglePlayPause;
    RemoteCommand m_changePlaybackPosition;
    RemoteCommand m_nextTrack;
    RemoteCommand m_previousTrack;
};
