/*
 * Launches the whole application in-process on a video file, sends synthetic key clicks to its
 * real windows and reads the outcome from the playback engine. One test checks that the player
 * window's keys act, the other that the same kind of key leaves playback alone when the settings
 * window has it. Both wait for the window to be active and for playback to run before a key is
 * judged, because a key sent earlier would prove nothing.
 */
#include <memory>

#include <QFile>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

#include "Core/Engine/PlaybackEngine.h"
#include "Core/Model/WindowState.h"
#include "TavrelPlayerApp/TavrelPlayerApp.h"
#include "support/TestSupport.h"
#include "../Core/Renderer/TestBars.h"

// A statically linked QML plugin has to be referenced like this, or its types are not registered
// when the application loads its QML.
Q_IMPORT_QML_PLUGIN(TavrelPlayerPlugin)

using namespace testsupport;

// The player's keys in the application as it launches.
class TestAppKeys : public QObject
{
    Q_OBJECT

    std::unique_ptr<TavrelPlayerApp> app;
    // Dereferences app, so it may be called only after the test has created it.
    PlaybackEngine* engine() const { return app->delegate()->engine(); }

private Q_SLOTS:
    // Qt Test calls this after a failed check too, so the application is gone before the next test
    // builds its own.
    void cleanup() { app.reset(); }

    void keysActInThePlayerWindowFromLaunch()
    {
        app = std::make_unique<TavrelPlayerApp>();
        QVERIFY(app->start({QFile::encodeName(fixture("video.mp4"))}));
        QQuickWindow* player = app->playerWindow();
        QVERIFY(QTest::qWaitForWindowExposed(player));
        player->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(player));
        QVERIFY(engine()->keyBindings()->isStarted());
        QVERIFY(waitUntil([&] { return engine()->state() == PlayerState::playing(); }, 10000));

        QTest::keyClick(player, Qt::Key_Space);
        // Compared without waiting: the key must have paused the engine by the time keyClick()
        // returns.
        QCOMPARE(engine()->state(), PlayerState::paused());

        // Return runs the delegate's own full-screen transition.
        QTest::keyClick(player, Qt::Key_Return);
        QVERIFY(engine()->windowState()->isFullscreen());
        // The flag is set at once, but the animation and the window's visibility follow later; the
        // second Return is held back until both have settled.
        QVERIFY(waitUntil([&] { return !app->delegate()->isAnimatingFullScreen(); }));
        QVERIFY(waitUntil([&] { return player->visibility() == QWindow::FullScreen; }));
        QTest::keyClick(player, Qt::Key_Return);
        QVERIFY(waitUntil([&] { return !engine()->windowState()->isFullscreen(); }));
    }

    void keysOfTheSettingsWindowAreNotTaken()
    {
        app = std::make_unique<TavrelPlayerApp>();
        QVERIFY(app->start({QFile::encodeName(fixture("video.mp4"))}));
        QVERIFY(waitUntil([&] { return engine()->state() == PlayerState::playing(); }, 10000));
        QQuickWindow* settings = app->settingsWindow();
        QVERIFY(settings);
        QMetaObject::invokeMethod(settings, "showSettings");
        QVERIFY(QTest::qWaitForWindowExposed(settings));
        settings->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(settings));
        // Space pauses when the player window gets it, so a still playing, unmuted engine shows
        // that the keys stayed with the settings window.
        QTest::keyClick(settings, Qt::Key_Space);
        QTest::keyClick(settings, Qt::Key_M);
        QCOMPARE(engine()->state(), PlayerState::playing());
        QVERIFY(!engine()->isMuted());
    }
};

TAVREL_GUI_TEST_MAIN(TestAppKeys)
#include "tst_AppKeys.moc"
