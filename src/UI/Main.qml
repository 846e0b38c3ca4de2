import QtQuick
import QtQuick.Controls
import QtQuick.Window
import TavrelPlayer

// The player window: frameless and black, the video filling it, a title strip
// with the window buttons and the menus along its top edge.
Window {
    id: playerWindow

    required property PlaybackEngine engine
    required property AppDelegate appDelegate
    // Built the first time it is asked for, then kept: closing it only hides
    // it, so that it comes back as it was left. Null until then.
    readonly property Window settingsWindow: settingsLoader.item

    function buildSettingsWindow() {
        settingsLoader.active = true
        return settingsLoader.item
    }
    function showSettings() {
        buildSettingsWindow().showSettings()
    }

    width: 960
    height: 540
    minimumWidth: 480
    minimumHeight: 270
    flags: Qt.Window | Qt.FramelessWindowHint
    color: "black"
    title: "TavrelPlayer"
    visible: true

    // Dragging the background moves the window; its borders resize it.
    MouseArea {
        id: chrome
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton
        cursorShape: {
            const edges = playerWindow.appDelegate.resizeEdgesAt(mouseX, mouseY, width, height)
            if (edges === (Qt.LeftEdge | Qt.TopEdge) || edges === (Qt.RightEdge | Qt.BottomEdge))
                return Qt.SizeFDiagCursor
            if (edges === (Qt.RightEdge | Qt.TopEdge) || edges === (Qt.LeftEdge | Qt.BottomEdge))
                return Qt.SizeBDiagCursor
            if (edges & (Qt.LeftEdge | Qt.RightEdge))
                return Qt.SizeHorCursor
            if (edges & (Qt.TopEdge | Qt.BottomEdge))
                return Qt.SizeVerCursor
            return Qt.ArrowCursor
        }
        onPressed: (mouse) => {
            const edges = playerWindow.appDelegate.resizeEdgesAt(mouse.x, mouse.y, width, height)
            if (edges !== 0)
                playerWindow.startSystemResize(edges)
            else
                playerWindow.startSystemMove()
        }
    }

    PlayerView {
        id: playerView
        objectName: "playerView"
        anchors.fill: parent
        engine: playerWindow.engine
        appDelegate: playerWindow.appDelegate
        titleLeadingInset: titleStrip.occupiedWidth + 16
    }

    // Over the player area only: the side panel's tab strip stays clear of it.
    TitleStrip {
        id: titleStrip
        anchors.left: parent.left
        anchors.top: parent.top
        width: playerView.playerAreaWidth
        visible: !playerWindow.engine.windowState.isFullscreen
        window: playerWindow
        recentFiles: playerWindow.appDelegate.recentFiles
        onOpenRequested: playerWindow.appDelegate.openFile()
        onFullScreenRequested: playerWindow.appDelegate.toggleFullScreen(playerWindow)
        onSettingsRequested: playerWindow.showSettings()
    }

    Shortcut {
        sequence: "Ctrl+O"
        context: Qt.ApplicationShortcut
        onActivated: playerWindow.appDelegate.openFile()
    }
    Shortcut {
        sequence: "Ctrl+F"
        context: Qt.ApplicationShortcut
        onActivated: playerWindow.appDelegate.toggleFullScreen(null)
    }
    Shortcut {
        sequence: "Ctrl+,"
        context: Qt.ApplicationShortcut
        onActivated: playerWindow.showSettings()
    }
    Shortcut {
        sequence: "Ctrl+Q"
        context: Qt.ApplicationShortcut
        onActivated: Qt.quit()
    }

    Loader {
        id: settingsLoader
        active: false
        sourceComponent: SettingsWindow {
            engine: playerWindow.engine
        }
    }
}
