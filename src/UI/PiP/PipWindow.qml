import QtQuick
import QtQuick.Window

// The picture-in-picture window: the video moved in from the player window,
// with play/pause, stop and close over it while the pointer is on it.
// Dragging the picture moves the window.
Window {
    id: pipWindow

    required property QtObject controller

    objectName: "pipWindow"
    title: "Picture in Picture"
    color: "black"
    flags: Qt.Window | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint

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
        color: "#59000000"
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
                icon: pipWindow.controller.playing ? "pause" : "play_arrow"
                onClicked: pipWindow.controller.playing ? pipWindow.controller.pause() : pipWindow.controller.play()
            }
            PipButton {
                id: stop
                objectName: "pipStopButton"
                icon: "stop"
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
            icon: "close"
            onClicked: pipWindow.close()
        }
    }
}
