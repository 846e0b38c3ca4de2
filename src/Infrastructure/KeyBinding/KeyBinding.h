#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QtGlobal>

// One of the player actions that a key can trigger. Its raw value is the case
// name; it is stored as that string.
class PlayerAction
{
public:
    enum Case : std::uint8_t {
        togglePlayPause,
        seekForwardSmall,
        seekBackwardSmall,
        seekForwardLarge,
        seekBackwardLarge,
        volumeUp,
        volumeDown,
        toggleMute,
        cyclePlaybackRate,
        addBookmark,
        playNext,
        playPrevious,
        takeScreenshot,
        frameStepForward,
        frameStepBackward,
        setLoopA,
        setLoopB,
        clearLoop,
        toggleFullScreen,
        rotateVideo,
        nextBookmark,
        previousBookmark,
        audioDelayIncrease,
        audioDelayDecrease,
        audioDelayReset,
        togglePiP,
        cycleSubtitleTrack,
        cycleAudioTrack,
    };
    static constexpr int kCount = 28;

    constexpr PlayerAction(Case c) : m_case(c) {}
    constexpr operator Case() const { return m_case; }

    // The case name, and its inverse: none for a string that is no case name
    // (compared exactly, letter case included).
    QString rawValue() const;
    static std::optional<PlayerAction> fromRawValue(const QString& rawValue);

    // The label of the action in the settings window.
    QString displayName() const;

    // The 28 cases in declaration order.
    static const std::array<PlayerAction, kCount>& allCases();

private:
    Case m_case;
};

inline size_t qHash(PlayerAction action, size_t seed = 0)
{
    return ::qHash(static_cast<int>(PlayerAction::Case(action)), seed);
}

// One action bound to one key: the key's virtual key code (a key position,
// not a character) and the modifier flag bits that must accompany it.
class KeyBinding
{
public:
    KeyBinding(PlayerAction action, std::uint16_t keyCode, std::uint64_t modifiers)
        : m_action(action), m_keyCode(keyCode), m_modifiers(modifiers)
    {
    }

    PlayerAction action() const { return m_action; }
    std::uint16_t keyCode() const { return m_keyCode; }
    std::uint64_t modifiers() const { return m_modifiers; }

    // One row per action in a list shown to the user.
    QString id() const { return m_action.rawValue(); }

    // The caption of the key with Linux key names: Super, Alt, Shift and Ctrl
    // in that order, whatever order they were pressed in, then the key's name.
    // Other flag bits (Caps Lock and the rest) do not show.
    QString displayString() const;

    // A new list equal to the built-in table, in its order.
    static QList<KeyBinding> defaultBindings();

    // The stored form: {"action": raw value, "keyCode": 0...65535,
    // "modifiers": non-negative integer}. Reading fails for a missing key, a
    // number that does not fit its field or an action that is no case.
    QJsonObject toJson() const;
    static std::optional<KeyBinding> fromJson(const QJsonValue& value);

private:
    PlayerAction m_action;
    std::uint16_t m_keyCode;
    std::uint64_t m_modifiers;
};

// A list of bindings as a JSON array in list order; none when a modifier value
// is too large for the form. Reading fails as a whole when one object does.
std::optional<QByteArray> encodeKeyBindings(const QList<KeyBinding>& bindings);
std::optional<QList<KeyBinding>> decodeKeyBindings(const QByteArray& data);

// The name of a key by its virtual key code, as the key is placed on the ANSI
// layout; "Key" and the decimal code for a key without a name here.
QString keyCodeToString(std::uint16_t keyCode);
