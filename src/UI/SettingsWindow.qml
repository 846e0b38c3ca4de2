import QtQuick
import QtQuick.Window
import TavrelPlayer

// The settings window; hidden until "Settings..." asks for it.
Window {
    id: settingsWindow

    property PlaybackEngine engine

    function showSettings() {
        show()
        raise()
        requestActivate()
    }

    objectName: "settingsWindow"
    title: qsTr("Settings")
    // A fixed size, the size of its content.
    width: 500
    height: 450
    minimumWidth: 500
    minimumHeight: 450
    maximumWidth: 500
    maximumHeight: 450
    color: Theme.windowBackground
    visible: false

    SettingsView {
        objectName: "settingsView"
        anchors.fill: parent
        engine: settingsWindow.engine
    }
}
