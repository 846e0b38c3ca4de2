import QtQuick
import QtQuick.Controls
import TavrelPlayer

// An on/off switch in the dark system look: a capsule, dim while off and the
// accent blue while on, with a white knob that slides to the side it stands
// for. It has no label of its own; the row beside it carries the text.
Switch {
    id: control

    padding: 0
    implicitWidth: indicator.implicitWidth + leftPadding + rightPadding
    implicitHeight: indicator.implicitHeight + topPadding + bottomPadding

    indicator: Rectangle {
        implicitWidth: Theme.switchWidth
        implicitHeight: Theme.switchHeight
        x: control.leftPadding + (control.availableWidth - width) / 2
        y: control.topPadding + (control.availableHeight - height) / 2
        radius: height / 2
        color: control.checked ? Theme.accent : Theme.controlTrack
        opacity: control.enabled ? 1 : 0.4
        Behavior on color { ColorAnimation { duration: 150 } }

        Rectangle {
            readonly property real inset: 2
            x: control.checked ? parent.width - width - inset : inset
            y: inset
            width: parent.height - 2 * inset
            height: width
            radius: width / 2
            color: control.down ? Qt.darker(Theme.controlKnob, 1.1) : Theme.controlKnob
            Behavior on x {
                NumberAnimation { duration: 150; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.easeOut }
            }
        }
    }
    contentItem: Item {}
}
