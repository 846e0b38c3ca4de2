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
    width: 560
    height: 420
    minimumWidth: 480
    minimumHeight: 320
    color: "#1E1E1E"
    visible: false

    SettingsView {
        anchors.fill: parent
        engine: settingsWindow.engine
    }
}
