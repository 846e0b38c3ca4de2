#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class PlaybackEngine;
class RemoteCommandCenter;

// Connects the player to the desktop's media controls: answers the remote
// commands by driving the engine, and publishes the title, position,
// duration and rate of the current media. The engine writes the playback
// state itself. GUI thread only.
class NowPlayingManager : public QObject
{
    Q_OBJECT

public:
    NowPlayingManager();

    // The engine the commands drive, held weakly.
    QPointer<PlaybackEngine> engine;

    // Once, by the engine's constructor: keeps the engine, sets the playback
    // state to paused and registers the remote-command handlers.
    void setup(PlaybackEngine* engine);

    // Replaces the Now Playing information.
    void updateNowPlayingInfo(const QString& title, double currentTime, double duration, float rate);

private:
    void setupRemoteCommands();
    void watchForJumps();

    RemoteCommandCenter* m_commandCenter = nullptr;
};
