/*
 * Builds the bar and its items, then keeps them in step with the engine. State and time signals,
 * or the running timer, lead to queueSync, which posts syncState to the event loop; taps and
 * slider moves go the other way, into the engine. The existence of m_syncTimer is the switch for
 * all refreshing: once stopSyncTimer has reset it, refreshes still queued do nothing. Whether it
 * ticks is a separate matter, decided by followEngine.
 */
#include "Infrastructure/SystemIntegration/TouchBarManager.h"

#include "Core/Engine/PlayPauseToggle.h"
#include "Core/Engine/PlaybackEngine.h"
#include "UI/Components/TimeLabel.h"

TouchBarManager::TouchBarManager(PlaybackEngine* engine) : m_engine(engine) {}

TouchBarManager::~TouchBarManager() = default;

std::shared_ptr<TouchBar> TouchBarManager::makeTouchBar()
{
    auto bar = std::make_shared<TouchBar>();
    bar->setDelegate(this);
    bar->setDefaultItemIdentifiers({QLatin1String(touchBarPlayPause), QLatin1String(touchBarSeekSlider),
                                    QLatin1String(touchBarTimeDisplay)});
    m_touchBar = bar;
    startSyncTimer();
    return bar;
}

// Keeps a reference to each control it makes, so that syncState can update it later. Asking again
// for the same identifier replaces the reference, and the earlier control is no longer refreshed.
// An unknown identifier gives no item.
std::optional<TouchBarItem> TouchBarManager::makeItem(TouchBar&, const QString& identifier)
{
    QPointer<TouchBarManager> weak(this);
    if (identifier == QLatin1String(touchBarPlayPause)) {
        m_playPauseButton = std::make_shared<TouchBarButton>(QLatin1String(TouchBarImage::play), [weak] {
            if (weak)
                weak->playPauseTapped();
        });
        return TouchBarItem{identifier, m_playPauseButton};
    }
    if (identifier == QLatin1String(touchBarSeekSlider)) {
        m_seekSlider = std::make_shared<TouchBarSlider>(0.0, 0.0, 1.0, [weak](TouchBarSlider& slider) {
            if (weak)
                weak->seekSliderChanged(slider);
        });
        m_seekSlider->setFrame(QRectF(0, 0, 300, 30));
        return TouchBarItem{identifier, m_seekSlider};
    }
    if (identifier == QLatin1String(touchBarTimeDisplay)) {
        m_timeLabel = std::make_shared<TouchBarLabel>(QStringLiteral("0:00 / 0:00"));
        m_timeLabel->fontSize = 12;
        m_timeLabel->monospacedDigits = true;
        m_timeLabel->centered = true;
        m_timeLabel->editable = false;
        return TouchBarItem{identifier, m_timeLabel};
    }
    return std::nullopt;
}

void TouchBarManager::startSyncTimer()
{
    // Making another bar comes through here again; without this the old engine connections would
    // remain and each change would queue several refreshes.
    stopSyncTimer();
    m_syncTimer = std::make_unique<QTimer>();
    m_syncTimer->setInterval(kSyncIntervalMs);
    // Each firing refreshes in a task of its own, after the work queued so far.
    connect(m_syncTimer.get(), &QTimer::timeout, this, &TouchBarManager::queueSync);
    // Only a playing engine moves on by itself, so the timer ticks only then
    // and an idle or paused player is not woken twice a second; any other
    // change refreshes the bar once.
    if (m_engine) {
        m_engineConnections << connect(m_engine, &PlaybackEngine::stateChanged, this, &TouchBarManager::followEngine);
        for (auto signal : {&PlaybackEngine::currentTimeChanged, &PlaybackEngine::durationChanged}) {
            m_engineConnections << connect(m_engine, signal, this, [this] {
                // While the timer ticks, time changes are left to its next firing, at most 500 ms
                // away.
                if (!m_syncTimer->isActive())
                    queueSync();
            });
        }
    }
    followEngine();
}

void TouchBarManager::stopSyncTimer()
{
    // The connections have to go together with the timer, since the time-change lambda
    // dereferences m_syncTimer without a check.
    for (const auto& connection : m_engineConnections)
        disconnect(connection);
    m_engineConnections.clear();
    m_syncTimer.reset();
}

bool TouchBarManager::isSyncTimerTicking() const
{
    return m_syncTimer && m_syncTimer->isActive();
}

void TouchBarManager::followEngine()
{
    if (!m_syncTimer)
        return;
    if (m_engine && m_engine->state().kind() == PlayerState::Kind::Playing) {
        // Starting a running QTimer restarts its interval, so state changes in quick succession
        // could keep putting off the next tick.
        if (!m_syncTimer->isActive())
            m_syncTimer->start();
    } else {
        m_syncTimer->stop();
    }
    // Also needed when the timer has just stopped, or the button would keep showing the pause
    // image.
    queueSync();
}

void TouchBarManager::queueSync()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A refresh queued before the timer was stopped stays undone.
            if (m_syncTimer)
                syncState();
        },
        Qt::QueuedConnection);
}

void TouchBarManager::syncState()
{
    if (!m_engine)
        return;
    const PlayerState state = m_engine->state();
    const double position = m_engine->currentTime();
    const double duration = m_engine->duration();
    // The controls are null until makeItem has made them, so each is checked.
    if (m_playPauseButton) {
        m_playPauseButton->setImageName(QLatin1String(
            state.kind() == PlayerState::Kind::Playing ? TouchBarImage::pause : TouchBarImage::play));
    }
    // The slider holds a fraction: 30 s of 120 s gives 0.25. With no known duration it keeps its
    // last value, which also avoids dividing by zero.
    if (duration > 0 && m_seekSlider)
        m_seekSlider->setValue(position / duration);
    if (m_timeLabel)
        m_timeLabel->setText(formatTime(position) + QStringLiteral(" / ") + formatTime(duration));
}

void TouchBarManager::playPauseTapped()
{
    if (m_engine)
        togglePlayPause(*m_engine);
}

void TouchBarManager::seekSliderChanged(TouchBarSlider& slider)
{
    if (!m_engine)
        return;
    // The reverse of syncState: 0.25 of 120 s seeks to 30 s.
    const double target = slider.value() * m_engine->duration();
    PlaybackEngine* engine = m_engine;
    // With the engine as context, Qt drops the call if the engine is destroyed first, so the raw
    // pointer is not used after that.
    QMetaObject::invokeMethod(engine, [engine, target] { engine->seek(target); }, Qt::QueuedConnection);
}
