import QtQuick
import QtQuick.Layouts
import TavrelPlayer

// The strip along the bottom of the player: the seek bar over one row of
// play/pause, the time, the status buttons that have something to say, the
// volume and picture in picture. The status buttons open and close their
// side-panel tab.
Item {
    id: controlBar

    property PlaybackEngine engine
    // The holder of the open side-panel tab (the player view's model).
    property PlayerViewModel viewModel
    readonly property alias model: barModel

    implicitHeight: column.implicitHeight + 24

    ControlBarModel {
        id: barModel
        engine: controlBar.engine
    }

    function toggleTab(tab) {
        if (!viewModel)
            return
        viewModel.sidebarTab = viewModel.sidebarTab === tab ? PlayerViewModel.NoTab : tab
    }

    NonDraggableArea { anchors.fill: parent }

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.0; color: "transparent" }
            GradientStop { position: 0.5; color: Theme.black_(0.6) }
            GradientStop { position: 1.0; color: Theme.black_(0.8) }
        }
    }

    Column {
        id: column
        x: 16
        y: 12
        width: parent.width - 32
        spacing: 8

        SeekBar {
            id: seekBar
            objectName: "seekBar"
            width: parent.width
            progress: barModel.progress
            duration: barModel.duration
            loopA: barModel.loopA
            loopB: barModel.loopB
            bookmarkTimes: barModel.bookmarkTimes
            thumbnailGenerator: controlBar.engine ? controlBar.engine.thumbnails : null
            onSeekRequested: (t) => barModel.seek(t)
            onScrubBegan: barModel.scrubBegan()
            onScrubbed: (t) => barModel.scrub(t)
        }

        RowLayout {
            id: buttonRow
            objectName: "buttonRow"
            width: parent.width
            spacing: 12

            PlayerControlButtonStyle {
                objectName: "playPauseButton"
                Layout.preferredWidth: 28
                Layout.preferredHeight: 28
                accessibleName: barModel.isPlaying ? "Pause" : "Play"
                onClicked: barModel.playPause()
                SymbolIcon {
                    anchors.centerIn: parent
                    name: barModel.isPlaying ? "pause.fill" : "play.fill"
                    size: 16
                    color: Theme.white
                }
            }

            TimeLabel {
                objectName: "timeLabel"
                currentTime: barModel.currentTime
                duration: barModel.duration
            }

            Item { Layout.fillWidth: true }

            PlayerControlButtonStyle {
                objectName: "rateButton"
                visible: barModel.showsRate
                Layout.preferredWidth: rateText.implicitWidth + 12
                Layout.preferredHeight: rateText.implicitHeight + 4
                accessibleName: "Playback rate " + barModel.rateText
                onClicked: barModel.cyclePlaybackRate()
                Rectangle {
                    anchors.fill: parent
                    radius: 4
                    color: Theme.white_(0.15)
                }
                Text {
                    id: rateText
                    objectName: "rateText"
                    anchors.centerIn: parent
                    text: barModel.rateText
                    textFormat: Text.PlainText
                    font.family: Theme.monospacedFont
                    font.pixelSize: 11
                    font.weight: Font.Medium
                    color: Theme.white_(0.8)
                }
            }

            StatusButton {
                objectName: "adjustmentsButton"
                visible: barModel.hasActiveAdjustments
                symbol: "slider.horizontal.3"
                symbolColor: Theme.blue
                accessibleName: "Adjustments active"
                onClicked: controlBar.toggleTab(PlayerViewModel.Filters)
                Rectangle {
                    objectName: "adjustmentsDot"
                    x: 24 - 5 + 1
                    y: 1
                    width: 5
                    height: 5
                    radius: 2.5
                    color: Theme.blue
                }
            }

            StatusButton {
                objectName: "bookmarksButton"
                visible: barModel.bookmarkTimes.length > 0
                symbol: "bookmark.fill"
                symbolColor: Theme.orange
                accessibleName: "Bookmarks"
                onClicked: controlBar.toggleTab(PlayerViewModel.Bookmarks)
            }

            StatusButton {
                objectName: "tracksButton"
                visible: barModel.showsTracks
                symbol: "captions.bubble"
                symbolColor: barModel.subtitleOn ? Theme.blue : Theme.white_(0.6)
                accessibleName: "Track selection"
                onClicked: controlBar.toggleTab(PlayerViewModel.Tracks)
            }

            StatusButton {
                objectName: "playlistButton"
                visible: barModel.showsPlaylist
                symbol: "list.bullet"
                symbolColor: Theme.blue
                accessibleName: "Playlist active"
                onClicked: controlBar.toggleTab(PlayerViewModel.Playlist)
            }

            VolumeSlider {
                objectName: "volumeSlider"
                volume: controlBar.engine ? controlBar.engine.volume : 0
                isMuted: controlBar.engine ? controlBar.engine.isMuted : false
                onVolumeRequested: (v) => { if (controlBar.engine) controlBar.engine.volume = v }
                onMutedRequested: (m) => { if (controlBar.engine) controlBar.engine.isMuted = m }
            }

            // Shown once picture in picture can be entered; an engine
            // without it shows no button.
            StatusButton {
                objectName: "pipButton"
                readonly property var pip: controlBar.engine ? controlBar.engine.pip : undefined
                visible: pip ? pip.isPossible : false
                symbol: pip && pip.isActive ? "pip.fill" : "pip"
                symbolColor: pip && pip.isActive ? Theme.accent : Theme.white
                accessibleName: "PiP"
                onClicked: if (pip) pip.togglePiP()
            }
        }
    }

    component StatusButton: PlayerControlButtonStyle {
        property string symbol
        property color symbolColor
        Layout.preferredWidth: 24
        Layout.preferredHeight: 24
        SymbolIcon {
            anchors.centerIn: parent
            name: parent.parent.symbol
            size: 11
            color: parent.parent.symbolColor
        }
    }
}
