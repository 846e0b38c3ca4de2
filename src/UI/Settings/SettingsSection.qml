import QtQuick
import TavrelPlayer

// One section of a grouped form: an optional header over a rounded group whose
// rows are divided by separators.
Column {
    id: section

    property string header: ""
    default property alias rows: rowColumn.data

    width: parent ? parent.width : 0
    spacing: 6

    Text {
        visible: section.header !== ""
        leftPadding: 10
        text: section.header
        font.family: Theme.systemFont
        font.pixelSize: Theme.footnoteSize
        font.weight: Font.DemiBold
        color: Theme.secondaryLabel
    }

    Rectangle {
        width: section.width
        height: rowColumn.implicitHeight
        radius: Theme.groupRadius
        color: Theme.groupBackground

        Column {
            id: rowColumn
            width: parent.width
        }
    }
}
