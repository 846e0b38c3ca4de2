import QtQuick
import QtQuick.Controls
import QtQuick.Window
import TavrelPlayer

// The subtitle and audio tracks of the playing file: choose one of each (or
// no subtitle), remove an added subtitle file, add subtitle files.
Item {
    id: tab
    objectName: "tracksTab"
    property PlaybackEngine engine
    property SidePanelModel panelModel
    readonly property TrackManager tracks: engine ? engine.tracks : null
    readonly property bool hasMedia: engine && (engine.state.kind === PlayerState.Playing
                                                || engine.state.kind === PlayerState.Paused)
    readonly property var subtitles: tracks ? tracks.subtitleTracks : []
    readonly property var internalSubtitles: subtitles.filter(t => !t.isExternal)
    readonly property var externalSubtitles: subtitles.filter(t => t.isExternal)
    readonly property var audio: tracks ? tracks.audioTracks : []

    NoMediaEmptyState {
        anchors.fill: parent
        visible: !tab.hasMedia
        icon: "captions.bubble"
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        visible: tab.hasMedia
        contentHeight: column.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: DarkScrollBar {}

        Column {
            id: column
            width: scroller.width
            spacing: 0

            SectionHeader { text: "Subtitles" }
            NoTracksLine { visible: tab.subtitles.length === 0; text: "No subtitle tracks" }
            TrackRow {
                objectName: "subtitleOff"
                visible: tab.subtitles.length > 0
                label: "Off"
                selected: tab.tracks && tab.tracks.currentSubtitleID === 0
                onActivated: tab.engine.setSubtitleTrack(0)
            }
            GroupHeader { visible: tab.internalSubtitles.length > 0; title: "Internal" }
            Repeater {
                model: tab.internalSubtitles
                TrackRow {
                    required property var modelData
                    objectName: "subtitleRow" + modelData.id
                    label: modelData.label
                    detail: tab.panelModel.trackDetail(modelData)
                    selected: tab.tracks.currentSubtitleID === modelData.id
                    onActivated: tab.engine.setSubtitleTrack(modelData.id)
                }
            }
            GroupHeader { visible: tab.externalSubtitles.length > 0; title: "External" }
            Repeater {
                model: tab.externalSubtitles
                TrackRow {
                    required property var modelData
                    objectName: "externalSubtitleRow" + modelData.id
                    label: modelData.label
                    detail: tab.panelModel.trackDetail(modelData)
                    selected: tab.tracks.currentSubtitleID === modelData.id
                    removable: true
                    onActivated: tab.engine.setSubtitleTrack(modelData.id)
                    onRemoved: tab.panelModel.removeSubtitle(modelData.id)
                }
            }
            Item {
                objectName: "addSubtitleButton"
                width: column.width
                height: addRow.implicitHeight + 12
                Row {
                    id: addRow
                    x: 12
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 6
                    SymbolIcon { anchors.verticalCenter: parent.verticalCenter; name: "plus.circle"; size: 11; color: Theme.white_(0.5) }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Add Subtitle File..."
                        textFormat: Text.PlainText
                        font.family: Theme.systemFont
                        font.pixelSize: 11
                        font.weight: Font.Medium
                        color: Theme.white_(0.5)
                    }
                }
                MouseArea { anchors.fill: parent; onClicked: tab.panelModel.addSubtitleFiles() }
            }
            Divider {}
            SectionHeader { text: "Audio" }
            NoTracksLine { visible: tab.audio.length === 0; text: "No audio tracks" }
            Repeater {
                model: tab.audio
                TrackRow {
                    required property var modelData
                    objectName: "audioRow" + modelData.id
                    label: modelData.label
                    detail: tab.panelModel.trackDetail(modelData)
                    selected: tab.tracks.currentAudioID === modelData.id
                    onActivated: tab.panelModel.selectAudioTrack(modelData.id)
                }
            }
            Divider {}
            Item {
                width: column.width
                height: hintRow.implicitHeight + 10
                Row {
                    id: hintRow
                    x: 12
                    spacing: 7
                    SymbolIcon { anchors.verticalCenter: parent.verticalCenter; name: "keyboard"; size: 11; color: Theme.white_(0.35) }
                    Text {
                        objectName: "keyHint"
                        anchors.verticalCenter: parent.verticalCenter
                        text: tab.panelModel.keyText("J \u2014 cycle subtitle  |  \u21E7J \u2014 cycle audio")
                        textFormat: Text.PlainText
                        font.family: Theme.systemFont
                        font.pixelSize: 11
                        color: Theme.white_(0.4)
                    }
                }
            }
        }
    }

    component NoTracksLine: Item {
        property alias text: line.text
        width: column.width
        height: visible ? line.implicitHeight + 8 : 0
        Text {
            id: line
            x: 12
            textFormat: Text.PlainText
            font.family: Theme.systemFont
            font.pixelSize: 11
            color: Theme.white_(0.35)
        }
    }

    component GroupHeader: Item {
        id: groupHeader
        property string title
        // A rule of one device pixel, but never thinner than half a point: a
        // thinner rectangle is not drawn at all on a display of scale 1.
        readonly property real hairline: Math.max(0.5, 1 / Screen.devicePixelRatio)
        readonly property real ruleWidth: (width - 24 - groupTitle.implicitWidth - 12) / 2
        objectName: "groupHeader"
        width: column.width
        height: visible ? groupTitle.implicitHeight + 8 : 0
        Rectangle {
            objectName: "hairline"
            x: 12
            y: Math.floor((groupHeader.height - height) / 2)
            width: groupHeader.ruleWidth
            height: groupHeader.hairline
            color: Theme.white_(0.15)
        }
        Text {
            id: groupTitle
            anchors.centerIn: parent
            text: groupHeader.title
            textFormat: Text.PlainText
            font.family: Theme.systemFont
            font.pixelSize: 9
            font.weight: Font.DemiBold
            font.capitalization: Font.AllUppercase
            color: Theme.white_(0.3)
        }
        Rectangle {
            objectName: "hairline"
            x: groupHeader.width - 12 - width
            y: Math.floor((groupHeader.height - height) / 2)
            width: groupHeader.ruleWidth
            height: groupHeader.hairline
            color: Theme.white_(0.15)
        }
    }

    component Divider: Item {
        width: column.width
        height: 17
        Rectangle { y: 8; width: parent.width; height: 1; color: Theme.white_(0.3 * 0.35) }
    }

    component TrackRow: Rectangle {
        id: trackRow
        property string label
        property string detail
        property bool selected: false
        property bool removable: false
        signal activated()
        signal removed()
        width: column.width
        height: visible ? Math.max(labels.implicitHeight, 20) + 10 : 0
        color: selected ? Theme.white_(0.06) : "transparent"
        MouseArea { anchors.fill: parent; onClicked: trackRow.activated() }
        Row {
            x: 12
            width: parent.width - 24
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            SymbolIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: trackRow.selected ? "checkmark.circle.fill" : "circle"
                size: 12
                color: trackRow.selected ? Theme.blue : Theme.white_(0.25)
            }
            Column {
                id: labels
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 12 - 16 - (badge.visible ? badge.width + 8 : 0) - (remove.visible ? 28 : 0)
                spacing: 1
                Text {
                    objectName: "trackLabel"
                    width: parent.width
                    text: trackRow.label
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.family: Theme.systemFont
                    font.pixelSize: 12
                    color: trackRow.selected ? Theme.white : Theme.white_(0.75)
                }
                Text {
                    objectName: "trackDetail"
                    visible: trackRow.detail.length > 0
                    width: parent.width
                    text: trackRow.detail
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.family: Theme.systemFont
                    font.pixelSize: 10
                    color: Theme.white_(0.35)
                }
            }
            Rectangle {
                id: badge
                objectName: "activeBadge"
                visible: trackRow.selected
                anchors.verticalCenter: parent.verticalCenter
                width: badgeText.implicitWidth + 10
                height: badgeText.implicitHeight + 4
                radius: 3
                color: Qt.rgba(Theme.blue.r, Theme.blue.g, Theme.blue.b, 0.15)
                Text {
                    id: badgeText
                    anchors.centerIn: parent
                    text: "Active"
                    textFormat: Text.PlainText
                    font.family: Theme.systemFont
                    font.pixelSize: 9
                    font.weight: Font.Medium
                    color: Theme.blue
                }
            }
            RemoveButton {
                id: remove
                objectName: "removeSubtitle"
                visible: trackRow.removable
                anchors.verticalCenter: parent.verticalCenter
                glyphOpacity: 0.35
                onClicked: trackRow.removed()
            }
        }
    }
}
