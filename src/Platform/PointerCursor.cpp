/*
 * Hides the pointer with a blank override cursor until a pointer-moved monitor fires; the
 * monitor's nonzero token doubles as the hidden flag.
 */
#include "Platform/PointerCursor.h"

#include <QCursor>
#include <QGuiApplication>

#include "Platform/EventMonitor.h"

namespace {

EventMonitor::Token g_restoreMonitor = 0;

void restore()
{
    if (!g_restoreMonitor)
        return;
    EventMonitor::remove(g_restoreMonitor);
    g_restoreMonitor = 0;
    QGuiApplication::restoreOverrideCursor();
}

} // namespace

namespace PointerCursor {

void hideUntilMouseMoves()
{
    // Override cursors stack and restore() pops just one, so a second call must not push another.
    if (g_restoreMonitor || !qGuiApp)
        return;
    QGuiApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
    g_restoreMonitor = EventMonitor::add(EventMonitor::PointerMoved, [](QEvent*, QWindow*) {
        restore();
        return false;
    });
}

bool isHidden()
{
    return g_restoreMonitor != 0;
}

} // namespace PointerCursor
