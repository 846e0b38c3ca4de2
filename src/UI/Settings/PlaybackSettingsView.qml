import QtQuick
import TavrelPlayer

SettingsForm {
    objectName: "playbackSettings"

    SettingsSection {
        header: "Audio"
        SliderRow {
            label: "Default Volume"; key: "defaultVolume"; defaultValue: 1.0
            from: 0.0; to: 1.0
            format: SettingsFormat.percentText
        }
    }
    SettingsSection {
        header: "Seeking"
        SliderRow {
            label: "Small Step"; key: "seekSmallStep"; defaultValue: 5.0
            from: 1.0; to: 30.0; step: 1.0
            format: SettingsFormat.wholeSecondsText
        }
        SliderRow {
            label: "Large Step"; key: "seekLargeStep"; defaultValue: 30.0
            from: 10.0; to: 120.0; step: 5.0
            format: SettingsFormat.wholeSecondsText
        }
    }
    SettingsSection {
        header: "Decoding"
        ToggleRow { label: "Hardware decoding (VA-API)"; key: "hardwareDecoding"; defaultValue: true }
    }
}
