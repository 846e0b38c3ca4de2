import QtQuick
import QtQuick.Controls
import TavrelPlayer

// The play list: every entry in play order, the current one marked. A click
// plays an entry, the remove button (shown under the pointer) deletes it, and
// a drag moves it to another place.
Item {
    id: tab
    objectName: "playlistTab"
    property PlaybackEngine engine
    property SidePanelModel panelModel
    readonly property PlaylistManager playlist: engine ? engine.playlist : null
    readonly property var items: playlist ? playlist.items : []
    readonly property real rowHeight: 40

    Column {
        anchors.fill: parent
        spacing: 0

        Item {
            width: parent.width
            height: countText.implicitHeight + 12
            Text {
                id: countText
                objectName: "playlistCount"
                x: 12
                y: 6
                text: tab.items.length + " items"
                textFormat: Text.PlainText
                font.family: Theme.systemFont
                font.pixelSize: 11
                color: Theme.white_(0.5)
            }
        }

        Column {
            objectName: "playlistEmptyState"
            visible: tab.items.length === 0
            width: parent.width
            Repeater {
                model: 5
                Row {
                    x: 8
                    width: parent.width - 16
                    height: 40
                    spacing: 8
                    opacity: 1 - 0.2 * index
                    Rectangle { anchors.verticalCenter: parent.verticalCenter; width: 16; height: 14; radius: 3; color: Theme.white_(0.07) }
                    Rectangle { anchors.verticalCenter: parent.verticalCenter; width: parent.width - 16 - 44 - 16; height: 14; radius: 3; color: Theme.white_(0.07) }
                    Rectangle { anchors.verticalCenter: parent.verticalCenter; width: 44; height: 14; radius: 3; color: Theme.white_(0.05) }
                }
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                topPadding: 12
                text: "No items"
                textFormat: Text.PlainText
                font.family: Theme.systemFont
                font.pixelSize: 11
                color: Theme.white_(0.15)
            }
        }

        ListView {
            id: list
            objectName: "playlistList"
            visible: tab.items.length > 0
            width: parent.width
            height: parent.height - countText.implicitHeight - 12
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            interactive: !dragState.active
            model: tab.items
            ScrollBar.vertical: DarkScrollBar {}

            QtObject {
                id: dragState
                property bool active: false
                property int from: -1
                property real y: 0
            }

            delegate: Item {
                id: row
                required property var modelData
                required property int index
                readonly property bool isPlaying: tab.playlist && tab.playlist.currentIndex === index
                objectName: "playlistRow" + index
                width: list.width
                height: tab.rowHeight
                z: dragState.active && dragState.from === index ? 1 : 0

                Rectangle {
                    id: rowBackground
                    x: 8
                    y: 2
                    width: parent.width - 16
                    height: parent.height - 4
                    radius: 4
                    color: row.isPlaying ? Theme.white_(0.1) : "transparent"
                    transform: Translate { y: dragState.active && dragState.from === row.index ? dragState.y : 0 }

                    Item {
                        id: marker
                        x: 0
                        width: 14
                        height: parent.height
                        SymbolIcon {
                            anchors.centerIn: parent
                            visible: row.isPlaying
                            name: "speaker.wave.2.fill"
                            size: 9
                            color: Theme.blue
                        }
                        Text {
                            objectName: "rowNumber"
                            anchors.centerIn: parent
                            visible: !row.isPlaying
                            text: String(row.index + 1)
                            textFormat: Text.PlainText
                            font.family: Theme.monospacedFont
                            font.pixelSize: 10
                            color: Theme.white_(0.35)
                        }
                    }
                    Text {
                        objectName: "rowTitle"
                        anchors.verticalCenter: parent.verticalCenter
                        x: 22
                        width: parent.width - x - 8 - durationText.width - (removeButton.visible ? 24 : 0)
                        text: row.modelData.title
                        textFormat: Text.PlainText
                        elide: Text.ElideMiddle
                        maximumLineCount: 1
                        font.family: Theme.systemFont
                        font.pixelSize: 12
                        color: row.isPlaying ? Theme.white : Theme.white_(0.8)
                    }
                    Text {
                        id: durationText
                        objectName: "rowDuration"
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.right: removeButton.visible ? removeButton.left : parent.right
                        anchors.rightMargin: removeButton.visible ? 4 : 0
                        text: tab.panelModel.formatDuration(row.modelData.duration)
                        textFormat: Text.PlainText
                        font.family: Theme.monospacedFont
                        font.pixelSize: 10
                        color: Theme.white_(0.35)
                    }
                    MouseArea {
                        id: rowArea
                        anchors.fill: parent
                        hoverEnabled: true
                        property real pressY: 0
                        // Set once the press has become a drag: its release
                        // is a drop, not a click.
                        property bool dragged: false
                        // The area moves with the dragged row, so the pointer
                        // is read in the row's own place, which stays put.
                        function rowY(mouse) { return mapToItem(row, mouse.x, mouse.y).y }
                        onPressed: (mouse) => {
                            pressY = rowY(mouse)
                            dragged = false
                        }
                        onPositionChanged: (mouse) => {
                            if (!pressed)
                                return
                            const moved = rowY(mouse) - pressY
                            if (!dragged && Math.abs(moved) > 6) {
                                dragged = true
                                dragState.from = row.index
                                dragState.active = true
                            }
                            if (dragged)
                                dragState.y = moved
                        }
                        onReleased: {
                            if (!dragged)
                                return
                            // The place the row was dropped at, counted in the
                            // list before the move.
                            const target = Math.max(0, Math.min(tab.items.length - 1,
                                Math.round(row.index + dragState.y / tab.rowHeight)))
                            const destination = target > row.index ? target + 1 : target
                            const from = row.index
                            dragState.active = false
                            dragState.y = 0
                            if (target !== from)
                                tab.playlist.move([from], destination)
                        }
                        onCanceled: {
                            dragState.active = false
                            dragState.y = 0
                        }
                        onClicked: if (!dragged) tab.playlist.playItem(row.index)
                    }
                    RemoveButton {
                        id: removeButton
                        objectName: "rowRemove"
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.right: parent.right
                        glyphOpacity: 0.3
                        visible: rowArea.containsMouse || hovered.hovered
                        HoverHandler { id: hovered }
                        onClicked: tab.playlist.remove([row.index])
                    }
                }
            }
        }
    }
}
