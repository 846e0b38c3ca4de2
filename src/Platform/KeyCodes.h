#pragma once

#include <cstdint>
#include <optional>

#include <QString>
#include <Qt>

class QKeyEvent;

// Key events as the key bindings count them: a key is named by its position on
// the keyboard (the ANSI layout's virtual key codes), whatever layout is active,
// and modifiers by the flag bits the stored bindings use. Stored bindings keep
// these numbers, so a stored list means the same keys on every layout.
namespace KeyCodes {

// Modifier flag bits. Ctrl plays the part of the command key, Super that of
// the control key.
inline constexpr std::uint64_t kCapsLock = 0x10000;
inline constexpr std::uint64_t kShift = 0x20000;
inline constexpr std::uint64_t kControl = 0x40000;
inline constexpr std::uint64_t kOption = 0x80000;
inline constexpr std::uint64_t kCommand = 0x100000;

// The Lock bit of the native modifier state, the same bit in X11 key event
// states and in the xkb modifier masks Wayland sends.
inline constexpr std::uint32_t kNativeLockMask = 0x2;

// The virtual key code of the physical key: from the native scan code (evdev
// code + 8, as X11 and Wayland report it) through the position table, or from
// the Qt key when the event carries no scan code (synthetic events) or one the
// table does not know. None for a key that has no virtual key code.
std::optional<std::uint16_t> virtualKeyCode(const QKeyEvent& event);
std::optional<std::uint16_t> virtualKeyCodeForScanCode(std::uint32_t nativeScanCode);
std::optional<std::uint16_t> virtualKeyCodeForQtKey(int key, Qt::KeyboardModifiers modifiers);

// The modifier flag bits of the event: Ctrl, Alt, Shift and Super from the Qt
// modifiers, Caps Lock from the native modifier state.
std::uint64_t modifierFlags(const QKeyEvent& event);
std::uint64_t modifierFlags(Qt::KeyboardModifiers modifiers, std::uint32_t nativeModifiers);

// A text that shows keys with the modifier glyphs (^ control, ⌥ option,
// ⇧ shift, ⌘ command), with each glyph replaced by the Linux key name:
// "Super+", "Alt+", "Shift+", "Ctrl+". The order of the text is kept, so "⇧⌘B"
// reads "Shift+Ctrl+B". Every text that shows a key goes through here.
QString linuxKeyText(const QString& text);

} // namespace KeyCodes
