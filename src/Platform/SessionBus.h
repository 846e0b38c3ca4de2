#pragma once

#include <optional>

#include <QDBusConnection>

// The user's session bus, for the desktop services the player talks to
// (media controls, the screensaver). The player never starts a bus of its
// own: without one (no DBUS_SESSION_BUS_ADDRESS and no bus socket in
// $XDG_RUNTIME_DIR) there is none, and that is logged once per process.
namespace SessionBus {

std::optional<QDBusConnection> connection();

} // namespace SessionBus
