import QtQuick
import TavrelPlayer

// The title of a section of a tab, shown in upper case.
Item {
    property alias text: label.text
    implicitWidth: label.implicitWidth + 24
    implicitHeight: label.implicitHeight + 12
    Text {
        id: label
        x: 12
        y: 8
        textFormat: Text.PlainText
        font.family: Theme.systemFont
        font.pixelSize: 10
        font.weight: Font.DemiBold
        font.capitalization: Font.AllUppercase
        color: Theme.white_(0.4)
    }
}
