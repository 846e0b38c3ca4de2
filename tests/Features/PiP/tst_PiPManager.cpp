/*
 * Runs the whole application and moves its one video view between the player window and a small
 * frameless window, checking that the picture, the mpv render context and the playback state
 * survive the trip. Before each test init starts the application, plays a file and waits for its
 * frames; cleanup takes the application down again. The tests act through the manager, a key, the
 * overlay's buttons or the window itself, then look at where the view sits and grab the window to
 * find the bars of the test picture. The last test uses a separate manager with a plain item.
 */
#include <memory>

#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

#include "Core/Engine/MPVDecoder.h"
#include "Core/Engine/PlaybackEngine.h"
#include "Core/Renderer/MPVVideoLayer.h"
#include "Core/Renderer/MPVVideoView.h"
#include "Features/PiP/PiPManager.h"
#include "TavrelPlayerApp/TavrelPlayerApp.h"
#include "../../Core/Renderer/TestBars.h"

// Pulls the statically linked QML plugin into this program. Without a reference to it the linker
// may drop it, and the QML module would not be found at run time.
Q_IMPORT_QML_PLUGIN(TavrelPlayerPlugin)

using namespace testsupport;

namespace {

// Searches all top-level windows by object name instead of asking the manager, so a window that
// the manager has let go of but that is still on screen is found too.
QList<QWindow*> visiblePiPWindows()
{
    QList<QWindow*> found;
    for (QWindow* w : QGuiApplication::topLevelWindows()) {
        if (w->objectName() == QLatin1String("pipWindow") && w->isVisible())
            found << w;
    }
    return found;
}

// Clicks the middle of the named item. A failed check marks the test as failed but returns from
// this helper only, so the caller runs on.
void click(QQuickWindow* window, const char* objectName)
{
    auto* button = window->findChild<QQuickItem*>(QLatin1String(objectName));
    QVERIFY2(button, objectName);
    // mouseClick takes window coordinates, so the item's own centre is mapped to the scene first.
    const QPoint at = button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint();
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, at);
}

} // namespace

class TestPiPManager : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TavrelPlayerApp> app;
    // Points into the player window that app holds, so it is stale once app is reset. init looks
    // it up anew for each test.
    MPVVideoView* view = nullptr;

    // These accessors go through app on each call, so they are usable only between init and the
    // reset of app.
    PlaybackEngine* engine() const { return app->delegate()->engine(); }
    PiPManager* pip() const { return engine()->pip(); }
    QQuickWindow* player() const { return app->playerWindow(); }
    // Null when the manager has no controller, as after PiP has been left.
    QQuickWindow* pipWindow() const { return pip()->pipController() ? pip()->pipController()->window() : nullptr; }

    // The picture of testsrc2 fills `window`, as the view in it shows it.
    void verifyPictureIn(QQuickWindow* window, const QSize& size)
    {
        // Both conditions are needed: after a move the view may already sit in the new window
        // while its last frame still has the old size.
        QVERIFY(waitUntil([&] { return view->window() == window && view->shownFrameSize() == size; }, 5000));
        const quint64 shown = view->framesShown();
        // With 40 frames shown so far this waits for the 43rd, which proves that the video keeps
        // drawing in this window and that the grab does not show a leftover frame.
        QVERIFY(waitUntil([&] { return view->framesShown() > shown + 2; }, 5000));
        const QImage grab = window->grabWindow();
        if (window != player()) {
            testbars::verifyUprightBars(grab, QRect(QPoint(0, 0), size));
            return;
        }
        // In the player window the title strip and the control bar lie over
        // the top and the bottom of the picture: the bars between are checked.
        for (const testbars::Bar& bar : testbars::kBars)
            QVERIFY2(testbars::barShare(grab, QRect(QPoint(0, 0), size), bar) >= 0.7, bar.name);
    }

    // The view must be back under the very parent it came from, fill it from the top left corner,
    // and be listed there once. Callers therefore note the parent before entering PiP.
    void verifyBackInThePlayerWindow(QQuickItem* parent)
    {
        QVERIFY(!pip()->isActive());
        QCOMPARE(view->window(), player());
        QCOMPARE(view->parentItem(), parent);
        QCOMPARE(view->size(), parent->size());
        QCOMPARE(view->position(), QPointF(0, 0));
        QCOMPARE(parent->childItems().count(view), 1);
    }

private Q_SLOTS:
    void init()
    {
        app = std::make_unique<TavrelPlayerApp>();
        QVERIFY(app->start());
        // The fixed size gives the 960 by 540 frames awaited below, and a 16:9 shape from which
        // the 480 by 270 of the PiP window follows.
        player()->setGeometry(0, 0, 960, 540);
        QVERIFY(QTest::qWaitForWindowExposed(player()));
        view = player()->findChild<MPVVideoView*>();
        QVERIFY(view);
        // The order matters: the render context comes only once the window is on screen, and the
        // file is loaded after it, so that its frames have somewhere to go.
        QVERIFY(waitUntil([&] { return engine()->decoder()->renderContext() != nullptr; }, 10000));
        waitFor(engine()->load(QUrl::fromLocalFile(fixture(QStringLiteral("video.mp4")))));
        QCOMPARE(engine()->state(), PlayerState::playing());
        QVERIFY(waitUntil([&] { return view->shownFrameSize() == QSize(960, 540); }, 5000));
    }
    // Resetting an app that is already gone does nothing, which the quitting test relies on. The
    // short wait runs the event loop, so pending events are handled before the next test starts.
    void cleanup()
    {
        app.reset();
        QTest::qWait(50);
    }

    void videoMovesIntoThePiPWindowAndBackWithItsRenderContext()
    {
        QVERIFY(pip()->isPossible());
        QCOMPARE(pip()->videoView(), view);
        // These three are noted before the move. Finding the same pointers after it shows that the
        // view was moved, not built again with a new context and layer.
        QQuickItem* parent = view->parentItem();
        mpv_render_context* renderContext = engine()->decoder()->renderContext();
        MPVVideoLayer* layer = view->videoLayer();

        pip()->togglePiP();
        QVERIFY(pip()->isActive());
        QQuickWindow* window = pipWindow();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(window->flags() & Qt::FramelessWindowHint);
        QVERIFY(window->flags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(window->size(), QSize(480, 270)); // the view's shape
        QVERIFY(pip()->pipController()->isPlaying());
        QCOMPARE(window->findChild<QQuickItem*>(QStringLiteral("pipOverlay"))->opacity(), 0.0);
        verifyPictureIn(window, QSize(480, 270));
        QCOMPARE(engine()->decoder()->renderContext(), renderContext);
        QCOMPARE(view->videoLayer(), layer);

        pip()->togglePiP();
        verifyBackInThePlayerWindow(parent);
        // The video is back at once, but the PiP window may need some turns of the event loop to
        // disappear, so this waits.
        QVERIFY(waitUntil([&] { return visiblePiPWindows().isEmpty(); }));
        verifyPictureIn(player(), QSize(960, 540));
        QCOMPARE(engine()->decoder()->renderContext(), renderContext);
        QCOMPARE(view->videoLayer(), layer);
        QCOMPARE(pip()->videoView(), view);
    }

    void keyTogglesPiP()
    {
        player()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(player()));
        QTest::keyClick(player(), Qt::Key_P, Qt::ControlModifier);
        QVERIFY(pip()->isActive());
        QVERIFY(QTest::qWaitForWindowExposed(pipWindow()));
        QCOMPARE(view->window(), pipWindow());
        // Opening PiP must not take the keyboard focus, or the same key pressed in the player
        // window could not close it again.
        QCOMPARE(QGuiApplication::focusWindow(), player());
        QTest::keyClick(player(), Qt::Key_P, Qt::ControlModifier);
        QVERIFY(!pip()->isActive());
        QCOMPARE(view->window(), player());
    }

    void overlayButtonsDriveTheEngine()
    {
        pip()->enterPiP();
        QQuickWindow* window = pipWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        PipWindowController* controller = pip()->pipController();

        click(window, "pipPlayPauseButton");
        // The engine follows a click with a delay, so its state is waited for. The controller's
        // flag and the message are then read without a wait: they must already agree with the
        // engine.
        QVERIFY(waitUntil([&] { return engine()->state() == PlayerState::paused(); }));
        QVERIFY(!controller->isPlaying());
        QCOMPARE(engine()->osd()->currentMessage(), std::optional(OSDMessage::paused()));
        // The pointer on the window shows the buttons.
        auto* overlay = window->findChild<QQuickItem*>(QStringLiteral("pipOverlay"));
        QVERIFY(waitUntil([&] { return overlay->opacity() == 1.0; }));
        // Saves a picture of the overlay only if the variable is set, taking its value as the
        // folder. No check depends on it.
        if (qEnvironmentVariableIsSet("TAVREL_SAVE_GRABS"))
            window->grabWindow().save(qEnvironmentVariable("TAVREL_SAVE_GRABS") + QStringLiteral("/pip-overlay.png"));

        click(window, "pipPlayPauseButton");
        QVERIFY(waitUntil([&] { return engine()->state() == PlayerState::playing(); }));
        QVERIFY(controller->isPlaying());
        QCOMPARE(engine()->osd()->currentMessage(), std::optional(OSDMessage::playing()));

        // Stop toggles too, and leaves the window open; the flag follows the engine.
        click(window, "pipStopButton");
        QVERIFY(waitUntil([&] { return engine()->state() == PlayerState::paused(); }));
        QVERIFY(!controller->isPlaying());
        QVERIFY(pip()->isActive());
        QVERIFY(window->isVisible());
        // This change comes from the engine and not from a button, and the flag must be right as
        // soon as the call returns.
        engine()->play();
        QVERIFY(controller->isPlaying());
        QVERIFY(pip()->isActive());
    }

    void closingThePiPWindowReturnsTheVideo_data()
    {
        QTest::addColumn<bool>("closeButton");
        QTest::newRow("close button") << true;
        QTest::newRow("window manager") << false;
    }
    void closingThePiPWindowReturnsTheVideo()
    {
        QFETCH(bool, closeButton);
        QQuickItem* parent = view->parentItem();
        pip()->enterPiP();
        QQuickWindow* window = pipWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // The overlay's button and a close request to the window itself must end in the same
        // state.
        if (closeButton)
            click(window, "pipCloseButton");
        else
            window->close();
        QVERIFY(waitUntil([&] { return !pip()->isActive(); }));
        verifyBackInThePlayerWindow(parent);
        // The manager must let go of its controller on this path too, although neither exitPiP nor
        // togglePiP was called.
        QVERIFY(!pip()->pipController());
        QVERIFY(visiblePiPWindows().isEmpty());
        verifyPictureIn(player(), QSize(960, 540));
        QCOMPARE(engine()->state(), PlayerState::playing());
    }

    void togglingTwiceQuicklyLeavesNoWindow()
    {
        QQuickItem* parent = view->parentItem();
        pip()->togglePiP();
        // No event is handled between the two calls, so PiP is left before its window has had a
        // chance to be exposed. The wait that follows gives a late window time to show up.
        pip()->togglePiP();
        QTest::qWait(300);
        verifyBackInThePlayerWindow(parent);
        QVERIFY(visiblePiPWindows().isEmpty());
        verifyPictureIn(player(), QSize(960, 540));
    }

    void lateCloseNoticeOfAnEarlierWindowLeavesTheNewOne()
    {
        pip()->togglePiP();
        // A guarded pointer, because the first controller is destroyed during the test: it must
        // still exist for the late notices below and be gone after the wait.
        QPointer<PipWindowController> first = pip()->pipController();
        pip()->togglePiP();
        pip()->togglePiP();
        PipWindowController* second = pip()->pipController();
        QVERIFY(second && second != first);
        // The first window's closing reaches the manager after the second opened.
        QVERIFY(first);
        // The notices are sent by hand with the first controller as the sender. The manager has to
        // compare it with its current one and ignore them, or the second window would lose the
        // video.
        pip()->pipDidClose(first);
        pip()->pipWillClose(first);
        QTest::qWait(300);
        QVERIFY(!first);
        QVERIFY(pip()->isActive());
        QCOMPARE(pip()->pipController(), second);
        QCOMPARE(visiblePiPWindows(), QList<QWindow*>{second->window()});
        verifyPictureIn(second->window(), QSize(480, 270));

        pip()->exitPiP();
        QCOMPARE(view->window(), player());
    }

    void quittingInPiPTakesItsWindowAlong()
    {
        pip()->enterPiP();
        QVERIFY(QTest::qWaitForWindowExposed(pipWindow()));
        // Becomes null when the window is destroyed, so it can be tested after the application has
        // gone.
        QPointer<QQuickWindow> window = pipWindow();
        app->delegate()->applicationWillTerminate();
        app.reset();
        QVERIFY(!window);
        QVERIFY(visiblePiPWindows().isEmpty());
    }

    void viewWithoutSizeEntersWithoutAnAspectRatio()
    {
        PiPManager manager;
        manager.updatePlayingState(true); // inactive: nothing
        manager.enterPiP();               // nothing registered: nothing
        QVERIFY(!manager.isActive());

        QQuickWindow window;
        window.resize(200, 100);
        // The item is given no size, so it is 0 by 0 and no ratio can be taken from it.
        QQuickItem item(window.contentItem());
        manager.registerVideoView(&item);
        QVERIFY(manager.isPossible());
        // Supplies the playing flag on entry. The true passed in before PiP was active had no
        // effect, so the flag checked below comes from here.
        manager.playbackStateProvider = [] { return true; };
        manager.enterPiP();
        QVERIFY(manager.isActive());
        QVERIFY(!manager.pipController()->aspectRatio().isValid());
        QVERIFY(manager.pipController()->isPlaying());
        QCOMPARE(item.window(), manager.pipController()->window());
        manager.updatePlayingState(false);
        QVERIFY(!manager.pipController()->isPlaying());
        manager.exitPiP();
        QCOMPARE(item.parentItem(), window.contentItem());
        // On its return the item takes the size of its parent, although it had none when it left.
        QCOMPARE(item.size(), window.contentItem()->size());
    }
};

TAVREL_GUI_TEST_MAIN(TestPiPManager)
#include "tst_PiPManager.moc"
