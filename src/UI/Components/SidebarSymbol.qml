import QtQuick
import TavrelPlayer

// The side-panel symbol: a window's outline with a pane along its trailing
// edge; in the filled variant the pane is filled. Its strokes do not overlap,
// so that the symbol dims evenly under an opacity.
Item {
    id: symbol

    // The point size of the text the symbol stands for.
    property real size: 13
    property color color: Theme.white
    property bool filled: false
    readonly property real stroke: Math.max(1, Math.round(size * 0.115 * 2) / 2)

    implicitWidth: Math.round(size * 1.3)
    implicitHeight: Math.round(size * 1.08)
    width: implicitWidth
    height: implicitHeight

    Rectangle {
        id: outline
        anchors.fill: parent
        radius: Math.round(symbol.size * 0.23)
        color: "transparent"
        border.width: symbol.stroke
        border.color: symbol.color
    }
    // Its trailing edge on a whole pixel, where the pane's fill starts.
    Rectangle {
        id: divider
        x: Math.round(symbol.width * 0.66) - symbol.stroke
        y: symbol.stroke
        width: symbol.stroke
        height: symbol.height - 2 * symbol.stroke
        color: symbol.color
    }
    // The pane: the inside of the outline right of the divider.
    Item {
        objectName: "sidebarSymbolPane"
        visible: symbol.filled
        x: divider.x + divider.width
        y: symbol.stroke
        width: symbol.width - symbol.stroke - x
        height: divider.height
        clip: true
        Rectangle {
            x: symbol.stroke - parent.x
            width: symbol.width - 2 * symbol.stroke
            height: parent.height
            radius: Math.max(0, outline.radius - symbol.stroke)
            color: symbol.color
        }
    }
}
