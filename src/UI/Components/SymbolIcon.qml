import QtQuick
import TavrelPlayer

// A symbol by the symbol's name, drawn from the symbol font.
Text {
    property string name
    property real size: 13

    text: Symbols.glyph(name)
    font.family: Theme.symbolFont
    font.pixelSize: size
    textFormat: Text.PlainText
    verticalAlignment: Text.AlignVCenter
    horizontalAlignment: Text.AlignHCenter
}
