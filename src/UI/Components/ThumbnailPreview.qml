import QtQuick
import TavrelPlayer

// The card over the seek bar: the frame near the pointed time in a dark
// rounded box, and the time in a capsule below it.
Column {
    id: card

    property var image
    property real time
    property real previewWidth: 240
    property real minHeight: 100
    property real maxHeight: 180

    readonly property real imageHeight: frame.hasImage
        ? ControlMath.previewImageHeight(frame.imageSize.width, frame.imageSize.height, previewWidth, minHeight, maxHeight)
        : 135
    readonly property real boxHeight: Math.max(135, imageHeight)

    spacing: 6

    Item {
        id: boxArea
        objectName: "previewBox"
        width: card.previewWidth
        height: card.boxHeight

        // The shape the shadow falls from.
        Rectangle {
            id: boxShape
            anchors.fill: parent
            radius: 12
            color: Theme.black
            visible: false
        }
        DeferredDropShadow {
            anchors.fill: boxShape
            sourceItem: boxShape
            radius: 12
            samples: 25
            color: Theme.black_(0.5)
            horizontalOffset: 0
            verticalOffset: 4
        }
        // Clipped to the box's rounded corners: the placeholder by its own
        // corners, the image by the rounded box it draws itself into.
        Item {
            id: box
            anchors.fill: parent
            Rectangle {
                objectName: "previewPlaceholder"
                anchors.centerIn: parent
                width: card.previewWidth
                height: 135
                radius: 12
                color: Theme.black_(0.5)
            }
            ThumbnailImageView {
                id: frame
                objectName: "previewImage"
                anchors.centerIn: parent
                width: card.previewWidth
                height: card.imageHeight
                image: card.image
                clipRect: Qt.rect(0, (height - box.height) / 2, box.width, box.height)
                clipRadius: 12
                opacity: hasImage ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: 120; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.easeOut } }
            }
        }
        Rectangle {
            anchors.fill: parent
            radius: 12
            color: "transparent"
            border.color: Theme.white_(0.15)
            border.width: 1
        }
    }

    Rectangle {
        objectName: "previewTime"
        anchors.horizontalCenter: parent.horizontalCenter
        width: timeText.implicitWidth + 16
        height: timeText.implicitHeight + 6
        radius: height / 2
        color: Theme.black_(0.7)
        Text {
            id: timeText
            objectName: "previewTimeText"
            anchors.centerIn: parent
            text: ControlMath.formatTime(card.time)
            textFormat: Text.PlainText
            font.family: Theme.monospacedFont
            font.pixelSize: 12
            font.weight: Font.DemiBold
            color: Theme.white
        }
    }
}
