import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TavrelPlayer

// The key bindings: one row per binding of the engine's key-binding manager
// with the action's name and its key; a click on the key records a new one.
SettingsForm {
    id: keyView

    property alias engine: bindings.engine
    readonly property alias model: bindings

    objectName: "keyBindingSettings"

    KeyBindingListModel {
        id: bindings
    }

    SettingsSection {
        Repeater {
            model: bindings
            Item {
                id: bindingRow
                required property string action
                required property string displayName
                required property string keyText
                required property int index
                readonly property bool recording: bindings.recordingAction === action
                objectName: "binding_" + action
                width: parent ? parent.width : 0
                height: 32

                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 10
                    anchors.rightMargin: 10
                    spacing: Theme.formSpacing

                    Text {
                        objectName: "actionName_" + bindingRow.action
                        Layout.fillWidth: true
                        Layout.minimumWidth: 0
                        horizontalAlignment: Text.AlignLeft
                        elide: Text.ElideRight
                        text: bindingRow.displayName
                        font.family: Theme.systemFont
                        font.pixelSize: Theme.bodySize
                        color: Theme.label
                    }
                    // The recorder exists only while this row records; in
                    // the window it takes the keyboard focus.
                    Loader {
                        active: bindingRow.recording
                        visible: active
                        Layout.preferredWidth: 120
                        Layout.preferredHeight: 24
                        sourceComponent: KeyRecorderView {
                            objectName: "recorder_" + bindingRow.action
                            width: 120
                            height: 24
                            onKeyRecorded: (keyCode, modifiers) => bindings.recordKey(keyCode, modifiers)
                        }
                    }
                    AbstractButton {
                        visible: !bindingRow.recording
                        objectName: "keyButton_" + bindingRow.action
                        focusPolicy: Qt.NoFocus
                        leftPadding: 6
                        rightPadding: 6
                        topPadding: 2
                        bottomPadding: 2
                        contentItem: Text {
                            width: 100
                            horizontalAlignment: Text.AlignHCenter
                            text: bindingRow.keyText
                            font.family: Theme.monospacedFont
                            font.pixelSize: 12
                            color: Theme.label
                        }
                        implicitWidth: 100 + leftPadding + rightPadding
                        background: Rectangle {
                            radius: 4
                            color: Theme.quaternaryFill
                        }
                        onClicked: bindings.recordingAction = bindingRow.action
                    }
                }
            }
        }
    }

    SettingsSection {
        Item {
            width: parent ? parent.width : 0
            height: 40
            Button {
                objectName: "resetKeyBindings"
                // A row that records keeps the keyboard focus.
                focusPolicy: Qt.NoFocus
                anchors.left: parent.left
                anchors.leftMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                text: "Reset to Defaults"
                onClicked: bindings.resetToDefaults()
            }
        }
    }
}
