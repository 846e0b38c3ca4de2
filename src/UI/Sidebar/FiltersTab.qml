import QtQuick
import QtQuick.Controls
import TavrelPlayer

// The picture and sound adjustments of the open file: the five filters, the
// rotation, the audio delay, and one reset for all of them.
Item {
    id: tab
    objectName: "filtersTab"
    property PlaybackEngine engine
    property SidePanelModel panelModel
    readonly property bool hasMedia: engine && (engine.state.kind === PlayerState.Playing
                                                || engine.state.kind === PlayerState.Paused)
    readonly property int rotation: engine ? engine.videoRotation : 0

    NoMediaEmptyState {
        anchors.fill: parent
        visible: !tab.hasMedia
        icon: "slider.horizontal.3"
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        visible: tab.hasMedia
        contentHeight: controls.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: DarkScrollBar {}

        Column {
            id: controls
            width: scroller.width
            spacing: 0

            SectionHeader { text: "Filters" }
            Repeater {
                // By count: a change of a value keeps the rows (and a slider
                // being dragged) in place.
                model: tab.panelModel.filterRows.length
                Item {
                    id: filterRow
                    required property int index
                    readonly property var modelData: tab.panelModel.filterRows[index]
                    objectName: "filterRow" + index
                    width: controls.width
                    height: 26
                    Row {
                        x: 12
                        width: parent.width - 24
                        height: parent.height
                        spacing: 6
                        DarkCheckBox {
                            id: toggle
                            objectName: "filterToggle"
                            anchors.verticalCenter: parent.verticalCenter
                            padding: 0
                            checked: filterRow.modelData.isEnabled
                            onToggled: tab.panelModel.setFilterEnabled(filterRow.index, checked)
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 60
                            text: filterRow.modelData.name
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.family: Theme.systemFont
                            font.pixelSize: 11
                            color: Theme.white_(0.8)
                        }
                        DarkSlider {
                            objectName: "filterSlider"
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width - toggle.width - 60 - 36 - 18
                            from: filterRow.modelData.minValue
                            to: filterRow.modelData.maxValue
                            value: filterRow.modelData.value
                            onMoved: tab.panelModel.setFilterValue(filterRow.index, value)
                        }
                        Text {
                            objectName: "filterValue"
                            anchors.verticalCenter: parent.verticalCenter
                            width: 36
                            horizontalAlignment: Text.AlignRight
                            text: filterRow.modelData.valueText
                            textFormat: Text.PlainText
                            font.family: Theme.monospacedFont
                            font.pixelSize: 10
                            color: Theme.white_(0.4)
                        }
                    }
                }
            }
            Divider { topPadding: 8; bottomPadding: 8 }
            SectionHeader { text: "Rotation" }
            Item {
                width: controls.width
                height: rotationRow.implicitHeight + 6
                Row {
                    id: rotationRow
                    x: 12
                    width: parent.width - 24
                    spacing: 6
                    Text {
                        objectName: "rotationText"
                        anchors.verticalCenter: parent.verticalCenter
                        width: 36
                        horizontalAlignment: Text.AlignRight
                        text: tab.rotation + "°"
                        textFormat: Text.PlainText
                        font.family: Theme.monospacedFont
                        font.pixelSize: 11
                        color: Theme.white_(0.5)
                    }
                    Item { width: parent.width - 36 - minus.width - plus.width - resetRotation.width - 24; height: 1 }
                    SmallButton { id: minus; objectName: "rotateLeft"; text: "\u221290"; onClicked: tab.panelModel.rotate(-90) }
                    SmallButton { id: plus; objectName: "rotateRight"; text: "+90"; onClicked: tab.panelModel.rotate(90) }
                    SmallButton {
                        id: resetRotation
                        objectName: "resetRotation"
                        text: "Reset"
                        enabled: tab.rotation !== 0
                        onClicked: tab.panelModel.resetRotation()
                    }
                }
            }
            Divider { topPadding: 8; bottomPadding: 8 }
            SectionHeader { text: "Audio Sync" }
            Item {
                width: controls.width
                height: delayRow.implicitHeight + 8
                Row {
                    id: delayRow
                    x: 12
                    width: parent.width - 24
                    spacing: 8
                    Text {
                        objectName: "audioDelayText"
                        anchors.verticalCenter: parent.verticalCenter
                        width: 52
                        horizontalAlignment: Text.AlignRight
                        text: tab.panelModel.audioDelayText
                        textFormat: Text.PlainText
                        font.family: Theme.monospacedFont
                        font.pixelSize: 11
                        color: Theme.white_(0.5)
                    }
                    DarkSlider {
                        objectName: "audioDelaySlider"
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 52 - resetDelay.width - 16
                        from: -5
                        to: 5
                        stepSize: 0.05
                        snapMode: Slider.SnapAlways
                        value: tab.panelModel.audioDelay
                        onMoved: tab.panelModel.setAudioDelay(value)
                    }
                    SmallButton {
                        id: resetDelay
                        objectName: "resetAudioDelay"
                        text: "Reset"
                        enabled: tab.panelModel.audioDelay !== 0
                        onClicked: tab.panelModel.setAudioDelay(0)
                    }
                }
            }
            Divider { topPadding: 4; bottomPadding: 4 }
            Item {
                width: controls.width
                height: resetAll.height + 12
                Rectangle {
                    id: resetAll
                    objectName: "resetAll"
                    readonly property bool active: tab.panelModel.hasAnyAdjustment
                    x: 10
                    y: 6
                    width: parent.width - 20
                    height: resetAllText.implicitHeight + 12
                    radius: 6
                    color: active ? Theme.white_(0.1) : Theme.white_(0.04)
                    enabled: active
                    Text {
                        id: resetAllText
                        anchors.centerIn: parent
                        text: "Reset All"
                        textFormat: Text.PlainText
                        font.family: Theme.systemFont
                        font.pixelSize: 11
                        font.weight: Font.Medium
                        color: resetAll.active ? Theme.white_(0.85) : Theme.white_(0.25)
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: tab.panelModel.resetAll()
                    }
                }
            }
            Item {
                width: controls.width
                height: footnote.height + 10
                Rectangle {
                    id: footnote
                    objectName: "footnote"
                    x: 10
                    width: parent.width - 20
                    height: footnoteRow.implicitHeight + 14
                    radius: 6
                    color: Qt.rgba(Theme.blue.r, Theme.blue.g, Theme.blue.b, 0.08)
                    border.width: 0.5
                    border.color: Qt.rgba(Theme.blue.r, Theme.blue.g, Theme.blue.b, 0.15)
                    Row {
                        id: footnoteRow
                        x: 10
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 7
                        SymbolIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "info.circle.fill"
                            size: 11
                            color: Qt.rgba(Theme.blue.r, Theme.blue.g, Theme.blue.b, 0.7)
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Adjustments are saved per file"
                            textFormat: Text.PlainText
                            font.family: Theme.systemFont
                            font.pixelSize: 11
                            color: Theme.white_(0.55)
                        }
                    }
                }
            }
        }
    }

    component Divider: Item {
        property real topPadding: 8
        property real bottomPadding: 8
        width: controls.width
        height: topPadding + bottomPadding + 1
        Rectangle {
            y: parent.topPadding
            width: parent.width
            height: 1
            color: Theme.white_(0.3 * 0.35)
        }
    }

    component SmallButton: Rectangle {
        id: small
        property alias text: label.text
        signal clicked()
        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
        implicitWidth: label.implicitWidth + 16
        implicitHeight: label.implicitHeight + 6
        width: implicitWidth
        height: implicitHeight
        radius: 5
        color: Theme.white_(small.enabled ? 0.14 : 0.06)
        Text {
            id: label
            anchors.centerIn: parent
            textFormat: Text.PlainText
            font.family: Theme.systemFont
            font.pixelSize: 11
            color: Theme.white_(small.enabled ? 0.85 : 0.3)
        }
        MouseArea {
            anchors.fill: parent
            onClicked: small.clicked()
        }
    }
}
