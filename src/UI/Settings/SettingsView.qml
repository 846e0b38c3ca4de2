import QtQuick
import QtQuick.Controls
import TavrelPlayer

// The settings window's content: one tab per group of settings; the key
// bindings tab only with an engine to bind to.
Item {
    id: settingsView

    property PlaybackEngine engine
    readonly property var tabTitles: engine ? ["General", "Playback", "Appearance", "Key Bindings"]
                                            : ["General", "Playback", "Appearance"]

    TabBar {
        id: tabs
        objectName: "settingsTabs"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top

        Repeater {
            model: settingsView.tabTitles
            TabButton {
                required property string modelData
                text: modelData
            }
        }
    }
}
