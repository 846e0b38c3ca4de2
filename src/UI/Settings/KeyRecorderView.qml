import QtQuick
import TavrelPlayer

// The recorder box: an accent-tinted rounded box with the prompt; it holds the
// keyboard focus while shown and hands the next key press to keyRecorded.
KeyRecorder {
    id: recorder

    Rectangle {
        anchors.fill: parent
        radius: 4
        color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.2)
        border.color: Theme.accent
        border.width: 1.5
    }
    Text {
        anchors.centerIn: parent
        text: "Press a key..."
        font.family: Theme.systemFont
        font.pixelSize: 11
        color: Theme.label
    }
}
