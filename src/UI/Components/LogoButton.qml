import QtQuick
import TavrelPlayer

// The logo of the idle screen: a click bounces it and shows one of five
// short messages under it for a moment.
Column {
    id: logo

    required property real size
    required property real cornerRadius

    property real rotationAngle: 0
    property real scaleFactor: 1.0
    property int tapCount: 0
    readonly property var messages: ["Rawr!", "Drop a video, I dare you", "Paws & Play", "Tavrel goes brrr",
                                     "Popcorn ready?"]
    property bool showMessage: false
    property string currentMessage: ""

    spacing: 6

    function tap() {
        tapCount += 1
        currentMessage = messages[tapCount % messages.length]
        bounce.stop()
        bounceScale.to = 1.15
        bounceRotation.to = Math.random() * 16 - 8
        bounce.start()
        after(200, function () {
            bounce.stop()
            back.start()
        })
        if (!showMessage) {
            showMessage = true
        }
        after(1500, function () { logo.showMessage = false })
    }

    // A plain delayed step: never cancelled, one per click.
    function after(ms, step) {
        const timer = delayed.createObject(logo, { interval: ms })
        timer.triggered.connect(function () {
            step()
            timer.destroy()
        })
        timer.start()
    }

    Component {
        id: delayed
        Timer { repeat: false }
    }

    ParallelAnimation {
        id: bounce
        SpringMotion { id: bounceScale; target: logo; property: "scaleFactor"; response: 0.3; damping: 0.4 }
        SpringMotion { id: bounceRotation; target: logo; property: "rotationAngle"; response: 0.3; damping: 0.4 }
    }
    ParallelAnimation {
        id: back
        SpringMotion { target: logo; property: "scaleFactor"; to: 1.0; response: 0.3; damping: 0.5 }
        SpringMotion { target: logo; property: "rotationAngle"; to: 0; response: 0.3; damping: 0.5 }
    }

    Item {
        id: mark
        objectName: "logoImage"
        anchors.horizontalCenter: parent.horizontalCenter
        width: logo.size
        height: logo.size
        scale: logo.scaleFactor
        rotation: logo.rotationAngle

        // The artwork is itself a rounded square; an exact clip would need an
        // effect compiled at run time, on the path to the first frame.
        Image {
            anchors.fill: parent
            source: "qrc:/qt/qml/TavrelPlayer/TavrelLogo.svg"
            sourceSize: Qt.size(logo.size * 2, logo.size * 2)
            fillMode: Image.PreserveAspectFit
            smooth: true
        }
        TapHandler {
            onTapped: logo.tap()
        }
    }

    Text {
        id: message
        objectName: "logoMessage"
        anchors.horizontalCenter: parent.horizontalCenter
        visible: logo.showMessage || opacity > 0
        opacity: logo.showMessage ? 1 : 0
        text: logo.currentMessage
        textFormat: Text.PlainText
        font.family: Theme.systemFont
        font.pixelSize: 11
        font.weight: Font.Medium
        color: Theme.white_(0.6)
        transform: Translate { y: logo.showMessage ? 0 : -6; Behavior on y { NumberAnimation { duration: 150 } } }
        Behavior on opacity {
            NumberAnimation {
                duration: logo.showMessage ? 150 : 300
                easing.type: Easing.BezierSpline
                easing.bezierCurve: logo.showMessage ? Theme.easeOut : Theme.easeIn
            }
        }
    }
}
