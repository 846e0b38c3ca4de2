import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TavrelPlayer

// A labelled switch bound to one Boolean setting.
Item {
    id: row

    property alias label: labelText.text
    property alias key: setting.key
    property alias defaultValue: setting.defaultValue
    readonly property alias setting: setting
    readonly property alias toggle: toggle

    width: parent ? parent.width : 0
    implicitHeight: 36

    StoredSetting {
        id: setting
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        spacing: Theme.formSpacing

        Text {
            id: labelText
            Layout.fillWidth: true
            font.family: Theme.systemFont
            font.pixelSize: Theme.bodySize
            color: Theme.label
        }
        DarkSwitch {
            id: toggle
            objectName: "toggle_" + setting.key
            checked: setting.value
            // Only a change by the user is stored.
            onToggled: setting.value = checked
        }
    }
}
