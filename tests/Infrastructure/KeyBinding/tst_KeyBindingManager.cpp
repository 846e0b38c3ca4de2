/*
 * Presses keys on a real window and checks what the key binding manager makes of them, both in the
 * engine's own state and in the values mpv reports back. One QML window serves the whole run,
 * while init builds a new engine, with its own manager, for each test and cleanup destroys it. The
 * window's main item records the key presses that reach it, so an empty record means the manager
 * took the key and an entry means it let the key through. Bindings, seek steps, mute, volume and
 * bookmarks live in stored settings that outlast an engine, which is why they are cleared before
 * the next one is built. Presses come either from QTest::keyClick or from nativePress, which also
 * carries a scan code and native modifiers.
 */
#include <cmath>
#include <memory>

#include <QApplication>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRasterWindow>
#include <QStandardPaths>
#include <QSignalSpy>
#include <QtTest>

#include "Core/Engine/MPVDecoder.h"
#include "Core/Engine/MPVNames.h"
#include "Core/Engine/PlaybackEngine.h"
#include "Infrastructure/KeyBinding/KeyBindingManager.h"
#include "Platform/KeyCodes.h"
#include "Platform/UserDefaults.h"
#include "UI/Settings/SettingsKeys.h"
#include "Features/Bookmark/BookmarkManager.h"
#include "Features/Playback/ABLoopManager.h"
#include "Features/Track/TrackManager.h"
#include "support/EngineSupport.h"
#include "support/FakeFileManager.h"
#include "support/HeadlessMPV.h"
#include "support/MPVReadBack.h"
#include "support/TestSupport.h"

#include "NativeKeyPress.h"

using testsupport::fixture;
using testsupport::nativePress;
using testsupport::waitUntil;

namespace {

// The kScan constants below already include this offset. The table in physicalKey holds plain
// evdev codes and gets it on return, so adding it to a table entry as well would press another
// key.
constexpr quint32 kEvdev = 8;
// X11 scan codes (evdev + 8) of the keys the tests press.
constexpr quint32 kScanSpace = 57 + kEvdev;
constexpr quint32 kScanM = 50 + kEvdev;
constexpr quint32 kScanK = 37 + kEvdev;
constexpr quint32 kScanX = 45 + kEvdev;
constexpr quint32 kScanRight = 106 + kEvdev;

// The plain item assigns a new array for each key, because changing a var property's array in
// place would not notify of the change. The aliases let the C++ side fetch both items by name with
// property(). The two shortcuts count their activations, which shows whether a key combination got
// past the manager.
const char* const kWindowQml = R"(
import QtQuick
import QtQuick.Controls
Window {
    width: 400; height: 300; visible: true
    property int shortcutK: 0
    property int shortcutL: 0
    property var keysSeen: []
    property alias plain: plain
    property alias field: field
    Item {
        id: plain
        anchors.fill: parent
        focus: true
        Keys.onPressed: (event) => { keysSeen = keysSeen.concat([event.key]) }
    }
    TextField { id: field; width: 200 }
    Shortcut { sequence: "Ctrl+K"; onActivated: shortcutK++ }
    Shortcut { sequence: "Ctrl+L"; onActivated: shortcutL++ }
}
)";

QUrl media(const char* name)
{
    return QUrl::fromLocalFile(fixture(QString::fromLatin1(name)));
}

// Reads a yes/no property straight from mpv, so a test can tell that a change reached the player
// and not just the engine's own state. The start value -1 equals neither 0 nor 1, so a read that
// fills in nothing fails both comparisons.
int mpvFlag(PlaybackEngine& engine, const char* name)
{
    int v = -1;
    mpv_get_property(engine.decoder()->mpv(), name, MPV_FORMAT_FLAG, &v);
    return v;
}

// The X11 scan code and the Qt key (US layout) of each key of the default table.
struct PhysicalKey
{
    // A plain evdev code inside the table of physicalKey, but an X11 code with kEvdev added in the
    // value that function returns.
    quint32 scanCode;
    int qtKey;
};
// Translates a binding's key code into what a Linux keyboard would send. Key code 49, for example,
// finds {57, Key_Space} and comes back as {65, Key_Space}. A code missing from the table comes
// back as {8, 0}, so callers have to test qtKey: the scan code is never 0. A new default binding
// on another key needs an entry here.
PhysicalKey physicalKey(std::uint16_t keyCode)
{
    static const QMap<int, PhysicalKey> keys = {
        {49, {57, Qt::Key_Space}},        {123, {105, Qt::Key_Left}},      {124, {106, Qt::Key_Right}},
        {126, {103, Qt::Key_Up}},         {125, {108, Qt::Key_Down}},      {46, {50, Qt::Key_M}},
        {15, {19, Qt::Key_R}},            {11, {48, Qt::Key_B}},           {45, {49, Qt::Key_N}},
        {35, {25, Qt::Key_P}},            {1, {31, Qt::Key_S}},            {47, {52, Qt::Key_Period}},
        {43, {51, Qt::Key_Comma}},        {33, {26, Qt::Key_BracketLeft}}, {30, {27, Qt::Key_BracketRight}},
        {42, {43, Qt::Key_Backslash}},    {36, {28, Qt::Key_Return}},      {40, {37, Qt::Key_K}},
        {38, {36, Qt::Key_J}},
    };
    const PhysicalKey key = keys.value(keyCode, {0, 0});
    return {key.scanCode + kEvdev, key.qtKey};
}

// Translates the modifier bits of a binding to Qt's. Command becomes Qt's Control and Control
// becomes Meta, so a binding stored with kCommand is pressed as Ctrl on Linux. Other bits, such as
// Caps Lock, are dropped; tests that need them pass native modifiers to nativePress.
Qt::KeyboardModifiers qtModifiers(std::uint64_t flags)
{
    Qt::KeyboardModifiers m;
    if (flags & KeyCodes::kShift)
        m |= Qt::ShiftModifier;
    if (flags & KeyCodes::kControl)
        m |= Qt::MetaModifier;
    if (flags & KeyCodes::kOption)
        m |= Qt::AltModifier;
    if (flags & KeyCodes::kCommand)
        m |= Qt::ControlModifier;
    return m;
}

// A value that can't be read becomes -1000, far from the volumes, speeds, delays and angles
// compared here, so a failed read can't pass as a match.
double mpvNumber(PlaybackEngine& engine, const char* name)
{
    return mpvreadback::number(engine.decoder()->mpv(), name).value_or(-1000);
}

// The comparison is strict and false for NaN. Callers pass a tighter tolerance where the default
// 0.01 would hide a missed step, such as 1e-6 for a volume step of 0.05.
bool near(double a, double b, double tolerance = 0.01)
{
    return std::abs(a - b) < tolerance;
}

// The takeScreenshot case removes this folder with all its content before it presses the key, so
// the path has to match the one the player writes to and nothing else should be kept there.
QString screenshotFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation))
        .filePath(QStringLiteral("TavrelPlayer Screenshots"));
}

// Returns the raw bytes and not a decoded list, so tests can also compare the order of entries and
// the exact JSON text.
QByteArray storedBindings()
{
    return UserDefaults::standard().dataValue(QLatin1String(KeyBindingManager::kStorageKey));
}

} // namespace

// Qt Test runs the private slots as tests in the order they are declared, with init before and
// cleanup after each one. A slot with a _data partner runs once per row, and each row gets its own
// engine too.
class TestKeyBindingManager : public QObject
{
    Q_OBJECT

private:
    // Owns the bindings manager, playlist, bookmarks, loop points and tracks that the tests reach
    // through it. Pointers taken from it are valid until cleanup.
    std::unique_ptr<PlaybackEngine> engine;
    // Owns the window that the raw pointer below refers to; it lives from initTestCase until the
    // test object is destroyed.
    std::unique_ptr<QQmlApplicationEngine> qml;
    QQuickWindow* window = nullptr;
    // Counted up by the callback given to setMainWindow. The window itself does not change its
    // state, so the tests check this number.
    int fullScreenToggles = 0;

    // The manager of the current engine. Tests that build a second manager stop this one first, so
    // that a single manager handles the presses.
    KeyBindingManager* keys() const { return engine->keyBindings(); }
    // Converts the QML array to a list of Qt key values in the order the keys arrived. Modifiers
    // are not recorded.
    QList<int> keysSeen() const
    {
        QList<int> seen;
        for (const QVariant& v : window->property("keysSeen").toList())
            seen << v.toInt();
        return seen;
    }
    void clearKeysSeen() { window->setProperty("keysSeen", QVariantList{}); }
    // Works for the names exposed as property aliases on the window; another name gives a null
    // pointer.
    QQuickItem* item(const char* name) const { return window->property(name).value<QQuickItem*>(); }

    // Leaves the file playing. A failed check in a helper like this one returns from the helper
    // alone: the failure is recorded, but the calling test goes on.
    void loadAndPlay(const char* name = "video.mp4")
    {
        testsupport::waitFor(engine->load(media(name)));
        QCOMPARE(engine->state(), PlayerState::playing());
    }

    // Paused at the position on a frame of the file.
    void loadPausedAt(const char* name, double time)
    {
        // The file is loaded and paused with a frame before the seek, so the position a test
        // starts from is fixed and does not run on during the checks.
        QVERIFY(testsupport::loadPausedWithAFrame(*engine, media(name)));
        testsupport::waitFor(engine->seek(time));
        QCOMPARE(engine->state(), PlayerState::paused());
    }

    // Presses the key of the action's default binding as the X11 plug-in would.
    void pressDefaultKey(PlayerAction action, bool autoRepeat = false)
    {
        // Looks in the default table and not in the manager's current list, so after a rebinding
        // this still presses the old key. Tests that rebind press their keys directly.
        for (const KeyBinding& b : KeyBinding::defaultBindings()) {
            if (b.action() != action)
                continue;
            const PhysicalKey key = physicalKey(b.keyCode());
            // Catches a default binding whose key has no entry in physicalKey, which would
            // otherwise be sent as key 0.
            QVERIFY(key.qtKey != 0);
            nativePress(window, key.scanCode, key.qtKey, qtModifiers(b.modifiers()), 0, autoRepeat);
            return;
        }
        QFAIL("no default binding");
    }

    // Keeps "no message" apart from a message with empty text. A missing message compares unequal
    // to any expected text, so the checks need no separate test for it.
    std::optional<QString> osdText() const
    {
        const auto& m = engine->osd()->currentMessage();
        return m ? std::optional(m->text()) : std::nullopt;
    }

    // Removes the settings these tests can change, so that a muted engine, a changed volume, step
    // or key list does not carry over to the next test. A test that stores another setting has to
    // add its key here.
    static void resetStoredBindings()
    {
        UserDefaults::standard().remove(QLatin1String(KeyBindingManager::kStorageKey));
        UserDefaults::standard().remove(QLatin1String(SettingsKeys::kSeekSmallStep));
        UserDefaults::standard().remove(QLatin1String(SettingsKeys::kSeekLargeStep));
        UserDefaults::standard().remove(QLatin1String(PlaybackEngine::kMutedKey));
        UserDefaults::standard().remove(QLatin1String(PlaybackEngine::kVolumeKey));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Has to come before the first engine is built, which happens in init.
        testsupport::useHeadlessRealtimeMPV();
        qml = std::make_unique<QQmlApplicationEngine>();
        qml->loadData(kWindowQml);
        // A QML error in the text above leaves no root object, so this check reports it before the
        // list is read.
        QVERIFY(!qml->rootObjects().isEmpty());
        window = qobject_cast<QQuickWindow*>(qml->rootObjects().constFirst());
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }

    void init()
    {
        // The settings go before the engine is built: its manager would otherwise start from the
        // list an earlier test stored.
        resetStoredBindings();
        engine = std::make_unique<PlaybackEngine>();
        // Bookmarks are stored too and outlast the engine. Only those of this one file are removed
        // here; the test that bookmarks long.mp4 clears its own.
        engine->bookmarks()->removeAllBookmarks(media("video.mp4"));
        fullScreenToggles = 0;
        // The manager needs an engine to act on, a window to listen for and a call to start before
        // it handles keys. The tests near the end take these away one at a time.
        keys()->setEngine(engine.get());
        keys()->setMainWindow(window, [this] { ++fullScreenToggles; });
        keys()->start();
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window));
        // The manager leaves keys to a focused text field, so focus must be on the plain item or a
        // test following the text field one would see its keys typed.
        item("plain")->forceActiveFocus();
        // The window is shared by all tests, so its text, key record and counters are set back by
        // hand.
        item("field")->setProperty("text", QString());
        clearKeysSeen();
        window->setProperty("shortcutK", 0);
        window->setProperty("shortcutL", 0);
    }

    // Destroys the old engine before init builds the next. Assigning the new one in init alone
    // would have both alive for a moment, since the new engine is built before the old is
    // released.
    void cleanup() { engine.reset(); }

    // --- loading and storing ---

    void freshProfileUsesTheDefaultsAndStoresNothing()
    {
        QCOMPARE(keys()->bindings().size(), qsizetype(28));
        // Key code 49 is Space, the key of togglePlayPause at the head of the default table.
        QCOMPARE(int(keys()->bindings().first().keyCode()), 49);
        QVERIFY(!UserDefaults::standard().contains(QLatin1String(KeyBindingManager::kStorageKey)));
    }

    void storedListKeepsItsOrderAndDuplicatesAndGainsMissingActions()
    {
        // The list holds toggleMute twice and gives togglePlayPause the key K with 1048576, the
        // value of kCommand.
        const QByteArray stored = R"([{"action":"toggleMute","keyCode":1,"modifiers":0},)"
                                  R"({"action":"togglePlayPause","keyCode":40,"modifiers":1048576},)"
                                  R"({"action":"toggleMute","keyCode":2,"modifiers":0}])";
        UserDefaults::standard().setValue(QLatin1String(KeyBindingManager::kStorageKey), stored);
        KeyBindingManager manager;
        const QList<KeyBinding>& list = manager.bindings();
        // Three stored entries name two different actions, so 28 - 2 = 26 defaults are added and
        // the list has 29. The duplicate keeps its place and is not merged.
        QCOMPARE(list.size(), qsizetype(3 + 26));
        QCOMPARE(PlayerAction::Case(list[0].action()), PlayerAction::toggleMute);
        QCOMPARE(int(list[0].keyCode()), 1);
        QCOMPARE(PlayerAction::Case(list[1].action()), PlayerAction::togglePlayPause);
        QCOMPARE(PlayerAction::Case(list[2].action()), PlayerAction::toggleMute);
        // The missing ones follow in the default table's order.
        QList<PlayerAction::Case> appended;
        // Index 3 is the first entry after the stored ones.
        for (qsizetype i = 3; i < list.size(); ++i)
            appended << PlayerAction::Case(list[i].action());
        QList<PlayerAction::Case> expected;
        for (const KeyBinding& b : KeyBinding::defaultBindings())
            if (b.action() != PlayerAction::toggleMute && b.action() != PlayerAction::togglePlayPause)
                expected << PlayerAction::Case(b.action());
        QCOMPARE(appended, expected);
        // Loading stores nothing.
        QCOMPARE(storedBindings(), stored);
    }

    void unreadableStoredListFallsBackAndStaysUntilASave_data()
    {
        // Each row is refused as a whole. In the first one the second entry is valid and still
        // isn't used, and 70000 in the last does not fit the 16 bits of a key code, which end at
        // 65535.
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("unknown action first")
            << QByteArray(R"([{"action":"fly","keyCode":1,"modifiers":0},)"
                          R"({"action":"toggleMute","keyCode":2,"modifiers":0}])");
        QTest::newRow("not json") << QByteArray("{{{");
        QTest::newRow("key code too large") << QByteArray(R"([{"action":"toggleMute","keyCode":70000,"modifiers":0}])");
    }
    void unreadableStoredListFallsBackAndStaysUntilASave()
    {
        QFETCH(QByteArray, stored);
        UserDefaults::standard().setValue(QLatin1String(KeyBindingManager::kStorageKey), stored);
        // The manager from init started with no stored list, so a second engine is built here to
        // get one that met the unreadable value.
        PlaybackEngine other;
        KeyBindingManager* manager = other.keyBindings();
        QCOMPARE(manager->bindings().size(), qsizetype(28));
        for (qsizetype i = 0; i < 28; ++i) {
            QCOMPARE(PlayerAction::Case(manager->bindings()[i].action()),
                     PlayerAction::Case(KeyBinding::defaultBindings()[i].action()));
        }
        // Keys work on the defaults and leave the stored value alone.
        keys()->stop();
        // The second manager drives the test's own engine, not the one it belongs to, so the mute
        // check below looks at the right player. The fixture's manager was stopped first; with
        // both listening one press could be handled twice.
        manager->setEngine(engine.get());
        manager->setMainWindow(window, {});
        manager->start();
        QTest::keyClick(window, Qt::Key_M);
        QVERIFY(engine->isMuted());
        QCOMPARE(storedBindings(), stored);

        // An explicit save is what replaces the unreadable value, here with all 28 defaults.
        manager->resetToDefaults();
        QCOMPARE(decodeKeyBindings(storedBindings())->size(), qsizetype(28));
    }

    void rebindingIsStoredShownWithLinuxNamesAndSurvivesARestart()
    {
        loadAndPlay();
        // Key code 40 is K. The action stays first in the list, so the first entry shows the new
        // key.
        keys()->updateBinding(PlayerAction::togglePlayPause, 40, KeyCodes::kCommand);
        QCOMPARE(keys()->bindings().first().displayString(), QStringLiteral("Ctrl+K"));
        const auto stored = decodeKeyBindings(storedBindings());
        QVERIFY(stored);
        QCOMPARE(stored->size(), qsizetype(28));
        QVERIFY(storedBindings().startsWith(R"([{"action":"togglePlayPause","keyCode":40,"modifiers":1048576},)"));

        // A restart reads the file again.
        UserDefaults::standard().reload();
        keys()->stop();
        // A local object, so it is gone before cleanup destroys the engine it points to.
        KeyBindingManager restarted;
        QCOMPARE(restarted.bindings().first().displayString(), QStringLiteral("Ctrl+K"));
        QCOMPARE(restarted.bindings().first().modifiers(), KeyCodes::kCommand);
        restarted.setEngine(engine.get());
        restarted.setMainWindow(window, {});
        restarted.start();

        // Ctrl+K now plays and pauses; the window's own Ctrl+K shortcut does
        // not fire, since the binding takes the key first.
        nativePress(window, kScanK, Qt::Key_K, Qt::ControlModifier);
        QCOMPARE(engine->state(), PlayerState::paused());
        QCOMPARE(window->property("shortcutK").toInt(), 0);
        QTest::keyClick(window, Qt::Key_K, Qt::ControlModifier);
        QCOMPARE(engine->state(), PlayerState::playing());
        QCOMPARE(window->property("shortcutK").toInt(), 0);
        // Space lost its binding and passes through.
        QTest::keyClick(window, Qt::Key_Space);
        QCOMPARE(engine->state(), PlayerState::playing());
        QVERIFY(keysSeen().contains(Qt::Key_Space));
    }

    void updateOfAnActionNotInTheListOnlyStores()
    {
        // Stores a list of a single action. Updating a different action then changes no entry and
        // adds none, so both the list in memory and the stored bytes still hold toggleMute alone.
        keys()->setBindings({KeyBinding(PlayerAction::toggleMute, 1, 0)});
        keys()->updateBinding(PlayerAction::togglePlayPause, 2, 0);
        QCOMPARE(keys()->bindings().size(), qsizetype(1));
        QCOMPARE(storedBindings(), QByteArray(R"([{"action":"toggleMute","keyCode":1,"modifiers":0}])"));
    }

    void earlierOfTwoEqualBindingsWins()
    {
        loadAndPlay();
        // Both bindings use Space. Only the first match runs: the engine is muted, and it keeps
        // playing because the second action isn't reached.
        keys()->setBindings({KeyBinding(PlayerAction::toggleMute, 49, 0), KeyBinding(PlayerAction::togglePlayPause, 49, 0)});
        QTest::keyClick(window, Qt::Key_Space);
        QVERIFY(engine->isMuted());
        QCOMPARE(engine->state(), PlayerState::playing());
    }


    // --- every default binding on a real engine ---

    void eachDefaultBindingRunsItsAction_data()
    {
        // The action travels as an int, and the row is named after the action's raw value, so a
        // failure shows which binding broke.
        QTest::addColumn<int>("action");
        for (const KeyBinding& b : KeyBinding::defaultBindings()) {
            // Picture in picture needs a video view in a window: its key is
            // tested with picture in picture.
            if (b.action() == PlayerAction::togglePiP)
                continue;
            QTest::newRow(qPrintable(b.action().rawValue())) << int(PlayerAction::Case(b.action()));
        }
    }
    // Each case sets up a state in which its action has a visible effect and puts the expected
    // result in done. The key is pressed once, after the switch, and done is polled until it
    // holds. A new action needs a case here, or the empty done would be called.
    void eachDefaultBindingRunsItsAction()
    {
        QFETCH(int, action);
        const PlayerAction a = PlayerAction::Case(action);
        std::function<bool()> done;
        // Declared outside the switch because done uses it after the switch has ended. For the
        // same reason locals of a single case, such as target and tracks, are captured by value.
        testsupport::FakeFileManager fileManager;
        switch (a) {
        case PlayerAction::togglePlayPause:
            loadAndPlay();
            done = [&] { return engine->state() == PlayerState::paused() && mpvFlag(*engine, mpvnames::kPause) == 1; };
            break;
        case PlayerAction::seekForwardSmall:
            loadPausedAt("long.mp4", 10);
            // 10 plus the default small step of 5 gives 15, and the message has to name the same
            // position.
            done = [&] { return engine->currentTime() == 15 && osdText() == OSDMessage::seek(15, engine->duration()).text(); };
            break;
        case PlayerAction::seekBackwardSmall:
            loadPausedAt("long.mp4", 10);
            done = [&] { return engine->currentTime() == 5; };
            break;
        case PlayerAction::seekForwardLarge:
            loadPausedAt("long.mp4", 0);
            // The default large step of 30 seconds from the start must land exactly on the end of
            // the file.
            done = [&] { return engine->currentTime() > 29 && engine->currentTime() == engine->duration(); };
            break;
        case PlayerAction::seekBackwardLarge:
            loadPausedAt("long.mp4", 29);
            // 29 - 30 would be -1, so the seek has to stop at 0.
            done = [&] { return engine->currentTime() == 0; };
            break;
        case PlayerAction::volumeUp:
        case PlayerAction::volumeDown:
            loadAndPlay();
            engine->setVolume(0.5f);
            // One step is 0.05, so 0.5 becomes 0.55 or 0.45. The engine counts from 0 to 1 and mpv
            // in percent, hence the factor of 100: 55 or 45.
            done = [&, a] {
                const float expected = a == PlayerAction::volumeUp ? 0.55f : 0.45f;
                return near(engine->volume(), expected, 1e-6) && near(mpvNumber(*engine, mpvnames::kVolume), expected * 100, 0.01);
            };
            break;
        case PlayerAction::toggleMute:
            loadAndPlay();
            done = [&] { return engine->isMuted() && mpvFlag(*engine, mpvnames::kMute) == 1; };
            break;
        case PlayerAction::cyclePlaybackRate:
            loadAndPlay();
            done = [&] { return engine->playbackRate() == 1.25f && near(mpvNumber(*engine, mpvnames::kSpeed), 1.25); };
            break;
        case PlayerAction::addBookmark:
            loadPausedAt("video.mp4", 3);
            done = [&] {
                const QList<Bookmark> list = engine->bookmarks()->bookmarks(media("video.mp4"));
                return list.size() == 1 && list.first().time == 3;
            };
            break;
        case PlayerAction::nextBookmark:
        case PlayerAction::previousBookmark:
            // The two bookmarks lie on either side of the start position 4.5, so next must give 7
            // and previous 2.
            engine->bookmarks()->addBookmark(media("video.mp4"), 2, QStringLiteral("two"));
            engine->bookmarks()->addBookmark(media("video.mp4"), 7, QStringLiteral("seven"));
            loadPausedAt("video.mp4", 4.5);
            done = [&, a] { return engine->currentTime() == (a == PlayerAction::nextBookmark ? 7 : 2); };
            break;
        case PlayerAction::playNext:
        case PlayerAction::playPrevious: {
            engine->playlist()->add(media("video.mp4"));
            engine->playlist()->add(media("short.mp4"));
            // Starts at the first entry for playNext and at the second for playPrevious, so there
            // is an entry to step to in the direction tested. play picks the entry and returns its
            // URL; the load that follows opens it.
            const auto start = engine->playlist()->play(a == PlayerAction::playNext ? 0 : 1);
            testsupport::waitFor(engine->load(*start));
            const QUrl target = media(a == PlayerAction::playNext ? "short.mp4" : "video.mp4");
            done = [&, target] { return engine->currentURL() == target && engine->state() == PlayerState::playing(); };
            break;
        }
        case PlayerAction::takeScreenshot:
            QVERIFY(fileManager.isRegistered());
            // Old screenshots would be counted as well, and the check expects exactly one file.
            QDir(screenshotFolder()).removeRecursively();
            loadPausedAt("video.mp4", 1);
            done = [&] {
                const QStringList shots = QDir(screenshotFolder()).entryList({"TavrelPlayer_*.png"}, QDir::Files);
                return shots.size() == 1 && fileManager.requests().size() == 1 &&
                       osdText() == QStringLiteral("Screenshot saved");
            };
            break;
        case PlayerAction::frameStepForward:
        case PlayerAction::frameStepBackward:
            loadAndPlay();
            // The file is playing when the key is pressed, so this also checks that a frame step
            // pauses it.
            done = [&, a] {
                return engine->state() == PlayerState::paused() &&
                       osdText() == (a == PlayerAction::frameStepForward ? QString::fromUtf8("Frame \u2192")
                                                                         : QString::fromUtf8("\u2190 Frame"));
            };
            break;
        case PlayerAction::setLoopA:
            loadPausedAt("video.mp4", 2);
            done = [&] { return engine->abLoop()->pointA() == std::optional<double>(2); };
            break;
        case PlayerAction::setLoopB:
            loadPausedAt("video.mp4", 2);
            // Sets A at 2 through the engine, then moves to 5, so that the key under test only has
            // to set B.
            engine->setLoopPointA();
            testsupport::waitFor(engine->seek(5));
            done = [&] { return engine->abLoop()->pointB() == std::optional<double>(5); };
            break;
        case PlayerAction::clearLoop:
            loadPausedAt("video.mp4", 2);
            engine->setLoopPointA();
            testsupport::waitFor(engine->seek(5));
            engine->setLoopPointB();
            // Makes sure there is a loop to clear. Without it, points that were never set would
            // pass the check below.
            QVERIFY(engine->abLoop()->pointB());
            done = [&] {
                return !engine->abLoop()->pointA() && !engine->abLoop()->pointB() &&
                       osdText() == QStringLiteral("Loop cleared");
            };
            break;
        case PlayerAction::toggleFullScreen:
            done = [&] { return fullScreenToggles == 1; };
            break;
        case PlayerAction::rotateVideo:
            loadAndPlay();
            engine->setRotation(270);
            // 0 is also the rotation a file starts with, so mpv must report 270 first. After that
            // a 0 can only come from the key, as 270 + 90 wraps round to 0.
            QVERIFY(waitUntil([&] { return mpvNumber(*engine, mpvnames::kVideoRotate) == 270; }));
            done = [&] { return engine->videoRotation() == 0 && mpvNumber(*engine, mpvnames::kVideoRotate) == 0; };
            break;
        case PlayerAction::audioDelayIncrease:
        case PlayerAction::audioDelayDecrease:
            loadAndPlay();
            done = [&, a] {
                const double expected = a == PlayerAction::audioDelayIncrease ? 0.1 : -0.1;
                return near(engine->decoder()->audioDelay(), expected, 1e-9) &&
                       near(mpvNumber(*engine, mpvnames::kAudioDelay), expected, 1e-6);
            };
            break;
        case PlayerAction::audioDelayReset:
            loadAndPlay();
            engine->setAudioDelay(0.3);
            // The same precaution as for the rotation: 0 is the starting delay, so the 0.3 has to
            // reach mpv before the reset means anything.
            QVERIFY(waitUntil([&] { return near(mpvNumber(*engine, mpvnames::kAudioDelay), 0.3, 1e-6); }));
            done = [&] {
                return engine->decoder()->audioDelay() == 0 && near(mpvNumber(*engine, mpvnames::kAudioDelay), 0, 1e-9) &&
                       osdText() == QStringLiteral("Audio delay: 0.0s");
            };
            break;
        case PlayerAction::cycleSubtitleTrack:
        case PlayerAction::cycleAudioTrack: {
            loadAndPlay("multitrack.mkv");
            TrackManager* tracks = engine->tracks();
            // The track lists may fill after the load has finished, so the current ids are read
            // only once both kinds of track are there.
            QVERIFY(waitUntil([&] { return tracks->audioTracks().size() == 2 && !tracks->subtitleTracks().isEmpty(); }));
            const qint64 audioBefore = tracks->currentAudioID();
            const qint64 subtitleBefore = tracks->currentSubtitleID();
            // Checks that the selected track changed and that mpv agrees on the new id, without
            // expecting a particular track.
            done = [&, a, tracks, audioBefore, subtitleBefore] {
                if (a == PlayerAction::cycleAudioTrack)
                    return tracks->currentAudioID() != audioBefore &&
                           mpvreadback::int64(engine->decoder()->mpv(), mpvnames::kAid) == tracks->currentAudioID();
                return tracks->currentSubtitleID() != subtitleBefore &&
                       mpvreadback::int64(engine->decoder()->mpv(), mpvnames::kSid) == tracks->currentSubtitleID();
            };
            break;
        }
        case PlayerAction::togglePiP:
            QFAIL("tested with picture in picture");
        }
        // Done right before the press, so the last check sees this key alone.
        clearKeysSeen();
        pressDefaultKey(a);
        // mpv takes over changes in its own time, and playNext loads a whole file, so the result
        // is polled for up to 10 seconds.
        QVERIFY2(waitUntil(done, 10000), qPrintable(a.rawValue()));
        // The key went to the action, not to the window's items.
        QVERIFY(keysSeen().isEmpty());
    }

    // --- held keys ---

    void heldRightArrowSeeksAtMostEveryTenthOfASecond()
    {
        // A small step keeps the position far from the end of the file: 11 seeks of 0.25 move it
        // only 2.75 seconds.
        UserDefaults::standard().setDouble(QLatin1String(SettingsKeys::kSeekSmallStep), 0.25);
        loadPausedAt("long.mp4", 0);
        int seeks = 0;
        // Counts the seek messages, one for each seek that ran; messages of other kinds are left
        // out.
        connect(engine->osd(), &OSDManager::messageShown, this, [&] {
            if (engine->osd()->currentMessage() && engine->osd()->currentMessage()->kind() == OSDMessage::Kind::Seek)
                ++seeks;
        });
        // The first press, then 30 repeats a second for one second.
        QElapsedTimer held;
        held.start();
        pressDefaultKey(PlayerAction::seekForwardSmall);
        int repeats = 0;
        while (held.elapsed() < 1000) {
            QTest::qWait(33);
            pressDefaultKey(PlayerAction::seekForwardSmall, true);
            ++repeats;
        }
        // The seeks run after each key; let the last one run.
        QTest::qWait(100);
        // One seek at the first press and one for every tenth of the following second make at most
        // 11. The lower bound of 7 leaves room for timers that fire late, and the count of repeats
        // proves that far more keys were sent than seeks ran.
        QVERIFY2(seeks <= 11, qPrintable(QString::number(seeks)));
        QVERIFY2(seeks >= 7, qPrintable(QString::number(seeks)));
        QVERIFY(repeats >= 20);
    }

    void heldUpArrowRaisesTheVolumeOnEveryRepeat()
    {
        loadAndPlay();
        engine->setVolume(0);
        pressDefaultKey(PlayerAction::volumeUp);
        for (int i = 0; i < 5; ++i)
            pressDefaultKey(PlayerAction::volumeUp, true);
        // One press and five repeats are 6 steps of 0.05, so 0.3. Unlike seeks, volume steps are
        // not held back, even though the keys come without a pause.
        QVERIFY(near(engine->volume(), 0.3f, 1e-5));
    }

    void seekStepsComeFromTheSettings_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<double>("expected");
        const int small = PlayerAction::seekForwardSmall;
        const int large = PlayerAction::seekForwardLarge;
        // A null string means the setting is absent. Zero, negative, non-finite and unreadable
        // values fall back to the default, 5 for the small step and 30 for the large one. So do
        // finite ones that are too large: 86400.5 is half a second more than a day.
        QTest::newRow("small absent") << small << QString() << 5.0;
        QTest::newRow("small 0") << small << "0" << 5.0;
        QTest::newRow("small negative") << small << "-2" << 5.0;
        QTest::newRow("small 2.5") << small << "2.5" << 2.5;
        QTest::newRow("small not a number") << small << "nan" << 5.0;
        QTest::newRow("small infinite") << small << "inf" << 5.0;
        QTest::newRow("small text") << small << "fast" << 5.0;
        QTest::newRow("small 1e308") << small << "1e308" << 5.0;
        QTest::newRow("small over a day") << small << "86400.5" << 5.0;
        QTest::newRow("large absent") << large << QString() << 30.0;
        QTest::newRow("large 12") << large << "12" << 12.0;
        QTest::newRow("large infinite") << large << "inf" << 30.0;
        QTest::newRow("large minus infinite") << large << "-inf" << 30.0;
        QTest::newRow("large 1e308") << large << "1e308" << 30.0;
    }
    void seekStepsComeFromTheSettings()
    {
        QFETCH(int, action);
        QFETCH(QString, stored);
        QFETCH(double, expected);
        const char* key = action == PlayerAction::seekForwardSmall ? SettingsKeys::kSeekSmallStep : SettingsKeys::kSeekLargeStep;
        // Tests for null and not for empty, so the "absent" rows leave the key out of the
        // settings. The engine already exists at this point, so the test also relies on the step
        // being read after construction.
        if (!stored.isNull())
            UserDefaults::standard().setValue(QLatin1String(key), stored);
        loadPausedAt("long.mp4", 0);
        pressDefaultKey(PlayerAction::Case(action));
        QVERIFY(waitUntil([&] { return engine->currentTime() > 0; }));
        // The seek starts at 0, so the new position is the step itself.
        QCOMPARE(engine->currentTime(), expected);
    }

    void keysRunTheirActionsInTheOrderTheyCame()
    {
        // "b, right, b, right" in one turn of the event loop: each bookmark is
        // taken where the seek before it moved, not where the first key found
        // the position.
        UserDefaults::standard().setDouble(QLatin1String(SettingsKeys::kSeekSmallStep), 1.5);
        const QUrl video = media("long.mp4");
        loadPausedAt("long.mp4", 0);
        for (int round = 0; round < 100; ++round) {
            engine->bookmarks()->removeAllBookmarks(video);
            testsupport::waitFor(engine->seek(0));
            // Waits until mpv really shows the first frame, handles the events still queued, and
            // seeks to 0 once more. A late position report from the round before could otherwise
            // shift the start.
            QVERIFY(waitUntil([&] { return testsupport::mpvShowsFrameAt(*engine, 0); }));
            QCoreApplication::processEvents();
            testsupport::waitFor(engine->seek(0));
            const double start = engine->currentTime();

            pressDefaultKey(PlayerAction::addBookmark);
            pressDefaultKey(PlayerAction::seekForwardSmall);
            // Read between two presses without returning to the event loop, so the position must
            // already have moved when the key press returns.
            const double moved = engine->currentTime();
            pressDefaultKey(PlayerAction::addBookmark);
            pressDefaultKey(PlayerAction::seekForwardSmall);

            // A separate manager reads the bookmarks from storage, which shows that both were
            // saved and not just kept in the engine's list.
            BookmarkManager stored;
            stored.loadBookmarks();
            const QList<Bookmark> rows = stored.bookmarks(video);
            QVERIFY2(rows.size() == 2, qPrintable(QStringLiteral("round %1: %2 rows").arg(round).arg(rows.size())));
            QCOMPARE(rows[0].time, start);
            QCOMPARE(rows[1].time, moved);
            QVERIFY(moved - start >= BookmarkManager::kDuplicateDistance);
        }
    }

    // --- the key monitor ---

    void playPauseTogglesWithItsMessages()
    {
        loadAndPlay();
        QTest::keyClick(window, Qt::Key_Space);
        // The engine's state and message change during the key press and are compared at once.
        // mpv's own flag follows later and is waited for.
        QCOMPARE(engine->state(), PlayerState::paused());
        QCOMPARE(engine->osd()->currentMessage(), std::optional<OSDMessage>(OSDMessage::paused()));
        QVERIFY(waitUntil([&] { return mpvFlag(*engine, mpvnames::kPause) == 1; }));
        nativePress(window, kScanSpace, Qt::Key_Space);
        QCOMPARE(engine->state(), PlayerState::playing());
        QCOMPARE(engine->osd()->currentMessage(), std::optional<OSDMessage>(OSDMessage::playing()));
        QVERIFY(waitUntil([&] { return mpvFlag(*engine, mpvnames::kPause) == 0; }));
        QVERIFY(!keysSeen().contains(Qt::Key_Space));
    }

    void playPauseOutsidePlayingAndPausedDoesNothingButTakesTheKey()
    {
        QCOMPARE(engine->state(), PlayerState::idle());
        // Shown for 5 seconds so that it is still there after the press. An action that ran would
        // replace it with its own message.
        engine->osd()->show(OSDMessage::text("before"), 5);
        QTest::keyClick(window, Qt::Key_Space);
        QCOMPARE(engine->state(), PlayerState::idle());
        QCOMPARE(engine->osd()->currentMessage(), std::optional<OSDMessage>(OSDMessage::text("before")));
        // The key is used up although nothing happened: a bound key does not reach the window just
        // because its action has no effect in the current state.
        QVERIFY(!keysSeen().contains(Qt::Key_Space));
    }

    void muteKeyTogglesMpvMute()
    {
        loadAndPlay();
        nativePress(window, kScanM, Qt::Key_M);
        QVERIFY(engine->isMuted());
        QVERIFY(waitUntil([&] { return mpvFlag(*engine, mpvnames::kMute) == 1; }));
        QTest::keyClick(window, Qt::Key_M);
        QVERIFY(!engine->isMuted());
        QVERIFY(waitUntil([&] { return mpvFlag(*engine, mpvnames::kMute) == 0; }));
    }

    void nextAndPreviousKeysStepThroughThePlaylist()
    {
        engine->playlist()->add(media("video.mp4"));
        engine->playlist()->add(media("short.mp4"));
        const auto first = engine->playlist()->play(0);
        QVERIFY(first);
        testsupport::waitFor(engine->load(*first));
        QTest::keyClick(window, Qt::Key_N);
        // The state is checked along with the URL, so the P key is sent only when the next file is
        // playing and not while it still loads.
        QVERIFY(waitUntil([&] { return engine->currentURL() == media("short.mp4") && engine->state() == PlayerState::playing(); }, 10000));
        QTest::keyClick(window, Qt::Key_P);
        QVERIFY(waitUntil([&] { return engine->currentURL() == media("video.mp4") && engine->state() == PlayerState::playing(); }, 10000));
    }

    void returnTogglesFullScreenOfTheKeyWindow()
    {
        QTest::keyClick(window, Qt::Key_Return);
        QCOMPARE(fullScreenToggles, 1);
        QVERIFY(!keysSeen().contains(Qt::Key_Return));
    }

    void capsLockOnRunsNoDefaultBinding()
    {
        loadAndPlay();
        // Qt's keyboard modifiers have no Caps Lock flag, so the lock state can only be given as a
        // native modifier. The binding has no Caps Lock bit, the press has one, and so they don't
        // match.
        for (const auto& [scan, key] : {std::pair{kScanSpace, Qt::Key_Space}, std::pair{kScanM, Qt::Key_M}})
            nativePress(window, scan, key, Qt::NoModifier, KeyCodes::kNativeLockMask);
        QCOMPARE(engine->state(), PlayerState::playing());
        QVERIFY(!engine->isMuted());
        QCOMPARE(keysSeen(), (QList<int>{Qt::Key_Space, Qt::Key_M}));
        // A binding recorded with Caps Lock on matches only then.
        keys()->updateBinding(PlayerAction::toggleMute, 46, KeyCodes::kCapsLock);
        nativePress(window, kScanM, Qt::Key_M);
        QVERIFY(!engine->isMuted());
        nativePress(window, kScanM, Qt::Key_M, Qt::NoModifier, KeyCodes::kNativeLockMask);
        QVERIFY(engine->isMuted());
    }

    void focusedTextFieldKeepsItsKeys()
    {
        loadAndPlay();
        item("field")->forceActiveFocus();
        QTest::keyClick(window, Qt::Key_M, Qt::NoModifier);
        nativePress(window, kScanSpace, Qt::Key_Space);
        QTest::keyClick(window, Qt::Key_Space);
        QVERIFY(!engine->isMuted());
        QCOMPARE(engine->state(), PlayerState::playing());
        // The "m" comes from the first click and the two spaces from the native press and the
        // second click, so all three keys reached the field.
        QCOMPARE(item("field")->property("text").toString(), QStringLiteral("m  "));
        // Back on the player, the same keys act again.
        item("plain")->forceActiveFocus();
        QTest::keyClick(window, Qt::Key_M);
        QVERIFY(engine->isMuted());
    }

    void unboundKeyPassesThrough()
    {
        loadAndPlay();
        nativePress(window, kScanX, Qt::Key_X);
        QTest::keyClick(window, Qt::Key_F1);
        QCOMPARE(keysSeen(), (QList<int>{Qt::Key_X, Qt::Key_F1}));
        // An unbound shortcut key still reaches its shortcut; a bound one does not.
        QTest::keyClick(window, Qt::Key_L, Qt::ControlModifier);
        QCOMPARE(window->property("shortcutL").toInt(), 1);
        QTest::keyClick(window, Qt::Key_K, Qt::ControlModifier);
        QCOMPARE(window->property("shortcutK").toInt(), 0);
        QCOMPARE(engine->state(), PlayerState::playing());
    }

    void keysOfAnotherWindowPassThrough()
    {
        loadAndPlay();
        // A plain window the manager was never given. It is made active before the presses, so
        // their being ignored depends on the window and not on missing focus.
        QRasterWindow other;
        other.resize(100, 100);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        other.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QTest::keyClick(&other, Qt::Key_Space);
        nativePress(&other, kScanM, Qt::Key_M);
        QCOMPARE(engine->state(), PlayerState::playing());
        QVERIFY(!engine->isMuted());
    }

    void stoppedOrWithoutEngineKeysPassThrough()
    {
        loadAndPlay();
        // init has already started the manager. A single stop must end it even after a second
        // start, so starts are not counted.
        keys()->start();
        keys()->stop();
        QVERIFY(!keys()->isStarted());
        QTest::keyClick(window, Qt::Key_Space);
        QCOMPARE(engine->state(), PlayerState::playing());
        QCOMPARE(keysSeen(), QList<int>{Qt::Key_Space});

        keys()->start();
        // Still started, but with no engine to act on, so Space has no effect on playback.
        keys()->setEngine(nullptr);
        QTest::keyClick(window, Qt::Key_Space);
        QCOMPARE(engine->state(), PlayerState::playing());
        // Giving the engine back is enough; no new start is needed.
        keys()->setEngine(engine.get());
        QTest::keyClick(window, Qt::Key_Space);
        QCOMPARE(engine->state(), PlayerState::paused());
    }
};

int main(int argc, char** argv)
{
    // A QApplication as the player has: Qt Test's key events take the
    // application for one when the widgets module is linked.
    QApplication app(argc, argv);
    // Called once the application object exists and before the test object is made, so the whole
    // run uses the test setup.
    testsupport::initTestProcess();
    // Declared after app and so destroyed before it: the QML engine and its window must not
    // outlive the application.
    TestKeyBindingManager tc;
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_KeyBindingManager.moc"
