import QtQuick
import QtQuick.Controls
import TavrelPlayer

// The overlay scroll bar of the panel's lists: an 8-wide bar that draws only
// its knob, white 0.15 with corners of 2, inset 1 on every side, over the
// dark background; it shows while the list moves or the pointer is on it.
ScrollBar {
    id: bar
    objectName: "darkScrollBar"
    policy: ScrollBar.AsNeeded
    width: 8
    padding: 1
    contentItem: Rectangle {
        objectName: "scrollKnob"
        implicitWidth: 6
        // Nothing to scroll, no knob (the list may still be moving or hovered).
        visible: bar.size < 1.0
        radius: 2
        color: Theme.white_(0.15)
        opacity: bar.active || bar.hovered ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 300 } }
    }
    background: Item {}
}
