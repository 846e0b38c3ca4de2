import QtQuick
import TavrelPlayer

// The player window's content: the video over black. The black is the
// window's own: a rectangle here would be drawn again under every frame.
Item {
    id: playerView

    property PlaybackEngine engine

    MPVVideoView {
        objectName: "videoView"
        anchors.fill: parent
        engine: playerView.engine
    }
}
