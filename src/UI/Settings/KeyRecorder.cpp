/*
 * Takes keyboard focus and turns each usable key press into a keyRecorded signal. A press arrives
 * first as a ShortcutOverride, which event claims, and then in keyPressEvent, where recordedKey
 * decides whether there is anything to report. Nothing is kept between presses.
 */
#include "UI/Settings/KeyRecorder.h"

#include <QKeyEvent>
#include <QQuickWindow>

#include "Infrastructure/KeyBinding/KeyBindingManager.h"
#include "Platform/KeyCodes.h"

namespace {

bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
        return true;
    default:
        return false;
    }
}

} // namespace

KeyRecorder::KeyRecorder(QQuickItem* parent) : QQuickItem(parent)
{
    setFlag(ItemIsFocusScope, false);
    setActiveFocusOnTab(false);
}

// The outputs are written only on success. Modifiers are turned away before the lookup, so one
// pressed alone records nothing even if it has a code.
bool KeyRecorder::recordedKey(const QKeyEvent& event, std::uint16_t& keyCode, std::uint64_t& modifiers)
{
    if (isModifierKey(event.key()))
        return false;
    const auto code = KeyCodes::virtualKeyCode(event);
    if (!code)
        return false;
    keyCode = *code;
    modifiers = KeyCodes::modifierFlags(event) & KeyBindingManager::kMatchedModifiers;
    return true;
}

bool KeyRecorder::event(QEvent* event)
{
    // Claiming the press before shortcuts see it: the recorder takes every key.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    return QQuickItem::event(event);
}

void KeyRecorder::keyPressEvent(QKeyEvent* event)
{
    event->accept();
    std::uint16_t keyCode = 0;
    std::uint64_t modifiers = 0;
    if (recordedKey(*event, keyCode, modifiers))
        Q_EMIT keyRecorded(keyCode, static_cast<double>(modifiers));
}

// Accepted so that the release does not travel on to a parent item.
void KeyRecorder::keyReleaseEvent(QKeyEvent* event)
{
    event->accept();
}

void KeyRecorder::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    // The window is null when the item leaves its scene, and then there is no focus to take.
    if (change == ItemSceneChange && value.window)
        forceActiveFocus(Qt::OtherFocusReason);
}

// Covers an item that is already in a window when its creation finishes; itemChange covers one
// that enters a window later.
void KeyRecorder::componentComplete()
{
    QQuickItem::componentComplete();
    if (window())
        forceActiveFocus(Qt::OtherFocusReason);
}
