import QtQuick

// A drop shadow of `sourceItem`, a Rectangle (its size and corner radius give
// the shape), made the first time it shows and kept from then on: a shadow of
// something that shows only under the pointer costs nothing until then.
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
