/*
 * Pins down the player actions, the default key table, the captions shown for keys and the JSON
 * form in which bindings are stored. A binding joins an action with a key code and a modifier
 * mask; the caption is worked out from the last two, while encoding writes the three of them and
 * decoding checks them again. Many expectations are spelled out as literal tables, so a change to
 * a name, an order or a default has to be made here as well. The tests share only constants and
 * one JSON helper, and can run in any order.
 */
#include <QCoreApplication>
#include <QtTest>

#include "Infrastructure/KeyBinding/KeyBinding.h"
#include "Platform/KeyCodes.h"
#include "support/TestSupport.h"

namespace {

// Each mask is a single bit, so they combine with OR. In captions the control bit reads as Super,
// option as Alt and command as Ctrl.
constexpr std::uint64_t kShift = 0x20000;
constexpr std::uint64_t kControl = 0x40000;
constexpr std::uint64_t kOption = 0x80000;
constexpr std::uint64_t kCommand = 0x100000;
// This bit and the two after it may be set in a mask but add nothing to the caption.
constexpr std::uint64_t kCapsLock = 0x10000;
constexpr std::uint64_t kNumericPad = 0x200000;
constexpr std::uint64_t kFunction = 0x800000;

// keyCode and modifiers are pasted in as raw JSON without quotes, so a case can pass -1, 49.5,
// true or a quoted "49" and reach the decoder with exactly that token.
QByteArray oneBinding(const char* action, const QByteArray& keyCode, const QByteArray& modifiers)
{
    return QByteArray("[{\"action\":\"") + action + "\",\"keyCode\":" + keyCode + ",\"modifiers\":" + modifiers +
           "}]";
}

} // namespace

class TestKeyBinding : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Raw values are what the stored form writes, and decoding rejects a name it does not know.
    // Renaming one therefore makes bindings saved under the old name unreadable, whereas a display
    // name is only text.
    void actionsAreTheTwentyEightInDeclarationOrder()
    {
        const QStringList expected = {
            "togglePlayPause|Play / Pause",
            "seekForwardSmall|Seek Forward",
            "seekBackwardSmall|Seek Backward",
            "seekForwardLarge|Seek Forward (Large)",
            "seekBackwardLarge|Seek Backward (Large)",
            "volumeUp|Volume Up",
            "volumeDown|Volume Down",
            "toggleMute|Toggle Mute",
            "cyclePlaybackRate|Cycle Playback Rate",
            "addBookmark|Add Bookmark",
            "playNext|Play Next",
            "playPrevious|Play Previous",
            "takeScreenshot|Take Screenshot",
            "frameStepForward|Frame Step Forward",
            "frameStepBackward|Frame Step Backward",
            "setLoopA|Set Loop Point A",
            "setLoopB|Set Loop Point B",
            "clearLoop|Clear Loop",
            "toggleFullScreen|Toggle Full Screen",
            "rotateVideo|Rotate Video",
            "nextBookmark|Next Bookmark",
            "previousBookmark|Previous Bookmark",
            "audioDelayIncrease|Audio Delay +0.1s",
            "audioDelayDecrease|Audio Delay -0.1s",
            "audioDelayReset|Reset Audio Delay",
            QStringLiteral("togglePiP|PiP ") + QChar(0xC804) + QChar(0xD658),
            "cycleSubtitleTrack|Cycle Subtitle Track",
            "cycleAudioTrack|Cycle Audio Track",
        };
        QStringList actual;
        for (const PlayerAction action : PlayerAction::allCases()) {
            actual << action.rawValue() + u'|' + action.displayName();
            // The lookup must return the same action, so two actions sharing a raw value would
            // fail here.
            QCOMPARE(PlayerAction::fromRawValue(action.rawValue()), std::optional<PlayerAction>(action));
        }
        QCOMPARE(actual, expected);
    }

    // No case folding and no trimming takes place: a leading space is enough to miss, and an empty
    // name matches nothing.
    void rawValuesAreComparedExactly()
    {
        QVERIFY(!PlayerAction::fromRawValue("TogglePlayPause"));
        QVERIFY(!PlayerAction::fromRawValue("toggleplaypause"));
        QVERIFY(!PlayerAction::fromRawValue(" togglePlayPause"));
        QVERIFY(!PlayerAction::fromRawValue(""));
    }

    // The order is the table's own and differs from that of allCases, where seekForwardSmall comes
    // before seekBackwardSmall.
    void defaultTableHasOneBindingPerActionInItsOrder()
    {
        struct Row
        {
            const char* action;
            int keyCode;
            std::uint64_t modifiers;
            const char* caption;
        };
        // Several actions share a key and differ only in modifiers: code 11 is used plain, with
        // Shift and with Option. A key press is told apart by code and mask together.
        const Row table[] = {
            {"togglePlayPause", 49, 0, "Space"},
            {"seekBackwardSmall", 123, 0, "\u2190"},
            {"seekForwardSmall", 124, 0, "\u2192"},
            {"seekBackwardLarge", 123, kShift, "Shift+\u2190"},
            {"seekForwardLarge", 124, kShift, "Shift+\u2192"},
            {"volumeUp", 126, 0, "\u2191"},
            {"volumeDown", 125, 0, "\u2193"},
            {"toggleMute", 46, 0, "M"},
            {"cyclePlaybackRate", 15, 0, "R"},
            {"addBookmark", 11, 0, "B"},
            {"nextBookmark", 11, kShift, "Shift+B"},
            {"previousBookmark", 11, kOption, "Alt+B"},
            {"playNext", 45, 0, "N"},
            {"playPrevious", 35, 0, "P"},
            {"takeScreenshot", 1, 0, "S"},
            {"frameStepForward", 47, 0, "."},
            {"frameStepBackward", 43, 0, ","},
            {"setLoopA", 33, 0, "["},
            {"setLoopB", 30, 0, "]"},
            {"clearLoop", 42, 0, "\\"},
            {"toggleFullScreen", 36, 0, "Return"},
            {"rotateVideo", 40, kCommand, "Ctrl+K"},
            {"audioDelayIncrease", 30, kControl, "Super+]"},
            {"audioDelayDecrease", 33, kControl, "Super+["},
            {"audioDelayReset", 42, kControl, "Super+\\"},
            {"togglePiP", 35, kCommand, "Ctrl+P"},
            {"cycleSubtitleTrack", 38, 0, "J"},
            {"cycleAudioTrack", 38, kShift, "Shift+J"},
        };
        QList<KeyBinding> defaults = KeyBinding::defaultBindings();
        // Has to pass before the loop, which uses the same index for both lists; a longer default
        // list would read past the end of table.
        QCOMPARE(defaults.size(), qsizetype(std::size(table)));
        QSet<QString> ids;
        for (qsizetype i = 0; i < defaults.size(); ++i) {
            const KeyBinding& b = defaults[i];
            QCOMPARE(b.action().rawValue(), QString::fromLatin1(table[i].action));
            QCOMPARE(int(b.keyCode()), table[i].keyCode);
            QCOMPARE(b.modifiers(), table[i].modifiers);
            // The arrows take several bytes in UTF-8, so captions need this conversion, while the
            // action names are plain ASCII.
            QCOMPARE(b.displayString(), QString::fromUtf8(table[i].caption));
            ids.insert(b.id());
        }
        // A set drops duplicates, so the size matches only if each default binding has an id of
        // its own.
        QCOMPARE(ids.size(), PlayerAction::kCount);

        // A fresh table each time, whatever became of an earlier one.
        defaults[0] = KeyBinding(PlayerAction::togglePlayPause, 40, kCommand);
        defaults.removeLast();
        // The local list now has 27 entries and starts with code 40. The second call must still
        // give 28 entries starting with code 49, so callers are free to edit what they receive.
        const QList<KeyBinding> again = KeyBinding::defaultBindings();
        QCOMPARE(again.size(), qsizetype(28));
        QCOMPARE(int(again[0].keyCode()), 49);
        QCOMPARE(again[0].modifiers(), std::uint64_t(0));
    }

    void displayStringShowsModifiersInControlOptionShiftCommandOrderWithLinuxNames_data()
    {
        QTest::addColumn<int>("keyCode");
        QTest::addColumn<quint64>("modifiers");
        QTest::addColumn<QString>("caption");
        // The masks are combined in a different order from the one expected, since the caption
        // order is fixed and does not follow how the mask was built.
        QTest::newRow("all four") << 0 << quint64(kCommand | kShift | kOption | kControl)
                                  << "Super+Alt+Shift+Ctrl+A";
        QTest::newRow("command and shift") << 11 << quint64(kCommand | kShift) << "Shift+Ctrl+B";
        QTest::newRow("control and option") << 40 << quint64(kOption | kControl) << "Super+Alt+K";
        // Both extra bits are set and the caption is still the bare arrow, the same as for a mask
        // of 0.
        QTest::newRow("arrow from an event") << 123 << quint64(kNumericPad | kFunction) << "\u2190";
        QTest::newRow("caps lock") << 0 << quint64(kCapsLock) << "A";
        // Code 122 has no name, so the numbered fallback is used, and the modifier prefix still
        // goes in front of it.
        QTest::newRow("unnamed key with ctrl") << 122 << quint64(kCommand) << "Ctrl+Key122";
    }
    void displayStringShowsModifiersInControlOptionShiftCommandOrderWithLinuxNames()
    {
        // The column is a plain int for easy table entries; the cast below narrows it to the 16
        // bits a binding holds.
        QFETCH(int, keyCode);
        QFETCH(quint64, modifiers);
        QFETCH(QString, caption);
        QCOMPARE(KeyBinding(PlayerAction::togglePlayPause, std::uint16_t(keyCode), modifiers).displayString(), caption);
    }

    // Each symbol becomes a name followed by a plus sign, so "⇧J" turns into "Shift+J". Unlike
    // displayString, this works on finished text and leaves the words, dashes and spacing around
    // the symbols as they are.
    void keyTextsWithModifierSymbolsReadWithLinuxNames_data()
    {
        QTest::addColumn<QString>("symbols");
        QTest::addColumn<QString>("linux");
        QTest::newRow("open") << QString::fromUtf8("⌘O") << "Ctrl+O";
        // Both symbols are replaced, not just the first, and the double space between the key caps
        // survives.
        QTest::newRow("two caps") << QString::fromUtf8("⇧←  ⇧→") << QString::fromUtf8("Shift+←  Shift+→");
        QTest::newRow("all four in order") << QString::fromUtf8("^⌥⇧⌘A") << "Super+Alt+Shift+Ctrl+A";
        QTest::newRow("tracks hint") << QString::fromUtf8("J — cycle subtitle  |  ⇧J — cycle audio")
                                     << QString::fromUtf8("J — cycle subtitle  |  Shift+J — cycle audio");
        QTest::newRow("idle hint") << QString::fromUtf8("Drop a video file here  ·  ⌘O")
                                   << QString::fromUtf8("Drop a video file here  ·  Ctrl+O");
        QTest::newRow("no keys") << "Space" << "Space";
    }
    void keyTextsWithModifierSymbolsReadWithLinuxNames()
    {
        QFETCH(QString, symbols);
        QFETCH(QString, linux);
        QCOMPARE(KeyCodes::linuxKeyText(symbols), linux);
    }

    // Goes through the full 16-bit range, so a name given to a code outside the table fails as
    // surely as a missing one.
    void keyCodeToStringNamesItsTableAndNumbersTheRest()
    {
        const QMap<int, QString> named = {
            {0, "A"},   {1, "S"},   {2, "D"},   {3, "F"},   {4, "H"},   {5, "G"},   {6, "Z"},   {7, "X"},
            {8, "C"},   {9, "V"},   {11, "B"},  {12, "Q"},  {13, "W"},  {14, "E"},  {15, "R"},  {16, "Y"},
            {17, "T"},  {31, "O"},  {32, "U"},  {34, "I"},  {35, "P"},  {37, "L"},  {38, "J"},  {40, "K"},
            {45, "N"},  {46, "M"},  {18, "1"},  {19, "2"},  {20, "3"},  {21, "4"},  {22, "6"},  {23, "5"},
            {25, "9"},  {26, "7"},  {28, "8"},  {29, "0"},  {24, "="},  {27, "-"},  {30, "]"},  {33, "["},
            {39, "'"},  {41, ";"},  {42, "\\"}, {43, ","},  {44, "/"},  {47, "."},  {36, "Return"},
            {48, "Tab"}, {49, "Space"}, {51, "Delete"}, {53, "Esc"}, {76, "Enter"},
            {123, QString(QChar(0x2190))}, {124, QString(QChar(0x2192))}, {125, QString(QChar(0x2193))},
            {126, QString(QChar(0x2191))},
        };
        // A code entered twice would overwrite its earlier entry and shrink the map, which this
        // count reveals.
        QCOMPARE(named.size(), 56);
        // The counter is an int because a 16-bit one would wrap from 65535 to 0 and the loop would
        // not end.
        for (int code = 0; code <= 65535; ++code) {
            const QString expected = named.value(code, QStringLiteral("Key%1").arg(code));
            // Comparing by hand lets the failure message name the code, which a bare QCOMPARE
            // inside the loop would not show.
            if (keyCodeToString(std::uint16_t(code)) != expected)
                QFAIL(qPrintable(QStringLiteral("code %1: %2, expected %3")
                                     .arg(code)
                                     .arg(keyCodeToString(std::uint16_t(code)), expected)));
        }
        // These expectations are written out, so they do not depend on the format string the loop
        // uses. 10 and 50 are gaps between named codes, and 65535 is the top of the range.
        QCOMPARE(keyCodeToString(10), QStringLiteral("Key10"));
        QCOMPARE(keyCodeToString(50), QStringLiteral("Key50"));
        QCOMPARE(keyCodeToString(122), QStringLiteral("Key122"));
        QCOMPARE(keyCodeToString(65535), QStringLiteral("Key65535"));
    }

    void storedFormRoundTrips()
    {
        QList<KeyBinding> list = KeyBinding::defaultBindings();
        // Adds the largest values the form can carry: 65535 for the code and 2^63 - 1 for the
        // modifiers. A mask that passed through a double would be rounded and come back different.
        list.append(KeyBinding(PlayerAction::togglePlayPause, 65535, 0x7FFFFFFFFFFFFFFFull));
        const auto data = encodeKeyBindings(list);
        // The result is optional, so it is checked before being dereferenced; decoding below
        // follows the same pattern.
        QVERIFY(data);
        const auto back = decodeKeyBindings(*data);
        QVERIFY(back);
        QCOMPARE(back->size(), list.size());
        for (qsizetype i = 0; i < list.size(); ++i) {
            // Action, key code and modifiers are compared, but not the id, because the stored
            // object has no field for it.
            QCOMPARE(PlayerAction::Case((*back)[i].action()), PlayerAction::Case(list[i].action()));
            QCOMPARE((*back)[i].keyCode(), list[i].keyCode());
            QCOMPARE((*back)[i].modifiers(), list[i].modifiers());
        }
        // The form the settings file holds: one compact object per binding.
        const auto one = encodeKeyBindings({KeyBinding(PlayerAction::togglePlayPause, 40, kCommand)});
        // Compared byte for byte, so key order and the lack of spaces count too. The mask 0x100000
        // is written in decimal as 1048576.
        QCOMPARE(*one, QByteArray(R"([{"action":"togglePlayPause","keyCode":40,"modifiers":1048576}])"));
    }

    // 0x8000000000000000 is 2^63, one more than a signed 64-bit integer can hold. The encoder
    // returns no data at all instead of writing a negative number that decoding would refuse.
    void modifiersTooLargeForTheFormEncodeNothing()
    {
        QVERIFY(!encodeKeyBindings({KeyBinding(PlayerAction::togglePlayPause, 49, 0x8000000000000000ull)}));
    }

    // Covers wrong structure, missing fields, unknown actions, numbers out of range and wrong
    // types. The outcome is the same for each row: no list.
    void readingFailsOnAnyBadObject_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("not json") << QByteArray("not json");
        QTest::newRow("an object, not an array") << QByteArray(R"({"action":"togglePlayPause","keyCode":49,"modifiers":0})");
        QTest::newRow("missing modifiers") << QByteArray(R"([{"action":"togglePlayPause","keyCode":49}])");
        QTest::newRow("missing action") << QByteArray(R"([{"keyCode":49,"modifiers":0}])");
        QTest::newRow("unknown action") << oneBinding("toggleplaypause", "49", "0");
        // One above the 16-bit maximum. Cut down to 16 bits it would become 0, a valid code for
        // another key, so it must be refused before narrowing.
        QTest::newRow("key code too large") << oneBinding("togglePlayPause", "65536", "0");
        QTest::newRow("negative key code") << oneBinding("togglePlayPause", "-1", "0");
        QTest::newRow("negative modifiers") << oneBinding("togglePlayPause", "49", "-1");
        // Must not be truncated to 49, which would pass as Space.
        QTest::newRow("fraction") << oneBinding("togglePlayPause", "49.5", "0");
        // Types are strict: a number in quotes is not converted, and in the next row true does not
        // count as 1.
        QTest::newRow("key code as text") << oneBinding("togglePlayPause", "\"49\"", "0");
        QTest::newRow("boolean modifiers") << oneBinding("togglePlayPause", "49", "true");
        // A single bad object rejects the whole array. The good binding after it is not returned,
        // so a caller never gets part of a list.
        QTest::newRow("first bad, rest good")
            << QByteArray(R"([{"action":"fly","keyCode":49,"modifiers":0},)"
                          R"({"action":"togglePlayPause","keyCode":49,"modifiers":0}])");
        QTest::newRow("not an object") << QByteArray("[1]");
    }
    void readingFailsOnAnyBadObject()
    {
        QFETCH(QByteArray, data);
        QVERIFY(!decodeKeyBindings(data));
    }

    // Fields are found by name, so their order in the object is free. Both ends of the key code
    // range, 0 and 65535, are accepted, and 1048576 comes back as kCommand.
    void readingAcceptsKeysInAnyOrderAndTheExtremes()
    {
        const auto list = decodeKeyBindings(
            R"([{"modifiers":0,"keyCode":65535,"action":"cycleAudioTrack"},{"action":"togglePiP","keyCode":0,"modifiers":1048576}])");
        QVERIFY(list);
        QCOMPARE(list->size(), qsizetype(2));
        QCOMPARE(PlayerAction::Case(list->at(0).action()), PlayerAction::cycleAudioTrack);
        QCOMPARE(int(list->at(0).keyCode()), 65535);
        QCOMPARE(list->at(1).modifiers(), kCommand);
        // An empty array is a successful read with no bindings, which a caller can tell apart from
        // the missing value that means failure.
        QVERIFY(decodeKeyBindings("[]"));
        QVERIFY(decodeKeyBindings("[]")->isEmpty());
    }
};

// Runs with a QCoreApplication, so the tests need no display; a test added here cannot rely on
// windows or other GUI services.
QTEST_GUILESS_MAIN(TestKeyBinding)
#include "tst_KeyBinding.moc"
