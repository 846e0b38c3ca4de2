pragma Singleton
import QtQuick
import TavrelPlayer

// The look of every view: colours, fonts, sizes and animation curves. Views
// take their constants from here and never repeat a literal of their own.
QtObject {
    // The dark system colours.
    readonly property color blue: "#0A84FF"
    readonly property color green: "#30D158"
    readonly property color red: "#FF453A"
    readonly property color orange: "#FF9F0A"
    readonly property color yellow: "#FFD60A"
    readonly property color accent: blue
    readonly property color black: "#000000"
    readonly property color white: "#FFFFFF"

    // White and black at an opacity, as the views name their colours.
    function white_(opacity) { return Qt.rgba(1, 1, 1, opacity) }
    function black_(opacity) { return Qt.rgba(0, 0, 0, opacity) }

    // A translucent dark fill where a material is asked for (no backdrop blur here).
    readonly property color ultraThinMaterial: Qt.rgba(0.16, 0.16, 0.17, 0.72)

    // Fonts: the system face and its monospaced companion. Sizes are points
    // (device-independent pixels).
    readonly property string systemFont: "Inter"
    readonly property string monospacedFont: "JetBrains Mono"
    readonly property string symbolFont: "Material Icons"
    readonly property int largeTitleSize: 26

    // The title-bar strip along the top of the player window.
    readonly property real titleStripHeight: 28
    // The side panel beside the video.
    readonly property real sidePanelWidth: 280

    // Animation curves as cubic Bezier splines (x1, y1, x2, y2, 1, 1).
    readonly property var easeInOut: [0.42, 0.0, 0.58, 1.0, 1.0, 1.0]
    readonly property var easeIn: [0.42, 0.0, 1.0, 1.0, 1.0, 1.0]
    readonly property var easeOut: [0.0, 0.0, 0.58, 1.0, 1.0, 1.0]
    // Springs by response and damping fraction: SpringMotion.

    // Windows and grouped forms (the settings window).
    readonly property color windowBackground: "#1E1E1E"
    readonly property color groupBackground: "#2A2A2C"
    readonly property color separator: white_(0.1)
    readonly property color label: white_(0.85)
    readonly property color secondaryLabel: white_(0.55)
    readonly property color quaternaryFill: white_(0.08)
    readonly property int bodySize: 13
    readonly property int footnoteSize: 11
    readonly property real formMargin: 20
    readonly property real formSpacing: 8
    readonly property real groupRadius: 8

    // Checkboxes, sliders and switches in the dark system look: a dark box or
    // track, the accent blue where they are on, a white knob.
    readonly property color controlFill: white_(0.1)
    readonly property color controlStroke: white_(0.25)
    readonly property color controlTrack: white_(0.2)
    readonly property color controlKnob: white
    readonly property real checkBoxSize: 14
    readonly property real checkBoxRadius: 3
    readonly property real sliderTrackHeight: 4
    readonly property real sliderKnobSize: 16
    readonly property real switchWidth: 36
    readonly property real switchHeight: 20
}
