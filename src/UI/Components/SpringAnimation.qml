import QtQuick
import TavrelPlayer

// A number animation that moves like a spring of the given response and
// damping fraction (defaults: 0.3 s, 0.9).
NumberAnimation {
    property real response: 0.3
    property real damping: 0.9

    duration: Theme.springDuration(response, damping)
    easing.type: Easing.BezierSpline
    easing.bezierCurve: Theme.springCurve(response, damping)
}
