import QtQuick
import TavrelPlayer

// A round button of the picture-in-picture overlay showing one symbol.
Rectangle {
    id: button

    property string symbol
    property int size: 44
    readonly property bool hovered: area.containsMouse
    signal clicked()

    width: size
    height: size
    radius: size / 2
    color: Qt.rgba(1, 1, 1, area.pressed ? 0.4 : (area.containsMouse ? 0.25 : 0.15))

    SymbolIcon {
        anchors.centerIn: parent
        name: button.symbol
        size: button.size * 0.6
        color: Theme.white
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: button.clicked()
    }
}
