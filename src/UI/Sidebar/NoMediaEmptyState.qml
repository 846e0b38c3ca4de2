import QtQuick
import TavrelPlayer

// What a tab shows when there is no media to show anything of.
Item {
    property string icon
    objectName: "noMediaEmptyState"
    Column {
        anchors.centerIn: parent
        spacing: 8
        SymbolIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: parent.parent.icon
            size: 24
            color: Theme.white_(0.15)
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "No media loaded"
            textFormat: Text.PlainText
            font.family: Theme.systemFont
            font.pixelSize: 12
            color: Theme.white_(0.25)
        }
    }
}
