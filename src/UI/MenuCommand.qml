import QtQuick
import QtQuick.Controls

// A menu item with its command's title at the leading edge and the keys of
// the command at the trailing edge. The keys are only shown here: the window
// holds the shortcut itself.
MenuItem {
    id: command

    property string shortcutText

    readonly property int keysGap: 24

    contentItem: Item {
        implicitWidth: title.implicitWidth + (keys.text.length > 0 ? command.keysGap + keys.implicitWidth : 0)
        implicitHeight: Math.max(title.implicitHeight, keys.implicitHeight)

        Text {
            id: title
            objectName: "commandTitle"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            text: command.text
            font: command.font
            color: command.palette.windowText
        }
        Text {
            id: keys
            objectName: "commandKeys"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: command.shortcutText
            font: command.font
            color: command.palette.windowText
            opacity: 0.6
        }
    }
}
