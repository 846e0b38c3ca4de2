import QtQuick
import TavrelPlayer

SettingsForm {
    objectName: "appearanceSettings"

    SettingsSection {
        header: "Control Bar"
        SliderRow {
            label: "Opacity"; key: "controlBarOpacity"; defaultValue: 0.8
            from: 0.3; to: 1.0
            format: SettingsFormat.percentText
        }
        SliderRow {
            label: "Auto-hide Delay"; key: "controlsAutoHideDelay"; defaultValue: 3.0
            from: 1.0; to: 10.0; step: 0.5
            format: SettingsFormat.oneDecimalText
        }
    }
    SettingsSection {
        header: "OSD"
        SliderRow {
            label: "Display Duration"; key: "osdDuration"; defaultValue: 1.5
            from: 0.5; to: 5.0; step: 0.5
            format: SettingsFormat.oneDecimalText
        }
    }
}
