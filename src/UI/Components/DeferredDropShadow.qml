import QtQuick

// A drop shadow of `sourceItem`, made the first time it shows and kept from then
// on. Making a drop shadow loads the effects module and bakes its blur
// shader, which takes several MB that stay taken; a shadow of something that
// shows only under the pointer need not cost that in a player nobody points at.
BuiltWhenShown {
    property Item sourceItem
    property real radius
    property int samples
    property color color
    property real horizontalOffset
    property real verticalOffset

    objectName: "deferredShadow"
    source: "DropShadowEffect.qml"
}
