import QtQuick
import QtQuick.Controls
import TavrelPlayer

// The overlay scroll bar of the panel's lists: a thin light knob over the dark
// background that appears while the list moves.
ScrollBar {
    id: bar
    policy: ScrollBar.AsNeeded
    width: 8
    padding: 1
    contentItem: Rectangle {
        implicitWidth: 6
        radius: 3
        color: Theme.white_(bar.pressed ? 0.5 : 0.35)
        opacity: bar.active || bar.hovered ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 300 } }
    }
    background: Item {}
}
