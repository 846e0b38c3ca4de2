#pragma once

#include <QString>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

namespace testsupport {

// A key press as the X11 plug-in hands one to Qt: the shortcut check first,
// then the press and its release unless a shortcut took the key. The text is
// the character a US layout types for keys that type one.
inline void nativePress(QWindow* window, quint32 scanCode, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                        quint32 nativeModifiers = 0, bool autoRepeat = false)
{
    static ulong timestamp = 1000;
    timestamp += 10;
    QString text;
    if (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde && !(modifiers & Qt::ControlModifier))
        text = QChar(key).toLower();
    if (QWindowSystemInterface::handleShortcutEvent(window, timestamp, key, modifiers, scanCode, 0, nativeModifiers,
                                                    text, autoRepeat, 1))
        return;
    QWindowSystemInterface::handleExtendedKeyEvent(window, timestamp, QEvent::KeyPress, key, modifiers, scanCode, 0,
                                                   nativeModifiers, text, autoRepeat);
    QWindowSystemInterface::handleExtendedKeyEvent(window, timestamp, QEvent::KeyRelease, key, modifiers, scanCode, 0,
                                                   nativeModifiers, text, autoRepeat);
    QWindowSystemInterface::flushWindowSystemEvents();
}

} // namespace testsupport
