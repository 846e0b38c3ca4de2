import QtQuick
import TavrelPlayer

// The on-screen message in the top-leading corner: shown at once, removed
// with an ease-out fade and shrink, a change of message springs the capsule.
Item {
    id: overlay
    objectName: "osdOverlay"

    property OSDManager osd
    // The message drawn: the last one set, kept while it fades out.
    property var shownMessage: null

    width: view.implicitWidth
    height: view.implicitHeight
    transformOrigin: Item.TopLeft
    visible: opacity > 0
    opacity: 0
    scale: 0.85
    enabled: false

    function sync() {
        if (osd && osd.hasMessage) {
            hide.stop()
            shownMessage = osd.currentMessage
            opacity = 1
            scale = 1
        } else if (opacity > 0) {
            hide.start()
        }
    }
    Component.onCompleted: sync()

    Connections {
        target: overlay.osd
        function onCurrentMessageChanged() { overlay.sync() }
    }

    ParallelAnimation {
        id: hide
        NumberAnimation { target: overlay; property: "opacity"; to: 0; duration: 300; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.easeOut }
        NumberAnimation { target: overlay; property: "scale"; to: 0.85; duration: 300; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.easeOut }
    }

    OSDView {
        id: view
        message: overlay.shownMessage
        animateChanges: overlay.opacity === 1
        // Clear of the far edge by the margin the overlay keeps from the near one.
        maximumWidth: overlay.parent ? Math.max(0, overlay.parent.width - 2 * overlay.x) : Infinity
    }
}
