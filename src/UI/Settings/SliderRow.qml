import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TavrelPlayer

// A label, a slider bound to one numeric setting and the value's text in a
// frame of width 40. A slider with a step snaps to multiples of the step
// counted from its lower bound; one without moves continuously.
Item {
    id: row

    property alias label: labelText.text
    property alias key: setting.key
    property alias defaultValue: setting.defaultValue
    property real from: 0
    property real to: 1
    property real step: 0
    // The value text of a stored value.
    property var format: function (v) { return "" }
    readonly property alias setting: setting
    readonly property alias slider: slider
    readonly property string valueText: format(setting.value)

    width: parent ? parent.width : 0
    implicitHeight: 36

    StoredSetting {
        id: setting
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        spacing: Theme.formSpacing

        Text {
            id: labelText
            font.family: Theme.systemFont
            font.pixelSize: Theme.bodySize
            color: Theme.label
        }
        DarkSlider {
            id: slider
            objectName: "slider_" + setting.key
            Layout.fillWidth: true
            from: row.from
            to: row.to
            stepSize: row.step
            snapMode: row.step > 0 ? Slider.SnapAlways : Slider.NoSnap
            value: setting.value
            // Only a move by the user is stored.
            onMoved: setting.value = SettingsFormat.snapped(value, row.from, row.to, row.step)
        }
        Text {
            objectName: "valueText_" + setting.key
            Layout.preferredWidth: 40
            horizontalAlignment: Text.AlignHCenter
            text: row.valueText
            font.family: Theme.monospacedFont
            font.pixelSize: Theme.footnoteSize
            color: Theme.secondaryLabel
        }
    }
}
