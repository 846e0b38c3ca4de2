#pragma once

#include <functional>

#include <QObject>

#include "Platform/EventMonitor.h"

class QKeyEvent;
class QWindow;

// An application-wide monitor of key presses, through the application's one
// event filter (EventMonitor): it sees each press where Qt hands it to a
// window. Installed while the monitor exists. GUI thread only.
class KeyDownMonitor
{
public:
    // Whether the monitor takes a key press addressed to the window. Asked once
    // with `perform` false for the shortcut check that precedes the press, so
    // that a key the monitor will take does not trigger a shortcut (it must
    // only tell), and once with `perform` true for the press itself. A press
    // taken reaches nothing else in the application.
    using Handler = std::function<bool(QWindow* window, const QKeyEvent& event, bool perform)>;

    explicit KeyDownMonitor(Handler handler);
    ~KeyDownMonitor();
    KeyDownMonitor(const KeyDownMonitor&) = delete;
    KeyDownMonitor& operator=(const KeyDownMonitor&) = delete;

    // Whether the focus of the window is in text being edited (a text field
    // or text area that takes typing).
    static bool isEditingText(QWindow* window);

private:
    EventMonitor::Token m_token = 0;
};
