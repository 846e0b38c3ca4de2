import QtQuick

// A round button of the picture-in-picture overlay with a Material icon.
Rectangle {
    id: button

    property string icon
    property int size: 44
    readonly property bool hovered: area.containsMouse
    signal clicked()

    width: size
    height: size
    radius: size / 2
    color: area.pressed ? "#66FFFFFF" : (area.containsMouse ? "#40FFFFFF" : "#26FFFFFF")

    Text {
        anchors.centerIn: parent
        text: button.icon
        font.family: "Material Icons"
        font.pixelSize: button.size * 0.6
        color: "white"
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: button.clicked()
    }
}
