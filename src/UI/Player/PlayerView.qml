import QtQuick
import QtQuick.Window
import TavrelPlayer

// The whole content of the player window: the video, and over it the layer
// the engine's state calls for, the title, the side-panel toggle, the
// on-screen messages; the side panel beside it.
Item {
    id: playerView

    property PlaybackEngine engine
    property AppDelegate appDelegate
    // Where the title may start: clear of the window buttons and the menus.
    property real titleLeadingInset: 78
    // The width left to the video beside the side panel.
    readonly property real playerAreaWidth: playerArea.width
    readonly property alias model: viewModel

    readonly property int stateKind: engine ? engine.state.kind : PlayerState.Idle
    readonly property bool isPlaybackState: stateKind === PlayerState.Playing || stateKind === PlayerState.Paused

    PlayerViewModel {
        id: viewModel
        engine: playerView.engine
        appDelegate: playerView.appDelegate
        window: playerView.Window.window
    }
    Component.onCompleted: viewModel.appear()
    Component.onDestruction: viewModel.disappear()

    // Files dropped anywhere on the window.
    DropArea {
        anchors.fill: parent
        keys: ["text/uri-list"]
        onDropped: (drop) => {
            if (viewModel.handleDrop(drop.urls))
                drop.accept(Qt.CopyAction)
        }
    }

    Item {
        id: playerArea
        objectName: "playerArea"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: parent.width - sidePanelSlot.width

        // The black under the video is the window's own: a rectangle here
        // would be drawn again under every frame.

        MPVVideoView {
            id: videoSurface
            objectName: "videoView"
            anchors.fill: parent
            engine: playerView.engine
            opacity: playerView.isPlaybackState ? 1 : 0
            enabled: playerView.isPlaybackState
            Accessible.name: "Video player"
        }

        // Below the title-bar strip: the area the layers offer their content.
        Item {
            id: safeArea
            anchors.fill: parent
            anchors.topMargin: Theme.titleStripHeight
        }

        // One layer for each state; the others stay hidden (and idle).
        Item {
            id: idleLayer
            objectName: "idleLayer"
            anchors.fill: parent
            visible: playerView.stateKind === PlayerState.Idle || playerView.stateKind === PlayerState.Stopped
            // Made when first shown: a player started with a file never shows it.
            BuiltWhenShown {
                x: safeArea.x
                y: safeArea.y
                width: safeArea.width
                height: safeArea.height
                sourceComponent: IdleView {
                    objectName: "idleView"
                    model: viewModel
                }
            }
        }

        Column {
            id: loadingLayer
            objectName: "loadingLayer"
            visible: playerView.stateKind === PlayerState.Loading
            anchors.centerIn: parent
            spacing: 8
            ProgressSpinner {
                objectName: "loadingSpinner"
                anchors.horizontalCenter: parent.horizontalCenter
                color: Theme.white
                running: loadingLayer.visible
            }
            Text {
                objectName: "loadingLabel"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Loading..."
                color: Theme.white
                font.family: Theme.systemFont
                font.pixelSize: 13
            }
        }

        Column {
            id: errorLayer
            objectName: "errorLayer"
            visible: playerView.stateKind === PlayerState.Error
            anchors.centerIn: parent
            spacing: 12
            SymbolIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "exclamationmark.triangle"
                size: Theme.largeTitleSize
                color: Theme.yellow
            }
            Text {
                objectName: "errorText"
                anchors.horizontalCenter: parent.horizontalCenter
                text: playerView.engine ? playerView.engine.state.message : ""
                textFormat: Text.PlainText
                color: Theme.white
                font.family: Theme.systemFont
                font.pixelSize: 13
            }
        }

        Item {
            id: imageLayer
            objectName: "imageLayer"
            anchors.fill: parent
            visible: playerView.stateKind === PlayerState.ViewingImage
            DisplayedImageView {
                id: imageViewer
                objectName: "imageViewer"
                anchors.fill: parent
                engine: playerView.engine
                Accessible.name: "Image viewer"
                MouseArea {
                    x: imageViewer.paintedRect.x
                    y: imageViewer.paintedRect.y
                    width: imageViewer.paintedRect.width
                    height: imageViewer.paintedRect.height
                    onClicked: viewModel.handleTap()
                }
            }
            TitleOverlay { anchors.fill: parent }
            SidebarToggle { anchors.fill: parent }
        }

        Item {
            id: playbackLayers
            objectName: "playbackLayers"
            anchors.fill: parent
            visible: playerView.isPlaybackState
            // Single clicks below the title-bar strip; a drag moves the window.
            MouseArea {
                objectName: "clickLayer"
                x: safeArea.x
                y: safeArea.y
                width: safeArea.width
                height: safeArea.height
                property point pressedAt
                property bool moved: false
                onPressed: (mouse) => { pressedAt = Qt.point(mouse.x, mouse.y); moved = false }
                onPositionChanged: (mouse) => {
                    if (!moved && pressed && Math.abs(mouse.x - pressedAt.x) + Math.abs(mouse.y - pressedAt.y) > 4) {
                        moved = true
                        if (playerView.Window.window)
                            playerView.Window.window.startSystemMove()
                    }
                }
                onClicked: if (!moved) viewModel.handleTap()
            }
            TitleOverlay { anchors.fill: parent }
            SidebarToggle { anchors.fill: parent }
            // The control bar's place.
            Item {
                objectName: "controlsOverlay"
                anchors.fill: parent
                opacity: viewModel.showControls ? 1 : 0
                enabled: viewModel.showControls
                visible: opacity > 0
                Behavior on opacity { NumberAnimation { duration: 300; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.easeInOut } }
                ControlBar {
                    objectName: "controlBar"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    height: implicitHeight
                    engine: playerView.engine
                    viewModel: viewModel
                }
            }
            OSDOverlay {
                x: safeArea.x + 12
                y: safeArea.y + 24
                osd: playerView.engine ? playerView.engine.osd : null
            }
        }
    }

    // The side panel lies here while a tab is open. It slides in from the
    // trailing edge and out to it: its leading edge follows the slot's, and
    // it stays, with the last tab, until the slot has closed.
    Item {
        id: sidePanelSlot
        objectName: "sidePanelSlot"
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: viewModel.sidebarTab !== PlayerViewModel.NoTab ? Theme.sidePanelWidth : 0
        clip: true
        Behavior on width {
            enabled: !viewModel.isTransitioningFullScreen
            NumberAnimation { duration: 250; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.easeInOut }
        }
        Loader {
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            active: viewModel.sidebarTab !== PlayerViewModel.NoTab || sidePanelSlot.width > 0
            // On its way out it takes no input.
            enabled: viewModel.sidebarTab !== PlayerViewModel.NoTab
            sourceComponent: SidePanel {
                engine: playerView.engine
                viewModel: playerView.model
            }
        }
    }

    // The shortcut guide lies over everything while it is shown. It fades in
    // and, however it is closed, out; fading out it takes no input, and it is
    // unloaded once gone.
    Item {
        id: shortcutGuideSlot
        objectName: "shortcutGuideSlot"
        anchors.fill: parent
        opacity: viewModel.showShortcutGuide ? 1 : 0
        visible: viewModel.showShortcutGuide || opacity > 0
        enabled: viewModel.showShortcutGuide
        Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.easeOut } }
        Loader {
            id: guideLoader
            anchors.fill: parent
            active: shortcutGuideSlot.visible
            sourceComponent: ShortcutGuide {
                engine: playerView.engine
                viewModel: playerView.model
            }
        }
    }

    component TitleOverlay: Item {
        opacity: viewModel.showControls ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 300; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.easeInOut } }
        Item {
            y: 1.5
            x: playerView.titleLeadingInset
            width: parent.width - playerView.titleLeadingInset - 44
            height: Theme.titleStripHeight
            Text {
                id: titleText
                objectName: "titleText"
                visible: playerView.stateKind === PlayerState.Playing || playerView.stateKind === PlayerState.Paused
                         || playerView.stateKind === PlayerState.ViewingImage
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, parent.width)
                text: playerView.engine ? playerView.engine.mediaTitle : ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.family: Theme.systemFont
                font.pixelSize: 13
                font.weight: Font.Medium
                color: Theme.white_(0.9)
                TapHandler { onTapped: viewModel.toggleInfoTab() }
            }
        }
    }

    component SidebarToggle: Item {
        opacity: viewModel.showControls ? 1 : 0
        enabled: viewModel.showControls
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 300; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.easeInOut } }
        PlayerControlButtonStyle {
            objectName: "sidebarToggle"
            anchors.right: parent.right
            anchors.rightMargin: 8
            y: 1.5
            width: 28
            height: 28
            accessibleName: "Sidebar"
            onClicked: viewModel.toggleSidePanel()
            SidebarSymbol {
                anchors.centerIn: parent
                size: 13
                color: Theme.white
                filled: viewModel.sidebarTab !== PlayerViewModel.NoTab
            }
        }
    }
}
