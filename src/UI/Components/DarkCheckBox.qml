import QtQuick
import QtQuick.Controls
import TavrelPlayer

// A checkbox in the dark system look: a dark rounded box with a faint edge,
// filled with the accent blue and ticked in white while checked. It has no
// label of its own; the row beside it carries the text.
CheckBox {
    id: control

    padding: 0
    implicitWidth: indicator.implicitWidth + leftPadding + rightPadding
    implicitHeight: indicator.implicitHeight + topPadding + bottomPadding

    indicator: Rectangle {
        implicitWidth: Theme.checkBoxSize
        implicitHeight: Theme.checkBoxSize
        x: control.leftPadding + (control.availableWidth - width) / 2
        y: control.topPadding + (control.availableHeight - height) / 2
        radius: Theme.checkBoxRadius
        color: control.checked ? Theme.accent : Theme.controlFill
        border.width: control.checked ? 0 : 1
        border.color: Theme.controlStroke
        opacity: !control.enabled ? 0.4 : control.down ? 0.75 : 1

        Canvas {
            anchors.fill: parent
            visible: control.checked
            onPaint: {
                const ctx = getContext("2d")
                ctx.reset()
                ctx.strokeStyle = Theme.white
                ctx.lineWidth = 2
                ctx.lineCap = "round"
                ctx.lineJoin = "round"
                ctx.beginPath()
                ctx.moveTo(width * 0.25, height * 0.52)
                ctx.lineTo(width * 0.43, height * 0.7)
                ctx.lineTo(width * 0.75, height * 0.32)
                ctx.stroke()
            }
        }
    }
    contentItem: Item {}
}
