#pragma once

#include <functional>

#include <QObject>

class QKeyEvent;
class QWindow;

// An application-wide monitor of key presses: one event filter on the
// application that sees each press where Qt hands it to a window (Qt delivers
// it to the window and then again to the focused item; only the first counts).
// Installed while the monitor exists. GUI thread only.
class KeyDownMonitor : public QObject
{
public:
    // Whether the monitor takes a key press addressed to the window. Asked once
    // with `perform` false for the shortcut check that precedes the press, so
    // that a key the monitor will take does not trigger a shortcut (it must
    // only tell), and once with `perform` true for the press itself. A press
    // taken reaches nothing else in the application.
    using Handler = std::function<bool(QWindow* window, const QKeyEvent& event, bool perform)>;

    explicit KeyDownMonitor(Handler handler);
    ~KeyDownMonitor() override;

    // Whether the focus of the window is in text being edited (a text field
    // or text area that takes typing).
    static bool isEditingText(QWindow* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Handler m_handler;
};
