#include "Platform/KeyDownMonitor.h"

#include <QCoreApplication>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QWindow>

KeyDownMonitor::KeyDownMonitor(Handler handler)
{
    m_token = EventMonitor::add(EventMonitor::KeyDown, [handler = std::move(handler)](QEvent* event, QWindow* window) {
        // The shortcut check that precedes a press only asks; the press acts.
        return handler(window, static_cast<const QKeyEvent&>(*event), event->type() == QEvent::KeyPress);
    });
}

KeyDownMonitor::~KeyDownMonitor()
{
    EventMonitor::remove(m_token);
}

bool KeyDownMonitor::isEditingText(QWindow* window)
{
    QObject* focus = window ? window->focusObject() : nullptr;
    if (!focus)
        return false;
    // The question the input method asks: only an editable text input says yes.
    QInputMethodQueryEvent query(Qt::ImEnabled);
    QCoreApplication::sendEvent(focus, &query);
    return query.value(Qt::ImEnabled).toBool();
}
