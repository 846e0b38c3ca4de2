import QtQuick
import TavrelPlayer

// The dark column beside the video: the tab strip, and below it the content
// of the chosen tab. Only the shown tab's content exists.
Item {
    id: panel
    objectName: "sidePanel"

    property PlaybackEngine engine
    property PlayerViewModel viewModel
    readonly property int selectedTab: viewModel ? viewModel.sidebarTab : PlayerViewModel.NoTab
    // The tab drawn: the chosen one, and once the panel is closed, while it
    // slides out, the last one chosen.
    property int lastTab: PlayerViewModel.NoTab
    readonly property int shownTab: selectedTab !== PlayerViewModel.NoTab ? selectedTab : lastTab
    onSelectedTabChanged: if (selectedTab !== PlayerViewModel.NoTab) lastTab = selectedTab
    Component.onCompleted: lastTab = selectedTab

    width: Theme.sidePanelWidth

    SidePanelModel {
        id: sharedModel
        engine: panel.engine
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.ultraThinMaterial
    }
    Rectangle {
        anchors.fill: parent
        color: Theme.black_(0.85)
    }
    // Presses anywhere on the panel stay with it: they never move the window
    // nor reach the video below. The wheel stays too.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onWheel: (wheel) => wheel.accepted = true
    }

    Column {
        anchors.fill: parent
        spacing: 0

        Item {
            id: header
            width: parent.width
            height: tabStrip.implicitHeight + 12
            WrappingHStack {
                id: tabStrip
                objectName: "tabStrip"
                spacing: 4
                availableWidth: Theme.sidePanelWidth - 20
                x: Math.round((parent.width - implicitWidth) / 2)
                y: 6
                width: implicitWidth
                height: implicitHeight
                TabButton { title: "Playlist"; icon: "list.bullet"; tab: PlayerViewModel.Playlist }
                TabButton { title: "Filters"; icon: "slider.horizontal.3"; tab: PlayerViewModel.Filters }
                TabButton { title: "Info"; icon: "info.circle"; tab: PlayerViewModel.Info }
                TabButton { title: "Bookmarks"; icon: "bookmark.fill"; tab: PlayerViewModel.Bookmarks }
                TabButton { title: "Tracks"; icon: "captions.bubble"; tab: PlayerViewModel.Tracks }
            }
        }

        Loader {
            id: content
            objectName: "tabContent"
            width: parent.width
            height: parent.height - header.height
            sourceComponent: {
                switch (panel.shownTab) {
                case PlayerViewModel.Playlist: return playlistTab
                case PlayerViewModel.Filters: return filtersTab
                case PlayerViewModel.Info: return infoTab
                case PlayerViewModel.Bookmarks: return bookmarksTab
                case PlayerViewModel.Tracks: return tracksTab
                default: return null
                }
            }
        }
    }

    Component { id: playlistTab; PlaylistTab { engine: panel.engine; panelModel: sharedModel } }
    Component { id: filtersTab; FiltersTab { engine: panel.engine; panelModel: sharedModel } }
    Component { id: infoTab; InfoTab { engine: panel.engine; panelModel: sharedModel } }
    Component { id: bookmarksTab; BookmarksTab { engine: panel.engine; panelModel: sharedModel } }
    Component { id: tracksTab; TracksTab { engine: panel.engine; panelModel: sharedModel } }

    component TabButton: Rectangle {
        id: button
        property string title
        property string icon
        property int tab
        readonly property bool selected: panel.shownTab === tab
        objectName: "tabButton" + title
        implicitWidth: label.implicitWidth + 20
        implicitHeight: label.implicitHeight + 10
        radius: 5
        color: selected ? Theme.white_(0.12) : "transparent"
        Row {
            id: label
            anchors.centerIn: parent
            spacing: 5
            SymbolIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: button.icon
                size: 10
                color: button.selected ? Theme.white : Theme.white_(0.45)
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: button.title
                textFormat: Text.PlainText
                font.family: Theme.systemFont
                font.pixelSize: 12
                font.weight: Font.Medium
                color: button.selected ? Theme.white : Theme.white_(0.45)
            }
        }
        MouseArea {
            anchors.fill: parent
            onClicked: panel.viewModel.sidebarTab = button.tab
        }
    }
}
