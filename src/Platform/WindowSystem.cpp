#include "Platform/WindowSystem.h"

#include <QGuiApplication>

// Qt 6.4 names the Wayland display only through its platform interface.
#if __has_include(<QtGui/6.4.2/QtGui/qpa/qplatformnativeinterface.h>)
#include <QtGui/6.4.2/QtGui/qpa/qplatformnativeinterface.h>
#define TAVREL_HAS_QPA_NATIVE_INTERFACE 1
#endif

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
#ifdef TAVREL_HAS_QPA_NATIVE_INTERFACE
    if (isWayland()) {
        if (auto* native = QGuiApplication::platformNativeInterface())
            displays.wayland = native->nativeResourceForIntegration(QByteArrayLiteral("wl_display"));
    }
#endif
    return displays;
}

} // namespace WindowSystem
