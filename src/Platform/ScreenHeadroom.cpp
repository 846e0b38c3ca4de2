/*
 * Reports a fixed 1.0 after ruling out a missing or console-only application and a missing screen.
 */
#include "Platform/ScreenHeadroom.h"

#include <QGuiApplication>
#include <QScreen>

std::optional<double> mainScreenHeadroom()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()) || !QGuiApplication::primaryScreen())
        return std::nullopt;
    return 1.0;
}
