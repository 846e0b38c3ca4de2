import QtQuick
import TavrelPlayer

// An indeterminate progress spinner: twelve spokes round a centre, fading
// behind the brightest one as it goes round once a second.
Item {
    id: spinner

    property color color: Theme.white
    property bool running: visible

    implicitWidth: 32
    implicitHeight: 32

    Item {
        id: spokes
        anchors.fill: parent
        Repeater {
            model: 12
            Rectangle {
                required property int index
                x: (spinner.width - width) / 2
                width: Math.max(2, spinner.width / 12)
                height: spinner.height * 0.28
                radius: width / 2
                color: spinner.color
                // The spoke just behind the leading one is the brightest of the tail.
                opacity: 1 - 0.85 * ((12 - index) % 12) / 11
                transform: Rotation { origin.x: width / 2; origin.y: spinner.height / 2; angle: index * 30 }
            }
        }
        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 1000
            loops: Animation.Infinite
            running: spinner.running
        }
    }
}
