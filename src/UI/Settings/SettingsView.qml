import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TavrelPlayer

// The settings window's content: one tab per group of settings; the key
// bindings tab only with an engine to bind to. The chosen tab is not stored.
Item {
    id: settingsView

    property PlaybackEngine engine
    readonly property var tabs: {
        const list = [{ title: "General", symbol: "gear" },
                      { title: "Playback", symbol: "play.circle" },
                      { title: "Appearance", symbol: "paintbrush" }]
        if (engine)
            list.push({ title: "Key Bindings", symbol: "keyboard" })
        return list
    }
    property alias currentIndex: tabBar.currentIndex

    implicitWidth: 500
    implicitHeight: 450

    TabBar {
        id: tabBar
        objectName: "settingsTabs"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.topMargin: 8
        background: null

        Repeater {
            model: settingsView.tabs
            TabButton {
                id: tabButton
                required property var modelData
                required property int index
                objectName: "settingsTab_" + modelData.title
                text: modelData.title
                width: 96
                height: 52
                contentItem: Column {
                    spacing: 3
                    SymbolIcon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        name: tabButton.modelData.symbol
                        size: 20
                        color: tabButton.checked ? Theme.accent : Theme.secondaryLabel
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: tabButton.text
                        font.family: Theme.systemFont
                        font.pixelSize: Theme.footnoteSize
                        color: tabButton.checked ? Theme.accent : Theme.secondaryLabel
                    }
                }
                background: Rectangle {
                    radius: 6
                    color: tabButton.checked ? Theme.quaternaryFill : "transparent"
                }
            }
        }
    }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: tabBar.bottom
        anchors.topMargin: 6
        height: 1
        color: Theme.separator
    }

    StackLayout {
        objectName: "settingsPages"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.top: tabBar.bottom
        anchors.topMargin: 7
        currentIndex: tabBar.currentIndex

        GeneralSettingsView {}
        PlaybackSettingsView {}
        AppearanceSettingsView {}
        Loader {
            active: settingsView.engine !== null
            sourceComponent: KeyBindingSettingsView {
                engine: settingsView.engine
            }
        }
    }
}
