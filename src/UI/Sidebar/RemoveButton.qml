import QtQuick
import TavrelPlayer

// The small remove button: an "xmark" in a 20 pt square, all of it the hit area.
Item {
    id: button
    property real glyphOpacity: 0.3
    signal clicked()
    width: 20
    height: 20
    SymbolIcon {
        anchors.centerIn: parent
        name: "xmark"
        size: 9
        font.weight: Font.DemiBold
        color: Theme.white_(button.glyphOpacity)
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.ArrowCursor
        onClicked: button.clicked()
    }
}
