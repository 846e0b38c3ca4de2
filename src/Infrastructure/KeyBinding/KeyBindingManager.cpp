/*
 * Keeps the list of key bindings, loads and saves it in the user defaults, and runs the bound
 * action when a key arrives. After start, the monitor passes key events to handleKeyEvent, which
 * checks the focused window, finds the first matching binding and calls executeAction on the
 * engine. The engine and the main window must both be set before any key is handled. The order of
 * the list matters, as the first match wins.
 */
#include "Infrastructure/KeyBinding/KeyBindingManager.h"

#include <cmath>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QSet>
#include <QWindow>

#include "Core/Engine/MPVDecoder.h"
#include "Core/Engine/PlayPauseToggle.h"
#include "Core/Engine/PlaybackEngine.h"
#include "Features/Playback/ABLoopManager.h"
#include "Platform/KeyCodes.h"
#include "Platform/KeyDownMonitor.h"
#include "Platform/UserDefaults.h"
#include "UI/Settings/SettingsKeys.h"

namespace {

// Marks the actions whose auto-repeat handleKeyEvent limits; other actions run on every repeat.
bool isSeekAction(PlayerAction action)
{
    switch (action) {
    case PlayerAction::seekForwardSmall:
    case PlayerAction::seekBackwardSmall:
    case PlayerAction::seekForwardLarge:
    case PlayerAction::seekBackwardLarge:
        return true;
    default:
        return false;
    }
}

// The longest seek step taken from the settings: a day.
constexpr double kLongestSeekStep = 86400.0;

// A seek step from the settings, read when the key is performed; a step that
// is absent, not a number above 0 or longer than a day gives the fallback.
double seekStep(const char* key, double fallback)
{
    const double step = UserDefaults::standard().doubleValue(QLatin1String(key));
    // Both comparisons are false for NaN, so it gives the fallback as well.
    return step > 0 && step <= kLongestSeekStep ? step : fallback;
}

} // namespace

KeyBindingManager::KeyBindingManager()
{
    loadBindings();
}

KeyBindingManager::~KeyBindingManager() = default;

void KeyBindingManager::loadBindings()
{
    const QByteArray stored = UserDefaults::standard().dataValue(QLatin1String(kStorageKey));
    if (stored.isNull()) {
        m_bindings = KeyBinding::defaultBindings();
        return;
    }
    // A list that cannot be read is left as it is stored until the next save.
    auto decoded = decodeKeyBindings(stored);
    if (!decoded) {
        m_bindings = KeyBinding::defaultBindings();
        return;
    }
    // Actions the stored list lacks (it may come from an older version) get
    // their default bindings after the stored ones; duplicates stay.
    QSet<PlayerAction> present;
    for (const KeyBinding& binding : std::as_const(*decoded))
        present.insert(binding.action());
    // A stored list holding only toggleMute ends up as that binding followed by the other 27
    // defaults. As the stored bindings come first, they win over an added default that uses the
    // same key and modifiers.
    for (const KeyBinding& binding : KeyBinding::defaultBindings()) {
        if (!present.contains(binding.action()))
            decoded->append(binding);
    }
    m_bindings = std::move(*decoded);
}

void KeyBindingManager::setEngine(PlaybackEngine* engine)
{
    m_engine = engine;
}

void KeyBindingManager::setMainWindow(QWindow* window, std::function<void()> toggleFullScreen)
{
    m_mainWindow = window;
    m_toggleFullScreen = std::move(toggleFullScreen);
}

// A second call while the monitor exists does nothing. The callback reads m_engine at each event,
// so the engine may be set or replaced after the start; without one, keys are reported as not
// handled. It captures this, so the monitor must not outlive the manager.
void KeyBindingManager::start()
{
    if (m_monitor)
        return;
    m_monitor = std::make_unique<KeyDownMonitor>([this](QWindow* window, const QKeyEvent& event, bool perform) {
        if (!m_engine)
            return false;
        return handleKeyEvent(window, event, *m_engine, perform);
    });
}

void KeyBindingManager::stop()
{
    m_monitor.reset();
}

// Replaces the first binding of the action in place, so its rank among the matches stays the same.
// Other actions on the same key are left alone, and the list is saved even when no binding was
// found.
void KeyBindingManager::updateBinding(PlayerAction action, std::uint16_t keyCode, std::uint64_t modifiers)
{
    for (KeyBinding& binding : m_bindings) {
        if (binding.action() == action) {
            binding = KeyBinding(action, keyCode, modifiers);
            break;
        }
    }
    saveBindings();
}

void KeyBindingManager::resetToDefaults()
{
    m_bindings = KeyBinding::defaultBindings();
    saveBindings();
}

// When the list cannot be encoded, nothing is written: the stored value stays as it was while
// m_bindings keeps the change for this run.
void KeyBindingManager::saveBindings()
{
    if (const auto data = encodeKeyBindings(m_bindings))
        UserDefaults::standard().setValue(QLatin1String(kStorageKey), *data);
}

// Returns whether the key belongs to a binding, and performs the action only when asked to.
bool KeyBindingManager::handleKeyEvent(QWindow*, const QKeyEvent& event, PlaybackEngine& engine, bool perform)
{
    // Only the main window's keys, and none while text is being edited there.
    QWindow* keyWindow = QGuiApplication::focusWindow();
    if (!keyWindow || !m_mainWindow || keyWindow != m_mainWindow)
        return false;
    if (KeyDownMonitor::isEditingText(keyWindow))
        return false;

    const auto keyCode = KeyCodes::virtualKeyCode(event);
    if (!keyCode)
        return false;
    // Both sides are masked alike, so flags outside kMatchedModifiers play no part. Within the
    // mask the match is exact: a binding without modifiers does not answer while a matched
    // modifier is held.
    const std::uint64_t flags = KeyCodes::modifierFlags(event) & kMatchedModifiers;
    const KeyBinding* match = nullptr;
    for (const KeyBinding& binding : std::as_const(m_bindings)) {
        if (binding.keyCode() == *keyCode && (binding.modifiers() & kMatchedModifiers) == flags) {
            match = &binding;
            break;
        }
    }
    if (!match)
        return false;
    // A mere query ends here, before it can change the seek time or start an action.
    if (!perform)
        return true;

    const PlayerAction action = match->action();
    // Holding a seek key sends repeats faster than seeks should follow each other. The four seek
    // actions share one time stamp, and a repeat that comes too soon is dropped but still reported
    // as handled. A fresh press is not limited and does not set the time.
    if (event.isAutoRepeat() && isSeekAction(action)) {
        const auto now = std::chrono::steady_clock::now();
        if (m_lastSeekTime && now - *m_lastSeekTime < kSeekRepeatInterval)
            return true;
        m_lastSeekTime = now;
    }
    executeAction(action, engine);
    return true;
}

void KeyBindingManager::executeAction(PlayerAction action, PlaybackEngine& engine)
{
    // Every action starts here, in the order the keys came: a seek or a jump
    // starts its task at once (it runs up to its first wait for mpv), so the
    // key after it sees the position it moved to.
    constexpr double kMessage = PlaybackEngine::kMessageSeconds;
    OSDManager* osd = engine.osd();
    // There is no default label, so a compiler can warn when a new action has no case here.
    switch (action) {
    case PlayerAction::togglePlayPause:
        togglePlayPause(engine);
        break;
    case PlayerAction::seekForwardSmall:
    case PlayerAction::seekBackwardSmall:
    case PlayerAction::seekForwardLarge:
    case PlayerAction::seekBackwardLarge: {
        // Two flags cover the four actions: seekBackwardLarge is neither small nor forward, so it
        // takes the large step with a minus sign.
        const bool small = action == PlayerAction::seekForwardSmall || action == PlayerAction::seekBackwardSmall;
        const bool forward = action == PlayerAction::seekForwardSmall || action == PlayerAction::seekForwardLarge;
        const double step = small ? seekStep(SettingsKeys::kSeekSmallStep, kDefaultSmallSeekStep)
                                  : seekStep(SettingsKeys::kSeekLargeStep, kDefaultLargeSeekStep);
        const double offset = forward ? step : -step;
        engine.seekRelative(offset);
        break;
    }
    case PlayerAction::volumeUp:
        engine.adjustVolume(0.05f);
        break;
    case PlayerAction::volumeDown:
        engine.adjustVolume(-0.05f);
        break;
    case PlayerAction::toggleMute:
        engine.setMuted(!engine.isMuted());
        break;
    case PlayerAction::cyclePlaybackRate:
        engine.cyclePlaybackRate();
        break;
    case PlayerAction::addBookmark:
        engine.addBookmark();
        break;
    case PlayerAction::playNext:
        engine.playNext();
        break;
    case PlayerAction::playPrevious:
        engine.playPrevious();
        break;
    case PlayerAction::takeScreenshot:
        engine.takeScreenshot();
        break;
    case PlayerAction::frameStepForward:
        engine.stepForward();
        break;
    case PlayerAction::frameStepBackward:
        engine.stepBackward();
        break;
    case PlayerAction::setLoopA:
        engine.setLoopPointA();
        break;
    case PlayerAction::setLoopB:
        engine.setLoopPointB();
        break;
    case PlayerAction::clearLoop:
        // The loop manager is called directly here, so the message is shown here as well.
        engine.abLoop()->clearLoop();
        osd->show(OSDMessage::text(QStringLiteral("Loop cleared")), kMessage);
        break;
    case PlayerAction::toggleFullScreen:
        if (m_toggleFullScreen && QGuiApplication::focusWindow())
            m_toggleFullScreen();
        break;
    case PlayerAction::rotateVideo:
        // Adding 360 before the remainder keeps the result from going negative for a rotation such
        // as -180, which gives 270; a rotation of 270 wraps to 0.
        engine.setRotation(((qint64(engine.videoRotation()) + 90) + 360) % 360);
        break;
    case PlayerAction::nextBookmark:
        engine.seekToNextBookmark();
        break;
    case PlayerAction::previousBookmark:
        engine.seekToPreviousBookmark();
        break;
    case PlayerAction::audioDelayIncrease:
        // The new delay is based on the value read back from the decoder, so no separate count is
        // kept here.
        engine.setAudioDelay(engine.decoder()->audioDelay() + 0.1);
        break;
    case PlayerAction::audioDelayDecrease:
        engine.setAudioDelay(engine.decoder()->audioDelay() - 0.1);
        break;
    case PlayerAction::audioDelayReset:
        engine.setAudioDelay(0);
        osd->show(OSDMessage::text(QStringLiteral("Audio delay: 0.0s")), kMessage);
        break;
    case PlayerAction::togglePiP:
        // The state is read when the key is performed, so the same key both enters and leaves.
        if (engine.pip()->isActive())
            engine.pip()->exitPiP();
        else
            engine.pip()->enterPiP();
        break;
    case PlayerAction::cycleSubtitleTrack:
        engine.cycleSubtitleTrack();
        break;
    case PlayerAction::cycleAudioTrack:
        engine.cycleAudioTrack();
        break;
    }
}
