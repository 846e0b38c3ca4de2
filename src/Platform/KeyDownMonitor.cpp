#include "Platform/KeyDownMonitor.h"

#include <QCoreApplication>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QWindow>

KeyDownMonitor::KeyDownMonitor(Handler handler) : m_handler(std::move(handler))
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

KeyDownMonitor::~KeyDownMonitor()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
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

bool KeyDownMonitor::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::KeyPress && type != QEvent::ShortcutOverride) || !watched->isWindowType())
        return false;
    auto* window = static_cast<QWindow*>(watched);
    const auto& key = static_cast<const QKeyEvent&>(*event);
    if (type == QEvent::ShortcutOverride) {
        if (!m_handler(window, key, false))
            return false;
        // Accepted: Qt then delivers the press as a key event, not as a shortcut.
        event->accept();
        return true;
    }
    return m_handler(window, key, true);
}
