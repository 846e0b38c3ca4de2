import QtQuick
import TavrelPlayer

// The player window's content: the video over black.
Rectangle {
    id: playerView

    property PlaybackEngine engine

    color: "black"

    MPVVideoView {
        objectName: "videoView"
        anchors.fill: parent
        engine: playerView.engine
    }
}
