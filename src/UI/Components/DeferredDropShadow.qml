import QtQuick
import Qt5Compat.GraphicalEffects

// A drop shadow of `source`, made the first time it shows and kept from then
// on. Making a drop shadow bakes its blur shader at once, which takes several
// MB that stay taken; a shadow of something that shows only under the
// pointer need not cost that in a player nobody points at.
Item {
    id: shadow

    property Item source
    property real radius
    property int samples
    property color color
    property real horizontalOffset
    property real verticalOffset

    function build() {
        if (visible)
            loader.active = true
    }
    Component.onCompleted: build()
    onVisibleChanged: build()

    Loader {
        id: loader
        objectName: "deferredShadow"
        anchors.fill: parent
        active: false
        sourceComponent: DropShadow {
            source: shadow.source
            radius: shadow.radius
            samples: shadow.samples
            color: shadow.color
            horizontalOffset: shadow.horizontalOffset
            verticalOffset: shadow.verticalOffset
        }
    }
}
