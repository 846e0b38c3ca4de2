import QtQuick
import TavrelPlayer

// The mute button, its speaker following the level, and the level bar that
// a click or a drag sets (and that unmutes).
Row {
    id: slider

    property real volume
    property bool isMuted
    signal volumeRequested(real volume)
    signal mutedRequested(bool muted)

    spacing: 4

    PlayerControlButtonStyle {
        objectName: "muteButton"
        anchors.verticalCenter: parent.verticalCenter
        width: 20
        height: 20
        accessibleName: slider.isMuted ? "Unmute" : "Mute"
        Accessible.description: ControlMath.volumeValueText(slider.volume)
        onClicked: slider.mutedRequested(!slider.isMuted)
        SymbolIcon {
            objectName: "volumeIcon"
            anchors.centerIn: parent
            property string symbol: ControlMath.volumeIcon(slider.volume, slider.isMuted)
            name: symbol
            size: 12
            color: Theme.white
        }
    }

    Item {
        objectName: "volumeBar"
        anchors.verticalCenter: parent.verticalCenter
        width: 70
        height: 20
        Rectangle {
            width: parent.width
            height: 4
            y: 8
            radius: 2
            color: Theme.white_(0.2)
        }
        Rectangle {
            objectName: "volumeLevel"
            width: Math.max((slider.isMuted ? 0 : slider.volume) * parent.width, 0) || 0
            height: 4
            y: 8
            radius: 2
            color: Theme.white
        }
        MouseArea {
            anchors.fill: parent
            preventStealing: true
            function apply(x) {
                if (slider.isMuted)
                    slider.mutedRequested(false)
                slider.volumeRequested(ControlMath.fractionAt(x, width))
            }
            onPressed: (mouse) => apply(mouse.x)
            onPositionChanged: (mouse) => apply(mouse.x)
        }
    }
}
