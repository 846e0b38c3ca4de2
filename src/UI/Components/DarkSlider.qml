import QtQuick
import QtQuick.Controls
import TavrelPlayer

// A horizontal slider in the dark system look: a thin dim track, the accent
// blue from its start up to a round white knob.
Slider {
    id: control

    leftPadding: 0
    rightPadding: 0
    topPadding: 2
    bottomPadding: 2
    implicitWidth: 120
    implicitHeight: Theme.sliderKnobSize + topPadding + bottomPadding

    background: Rectangle {
        x: control.leftPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        width: control.availableWidth
        height: Theme.sliderTrackHeight
        radius: height / 2
        color: Theme.controlTrack
        opacity: control.enabled ? 1 : 0.4

        Rectangle {
            // Up to the knob's centre.
            width: control.handle.x - control.leftPadding + control.handle.width / 2
            height: parent.height
            radius: parent.radius
            color: Theme.accent
        }
    }

    handle: Rectangle {
        x: control.leftPadding + control.visualPosition * (control.availableWidth - width)
        y: control.topPadding + (control.availableHeight - height) / 2
        implicitWidth: Theme.sliderKnobSize
        implicitHeight: Theme.sliderKnobSize
        radius: width / 2
        color: Theme.controlKnob
        border.width: 0.5
        border.color: Theme.black_(0.25)
        opacity: !control.enabled ? 0.4 : control.pressed ? 0.85 : 1
    }
}
