import QtQuick
import TavrelPlayer

// The look of the player's control buttons around a label of the caller's
// size: a faint rounded highlight under the pointer, dimmed and shrunk while
// held. The whole frame is the hit area.
Item {
    id: button

    default property alias label: labelHolder.data
    property string accessibleName
    readonly property bool isHovered: mouse.containsMouse
    readonly property bool isPressed: mouse.pressed
    signal clicked()

    Accessible.role: Accessible.Button
    Accessible.name: accessibleName
    Accessible.onPressAction: button.clicked()

    Rectangle {
        objectName: "highlight"
        anchors.fill: parent
        radius: 5
        color: Theme.white
        opacity: button.isHovered && !button.isPressed ? 0.08 : 0
        Behavior on opacity { NumberAnimation { duration: 150; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.easeOut } }
    }
    Item {
        id: labelHolder
        anchors.fill: parent
    }
    opacity: isPressed ? 0.6 : 1
    scale: isPressed ? 0.92 : 1
    Behavior on opacity { NumberAnimation { duration: 100; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.easeOut } }
    Behavior on scale { NumberAnimation { duration: 100; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.easeOut } }

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        onClicked: button.clicked()
    }
}
