#pragma once

#include <optional>

#include <QDBusConnection>

// The user's session bus, for the desktop services the player talks to
// (media controls, the screensaver). The player never starts a bus of its
// own: without one (no DBUS_SESSION_BUS_ADDRESS and no bus socket in
// $XDG_RUNTIME_DIR) there is none, and that is logged once per process.
namespace SessionBus {

std::optional<QDBusConnection> connection();

// Without an addressed bus, libdbus's last resort is to launch a private
// daemon for the X display, and libraries in the process reach for the bus
// on their own (Qt's accessibility bridge while the first view is built,
// SDL while libmpv probes its audio outputs), each time forking dbus-launch
// on the way to the first frame and leaving a daemon behind. Called before
// any thread starts, this gives the process an address that never connects
// in that case, so nothing in it starts a bus.
void preventLaunchingABus();

} // namespace SessionBus
