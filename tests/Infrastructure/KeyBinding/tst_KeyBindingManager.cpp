#include <memory>

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRasterWindow>
#include <QSignalSpy>
#include <QtTest>
#include <qpa/qwindowsysteminterface.h>

#include "Core/Engine/MPVDecoder.h"
#include "Core/Engine/MPVNames.h"
#include "Core/Engine/PlaybackEngine.h"
#include "Infrastructure/KeyBinding/KeyBindingManager.h"
#include "Platform/KeyCodes.h"
#include "Platform/UserDefaults.h"
#include "UI/Settings/SettingsKeys.h"
#include "support/HeadlessMPV.h"
#include "support/TestSupport.h"

using testsupport::fixture;
using testsupport::waitUntil;

namespace {

constexpr quint32 kEvdev = 8;
// X11 scan codes (evdev + 8) of the keys the tests press.
constexpr quint32 kScanSpace = 57 + kEvdev;
constexpr quint32 kScanM = 50 + kEvdev;
constexpr quint32 kScanK = 37 + kEvdev;
constexpr quint32 kScanX = 45 + kEvdev;
constexpr quint32 kScanRight = 106 + kEvdev;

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

int mpvFlag(PlaybackEngine& engine, const char* name)
{
    int v = -1;
    mpv_get_property(engine.decoder()->mpv(), name, MPV_FORMAT_FLAG, &v);
    return v;
}

// A key press as the X11 plug-in hands one to Qt: the shortcut check first,
// then the press itself unless a shortcut took the key.
void nativePress(QWindow* window, quint32 scanCode, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                 quint32 nativeModifiers = 0, bool autoRepeat = false)
{
    static ulong timestamp = 1000;
    timestamp += 10;
    // The character a US layout types, for keys that type one.
    QString text;
    if (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde && !(modifiers & Qt::ControlModifier))
        text = QChar(key).toLower();
    if (QWindowSystemInterface::handleShortcutEvent(window, timestamp, key, modifiers, scanCode, 0, nativeModifiers,
                                                    text, autoRepeat, 1))
        return;
    QWindowSystemInterface::handleExtendedKeyEvent(window, timestamp, QEvent::KeyPress, key, modifiers, scanCode, 0,
                                                   nativeModifiers, text, autoRepeat);
    QWindowSystemInterface::handleExtendedKeyEvent(window, timestamp, QEvent::KeyRelease, key, modifiers, scanCode, 0,
                                                   nativeModifiers, text, autoRepeat);
    QWindowSystemInterface::flushWindowSystemEvents();
}

QByteArray storedBindings()
{
    return UserDefaults::standard().dataValue(QLatin1String(KeyBindingManager::kStorageKey));
}

} // namespace

class TestKeyBindingManager : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<PlaybackEngine> engine;
    std::unique_ptr<QQmlApplicationEngine> qml;
    QQuickWindow* window = nullptr;
    int fullScreenToggles = 0;

    KeyBindingManager* keys() const { return engine->keyBindings(); }
    QList<int> keysSeen() const
    {
        QList<int> seen;
        for (const QVariant& v : window->property("keysSeen").toList())
            seen << v.toInt();
        return seen;
    }
    void clearKeysSeen() { window->setProperty("keysSeen", QVariantList{}); }
    QQuickItem* item(const char* name) const { return window->property(name).value<QQuickItem*>(); }

    void loadAndPlay(const char* name = "video.mp4")
    {
        testsupport::waitFor(engine->load(media(name)));
        QCOMPARE(engine->state(), PlayerState::playing());
    }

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
        testsupport::useHeadlessRealtimeMPV();
        qml = std::make_unique<QQmlApplicationEngine>();
        qml->loadData(kWindowQml);
        QVERIFY(!qml->rootObjects().isEmpty());
        window = qobject_cast<QQuickWindow*>(qml->rootObjects().constFirst());
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }

    void init()
    {
        resetStoredBindings();
        engine = std::make_unique<PlaybackEngine>();
        fullScreenToggles = 0;
        keys()->setEngine(engine.get());
        keys()->setMainWindow(window, [this] { ++fullScreenToggles; });
        keys()->start();
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window));
        item("plain")->forceActiveFocus();
        item("field")->setProperty("text", QString());
        clearKeysSeen();
        window->setProperty("shortcutK", 0);
        window->setProperty("shortcutL", 0);
    }

    void cleanup() { engine.reset(); }

    // --- loading and storing ---

    void freshProfileUsesTheDefaultsAndStoresNothing()
    {
        QCOMPARE(keys()->bindings().size(), qsizetype(28));
        QCOMPARE(int(keys()->bindings().first().keyCode()), 49);
        QVERIFY(!UserDefaults::standard().contains(QLatin1String(KeyBindingManager::kStorageKey)));
    }

    void storedListKeepsItsOrderAndDuplicatesAndGainsMissingActions()
    {
        const QByteArray stored = R"([{"action":"toggleMute","keyCode":1,"modifiers":0},)"
                                  R"({"action":"togglePlayPause","keyCode":40,"modifiers":1048576},)"
                                  R"({"action":"toggleMute","keyCode":2,"modifiers":0}])";
        UserDefaults::standard().setValue(QLatin1String(KeyBindingManager::kStorageKey), stored);
        KeyBindingManager manager;
        const QList<KeyBinding>& list = manager.bindings();
        QCOMPARE(list.size(), qsizetype(3 + 26));
        QCOMPARE(PlayerAction::Case(list[0].action()), PlayerAction::toggleMute);
        QCOMPARE(int(list[0].keyCode()), 1);
        QCOMPARE(PlayerAction::Case(list[1].action()), PlayerAction::togglePlayPause);
        QCOMPARE(PlayerAction::Case(list[2].action()), PlayerAction::toggleMute);
        // The missing ones follow in the default table's order.
        QList<PlayerAction::Case> appended;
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
        PlaybackEngine other;
        KeyBindingManager* manager = other.keyBindings();
        QCOMPARE(manager->bindings().size(), qsizetype(28));
        for (qsizetype i = 0; i < 28; ++i) {
            QCOMPARE(PlayerAction::Case(manager->bindings()[i].action()),
                     PlayerAction::Case(KeyBinding::defaultBindings()[i].action()));
        }
        // Keys work on the defaults and leave the stored value alone.
        keys()->stop();
        manager->setEngine(engine.get());
        manager->setMainWindow(window, {});
        manager->start();
        QTest::keyClick(window, Qt::Key_M);
        QVERIFY(engine->isMuted());
        QCOMPARE(storedBindings(), stored);

        manager->resetToDefaults();
        QCOMPARE(decodeKeyBindings(storedBindings())->size(), qsizetype(28));
    }

    void rebindingIsStoredShownWithLinuxNamesAndSurvivesARestart()
    {
        loadAndPlay();
        keys()->updateBinding(PlayerAction::togglePlayPause, 40, KeyCodes::kCommand);
        QCOMPARE(keys()->bindings().first().displayString(), QStringLiteral("Ctrl+K"));
        const auto stored = decodeKeyBindings(storedBindings());
        QVERIFY(stored);
        QCOMPARE(stored->size(), qsizetype(28));
        QVERIFY(storedBindings().startsWith(R"([{"action":"togglePlayPause","keyCode":40,"modifiers":1048576},)"));

        // A restart reads the file again.
        UserDefaults::standard().reload();
        keys()->stop();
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
        keys()->setBindings({KeyBinding(PlayerAction::toggleMute, 1, 0)});
        keys()->updateBinding(PlayerAction::togglePlayPause, 2, 0);
        QCOMPARE(keys()->bindings().size(), qsizetype(1));
        QCOMPARE(storedBindings(), QByteArray(R"([{"action":"toggleMute","keyCode":1,"modifiers":0}])"));
    }

    void earlierOfTwoEqualBindingsWins()
    {
        loadAndPlay();
        keys()->setBindings({KeyBinding(PlayerAction::toggleMute, 49, 0), KeyBinding(PlayerAction::togglePlayPause, 49, 0)});
        QTest::keyClick(window, Qt::Key_Space);
        QVERIFY(engine->isMuted());
        QCOMPARE(engine->state(), PlayerState::playing());
    }

    // --- the key monitor ---

    void playPauseTogglesWithItsMessages()
    {
        loadAndPlay();
        QTest::keyClick(window, Qt::Key_Space);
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
        engine->osd()->show(OSDMessage::text("before"), 5);
        QTest::keyClick(window, Qt::Key_Space);
        QCOMPARE(engine->state(), PlayerState::idle());
        QCOMPARE(engine->osd()->currentMessage(), std::optional<OSDMessage>(OSDMessage::text("before")));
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
        keys()->start();
        keys()->stop();
        QVERIFY(!keys()->isStarted());
        QTest::keyClick(window, Qt::Key_Space);
        QCOMPARE(engine->state(), PlayerState::playing());
        QCOMPARE(keysSeen(), QList<int>{Qt::Key_Space});

        keys()->start();
        keys()->setEngine(nullptr);
        QTest::keyClick(window, Qt::Key_Space);
        QCOMPARE(engine->state(), PlayerState::playing());
        keys()->setEngine(engine.get());
        QTest::keyClick(window, Qt::Key_Space);
        QCOMPARE(engine->state(), PlayerState::paused());
    }
};

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    testsupport::initTestProcess();
    TestKeyBindingManager tc;
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_KeyBindingManager.moc"
