import QtQuick
import TavrelPlayer

// The current time and the total time side by side: "01:15 / 1:02:05".
Text {
    property real currentTime
    property real duration

    text: ControlMath.formatTime(currentTime) + " / " + ControlMath.formatTime(duration)
    textFormat: Text.PlainText
    font.family: Theme.monospacedFont
    font.pixelSize: 11
    color: Theme.white_(0.9)
}
