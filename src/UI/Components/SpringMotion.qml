import QtQuick
import TavrelPlayer

// A number animation that moves like a spring of the given response and
// damping fraction (defaults: 0.3 s, 0.9).
NumberAnimation {
    property real response: 0.3
    property real damping: 0.9

    duration: Spring.durationMs(response, damping)
    easing.type: Spring.easingType(response, damping)
    easing.overshoot: Spring.overshoot(response, damping)
}
