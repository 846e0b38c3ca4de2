#include "Platform/WindowSystem.h"

#include <QGuiApplication>

// Qt 6.4 names the Wayland display only through its platform interface, a
// private header of Qt GUI (the Qt6::GuiPrivate target's include folders).
#include <qpa/qplatformnativeinterface.h>

namespace WindowSystem {

bool isWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

NativeDisplays nativeDisplays()
{
    NativeDisplays displays;
    auto* app = qGuiApp;
    if (!app)
        return displays;
    if (auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>())
        displays.x11 = x11->display();
    if (isWayland()) {
        if (auto* native = QGuiApplication::platformNativeInterface())
            displays.wayland = native->nativeResourceForIntegration(QByteArrayLiteral("wl_display"));
    }
    return displays;
}

} // namespace WindowSystem
