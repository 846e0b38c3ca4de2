import QtQuick
import QtQuick.Shapes
import TavrelPlayer

// The timeline: track, played part, loop points and region, bookmark marks,
// the hover indicator and the drag thumb, and the preview card above it.
// A press is the first change of a drag, so a click seeks where it lands.
Item {
    id: bar

    property real progress
    property real duration
    property var loopA
    property var loopB
    property var bookmarkTimes: []
    property ThumbnailGenerator thumbnailGenerator
    readonly property alias model: seekModel

    signal seekRequested(real time)
    signal scrubBegan()
    signal scrubbed(real time)

    implicitHeight: 20
    height: 20

    readonly property bool hasLength: seekModel.duration > 0
    readonly property bool hasLoopA: hasLength && loopA !== undefined && loopA !== null
    readonly property bool hasLoopB: hasLength && loopB !== undefined && loopB !== null

    SeekBarModel {
        id: seekModel
        width: bar.width
        progress: bar.progress
        duration: bar.duration
        thumbnailGenerator: bar.thumbnailGenerator
        onSeek: (t) => bar.seekRequested(t)
        onScrubBegan: bar.scrubBegan()
        onScrub: (t) => bar.scrubbed(t)
    }

    Accessible.role: Accessible.Slider
    Accessible.name: "Seek bar"
    Accessible.description: seekModel.accessibleValue
    Accessible.onIncreaseAction: seekModel.increment()
    Accessible.onDecreaseAction: seekModel.decrement()
    readonly property string accessibleValue: seekModel.accessibleValue

    Item {
        id: layers
        anchors.fill: parent

        Rectangle {
            objectName: "seekTrack"
            width: parent.width
            height: trackHeight
            y: (parent.height - height) / 2
            radius: height / 2
            color: Theme.white_(0.2)
            property real trackHeight: seekModel.trackHeight
            Behavior on trackHeight { NumberAnimation { duration: 150; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.easeInOut } }
            Rectangle {
                objectName: "seekPlayed"
                width: seekModel.playedWidth
                height: parent.height
                radius: height / 2
                color: Theme.white
            }
        }
        Rectangle {
            objectName: "loopAMark"
            visible: bar.hasLoopA
            x: bar.hasLoopA ? bar.loopA * seekModel.pointsPerSecond - 1 : 0
            y: 2
            width: 2
            height: 16
            color: Theme.green
        }
        Rectangle {
            objectName: "loopBMark"
            visible: bar.hasLoopB
            x: bar.hasLoopB ? bar.loopB * seekModel.pointsPerSecond - 1 : 0
            y: 2
            width: 2
            height: 16
            color: Theme.red
        }
        Rectangle {
            objectName: "loopRegion"
            visible: bar.hasLoopA && bar.hasLoopB
            x: visible ? bar.loopA * seekModel.pointsPerSecond : 0
            width: visible ? (bar.loopB - bar.loopA) * seekModel.pointsPerSecond : 0
            height: seekModel.trackHeight
            y: (parent.height - height) / 2
            color: Qt.rgba(Theme.blue.r, Theme.blue.g, Theme.blue.b, 0.15)
        }
        Repeater {
            model: bar.hasLength ? bar.bookmarkTimes : []
            delegate: Shape {
                objectName: "bookmarkMark"
                required property real modelData
                x: modelData * seekModel.pointsPerSecond - 3.5
                y: (layers.height - height) / 2 - 6
                width: 7
                height: 9
                antialiasing: true
                ShapePath {
                    strokeWidth: -1
                    fillColor: Theme.orange
                    startX: 3.5; startY: 0
                    PathLine { x: 7; y: 4.5 }
                    PathLine { x: 3.5; y: 9 }
                    PathLine { x: 0; y: 4.5 }
                    PathLine { x: 3.5; y: 0 }
                }
            }
        }
        Knob {
            objectName: "hoverIndicator"
            visible: seekModel.isHovering && !seekModel.isDragging
            size: 12
            shadowOpacity: 0.4
            shadowRadius: 2
            x: seekModel.hoverProgress * bar.width - 6
        }
        Knob {
            objectName: "dragThumb"
            visible: seekModel.isDragging
            size: 14
            shadowOpacity: 0.5
            shadowRadius: 3
            x: seekModel.dragProgress * bar.width - 7
        }
    }

    MouseArea {
        objectName: "seekArea"
        anchors.fill: parent
        hoverEnabled: true
        preventStealing: true
        onEntered: seekModel.hover(mouseX)
        onExited: seekModel.hoverEnded()
        onPressed: (mouse) => seekModel.dragChanged(mouse.x)
        onPositionChanged: (mouse) => {
            if (pressed)
                seekModel.dragChanged(mouse.x)
            if (containsMouse)
                seekModel.hover(mouse.x)
        }
        onReleased: (mouse) => seekModel.dragEnded(mouse.x)
        onCanceled: seekModel.dragEnded(mouseX)
    }

    // Made when first pointed at, as the effects it draws with are costly.
    BuiltWhenShown {
        objectName: "previewCard"
        visible: seekModel.showsPreview
        x: seekModel.previewCentre - 120
        y: -205
        // By name, so that the effects module it draws with loads with it.
        source: "ThumbnailPreview.qml"
        onLoaded: {
            item.image = Qt.binding(() => seekModel.previewImage)
            item.time = Qt.binding(() => seekModel.previewTime)
            item.previewWidth = 240
            item.minHeight = 100
            item.maxHeight = 180
        }
    }

    component Knob: Item {
        property real size
        property real shadowOpacity
        property real shadowRadius
        width: size
        height: size
        y: (20 - size) / 2
        Rectangle {
            id: circle
            anchors.fill: parent
            radius: width / 2
            color: Theme.white
            border.color: Theme.black_(0.3)
            border.width: 1
            visible: false
        }
        DeferredDropShadow {
            anchors.fill: circle
            sourceItem: circle
            radius: parent.shadowRadius
            samples: 9
            color: Theme.black_(parent.shadowOpacity)
            horizontalOffset: 0
            verticalOffset: 1
        }
    }
}
