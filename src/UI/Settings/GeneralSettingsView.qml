import QtQuick
import TavrelPlayer

SettingsForm {
    objectName: "generalSettings"

    SettingsSection {
        header: "Playback Behavior"
        ToggleRow { label: "Resume playback from last position"; key: "resumePlayback"; defaultValue: true }
        ToggleRow { label: "Auto-play when opening a file"; key: "autoPlayOnOpen"; defaultValue: true }
        ToggleRow { label: "Prevent sleep during playback"; key: "preventSleep"; defaultValue: true }
    }
}
