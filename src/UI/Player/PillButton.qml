import QtQuick
import TavrelPlayer

// The idle screen's pill-shaped button: a symbol and a label on a faint capsule.
Item {
    id: pill

    property string icon
    property string label
    signal clicked()

    implicitWidth: row.implicitWidth + 32
    implicitHeight: row.implicitHeight + 16

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Theme.white_(0.08)
        border.color: Theme.white_(0.1)
        border.width: 0.5
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        SymbolIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: pill.icon
            size: 11
            color: Theme.white_(0.7)
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: pill.label
            font.family: Theme.systemFont
            font.pixelSize: 12
            font.weight: Font.Medium
            color: Theme.white_(0.7)
        }
    }
    TapHandler { onTapped: pill.clicked() }
}
