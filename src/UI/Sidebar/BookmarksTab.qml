import QtQuick
import QtQuick.Controls
import TavrelPlayer

// The bookmarks of the open file by time, each with its thumbnail: a click
// jumps there, the remove button deletes one, "Clear All" deletes them all.
Item {
    id: tab
    objectName: "bookmarksTab"
    property PlaybackEngine engine
    property SidePanelModel panelModel
    // Recomputed whenever the bookmarks or the open file change.
    readonly property var rows: {
        if (!engine)
            return []
        engine.bookmarks.bookmarks
        engine.currentURL
        return panelModel.currentBookmarks()
    }

    Column {
        anchors.fill: parent
        spacing: 0

        Item {
            width: parent.width
            height: countText.implicitHeight + 12
            Text {
                id: countText
                objectName: "bookmarkCount"
                x: 12
                y: 6
                text: tab.rows.length + " bookmarks"
                textFormat: Text.PlainText
                font.family: Theme.systemFont
                font.pixelSize: 11
                color: Theme.white_(0.5)
            }
            Text {
                objectName: "clearAll"
                visible: tab.rows.length > 0
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: countText.verticalCenter
                text: "Clear All"
                textFormat: Text.PlainText
                font.family: Theme.systemFont
                font.pixelSize: 10
                color: Theme.white_(0.4)
                MouseArea { anchors.fill: parent; onClicked: tab.panelModel.removeAllBookmarks() }
            }
        }

        Item {
            objectName: "bookmarksEmptyState"
            visible: tab.rows.length === 0
            width: parent.width
            height: parent.height - countText.implicitHeight - 12
            Column {
                anchors.centerIn: parent
                spacing: 8
                SymbolIcon { anchors.horizontalCenter: parent.horizontalCenter; name: "bookmark"; size: 24; color: Theme.white_(0.15) }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "No bookmarks"
                    textFormat: Text.PlainText
                    font.family: Theme.systemFont
                    font.pixelSize: 12
                    color: Theme.white_(0.25)
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Press B to add"
                    textFormat: Text.PlainText
                    font.family: Theme.systemFont
                    font.pixelSize: 11
                    color: Theme.white_(0.15)
                }
            }
        }

        ListView {
            id: list
            objectName: "bookmarksList"
            visible: tab.rows.length > 0
            width: parent.width
            height: parent.height - countText.implicitHeight - 12
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: tab.rows
            ScrollBar.vertical: DarkScrollBar {}
            delegate: Item {
                id: row
                required property var modelData
                required property int index
                objectName: "bookmarkRow" + index
                width: list.width
                height: 50
                MouseArea { anchors.fill: parent; onClicked: tab.panelModel.jumpToBookmark(row.modelData.time) }
                Item {
                    id: thumb
                    x: 8
                    anchors.verticalCenter: parent.verticalCenter
                    width: 64
                    height: 36
                    Rectangle {
                        anchors.fill: parent
                        visible: picture.status !== Image.Ready
                        radius: 4
                        color: Theme.white_(0.08)
                        SymbolIcon { anchors.centerIn: parent; name: "bookmark.fill"; size: 10; color: Theme.white_(0.2) }
                    }
                    Image {
                        id: picture
                        objectName: "thumbnail"
                        anchors.fill: parent
                        visible: status === Image.Ready
                        cache: false
                        asynchronous: false
                        fillMode: Image.PreserveAspectCrop
                        sourceSize: Qt.size(128, 72)
                        source: row.modelData.hasThumbnail ? "image://bookmarks/" + row.modelData.id + "?thumb" : ""
                    }
                    Rectangle {
                        anchors.fill: parent
                        visible: picture.visible
                        radius: 4
                        color: "transparent"
                        border.width: 0.5
                        border.color: Theme.white_(0.1)
                    }
                }
                Text {
                    objectName: "bookmarkTime"
                    x: thumb.x + thumb.width + 8
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.modelData.timeText
                    textFormat: Text.PlainText
                    font.family: Theme.monospacedFont
                    font.pixelSize: 11
                    font.weight: Font.Medium
                    color: Qt.rgba(Theme.orange.r, Theme.orange.g, Theme.orange.b, 0.9)
                }
                RemoveButton {
                    objectName: "bookmarkRemove"
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    glyphOpacity: 0.3
                    onClicked: tab.panelModel.removeBookmark(row.modelData.id)
                }
            }
        }
    }
}
