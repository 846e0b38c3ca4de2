import QtQuick
import TavrelPlayer

// The shadow a DeferredDropShadow makes, with its settings: the rounded shape
// of its source (a Rectangle), blurred on the CPU once for each size, so that
// showing it compiles no effect shader. The loader sizes this item to the
// source; the shadow reaches beyond it by the blur.
Item {
    SoftShadowView {
        readonly property Item shape: parent.parent ? parent.parent.sourceItem : null
        objectName: "softShadow"
        cornerRadius: shape ? shape.radius : 0
        blurRadius: parent.parent ? parent.parent.radius : 0
        color: parent.parent ? parent.parent.color : "transparent"
        x: (parent.parent ? parent.parent.horizontalOffset : 0) - margin
        y: (parent.parent ? parent.parent.verticalOffset : 0) - margin
        width: parent.width + 2 * margin
        height: parent.height + 2 * margin
    }
}
