import QtQuick
import Qt5Compat.GraphicalEffects

// The shadow a DeferredDropShadow makes, with its settings. In a file of its
// own, loaded by name, so that the effects module is loaded only with it.
DropShadow {
    source: parent ? parent.sourceItem : null
    radius: parent ? parent.radius : 0
    samples: parent ? parent.samples : 0
    color: parent ? parent.color : "transparent"
    horizontalOffset: parent ? parent.horizontalOffset : 0
    verticalOffset: parent ? parent.verticalOffset : 0
}
