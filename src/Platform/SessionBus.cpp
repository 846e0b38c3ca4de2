#include "Platform/SessionBus.h"

#include <QFileInfo>

#include "Platform/Log.h"

namespace {

// Where libdbus itself looks before it falls back to starting a bus: the
// address in the environment, then the session's socket. Its last resort,
// launching a private daemon for the X display, would give a bus no desktop
// service is on.
constexpr const char* kAddressVariable = "DBUS_SESSION_BUS_ADDRESS";
// A transport libdbus does not know: connecting fails at once.
constexpr const char* kNoBusAddress = "disabled:";

bool sessionBusIsAddressed()
{
    if (!qEnvironmentVariableIsEmpty(kAddressVariable))
        return qgetenv(kAddressVariable) != kNoBusAddress;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo(runtime + QStringLiteral("/bus")).exists();
}

} // namespace

namespace SessionBus {

std::optional<QDBusConnection> connection()
{
    static bool logged = false;
    if (sessionBusIsAddressed()) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (bus.isConnected())
            return bus;
    }
    if (!std::exchange(logged, true))
        Log::line("SessionBus", "no session bus: media controls and display-sleep prevention are off");
    return std::nullopt;
}

void preventLaunchingABus()
{
    if (!sessionBusIsAddressed())
        qputenv(kAddressVariable, kNoBusAddress);
}

} // namespace SessionBus
