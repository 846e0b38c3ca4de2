import QtQuick
import QtQuick.Controls
import TavrelPlayer

// The reference card of the player's keys over a dimmed window. A click on
// the dimmed area or the close button closes it; the player view fades it.
Item {
    id: guide
    objectName: "shortcutGuide"
    property PlaybackEngine engine
    property PlayerViewModel viewModel
    readonly property int columns: guideModel.columnCount(width)

    ShortcutGuideModel { id: guideModel }

    function dismiss() {
        viewModel.showShortcutGuide = false
    }

    Rectangle {
        objectName: "guideBackdrop"
        anchors.fill: parent
        color: Theme.black_(0.7)
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            onClicked: guide.dismiss()
            onWheel: (wheel) => wheel.accepted = true
        }
    }

    Rectangle {
        id: card
        objectName: "guidePanel"
        width: Math.min(620, guide.width - 48)
        height: Math.min(560, guide.height - 48, header.height + 1 + grid.implicitHeight + 40)
        anchors.centerIn: parent
        radius: 14
        color: Qt.rgba(0.13, 0.13, 0.13, 1)
        border.width: 0.5
        border.color: Theme.white_(0.12)
        clip: true
        // Clicks on the card stay with it.
        MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons }

        Item {
            id: header
            width: parent.width
            height: headerRow.implicitHeight + 34
            Row {
                id: headerRow
                x: 24
                y: 20
                spacing: 8
                SymbolIcon { anchors.verticalCenter: parent.verticalCenter; name: "keyboard"; size: 14; color: Theme.orange }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Keyboard Shortcuts"
                    textFormat: Text.PlainText
                    font.family: Theme.systemFont
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    color: Theme.white
                }
            }
            Rectangle {
                objectName: "guideClose"
                anchors.right: parent.right
                anchors.rightMargin: 24
                anchors.verticalCenter: headerRow.verticalCenter
                width: 22
                height: 22
                radius: 11
                color: Theme.white_(0.1)
                SymbolIcon { anchors.centerIn: parent; name: "xmark"; size: 10; font.weight: Font.Bold; color: Theme.white_(0.5) }
                MouseArea { anchors.fill: parent; onClicked: guide.dismiss() }
            }
        }
        Rectangle {
            id: divider
            anchors.top: header.bottom
            width: parent.width
            height: 1
            color: Theme.white_(0.08 + 0.1)
        }
        Flickable {
            id: scroller
            anchors.top: divider.bottom
            anchors.bottom: parent.bottom
            width: parent.width
            contentHeight: grid.implicitHeight + 40
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: DarkScrollBar {}
            Grid {
                id: grid
                objectName: "guideGrid"
                x: 24
                y: 20
                columns: guide.columns
                columnSpacing: 24
                rowSpacing: 24
                readonly property real cellWidth: (scroller.width - 48 - (columns - 1) * 24) / columns
                // The key caps' frame of each column, from the widest caps of its categories.
                property int sectionsBuilt: 0
                readonly property var keyFrameWidths: {
                    void sectionsBuilt
                    const widest = []
                    for (let i = 0; i < sections.count; ++i) {
                        const section = sections.itemAt(i)
                        widest.push(section ? section.widestCaps : 0)
                    }
                    return guideModel.keyFrameWidths(widest, columns)
                }
                Repeater {
                    id: sections
                    model: guideModel.categories
                    onItemAdded: grid.sectionsBuilt++
                    Column {
                        id: section
                        required property var modelData
                        required property int index
                        objectName: "guideCategory" + index
                        width: grid.cellWidth
                        spacing: 8
                        property int rowsBuilt: 0
                        readonly property real widestCaps: {
                            void rowsBuilt
                            let widest = 0
                            for (let i = 0; i < rows.count; ++i) {
                                const row = rows.itemAt(i)
                                if (row)
                                    widest = Math.max(widest, row.capsWidth)
                            }
                            return widest
                        }
                        Row {
                            spacing: 6
                            SymbolIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                name: section.modelData.icon
                                size: 10
                                font.weight: Font.DemiBold
                                color: Qt.rgba(Theme.orange.r, Theme.orange.g, Theme.orange.b, 0.8)
                            }
                            Text {
                                objectName: "categoryTitle"
                                anchors.verticalCenter: parent.verticalCenter
                                text: section.modelData.title
                                textFormat: Text.PlainText
                                font.family: Theme.systemFont
                                font.pixelSize: 11
                                font.weight: Font.DemiBold
                                font.capitalization: Font.AllUppercase
                                font.letterSpacing: 0.5
                                color: Theme.white_(0.5)
                            }
                        }
                        Column {
                            spacing: 2
                            width: parent.width
                            Repeater {
                                id: rows
                                model: section.modelData.items
                                onItemAdded: section.rowsBuilt++
                                Row {
                                    required property var modelData
                                    readonly property real capsWidth: caps.implicitWidth
                                    topPadding: 3
                                    bottomPadding: 3
                                    Item {
                                        width: grid.keyFrameWidths[section.index % grid.columns]
                                        height: caps.implicitHeight
                                        Row {
                                            id: caps
                                            spacing: 3
                                            Repeater {
                                                model: modelData.keys
                                                Rectangle {
                                                    required property string modelData
                                                    objectName: "keyCap"
                                                    width: capText.implicitWidth + 12
                                                    height: capText.implicitHeight + 5
                                                    radius: 4
                                                    color: Theme.white_(0.1)
                                                    border.width: 0.5
                                                    border.color: Theme.white_(0.08)
                                                    Text {
                                                        id: capText
                                                        anchors.centerIn: parent
                                                        text: modelData
                                                        textFormat: Text.PlainText
                                                        font.family: Theme.systemFont
                                                        font.pixelSize: 11
                                                        font.weight: Font.Medium
                                                        color: Theme.white_(0.9)
                                                    }
                                                }
                                            }
                                        }
                                    }
                                    Text {
                                        objectName: "shortcutLabel"
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: modelData.label
                                        textFormat: Text.PlainText
                                        maximumLineCount: 1
                                        font.family: Theme.systemFont
                                        font.pixelSize: 12
                                        color: Theme.white_(0.7)
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
