import QtQuick
import TavrelPlayer

// One on-screen message as a floating capsule: a level bar for the volume,
// position and length for a seek, an icon and a line for everything else.
Item {
    id: osdView

    // An OSDMessage.
    property var message
    // A change from one message to another resizes the capsule with a spring.
    property bool animateChanges: false
    // The widest the capsule may be; a longer line of text is elided to fit.
    property real maximumWidth: Infinity

    readonly property int kind: message ? message.kind : OSDMessage.Text
    readonly property real horizontalMargin: 14
    readonly property real verticalMargin: 8

    implicitWidth: capsule.width
    implicitHeight: capsule.height

    Item {
        id: capsule
        width: content.implicitWidth + 2 * osdView.horizontalMargin
        height: content.implicitHeight + 2 * osdView.verticalMargin
        Behavior on width { enabled: osdView.animateChanges; SpringMotion { } }
        Behavior on height { enabled: osdView.animateChanges; SpringMotion { } }

        // The shadow: black at 0.25 spread over a few rings below the capsule
        // (a blur effect would be compiled at run time).
        Repeater {
            model: 4
            Rectangle {
                required property int index
                x: -index * 2
                y: 2 - index * 2
                width: capsule.width + index * 4
                height: capsule.height + index * 4
                radius: height / 2
                color: Theme.black_(0.25 / 4)
            }
        }
        Rectangle {
            id: background
            anchors.fill: parent
            radius: height / 2
            color: Theme.ultraThinMaterial
            border.color: Theme.white_(0.08)
            border.width: 0.5
        }

        Item {
            id: content
            objectName: "osdContent"
            anchors.centerIn: parent
            implicitWidth: osdView.kind === OSDMessage.Volume ? volumeRow.implicitWidth
                         : osdView.kind === OSDMessage.Seek ? seekColumn.implicitWidth : textRow.implicitWidth
            implicitHeight: osdView.kind === OSDMessage.Volume ? volumeRow.implicitHeight
                          : osdView.kind === OSDMessage.Seek ? seekColumn.implicitHeight : textRow.implicitHeight

            Row {
                id: volumeRow
                objectName: "osdVolume"
                visible: osdView.kind === OSDMessage.Volume
                spacing: 8
                SymbolIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: osdView.message ? osdView.message.icon : ""
                    size: 14
                    color: Theme.white
                }
                Item {
                    objectName: "osdVolumeBar"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 80
                    height: 4
                    Rectangle { anchors.fill: parent; radius: 2; color: Theme.white_(0.15) }
                    Rectangle {
                        objectName: "osdVolumeFill"
                        width: Math.min(Math.max(80 * (osdView.message ? osdView.message.barFraction : 0), 2), 80)
                        height: parent.height
                        radius: 2
                        color: Theme.white
                    }
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 32
                    horizontalAlignment: Text.AlignRight
                    text: osdView.message ? osdView.message.percentText : ""
                    textFormat: Text.PlainText
                    font.family: Theme.systemFont
                    font.pixelSize: 12
                    font.weight: Font.Medium
                    color: Theme.white_(0.55)
                }
            }

            Column {
                id: seekColumn
                objectName: "osdSeek"
                visible: osdView.kind === OSDMessage.Seek
                spacing: 6
                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 3
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: osdView.message ? osdView.message.timeText : ""
                        textFormat: Text.PlainText
                        font.family: Theme.monospacedFont
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                        color: Theme.white
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "/"
                        font.family: Theme.systemFont
                        font.pixelSize: 12
                        color: Theme.white_(0.3)
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: osdView.message ? osdView.message.durationText : ""
                        textFormat: Text.PlainText
                        font.family: Theme.monospacedFont
                        font.pixelSize: 14
                        font.weight: Font.Medium
                        color: Theme.white_(0.4)
                    }
                }
                Item {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 120
                    height: 3
                    Rectangle { anchors.fill: parent; radius: 1.5; color: Theme.white_(0.15) }
                    Rectangle {
                        objectName: "osdSeekFill"
                        width: Math.min(Math.max(120 * (osdView.message ? osdView.message.barFraction : 0), 2), 120)
                        height: parent.height
                        radius: 1.5
                        color: Theme.white_(0.7)
                    }
                }
            }

            Row {
                id: textRow
                objectName: "osdText"
                visible: osdView.kind !== OSDMessage.Volume && osdView.kind !== OSDMessage.Seek
                spacing: 8
                SymbolIcon {
                    id: textIcon
                    anchors.verticalCenter: parent.verticalCenter
                    name: osdView.message ? osdView.message.icon : ""
                    size: 14
                    color: Theme.white
                }
                Text {
                    objectName: "osdTextLine"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, Math.max(0, osdView.maximumWidth - 2 * osdView.horizontalMargin
                                                              - textIcon.width - textRow.spacing))
                    elide: Text.ElideRight
                    text: osdView.message ? osdView.message.text : ""
                    textFormat: Text.PlainText
                    font.family: Theme.systemFont
                    font.pixelSize: 13
                    font.weight: Font.Medium
                    color: Theme.white_(0.9)
                }
            }
        }
    }
}
