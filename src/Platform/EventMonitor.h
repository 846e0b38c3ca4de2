#pragma once

#include <functional>
#include <map>

#include <QEvent>
#include <QObject>

class QWindow;

// Local event monitors: handlers that see the application's input events
// before any window or item does. One application-wide event filter serves
// them all; it acts only on events addressed to a window (Qt delivers an input
// event to its window and then again to the items inside it). A handler
// returns true to consume the event. Key monitors are also asked with
// ShortcutOverride events, before the key press: then they only answer
// whether they would consume the key (so that no shortcut takes it) and act
// on the press that follows. GUI thread only.
class EventMonitor : public QObject
{
    Q_OBJECT

public:
    enum Kind : unsigned {
        PointerMoved = 1u << 0, // mouse moves and left-button drags
        ScrollWheel = 1u << 1,
        KeyDown = 1u << 2,
    };
    using Handler = std::function<bool(QEvent* event, QWindow* window)>;
    using Token = quint64;

    // Installs a monitor for the kinds in `mask`; the token removes it.
    static Token add(unsigned mask, Handler handler);
    static void remove(Token token);
    static bool isInstalled(Token token);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    EventMonitor() = default;
    static EventMonitor& instance();

    struct Entry
    {
        unsigned mask;
        Handler handler;
    };
    std::map<Token, Entry> m_entries;
    Token m_next = 1;
    bool m_installed = false;
};
