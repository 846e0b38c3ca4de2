import QtQuick
import QtQuick.Window
import TavrelPlayer

// The picture-in-picture window: the video moved in from the player window,
// with play/pause, stop and close over it while the pointer is on it.
// Dragging the picture moves the window.
Window {
    id: pipWindow

    required property QtObject controller

    objectName: "pipWindow"
    title: "Picture in Picture"
    color: Theme.black
    flags: Qt.Window | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint | Qt.WindowDoesNotAcceptFocus

    Item {
        id: container
        objectName: "videoContainer"
        anchors.fill: parent
    }

    MouseArea {
        id: pointer
        anchors.fill: parent
        hoverEnabled: true
        onPressed: pipWindow.startSystemMove()
    }

    Rectangle {
        id: overlay
        objectName: "pipOverlay"
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.35)
        opacity: pointer.containsMouse || buttons.hovered ? 1.0 : 0.0
        Behavior on opacity { NumberAnimation { duration: 150 } }

        Row {
            id: buttons
            property bool hovered: playPause.hovered || stop.hovered || close.hovered
            anchors.centerIn: parent
            spacing: 18

            PipButton {
                id: playPause
                objectName: "pipPlayPauseButton"
                symbol: pipWindow.controller.playing ? "pause.fill" : "play.fill"
                onClicked: pipWindow.controller.playing ? pipWindow.controller.pause() : pipWindow.controller.play()
            }
            PipButton {
                id: stop
                objectName: "pipStopButton"
                symbol: "stop.fill"
                onClicked: pipWindow.controller.stop()
            }
        }

        PipButton {
            id: close
            objectName: "pipCloseButton"
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.margins: 8
            size: 28
            symbol: "xmark"
            onClicked: pipWindow.close()
        }
    }
}
