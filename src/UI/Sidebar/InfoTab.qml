import QtQuick
import QtQuick.Controls
import TavrelPlayer

// The facts of the loaded video: the file card, then the video and the audio
// cards when the file has such streams. The file name reveals the file.
Item {
    id: tab
    objectName: "infoTab"
    property PlaybackEngine engine
    property SidePanelModel panelModel
    readonly property var facts: panelModel.mediaFacts
    readonly property bool hasInfo: facts.filename !== undefined
    readonly property bool hasURL: engine && engine.currentURL.toString() !== ""

    NoMediaEmptyState {
        anchors.fill: parent
        visible: !tab.hasInfo
        icon: "film"
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        visible: tab.hasInfo
        contentHeight: cards.implicitHeight + 12
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: DarkScrollBar {}

        Column {
            id: cards
            width: scroller.width
            spacing: 10
            topPadding: 4

            Card {
                objectName: "fileCard"
                Column {
                    width: parent.width
                    spacing: 8
                    Caption { text: "Title" }
                    Item {
                        objectName: "revealButton"
                        width: parent.width
                        height: nameText.height
                        Text {
                            id: nameText
                            objectName: "fileName"
                            readonly property string fullName: tab.facts.filename !== undefined ? tab.facts.filename : ""
                            readonly property real room: parent.width - (revealSymbol.visible ? revealSymbol.width + 4 : 0)
                            width: Math.min(implicitWidth, room)
                            // Text elides only single lines in the middle:
                            // two lines keep the start and the end this way.
                            text: tab.panelModel.elideMiddle(fullName, font, room, 2)
                            textFormat: Text.PlainText
                            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                            maximumLineCount: 2
                            font.family: Theme.systemFont
                            font.pixelSize: 12
                            font.weight: Font.Medium
                            color: Theme.white_(0.9)
                        }
                        SymbolIcon {
                            id: revealSymbol
                            visible: tab.hasURL
                            anchors.left: nameText.right
                            anchors.leftMargin: 4
                            anchors.verticalCenter: nameText.verticalCenter
                            name: "arrow.up.forward.square"
                            size: 9
                            color: Theme.white_(0.3)
                        }
                        MouseArea {
                            anchors.fill: parent
                            enabled: tab.hasURL
                            onClicked: tab.panelModel.revealCurrentFile()
                        }
                    }
                    Row {
                        id: sizeAndFormat
                        visible: tab.facts.size !== undefined || tab.facts.format !== undefined
                        width: parent.width
                        spacing: 10
                        Column {
                            id: sizeColumn
                            visible: tab.facts.size !== undefined
                            spacing: 2
                            Caption { text: "Size" }
                            FactValue { objectName: "sizeValue"; text: tab.facts.size !== undefined ? tab.facts.size : "" }
                        }
                        Column {
                            visible: tab.facts.format !== undefined
                            spacing: 2
                            Caption { text: "Format" }
                            // A long list of format names wraps within the card.
                            FactValue {
                                objectName: "formatValue"
                                width: Math.min(implicitWidth, sizeAndFormat.width
                                                - (sizeColumn.visible ? sizeColumn.width + sizeAndFormat.spacing : 0))
                                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                                text: tab.facts.format !== undefined ? tab.facts.format : ""
                            }
                        }
                    }
                    Column {
                        visible: tab.facts.created !== undefined || tab.facts.modified !== undefined
                        width: parent.width
                        spacing: 4
                        topPadding: 2
                        DateLine { visible: tab.facts.created !== undefined; caption: "Created"; value: tab.facts.created !== undefined ? tab.facts.created : "" }
                        DateLine { visible: tab.facts.modified !== undefined; caption: "Modified"; value: tab.facts.modified !== undefined ? tab.facts.modified : "" }
                    }
                }
            }
            StreamCard { objectName: "videoCard"; icon: "film"; title: "Video"; rows: tab.facts.video }
            StreamCard { objectName: "audioCard"; icon: "waveform"; title: "Audio"; rows: tab.facts.audio }
        }
    }

    component Card: Item {
        default property alias content: inner.data
        width: cards.width
        height: inner.childrenRect.height + 20
        Rectangle {
            x: 10
            width: parent.width - 20
            height: parent.height
            radius: 8
            color: Theme.white_(0.06)
        }
        Item {
            id: inner
            x: 20
            y: 10
            width: parent.width - 40
        }
    }

    component Caption: Text {
        textFormat: Text.PlainText
        font.family: Theme.systemFont
        font.pixelSize: 10
        color: Theme.white_(0.35)
    }

    component FactValue: Text {
        textFormat: Text.PlainText
        font.family: Theme.monospacedFont
        font.pixelSize: 13
        font.weight: Font.DemiBold
        color: Theme.white_(0.85)
    }

    component DateLine: Row {
        id: dateLine
        property string caption
        property string value
        width: parent.width
        spacing: 4
        Caption { width: 52; text: dateLine.caption }
        Text {
            width: Math.min(implicitWidth, dateLine.width - 52 - dateLine.spacing)
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            text: dateLine.value
            textFormat: Text.PlainText
            font.family: Theme.systemFont
            font.pixelSize: 10
            color: Theme.white_(0.55)
        }
    }

    component StreamCard: Card {
        id: streamCard
        property string icon
        property string title
        property var rows
        visible: rows !== undefined
        Column {
            width: parent.width
            spacing: 6
            Row {
                spacing: 5
                bottomPadding: 2
                SymbolIcon { anchors.verticalCenter: parent.verticalCenter; name: streamCard.icon; size: 9; color: Theme.white_(0.5) }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: streamCard.title
                    textFormat: Text.PlainText
                    font.family: Theme.systemFont
                    font.pixelSize: 10
                    font.weight: Font.DemiBold
                    font.capitalization: Font.AllUppercase
                    color: Theme.white_(0.5)
                }
            }
            Repeater {
                model: streamCard.rows !== undefined ? streamCard.rows : []
                Item {
                    required property var modelData
                    objectName: "infoRow" + modelData.label
                    width: parent.width
                    height: Math.max(rowLabel.implicitHeight, rowValue.height)
                    Text {
                        id: rowLabel
                        text: modelData.label
                        textFormat: Text.PlainText
                        font.family: Theme.systemFont
                        font.pixelSize: 11
                        color: Theme.white_(0.4)
                    }
                    TextEdit {
                        id: rowValue
                        objectName: "value"
                        anchors.right: parent.right
                        width: Math.min(implicitWidth, parent.width - rowLabel.implicitWidth - 8)
                        horizontalAlignment: Text.AlignRight
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.WrapAtWordBoundaryOrAnywhere
                        text: modelData.value
                        textFormat: TextEdit.PlainText
                        font.family: Theme.monospacedFont
                        font.pixelSize: 11
                        color: Theme.white_(0.85)
                    }
                }
            }
        }
    }
}
