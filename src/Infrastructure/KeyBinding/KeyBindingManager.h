#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <QList>
#include <QPointer>

#include "Infrastructure/KeyBinding/KeyBinding.h"

class KeyDownMonitor;
class PlaybackEngine;
class QKeyEvent;
class QWindow;

// Turns key presses into player actions: owns the list of key bindings, loads
// it from the user defaults when created and stores it whenever it changes;
// while started it keeps one application-wide key monitor that matches each
// press in the main window against the bindings and performs the bound action
// on the engine, consuming the key. GUI thread only.
class KeyBindingManager
{
public:
    static constexpr auto kStorageKey = "TavrelPlayer.KeyBindings";
    // The least time between two performed auto-repeats of a seek key.
    static constexpr std::chrono::milliseconds kSeekRepeatInterval{100};
    static constexpr double kDefaultSmallSeekStep = 5;
    static constexpr double kDefaultLargeSeekStep = 30;
    // The flag bits that take part in matching: numeric pad and function are
    // left out, Caps Lock and help stay in.
    static constexpr std::uint64_t kMatchedModifiers = 0xFF5F0000;

    KeyBindingManager();
    ~KeyBindingManager();

    // The engine the actions run on; held weakly.
    void setEngine(PlaybackEngine* engine);

    // The player's main window, the only window whose keys are taken, and how
    // that window toggles full screen.
    void setMainWindow(QWindow* window, std::function<void()> toggleFullScreen);

    // Installs the key monitor unless it is installed; stop() removes it.
    void start();
    void stop();
    bool isStarted() const { return m_monitor != nullptr; }

    // The bindings in matching order. Assigning does not store; the manager's
    // own changes below store the list.
    const QList<KeyBinding>& bindings() const { return m_bindings; }
    void setBindings(QList<KeyBinding> bindings) { m_bindings = std::move(bindings); }

    // Gives the first binding of the action this key and the unreduced
    // modifier flags, then stores the list (also when no binding has the action).
    void updateBinding(PlayerAction action, std::uint16_t keyCode, std::uint64_t modifiers);
    void resetToDefaults();
    // Stores the list under kStorageKey as JSON data; a list that cannot be
    // encoded stores nothing.
    void saveBindings();

private:
    void loadBindings();
    // Whether the key press is taken; performs the action only when `perform`.
    bool handleKeyEvent(QWindow* window, const QKeyEvent& event, PlaybackEngine& engine, bool perform);
    void executeAction(PlayerAction action, PlaybackEngine& engine);

    std::unique_ptr<KeyDownMonitor> m_monitor;
    QPointer<PlaybackEngine> m_engine;
    QPointer<QWindow> m_mainWindow;
    std::function<void()> m_toggleFullScreen;
    // When the last performed auto-repeat of a seek key ran, on the monotonic
    // clock: a wall clock set back must not hold repeats back.
    std::optional<std::chrono::steady_clock::time_point> m_lastSeekTime;
    QList<KeyBinding> m_bindings;
};
