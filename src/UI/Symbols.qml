pragma Singleton
import QtQuick

// The symbol names the views use, each mapped once to its Material Icons
// ligature (drawn with Theme.symbolFont).
QtObject {
    readonly property var table: ({
        "speaker.wave.1.fill": "volume_mute",
        "speaker.wave.2.fill": "volume_down",
        "speaker.wave.3.fill": "volume_up",
        "speaker.slash.fill": "volume_off",
        "arrow.right": "arrow_forward",
        "gauge.with.needle": "speed",
        "info.circle": "info_outline",
        "pause.fill": "pause",
        "play.fill": "play_arrow",
        "stop.fill": "stop",
        "xmark": "close",
        "sidebar.right": "view_sidebar",
        "exclamationmark.triangle": "warning_amber",
        "folder": "folder_open",
        "list.bullet": "format_list_bulleted",
        "keyboard": "keyboard",
        "slider.horizontal.3": "tune",
        "bookmark.fill": "bookmark",
        "captions.bubble": "closed_caption",
        "pip": "picture_in_picture_alt",
        "pip.fill": "picture_in_picture",
        "bookmark": "bookmark_border",
        "film": "movie",
        "waveform": "graphic_eq",
        "xmark": "close",
        "checkmark.circle.fill": "check_circle",
        "circle": "radio_button_unchecked",
        "plus.circle": "add_circle_outline",
        "info.circle.fill": "info",
        "arrow.up.forward.square": "open_in_new",
        "repeat": "repeat",
        "rectangle.expand.vertical": "fullscreen",
        "waveform.badge.plus": "graphic_eq",
        "gear": "settings",
        "play.circle": "play_circle_outline",
        "paintbrush": "brush"
    })

    // The ligature of a symbol name; a name without an entry draws nothing.
    function glyph(name) {
        return table[name] !== undefined ? table[name] : ""
    }
}
