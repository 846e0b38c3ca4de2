import QtQuick
import QtQuick.Controls

// The 28 pt strip along the top of the frameless player window: close,
// minimise and maximise at the leading edge, then the menus.
Item {
    id: strip
    objectName: "titleStrip"

    required property Window window
    // File ▸ Open Recent: entries() rows and open(url).
    property QtObject recentFiles: null
    signal openRequested()
    signal fullScreenRequested()
    signal settingsRequested()

    height: 28
    // The width the buttons and menus take from the leading edge.
    readonly property real occupiedWidth: menuBar.x + menuBar.width

    // Keeps the buttons and menus readable over a bright picture.
    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.0; color: "#99000000" }
            GradientStop { position: 1.0; color: "#00000000" }
        }
    }

    Row {
        id: windowButtons
        anchors.left: parent.left
        anchors.leftMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8

        WindowButton {
            objectName: "closeButton"
            color: "#FF5F57"
            onClicked: strip.window.close()
        }
        WindowButton {
            objectName: "minimizeButton"
            color: "#FEBC2E"
            onClicked: strip.window.showMinimized()
        }
        WindowButton {
            objectName: "maximizeButton"
            color: "#28C840"
            onClicked: strip.window.visibility === Window.Maximized ? strip.window.showNormal()
                                                                    : strip.window.showMaximized()
        }
    }

    MenuBar {
        id: menuBar
        anchors.left: windowButtons.right
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        height: strip.height
        background: null

        delegate: MenuBarItem {
            id: menuBarItem
            height: strip.height
            contentItem: Text {
                text: menuBarItem.text
                color: menuBarItem.highlighted ? "white" : "#D0D0D0"
                font.pixelSize: 13
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle {
                color: menuBarItem.highlighted ? "#33FFFFFF" : "transparent"
                radius: 4
            }

            // Escape closes the open menu the way a click on its title does.
            Shortcut {
                sequence: "Escape"
                enabled: menuBarItem.menu !== null && menuBarItem.menu.visible
                onActivated: menuBarItem.triggered()
            }
        }

        TitleMenu {
            title: qsTr("File")
            MenuCommand {
                text: qsTr("Open...")
                shortcutText: "Ctrl+O"
                onTriggered: strip.openRequested()
            }
            Menu {
                id: recentMenu
                objectName: "openRecentMenu"
                title: qsTr("Open Recent")
                // Rebuilt from the history each time it opens.
                onAboutToShow: rebuild()

                function rebuild() {
                    recentItems.model = strip.recentFiles ? strip.recentFiles.entries() : []
                }

                function take(item) {
                    for (let i = 0; i < count; ++i) {
                        if (itemAt(i) === item) {
                            takeItem(i)
                            return
                        }
                    }
                }

                Instantiator {
                    id: recentItems
                    model: []
                    delegate: MenuItem {
                        id: recentItem
                        required property var modelData
                        text: modelData.title
                        enabled: modelData.enabled
                        contentItem: Text {
                            text: recentItem.text
                            textFormat: Text.PlainText
                            elide: Text.ElideMiddle
                            color: recentItem.enabled ? "black" : "gray"
                            leftPadding: 8
                            verticalAlignment: Text.AlignVCenter
                        }
                        onTriggered: strip.recentFiles.open(modelData.url)
                    }
                    onObjectAdded: (index, object) => recentMenu.insertItem(index, object)
                    onObjectRemoved: (index, object) => recentMenu.take(object)
                }
            }
            MenuSeparator {}
            MenuCommand {
                text: qsTr("Settings...")
                shortcutText: "Ctrl+,"
                onTriggered: strip.settingsRequested()
            }
            MenuCommand {
                text: qsTr("Quit")
                shortcutText: "Ctrl+Q"
                onTriggered: Qt.quit()
            }
        }
        TitleMenu {
            title: qsTr("View")
            MenuCommand {
                text: qsTr("Toggle Full Screen")
                shortcutText: "Ctrl+F"
                onTriggered: strip.fullScreenRequested()
            }
        }
    }
}
