#pragma once

#include <memory>

#include <QPointer>
#include <QTimer>

#include "Platform/TouchBar.h"

class PlaybackEngine;

// The main window's Touch Bar: a play/pause button, a seek slider over the
// whole duration and a label with the position and the duration, refreshed
// from the engine twice a second while it plays and at each change otherwise;
// taps and slider moves drive the engine.
// GUI thread only.
class TouchBarManager : public TouchBarDelegate
{
    Q_OBJECT

public:
    static constexpr auto touchBarPlayPause = "com.tavrelplayer.touchbar.playpause";
    static constexpr auto touchBarSeekSlider = "com.tavrelplayer.touchbar.seek";
    static constexpr auto touchBarTimeDisplay = "com.tavrelplayer.touchbar.time";
    static constexpr int kSyncIntervalMs = 500;

    explicit TouchBarManager(PlaybackEngine* engine);
    ~TouchBarManager() override;

    // A new bar with the three items; starts the sync timer.
    std::shared_ptr<TouchBar> makeTouchBar();
    std::optional<TouchBarItem> makeItem(TouchBar& bar, const QString& identifier) override;
    // Stops the sync timer, if any.
    void stopSyncTimer();
    bool isSyncTimerRunning() const { return m_syncTimer != nullptr; }
    // Whether the running timer ticks now: only while the engine plays.
    bool isSyncTimerTicking() const;

private:
    void startSyncTimer();
    void followEngine();
    void queueSync();
    void syncState();
    void playPauseTapped();
    void seekSliderChanged(TouchBarSlider& slider);

    QPointer<PlaybackEngine> m_engine;
    std::unique_ptr<QTimer> m_syncTimer;
    QList<QMetaObject::Connection> m_engineConnections;
    std::shared_ptr<TouchBarButton> m_playPauseButton;
    std::shared_ptr<TouchBarSlider> m_seekSlider;
    std::shared_ptr<TouchBarLabel> m_timeLabel;
    std::shared_ptr<TouchBar> m_touchBar;
};
