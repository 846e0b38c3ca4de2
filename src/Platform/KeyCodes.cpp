#include "Platform/KeyCodes.h"

#include <array>
#include <utility>

#include <QKeyEvent>

namespace KeyCodes {

namespace {

// Linux input event codes (the scan code is the code + 8) against the virtual
// key code of the key at the same place. Keys that a PC keyboard has and the
// ANSI layout lacks take the code their counterpart has there: Insert is Help,
// Num Lock is the keypad's Clear, Print, Scroll Lock and Pause are F13 to F15,
// the ISO key beside the left Shift is the ISO section key, the JIS keys are
// the JIS codes. Left Ctrl is the command key, Super the control key.
constexpr std::pair<std::uint16_t, std::uint16_t> kPositions[] = {
    {1, 53},    // Esc
    {2, 18},    // 1
    {3, 19},    // 2
    {4, 20},    // 3
    {5, 21},    // 4
    {6, 23},    // 5
    {7, 22},    // 6
    {8, 26},    // 7
    {9, 28},    // 8
    {10, 25},   // 9
    {11, 29},   // 0
    {12, 27},   // -
    {13, 24},   // =
    {14, 51},   // Backspace
    {15, 48},   // Tab
    {16, 12},   // Q
    {17, 13},   // W
    {18, 14},   // E
    {19, 15},   // R
    {20, 17},   // T
    {21, 16},   // Y
    {22, 32},   // U
    {23, 34},   // I
    {24, 31},   // O
    {25, 35},   // P
    {26, 33},   // [
    {27, 30},   // ]
    {28, 36},   // Return
    {29, 55},   // left Ctrl
    {30, 0},    // A
    {31, 1},    // S
    {32, 2},    // D
    {33, 3},    // F
    {34, 5},    // G
    {35, 4},    // H
    {36, 38},   // J
    {37, 40},   // K
    {38, 37},   // L
    {39, 41},   // ;
    {40, 39},   // '
    {41, 50},   // `
    {42, 56},   // left Shift
    {43, 42},   // backslash
    {44, 6},    // Z
    {45, 7},    // X
    {46, 8},    // C
    {47, 9},    // V
    {48, 11},   // B
    {49, 45},   // N
    {50, 46},   // M
    {51, 43},   // ,
    {52, 47},   // .
    {53, 44},   // /
    {54, 60},   // right Shift
    {55, 67},   // keypad *
    {56, 58},   // left Alt
    {57, 49},   // Space
    {58, 57},   // Caps Lock
    {59, 122},  // F1
    {60, 120},  // F2
    {61, 99},   // F3
    {62, 118},  // F4
    {63, 96},   // F5
    {64, 97},   // F6
    {65, 98},   // F7
    {66, 100},  // F8
    {67, 101},  // F9
    {68, 109},  // F10
    {69, 71},   // Num Lock
    {70, 107},  // Scroll Lock
    {71, 89},   // keypad 7
    {72, 91},   // keypad 8
    {73, 92},   // keypad 9
    {74, 78},   // keypad -
    {75, 86},   // keypad 4
    {76, 87},   // keypad 5
    {77, 88},   // keypad 6
    {78, 69},   // keypad +
    {79, 83},   // keypad 1
    {80, 84},   // keypad 2
    {81, 85},   // keypad 3
    {82, 82},   // keypad 0
    {83, 65},   // keypad .
    {86, 10},   // the ISO key beside the left Shift
    {87, 103},  // F11
    {88, 111},  // F12
    {89, 94},   // JIS underscore (Ro)
    {92, 104},  // Henkan: JIS Kana
    {94, 102},  // Muhenkan: JIS Eisu
    {96, 76},   // keypad Enter
    {97, 54},   // right Ctrl
    {98, 75},   // keypad /
    {99, 105},  // Print
    {100, 61},  // right Alt
    {102, 115}, // Home
    {103, 126}, // Up
    {104, 116}, // Page Up
    {105, 123}, // Left
    {106, 124}, // Right
    {107, 119}, // End
    {108, 125}, // Down
    {109, 121}, // Page Down
    {110, 114}, // Insert
    {111, 117}, // Delete
    {113, 74},  // Mute
    {114, 73},  // Volume Down
    {115, 72},  // Volume Up
    {117, 81},  // keypad =
    {119, 113}, // Pause
    {121, 95},  // keypad , (JIS)
    {124, 93},  // Yen (JIS)
    {125, 59},  // left Super
    {126, 62},  // right Super
    {127, 110}, // Menu
    {183, 105}, // F13
    {184, 107}, // F14
    {185, 113}, // F15
    {186, 106}, // F16
    {187, 64},  // F17
    {188, 79},  // F18
    {189, 80},  // F19
    {190, 90},  // F20
};

constexpr std::uint32_t kEvdevOffset = 8;
constexpr std::size_t kScanCodeCount = 256;

constexpr std::array<std::int32_t, kScanCodeCount> makeScanCodeTable()
{
    std::array<std::int32_t, kScanCodeCount> table{};
    for (auto& code : table)
        code = -1;
    for (const auto& [evdev, virtualCode] : kPositions)
        table[evdev + kEvdevOffset] = virtualCode;
    return table;
}

constexpr auto kScanCodeTable = makeScanCodeTable();

// Keys of synthetic events, read as the US layout places their characters.
constexpr std::pair<int, std::uint16_t> kQtKeys[] = {
    {Qt::Key_A, 0}, {Qt::Key_S, 1}, {Qt::Key_D, 2}, {Qt::Key_F, 3}, {Qt::Key_H, 4}, {Qt::Key_G, 5},
    {Qt::Key_Z, 6}, {Qt::Key_X, 7}, {Qt::Key_C, 8}, {Qt::Key_V, 9}, {Qt::Key_B, 11}, {Qt::Key_Q, 12},
    {Qt::Key_W, 13}, {Qt::Key_E, 14}, {Qt::Key_R, 15}, {Qt::Key_Y, 16}, {Qt::Key_T, 17}, {Qt::Key_O, 31},
    {Qt::Key_U, 32}, {Qt::Key_I, 34}, {Qt::Key_P, 35}, {Qt::Key_L, 37}, {Qt::Key_J, 38}, {Qt::Key_K, 40},
    {Qt::Key_N, 45}, {Qt::Key_M, 46},
    {Qt::Key_1, 18}, {Qt::Key_Exclam, 18}, {Qt::Key_2, 19}, {Qt::Key_At, 19}, {Qt::Key_3, 20},
    {Qt::Key_NumberSign, 20}, {Qt::Key_4, 21}, {Qt::Key_Dollar, 21}, {Qt::Key_5, 23}, {Qt::Key_Percent, 23},
    {Qt::Key_6, 22}, {Qt::Key_AsciiCircum, 22}, {Qt::Key_7, 26}, {Qt::Key_Ampersand, 26}, {Qt::Key_8, 28},
    {Qt::Key_Asterisk, 28}, {Qt::Key_9, 25}, {Qt::Key_ParenLeft, 25}, {Qt::Key_0, 29},
    {Qt::Key_ParenRight, 29},
    {Qt::Key_Equal, 24}, {Qt::Key_Plus, 24}, {Qt::Key_Minus, 27}, {Qt::Key_Underscore, 27},
    {Qt::Key_BracketRight, 30}, {Qt::Key_BraceRight, 30}, {Qt::Key_BracketLeft, 33}, {Qt::Key_BraceLeft, 33},
    {Qt::Key_Apostrophe, 39}, {Qt::Key_QuoteDbl, 39}, {Qt::Key_Semicolon, 41}, {Qt::Key_Colon, 41},
    {Qt::Key_Backslash, 42}, {Qt::Key_Bar, 42}, {Qt::Key_Comma, 43}, {Qt::Key_Less, 43}, {Qt::Key_Slash, 44},
    {Qt::Key_Question, 44}, {Qt::Key_Period, 47}, {Qt::Key_Greater, 47}, {Qt::Key_QuoteLeft, 50},
    {Qt::Key_AsciiTilde, 50},
    {Qt::Key_Return, 36}, {Qt::Key_Tab, 48}, {Qt::Key_Backtab, 48}, {Qt::Key_Space, 49},
    {Qt::Key_Backspace, 51}, {Qt::Key_Escape, 53}, {Qt::Key_Enter, 76},
    {Qt::Key_Meta, 59}, {Qt::Key_Control, 55}, {Qt::Key_Shift, 56}, {Qt::Key_CapsLock, 57}, {Qt::Key_Alt, 58},
    {Qt::Key_F1, 122}, {Qt::Key_F2, 120}, {Qt::Key_F3, 99}, {Qt::Key_F4, 118}, {Qt::Key_F5, 96},
    {Qt::Key_F6, 97}, {Qt::Key_F7, 98}, {Qt::Key_F8, 100}, {Qt::Key_F9, 101}, {Qt::Key_F10, 109},
    {Qt::Key_F11, 103}, {Qt::Key_F12, 111}, {Qt::Key_F13, 105}, {Qt::Key_F14, 107}, {Qt::Key_F15, 113},
    {Qt::Key_F16, 106}, {Qt::Key_F17, 64}, {Qt::Key_F18, 79}, {Qt::Key_F19, 80}, {Qt::Key_F20, 90},
    {Qt::Key_Insert, 114}, {Qt::Key_Help, 114}, {Qt::Key_Home, 115}, {Qt::Key_PageUp, 116},
    {Qt::Key_Delete, 117}, {Qt::Key_End, 119}, {Qt::Key_PageDown, 121}, {Qt::Key_Left, 123},
    {Qt::Key_Right, 124}, {Qt::Key_Down, 125}, {Qt::Key_Up, 126},
    {Qt::Key_VolumeUp, 72}, {Qt::Key_VolumeDown, 73}, {Qt::Key_VolumeMute, 74}, {Qt::Key_Menu, 110},
    {Qt::Key_NumLock, 71}, {Qt::Key_Print, 105}, {Qt::Key_ScrollLock, 107}, {Qt::Key_Pause, 113},
};

// The same keys on the numeric keypad.
constexpr std::pair<int, std::uint16_t> kKeypadQtKeys[] = {
    {Qt::Key_0, 82}, {Qt::Key_1, 83}, {Qt::Key_2, 84}, {Qt::Key_3, 85}, {Qt::Key_4, 86},
    {Qt::Key_5, 87}, {Qt::Key_6, 88}, {Qt::Key_7, 89}, {Qt::Key_8, 91}, {Qt::Key_9, 92},
    {Qt::Key_Period, 65}, {Qt::Key_Asterisk, 67}, {Qt::Key_Plus, 69}, {Qt::Key_Slash, 75},
    {Qt::Key_Minus, 78}, {Qt::Key_Equal, 81}, {Qt::Key_Comma, 95}, {Qt::Key_Enter, 76},
    {Qt::Key_Clear, 71},
};

template <std::size_t N>
std::optional<std::uint16_t> lookUp(const std::pair<int, std::uint16_t> (&table)[N], int key)
{
    for (const auto& [k, code] : table) {
        if (k == key)
            return code;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::uint16_t> virtualKeyCodeForScanCode(std::uint32_t nativeScanCode)
{
    if (nativeScanCode >= kScanCodeCount || kScanCodeTable[nativeScanCode] < 0)
        return std::nullopt;
    return static_cast<std::uint16_t>(kScanCodeTable[nativeScanCode]);
}

std::optional<std::uint16_t> virtualKeyCodeForQtKey(int key, Qt::KeyboardModifiers modifiers)
{
    if (modifiers & Qt::KeypadModifier) {
        if (const auto code = lookUp(kKeypadQtKeys, key))
            return code;
    }
    return lookUp(kQtKeys, key);
}

std::optional<std::uint16_t> virtualKeyCode(const QKeyEvent& event)
{
    if (event.nativeScanCode() != 0) {
        if (const auto code = virtualKeyCodeForScanCode(event.nativeScanCode()))
            return code;
    }
    return virtualKeyCodeForQtKey(event.key(), event.modifiers());
}

std::uint64_t modifierFlags(Qt::KeyboardModifiers modifiers, std::uint32_t nativeModifiers)
{
    std::uint64_t flags = 0;
    if (nativeModifiers & kNativeLockMask)
        flags |= kCapsLock;
    if (modifiers & Qt::ShiftModifier)
        flags |= kShift;
    if (modifiers & Qt::MetaModifier)
        flags |= kControl;
    if (modifiers & Qt::AltModifier)
        flags |= kOption;
    if (modifiers & Qt::ControlModifier)
        flags |= kCommand;
    return flags;
}

std::uint64_t modifierFlags(const QKeyEvent& event)
{
    return modifierFlags(event.modifiers(), event.nativeModifiers());
}

QString linuxKeyText(const QString& text)
{
    QString out;
    out.reserve(text.size() + 16);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'^':
            out += QLatin1String("Super+");
            break;
        case u'\u2325':
            out += QLatin1String("Alt+");
            break;
        case u'\u21E7':
            out += QLatin1String("Shift+");
            break;
        case u'\u2318':
            out += QLatin1String("Ctrl+");
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace KeyCodes
