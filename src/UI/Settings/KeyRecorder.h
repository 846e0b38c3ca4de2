#pragma once

#include <cstdint>

#include <QQuickItem>

class QKeyEvent;

// The box that captures one key press for a binding: it takes the keyboard
// focus as soon as it is in a window and reports every key press it gets
// (Escape, Return, Tab and auto-repeats included) as the physical key's
// virtual key code and the modifier flags reduced as the key bindings match
// them. No press goes on to anything else, shortcuts included; a press of a
// key without a virtual key code, or of a modifier alone, reports nothing.
class KeyRecorder : public QQuickItem
{
    Q_OBJECT

public:
    explicit KeyRecorder(QQuickItem* parent = nullptr);

    // The key code and flags that a press gives, or false for a press that
    // records nothing (a modifier alone, a key without a code).
    static bool recordedKey(const QKeyEvent& event, std::uint16_t& keyCode, std::uint64_t& modifiers);

Q_SIGNALS:
    // The modifiers travel as a number: the flag bits fit a double exactly.
    void keyRecorded(int keyCode, double modifiers);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void componentComplete() override;
};
