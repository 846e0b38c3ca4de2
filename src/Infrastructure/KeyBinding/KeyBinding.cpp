/*
 * Holds the tables of action names, default bindings and key names, and turns bindings into
 * captions and JSON and back. Actions are stored by their text and keys by their numeric code, so
 * a stored list does not depend on the order of the enum. Reading is strict at each level:
 * integerIn refuses a bad number, fromJson then refuses the object, and decodeKeyBindings refuses
 * the whole list.
 */
#include "Infrastructure/KeyBinding/KeyBinding.h"

#include <limits>
#include <utility>

#include <QJsonArray>
#include <QJsonDocument>

#include "Platform/KeyCodes.h"

namespace {

// The texts of one action, kept as pointers to literals so that the table can be constexpr. The
// table is indexed by the numeric value of the case, so a new case needs its row at the same
// position and a larger kCount; too few rows would still compile and leave null pointers at the
// end. Changing a rawValue makes bindings stored under the old text unreadable.
struct ActionText
{
    const char* rawValue;
    const char16_t* displayName;
};

// In declaration order.
constexpr ActionText kActionTexts[PlayerAction::kCount] = {
    {"togglePlayPause", u"Play / Pause"},
    {"seekForwardSmall", u"Seek Forward"},
    {"seekBackwardSmall", u"Seek Backward"},
    {"seekForwardLarge", u"Seek Forward (Large)"},
    {"seekBackwardLarge", u"Seek Backward (Large)"},
    {"volumeUp", u"Volume Up"},
    {"volumeDown", u"Volume Down"},
    {"toggleMute", u"Toggle Mute"},
    {"cyclePlaybackRate", u"Cycle Playback Rate"},
    {"addBookmark", u"Add Bookmark"},
    {"playNext", u"Play Next"},
    {"playPrevious", u"Play Previous"},
    {"takeScreenshot", u"Take Screenshot"},
    {"frameStepForward", u"Frame Step Forward"},
    {"frameStepBackward", u"Frame Step Backward"},
    {"setLoopA", u"Set Loop Point A"},
    {"setLoopB", u"Set Loop Point B"},
    {"clearLoop", u"Clear Loop"},
    {"toggleFullScreen", u"Toggle Full Screen"},
    {"rotateVideo", u"Rotate Video"},
    {"nextBookmark", u"Next Bookmark"},
    {"previousBookmark", u"Previous Bookmark"},
    {"audioDelayIncrease", u"Audio Delay +0.1s"},
    {"audioDelayDecrease", u"Audio Delay -0.1s"},
    {"audioDelayReset", u"Reset Audio Delay"},
    {"togglePiP", u"PiP \uC804\uD658"},
    {"cycleSubtitleTrack", u"Cycle Subtitle Track"},
    {"cycleAudioTrack", u"Cycle Audio Track"},
};

// Short names for the flags, used in the default table and for the tests in displayString.
constexpr std::uint64_t kShift = KeyCodes::kShift;
constexpr std::uint64_t kControl = KeyCodes::kControl;
constexpr std::uint64_t kOption = KeyCodes::kOption;
constexpr std::uint64_t kCommand = KeyCodes::kCommand;

// A plain row that can be constexpr, which KeyBinding cannot because its constructor is not;
// defaultBindings makes the real objects from these rows.
struct DefaultBinding
{
    PlayerAction::Case action;
    std::uint16_t keyCode;
    std::uint64_t modifiers;
};

// The built-in table, in its own order (not the declaration order).
constexpr DefaultBinding kDefaultBindings[] = {
    {PlayerAction::togglePlayPause, 49, 0},
    {PlayerAction::seekBackwardSmall, 123, 0},
    {PlayerAction::seekForwardSmall, 124, 0},
    {PlayerAction::seekBackwardLarge, 123, kShift},
    {PlayerAction::seekForwardLarge, 124, kShift},
    {PlayerAction::volumeUp, 126, 0},
    {PlayerAction::volumeDown, 125, 0},
    {PlayerAction::toggleMute, 46, 0},
    {PlayerAction::cyclePlaybackRate, 15, 0},
    {PlayerAction::addBookmark, 11, 0},
    {PlayerAction::nextBookmark, 11, kShift},
    {PlayerAction::previousBookmark, 11, kOption},
    {PlayerAction::playNext, 45, 0},
    {PlayerAction::playPrevious, 35, 0},
    {PlayerAction::takeScreenshot, 1, 0},
    {PlayerAction::frameStepForward, 47, 0},
    {PlayerAction::frameStepBackward, 43, 0},
    {PlayerAction::setLoopA, 33, 0},
    {PlayerAction::setLoopB, 30, 0},
    {PlayerAction::clearLoop, 42, 0},
    {PlayerAction::toggleFullScreen, 36, 0},
    {PlayerAction::rotateVideo, 40, kCommand},
    {PlayerAction::audioDelayIncrease, 30, kControl},
    {PlayerAction::audioDelayDecrease, 33, kControl},
    {PlayerAction::audioDelayReset, 42, kControl},
    {PlayerAction::togglePiP, 35, kCommand},
    {PlayerAction::cycleSubtitleTrack, 38, 0},
    {PlayerAction::cycleAudioTrack, 38, kShift},
};

// Key names by virtual key code, as the keys are placed on the ANSI layout.
constexpr std::pair<std::uint16_t, const char16_t*> kKeyNames[] = {
    {0, u"A"},       {1, u"S"},      {2, u"D"},      {3, u"F"},      {4, u"H"},       {5, u"G"},
    {6, u"Z"},       {7, u"X"},      {8, u"C"},      {9, u"V"},      {11, u"B"},      {12, u"Q"},
    {13, u"W"},      {14, u"E"},     {15, u"R"},     {16, u"Y"},     {17, u"T"},      {18, u"1"},
    {19, u"2"},      {20, u"3"},     {21, u"4"},     {22, u"6"},     {23, u"5"},      {24, u"="},
    {25, u"9"},      {26, u"7"},     {27, u"-"},     {28, u"8"},     {29, u"0"},      {30, u"]"},
    {31, u"O"},      {32, u"U"},     {33, u"["},     {34, u"I"},     {35, u"P"},      {36, u"Return"},
    {37, u"L"},      {38, u"J"},     {39, u"'"},     {40, u"K"},     {41, u";"},      {42, u"\\"},
    {43, u","},      {44, u"/"},     {45, u"N"},     {46, u"M"},     {47, u"."},      {48, u"Tab"},
    {49, u"Space"},  {51, u"Delete"}, {53, u"Esc"},  {76, u"Enter"}, {123, u"\u2190"}, {124, u"\u2192"},
    {125, u"\u2193"}, {126, u"\u2191"},
};

// Read a JSON number as an integer within lo...hi; none for anything else
// (a fraction, a string, a number out of range).
std::optional<qint64> integerIn(const QJsonValue& value, qint64 lo, qint64 hi)
{
    if (!value.isDouble())
        return std::nullopt;
    // The smallest 64-bit value stands for "not an integer", as toInteger returns its argument for
    // a fraction such as 1.5. A JSON number with exactly that value is refused too, which costs
    // nothing here because both callers' ranges start at 0.
    constexpr qint64 kNotAnInteger = std::numeric_limits<qint64>::min();
    const qint64 n = value.toInteger(kNotAnInteger);
    if (n == kNotAnInteger || n < lo || n > hi)
        return std::nullopt;
    return n;
}

// Expands the indices 0 to N-1 into one action each, which relies on the cases being numbered from
// 0 without gaps. PlayerAction has no default constructor, so the array has to be filled as it is
// created.
template <std::size_t... I>
constexpr std::array<PlayerAction, sizeof...(I)> makeAllCases(std::index_sequence<I...>)
{
    return {PlayerAction(static_cast<PlayerAction::Case>(I))...};
}

} // namespace

QString PlayerAction::rawValue() const
{
    return QString::fromLatin1(kActionTexts[m_case].rawValue);
}

std::optional<PlayerAction> PlayerAction::fromRawValue(const QString& rawValue)
{
    // The action converts implicitly to its case, which serves as the index into the table.
    for (const PlayerAction action : allCases()) {
        if (rawValue == QLatin1String(kActionTexts[action].rawValue))
            return action;
    }
    return std::nullopt;
}

QString PlayerAction::displayName() const
{
    return QString::fromUtf16(kActionTexts[m_case].displayName);
}

const std::array<PlayerAction, PlayerAction::kCount>& PlayerAction::allCases()
{
    // Built at compile time with static storage, so the returned reference stays valid for the
    // whole run.
    static constexpr auto cases = makeAllCases(std::make_index_sequence<kCount>());
    return cases;
}

QString KeyBinding::displayString() const
{
    // The caption is built with the modifier symbols; the one key-text function
    // turns them into the Linux key names.
    QString caption;
    // The fixed order of these tests sets the order of the caption: with kCommand and kShift both
    // set, the Shift symbol is appended before the Command symbol.
    if (m_modifiers & kControl)
        caption += u'^';
    if (m_modifiers & kOption)
        caption += u'\u2325';
    if (m_modifiers & kShift)
        caption += u'\u21E7';
    if (m_modifiers & kCommand)
        caption += u'\u2318';
    // Only the modifier symbols pass through linuxKeyText; the key's name is appended afterwards,
    // so a name such as "P" for code 35 is left as it is.
    return KeyCodes::linuxKeyText(caption) + keyCodeToString(m_keyCode);
}

QList<KeyBinding> KeyBinding::defaultBindings()
{
    QList<KeyBinding> bindings;
    bindings.reserve(std::size(kDefaultBindings));
    for (const DefaultBinding& b : kDefaultBindings)
        bindings.append(KeyBinding(b.action, b.keyCode, b.modifiers));
    return bindings;
}

// The modifiers are written as a signed number. A value above the signed 64-bit maximum would turn
// negative here and be refused by fromJson, so encodeKeyBindings checks for it before calling
// this.
QJsonObject KeyBinding::toJson() const
{
    return QJsonObject{
        {QStringLiteral("action"), m_action.rawValue()},
        {QStringLiteral("keyCode"), static_cast<qint64>(m_keyCode)},
        {QStringLiteral("modifiers"), static_cast<qint64>(m_modifiers)},
    };
}

std::optional<KeyBinding> KeyBinding::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue action = object.value(QLatin1String("action"));
    if (!action.isString())
        return std::nullopt;
    const auto parsedAction = PlayerAction::fromRawValue(action.toString());
    // A missing key yields an undefined value, which is no number and so fails like a wrong type.
    // The upper limit makes the later cast to 16 bits lossless: 65535 is accepted, 65536 refused.
    const auto keyCode = integerIn(object.value(QLatin1String("keyCode")), 0, std::numeric_limits<std::uint16_t>::max());
    const auto modifiers = integerIn(object.value(QLatin1String("modifiers")), 0, std::numeric_limits<qint64>::max());
    if (!parsedAction || !keyCode || !modifiers)
        return std::nullopt;
    return KeyBinding(*parsedAction, static_cast<std::uint16_t>(*keyCode), static_cast<std::uint64_t>(*modifiers));
}

std::optional<QByteArray> encodeKeyBindings(const QList<KeyBinding>& bindings)
{
    QJsonArray array;
    for (const KeyBinding& binding : bindings) {
        // JSON numbers here hold signed 64-bit integers exactly; a larger value
        // would be written as an inexact double.
        if (binding.modifiers() > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        array.append(binding.toJson());
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

// The top level must be an array. An empty array is a valid list with no bindings, not a failure,
// and loadBindings then fills in the defaults. Duplicate actions are accepted and keep their
// order.
std::optional<QList<KeyBinding>> decodeKeyBindings(const QByteArray& data)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<KeyBinding> bindings;
    const QJsonArray array = document.array();
    bindings.reserve(array.size());
    for (const QJsonValue& value : array) {
        auto binding = KeyBinding::fromJson(value);
        if (!binding)
            return std::nullopt;
        bindings.append(*binding);
    }
    return bindings;
}

// Searches the table from the start; a code it lacks, such as 10, gives "Key10".
QString keyCodeToString(std::uint16_t keyCode)
{
    for (const auto& [code, name] : kKeyNames) {
        if (code == keyCode)
            return QString::fromUtf16(name);
    }
    return QStringLiteral("Key") + QString::number(keyCode);
}
