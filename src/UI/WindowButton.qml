import QtQuick

// One of the round window buttons of the title strip.
Rectangle {
    id: button
    signal clicked()

    width: 12
    height: 12
    radius: 6
    opacity: area.containsMouse ? 1.0 : 0.85

    MouseArea {
        id: area
        anchors.fill: parent
        anchors.margins: -3
        hoverEnabled: true
        onClicked: button.clicked()
    }
}
