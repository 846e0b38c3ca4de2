import QtQuick
import TavrelPlayer

// What the player area shows while nothing is loaded: the logo, the name, how
// to open a file, Open File and Playlist, the shortcut guide's link and the
// version.
Item {
    id: idle

    required property PlayerViewModel model
    // Shown after a leading "v" when set.
    property string version: Qt.application.version

    readonly property bool compact: height < 360 || width < 400

    Column {
        id: block
        objectName: "idleBlock"
        anchors.horizontalCenter: parent.horizontalCenter
        y: Math.max(0, ((versionLine.visible ? versionLine.y : idle.height) - height) / 2)
        spacing: 0

        LogoButton {
            id: logo
            objectName: "logoButton"
            anchors.horizontalCenter: parent.horizontalCenter
            size: idle.compact ? 56 : 96
            cornerRadius: idle.compact ? 14 : 22
        }

        Item { width: 1; height: idle.compact ? 6 : 10 }
        // The name, filled from white at the top to white at 0.4 at the bottom
        // (painted once into an image: no effect to compile at run time). The
        // canvas is one line of the font high, the baseline at its ascent.
        Canvas {
            id: productName
            objectName: "productName"
            anchors.horizontalCenter: parent.horizontalCenter
            readonly property font nameFont: Qt.font({ family: Theme.systemFont, pixelSize: idle.compact ? 16 : 20,
                                                       weight: Font.Bold })
            TextMetrics { id: metrics; font: productName.nameFont; text: "TavrelPlayer" }
            FontMetrics { id: lineMetrics; font: productName.nameFont }
            width: Math.ceil(metrics.advanceWidth) + 2
            height: Math.ceil(lineMetrics.height)
            onWidthChanged: requestPaint()
            onHeightChanged: requestPaint()
            onNameFontChanged: requestPaint()
            onPaint: {
                const ctx = getContext("2d")
                ctx.reset()
                const gradient = ctx.createLinearGradient(0, 0, 0, height)
                gradient.addColorStop(0, Theme.white)
                gradient.addColorStop(1, Theme.white_(0.4))
                ctx.fillStyle = gradient
                ctx.font = "bold " + nameFont.pixelSize + "px \"" + Theme.systemFont + "\""
                ctx.textBaseline = "alphabetic"
                ctx.fillText("TavrelPlayer", 1, Math.round(lineMetrics.ascent))
            }
        }

        Item { width: 1; height: idle.compact ? 4 : 6 }
        Text {
            objectName: "idleHint"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Drop a video file here  \u00b7  " + idle.model.keyText("\u2318O")
            textFormat: Text.PlainText
            font.family: Theme.systemFont
            font.pixelSize: 11
            color: Theme.white_(0.3)
        }

        Item { width: 1; height: idle.compact ? 14 : 24 }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 12
            PillButton {
                objectName: "openFileButton"
                icon: "folder"
                label: "Open File"
                onClicked: idle.model.openFile()
            }
            PillButton {
                objectName: "playlistButton"
                icon: "list.bullet"
                label: "Playlist"
                onClicked: idle.model.togglePlaylistTab()
            }
        }

        Item { width: 1; height: idle.compact ? 8 : 14 }
        Item {
            id: shortcutsLink
            objectName: "shortcutsLink"
            anchors.horizontalCenter: parent.horizontalCenter
            width: linkRow.implicitWidth
            height: linkRow.implicitHeight
            Row {
                id: linkRow
                spacing: 5
                SymbolIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "keyboard"
                    size: 10
                    color: Theme.white_(0.4)
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Keyboard Shortcuts"
                    font.family: Theme.systemFont
                    font.pixelSize: 11
                    color: Theme.white_(0.4)
                }
            }
            TapHandler { onTapped: idle.model.showShortcutGuide = true }
        }
    }

    Text {
        id: versionLine
        objectName: "versionLine"
        visible: idle.version.length > 0
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 12
        text: "v" + idle.version
        textFormat: Text.PlainText
        font.family: Theme.systemFont
        font.pixelSize: 10
        color: Theme.white_(0.15)
    }
}
