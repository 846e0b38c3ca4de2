#include "Platform/EventMonitor.h"

#include <vector>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>

namespace {

unsigned kindOf(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseMove:
        return EventMonitor::PointerMoved;
    case QEvent::Wheel:
        return EventMonitor::ScrollWheel;
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
        return EventMonitor::KeyDown;
    default:
        return 0;
    }
}

} // namespace

EventMonitor& EventMonitor::instance()
{
    static EventMonitor* monitor = new EventMonitor; // lives as long as the application
    return *monitor;
}

EventMonitor::Token EventMonitor::add(unsigned mask, Handler handler)
{
    EventMonitor& self = instance();
    if (!self.m_installed && QCoreApplication::instance()) {
        QCoreApplication::instance()->installEventFilter(&self);
        self.m_installed = true;
    }
    const Token token = self.m_next++;
    self.m_entries.emplace(token, Entry{mask, std::move(handler)});
    return token;
}

void EventMonitor::remove(Token token)
{
    instance().m_entries.erase(token);
}

bool EventMonitor::isInstalled(Token token)
{
    return instance().m_entries.count(token) != 0;
}

bool EventMonitor::eventFilter(QObject* watched, QEvent* event)
{
    const unsigned kind = kindOf(event);
    if (kind == 0 || m_entries.empty())
        return false;
    auto* window = qobject_cast<QWindow*>(watched);
    if (!window)
        return false;
    if (event->type() == QEvent::MouseMove) {
        // A move with a button held counts only as a left-button drag.
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->buttons() != Qt::NoButton && !(mouse->buttons() & Qt::LeftButton))
            return false;
    }
    // A handler may add or remove monitors: walk a copy of the tokens.
    std::vector<Token> tokens;
    for (const auto& [token, entry] : m_entries) {
        if (entry.mask & kind)
            tokens.push_back(token);
    }
    for (Token token : tokens) {
        const auto it = m_entries.find(token);
        if (it == m_entries.end())
            continue;
        const Handler handler = it->second.handler;
        if (event->type() == QEvent::ShortcutOverride) {
            // Asked before a key press whether a shortcut may take it: a key a
            // monitor would consume is claimed here so that its press arrives.
            if (handler(event, window)) {
                event->accept();
                return true;
            }
            continue;
        }
        if (handler(event, window))
            return true;
    }
    return false;
}
