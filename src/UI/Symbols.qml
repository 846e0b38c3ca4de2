pragma Singleton
import QtQuick

// The symbol names the views use, each mapped once to its Material Icons
// ligature (drawn with Theme.symbolFont).
QtObject {
    readonly property var table: ({
        "speaker.wave.2.fill": "volume_up",
        "speaker.slash.fill": "volume_off",
        "arrow.right": "arrow_forward",
        "gauge.with.needle": "speed",
        "info.circle": "info_outline",
        "pause.fill": "pause",
        "play.fill": "play_arrow",
        "sidebar.right": "view_sidebar",
        "exclamationmark.triangle": "warning_amber",
        "folder": "folder_open",
        "list.bullet": "format_list_bulleted",
        "keyboard": "keyboard",
        "gear": "settings",
        "play.circle": "play_circle_outline",
        "paintbrush": "brush"
    })

    // The ligature of a symbol name; a name without an entry draws nothing.
    function glyph(name) {
        return table[name] !== undefined ? table[name] : ""
    }
}
