/*
 * Launches the complete TavrelPlayerApp and drives it as a user would, through window geometry,
 * key presses and termination, then looks at the delegate, the engine and the stored defaults for
 * the result. A test that needs the player calls launch() or launchPlaying() to fill the shared
 * app pointer, and cleanup() destroys it again before the next one. The window frame in
 * UserDefaults outlives an app object, which lets tests relaunch against it and is why init()
 * removes it. Window changes arrive through the event loop, so results are often polled for with a
 * time limit.
 */
#include <QFile>
#include <memory>

#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

#include <qcoro/qcorotask.h>

#include "Core/Engine/MPVDecoder.h"
#include "Core/Engine/MPVNames.h"
#include "Core/Model/WindowState.h"
#include "Core/Renderer/MPVVideoLayer.h"
#include "Core/Renderer/MPVVideoView.h"
#include "Platform/CFormat.h"
#include "Platform/UserDefaults.h"
#include "TavrelPlayerApp/PlayAndQuitHook.h"
#include "TavrelPlayerApp/TavrelPlayerApp.h"
#include "../Core/Renderer/TestBars.h"
#include "support/MPVLogReader.h"

// A statically linked QML plugin has to be referenced from the program, or the linker may drop it
// and the QML module is not found.
Q_IMPORT_QML_PLUGIN(TavrelPlayerPlugin)

using namespace testsupport;

namespace {

QVariantMap frameDictionary(const QRect& r)
{
    return {{"x", r.x()}, {"y", r.y()}, {"w", r.width()}, {"h", r.height()}};
}

// Reloads first, so the result shows what the next launch would find and not just what is in
// memory. No dictionary gives nullopt, while a missing or unreadable number becomes -1: without h,
// an 800 wide frame reads as 800 by -1.
std::optional<QRect> storedFrame()
{
    UserDefaults::standard().reload();
    const auto dict = UserDefaults::standard().dictionary(QLatin1String(WindowState::kFrameKey));
    if (!dict)
        return std::nullopt;
    return QRect(truncateToInt<int>(parseDefaultsNumber(dict->value("x")).value_or(-1)),
                 truncateToInt<int>(parseDefaultsNumber(dict->value("y")).value_or(-1)),
                 truncateToInt<int>(parseDefaultsNumber(dict->value("w")).value_or(-1)),
                 truncateToInt<int>(parseDefaultsNumber(dict->value("h")).value_or(-1)));
}

} // namespace

class TestAppDelegate : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TavrelPlayerApp> app;

    QQuickWindow* window() const { return app->playerWindow(); }
    WindowState* windowState() const { return app->delegate()->engine()->windowState(); }

    void launch()
    {
        app = std::make_unique<TavrelPlayerApp>();
        QVERIFY(app->start());
        QVERIFY(QTest::qWaitForWindowExposed(window()));
    }

    // Launched with the test clip playing in the player window.
    void launchPlaying()
    {
        launch();
        MPVDecoder* decoder = app->delegate()->engine()->decoder();
        auto* view = window()->findChild<MPVVideoView*>();
        QVERIFY(view);
        // Blocks until the load has finished; the file then has to be unpaused explicitly. More
        // than three shown frames prove that drawing is running and not just the first picture.
        QCoro::waitFor(decoder->load(QFile::encodeName(fixture(QStringLiteral("video.mp4")))));
        decoder->setMPVFlag(mpvnames::kPause, false);
        QVERIFY(waitUntil([&] { return view->framesShown() > 3; }, 10000));
    }

    // The flag clearing ends the animation; the extra 50 ms let window events still in the queue
    // be handled before geometry and stored frame are compared.
    void waitForTransition()
    {
        QVERIFY(waitUntil([&] { return !app->delegate()->isAnimatingFullScreen(); }, 5000));
        QTest::qWait(50);
    }

private Q_SLOTS:
    void init() { UserDefaults::standard().remove(QLatin1String(WindowState::kFrameKey)); }
    void cleanup() { app.reset(); }

    // A stored frame must be complete, meet the 480 by 270 minimum and touch the screen. The
    // rejected rows break one of these at a time: 300 by 200 is too small, x = 5000 counts as off
    // the screen, and the last one lacks its height.
    void launchRestoresOnlyAUsableSavedFrame_data()
    {
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<bool>("restored");
        QTest::newRow("none") << QVariantMap{} << false;
        QTest::newRow("usable") << frameDictionary(QRect(120, 90, 800, 450)) << true;
        QTest::newRow("off the screen") << frameDictionary(QRect(5000, 90, 800, 450)) << false;
        QTest::newRow("below the minimum") << frameDictionary(QRect(120, 90, 300, 200)) << false;
        QTest::newRow("missing h") << QVariantMap{{"x", 120}, {"y", 90}, {"w", 800}} << false;
    }

    void launchRestoresOnlyAUsableSavedFrame()
    {
        QFETCH(QVariantMap, stored);
        QFETCH(bool, restored);
        if (!stored.isEmpty())
            UserDefaults::standard().setDictionary(QLatin1String(WindowState::kFrameKey), stored);
        launch();
        if (restored) {
            QCOMPARE(window()->geometry(), QRect(120, 90, 800, 450));
        } else {
            QCOMPARE(window()->size(), QSize(960, 540));
            QVERIFY(window()->screen()->geometry().intersects(window()->geometry()));
        }
        QCOMPARE(window()->minimumSize(), QSize(480, 270));
        QVERIFY(window()->flags().testFlag(Qt::FramelessWindowHint));
    }

    void movingOrResizingSavesTheFrameOfTheObservedWindow()
    {
        // A window of the application made before the player window.
        QWindow earlier;
        // Shown first, so picking the application's first window would observe this one and leave
        // the player's moves unsaved.
        earlier.setGeometry(40, 40, 500, 300);
        earlier.show();
        QVERIFY(QTest::qWaitForWindowExposed(&earlier));
        launch();
        QQuickWindow* settings = app->settingsWindow();
        QVERIFY(settings);
        settings->setGeometry(700, 300, 500, 400);
        settings->show();
        QVERIFY(QTest::qWaitForWindowExposed(settings));
        settings->setPosition(650, 250);
        QTRY_COMPARE(settings->position(), QPoint(650, 250));
        QCOMPARE(storedFrame(), std::optional<QRect>()); // the settings window is not observed

        window()->setPosition(150, 110);
        QTRY_COMPARE(storedFrame(), std::optional<QRect>(QRect(150, 110, 960, 540)));
        window()->resize(720, 405);
        QTRY_COMPARE(storedFrame(), std::optional<QRect>(QRect(150, 110, 720, 405)));
        QCOMPARE(windowState()->windowFrame(), QRectF(150, 110, 720, 405));

        // The next launch opens there.
        app.reset();
        // init() does not run in between, so the frame saved above is still there to restore.
        launch();
        QCOMPARE(window()->geometry(), QRect(150, 110, 720, 405));
    }

    // Entering marks the state as full screen at once, while leaving keeps the mark until the
    // animation has ended. The windowed frame is remembered at the start, and the stored one must
    // stay unchanged both ways, or the next launch would open at a frame from the middle of the
    // transition.
    void fullScreenAnimatesToTheScreenAndBack()
    {
        launch();
        const QRect windowed(100, 80, 800, 450);
        window()->setGeometry(windowed);
        QTRY_COMPARE(storedFrame(), std::optional<QRect>(windowed));
        window()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window()));

        // Keeps the widths the window passes through. One strictly between 800 and the screen
        // width proves an intermediate step, since a direct jump would report just the end value.
        QList<int> widths;
        connect(window(), &QWindow::widthChanged, this, [&](int w) { widths.append(w); });
        QTest::keyClick(window(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(windowState()->isFullscreen());
        QVERIFY(app->delegate()->isAnimatingFullScreen());
        QCOMPARE(windowState()->priorWindowedFrame(), std::optional<QRectF>(QRectF(windowed)));
        waitForTransition();

        const QRect screen = window()->screen()->geometry();
        QTRY_COMPARE(window()->geometry(), screen);
        QCOMPARE(window()->visibility(), QWindow::FullScreen);
        QVERIFY2(std::any_of(widths.begin(), widths.end(), [&](int w) { return w > 800 && w < screen.width(); }),
                 "the window jumped instead of growing");
        // Nothing of the transition was saved.
        QCOMPARE(storedFrame(), std::optional<QRect>(windowed));

        // Without this, widths from the way in would satisfy the check for the way back.
        widths.clear();
        QTest::keyClick(window(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(windowState()->isFullscreen()); // until the way back has finished
        waitForTransition();
        QVERIFY(!windowState()->isFullscreen());
        QTRY_COMPARE(window()->geometry(), windowed);
        QVERIFY(std::any_of(widths.begin(), widths.end(), [&](int w) { return w > 800 && w < screen.width(); }));
        QCOMPARE(storedFrame(), std::optional<QRect>(windowed));

        // Back in a window, moves are saved again.
        window()->setPosition(130, 90);
        QTRY_COMPARE(storedFrame(), std::optional<QRect>(QRect(130, 90, 800, 450)));
    }

    void leavingFullScreenWithoutAPriorFrameFallsBack_data()
    {
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<QRect>("expected");
        // The frame to return to is the saved one if usable, else 1280 by 720 at 200, 200. The
        // unusable row spans x from -4000 to -3360, so none of it reaches a screen that begins at
        // 0.
        QTest::newRow("saved frame") << frameDictionary(QRect(60, 50, 640, 360)) << QRect(60, 50, 640, 360);
        QTest::newRow("nothing saved") << QVariantMap{} << QRect(200, 200, 1280, 720);
        QTest::newRow("saved frame unusable") << frameDictionary(QRect(-4000, 50, 640, 360))
                                              << QRect(200, 200, 1280, 720);
    }

    void leavingFullScreenWithoutAPriorFrameFallsBack()
    {
        QFETCH(QVariantMap, stored);
        QFETCH(QRect, expected);
        launch();
        // Stored after the launch, so the window does not open at this frame and the match at the
        // end comes from leaving full screen.
        if (!stored.isEmpty())
            UserDefaults::standard().setDictionary(QLatin1String(WindowState::kFrameKey), stored);
        QVERIFY(!windowState()->priorWindowedFrame());
        // Setting the state directly skips the toggle that would remember a windowed frame, so
        // toggleFullScreen() takes the way back with none to use.
        windowState()->setFullscreen(true);
        app->delegate()->toggleFullScreen(window());
        waitForTransition();
        QVERIFY(!windowState()->isFullscreen());
        QTRY_COMPARE(window()->geometry(), expected);
    }

    void resizeEdgesAt_data()
    {
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<int>("edges");
        // The points refer to a window of 800 by 450. A point 2 or 3 in from a side, such as x =
        // 797 from the right, still hits the edge, while one 6 in does not. Corners give both
        // edges combined with a bitwise or.
        QTest::newRow("middle") << QPointF(400, 200) << 0;
        QTest::newRow("left") << QPointF(2, 200) << int(Qt::LeftEdge);
        QTest::newRow("right") << QPointF(797, 200) << int(Qt::RightEdge);
        QTest::newRow("top") << QPointF(400, 0) << int(Qt::TopEdge);
        QTest::newRow("bottom") << QPointF(400, 449) << int(Qt::BottomEdge);
        QTest::newRow("top left") << QPointF(1, 1) << int(Qt::TopEdge | Qt::LeftEdge);
        QTest::newRow("bottom right") << QPointF(799, 449) << int(Qt::BottomEdge | Qt::RightEdge);
        QTest::newRow("just inside") << QPointF(6, 6) << 0;
    }

    void resizeEdgesAt()
    {
        QFETCH(QPointF, point);
        QFETCH(int, edges);
        QCOMPARE(AppDelegate::resizeEdgesAt(point.x(), point.y(), 800, 450), edges);
    }

    void settingsWindowShowsTheFourTabs()
    {
        launch();
        window()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window()));
        QTest::keyClick(window(), Qt::Key_Comma, Qt::ControlModifier);
        QQuickWindow* settings = app->settingsWindow();
        QVERIFY(settings);
        QTRY_VERIFY(settings->isVisible());
        auto* tabs = settings->findChild<QQuickItem*>(QStringLiteral("settingsTabs"));
        QVERIFY(tabs);
        QStringList titles;
        for (int i = 0; i < tabs->property("count").toInt(); ++i) {
            QQuickItem* tab = nullptr;
            QVERIFY(QMetaObject::invokeMethod(tabs, "itemAt", Q_RETURN_ARG(QQuickItem*, tab), Q_ARG(int, i)));
            titles.append(tab->property("text").toString());
        }
        QCOMPARE(titles, (QStringList{"General", "Playback", "Appearance", "Key Bindings"}));
    }

    // Nothing of the settings window exists until it is first opened; from
    // then on closing only hides it, and it opens again as it was left.
    void settingsWindowIsBuiltOnFirstOpenAndKept()
    {
        launch();
        // Reads the property and not app->settingsWindow(), which hands back a window right after
        // launch and so cannot show that none exists yet.
        QVERIFY(!window()->property("settingsWindow").value<QQuickWindow*>());
        QVERIFY(!window()->findChild<QQuickWindow*>(QStringLiteral("settingsWindow")));

        window()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window()));
        QTest::keyClick(window(), Qt::Key_Comma, Qt::ControlModifier);
        auto* settings = window()->property("settingsWindow").value<QQuickWindow*>();
        QVERIFY(settings);
        QTRY_VERIFY(settings->isVisible());
        QCOMPARE(settings->transientParent(), window());
        QCOMPARE(app->settingsWindow(), settings);
        auto* view = settings->findChild<QQuickItem*>(QStringLiteral("settingsView"));
        QVERIFY(view);
        // The changed index marks this instance: a view built anew would not come back with the
        // tab chosen here.
        view->setProperty("currentIndex", 2);

        settings->close();
        QTRY_VERIFY(!settings->isVisible());
        window()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window()));
        QTest::keyClick(window(), Qt::Key_Comma, Qt::ControlModifier);
        QCOMPARE(window()->property("settingsWindow").value<QQuickWindow*>(), settings);
        QTRY_VERIFY(settings->isVisible());
        QCOMPARE(view->property("currentIndex").toInt(), 2);
        // Hiding keeps one window; building a new one on the second opening would leave two
        // children here.
        QCOMPARE(window()->findChildren<QQuickWindow*>().size(), 1);
    }

    void menusCarryTheCommands()
    {
        launch();
        QMap<QString, QStringList> menus;
        for (QObject* object : window()->findChildren<QObject*>()) {
            // Matched by class name, as QQuickMenu belongs to Qt's private headers.
            if (!object->inherits("QQuickMenu"))
                continue;
            QStringList items;
            for (int i = 0; i < object->property("count").toInt(); ++i) {
                QQuickItem* item = nullptr;
                QVERIFY(QMetaObject::invokeMethod(object, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, i)));
                QString text = item->property("text").toString();
                // Joins a shortcut to its text with a tab, so "Quit" becomes "Quit\tCtrl+Q".
                // Entries with neither, such as separators, are left out of the list.
                if (const QString keys = item->property("shortcutText").toString(); !keys.isEmpty())
                    text += QLatin1Char('\t') + keys;
                if (!text.isEmpty())
                    items.append(text);
            }
            menus.insert(object->property("title").toString(), items);
        }
        QCOMPARE(menus.value("File"), (QStringList{"Open...\tCtrl+O", "Open Recent", "Settings...\tCtrl+,", "Quit\tCtrl+Q"}));
        QCOMPARE(menus.value("View"), (QStringList{"Toggle Full Screen\tCtrl+F"}));
    }

    void playerWindowPlaysTheVideo()
    {
        launch();
        window()->setGeometry(0, 0, 960, 540);
        auto* view = window()->findChild<MPVVideoView*>();
        QVERIFY(view);
        // The delegate's layer, made before the views.
        QVERIFY(app->delegate()->videoLayer());
        QCOMPARE(view->videoLayer(), app->delegate()->videoLayer());
        MPVDecoder* decoder = app->delegate()->engine()->decoder();
        // The video shows while the engine plays (the idle screen covers it before).
        testsupport::waitFor(app->delegate()->engine()->load(QUrl::fromLocalFile(fixture(QStringLiteral("video.mp4")))));
        QVERIFY(waitUntil([&] { return decoder->currentTime() > 1.0; }, 10000));
        QVERIFY(waitUntil([&] { return view->shownFrameSize() == QSize(960, 540); }, 5000));
        // The title strip covers the top; the bars below it are checked. The
        // control bar darkens the bottom 80 points, so the bottom corner is
        // looked at above it.
        const QImage grab = window()->grabWindow();
        // Naming a folder in TAVREL_SAVE_GRABS keeps the picture for a look by eye; the checks do
        // not depend on it.
        if (qEnvironmentVariableIsSet("TAVREL_SAVE_GRABS"))
            grab.save(qEnvironmentVariable("TAVREL_SAVE_GRABS") + QStringLiteral("/player-window.png"));
        for (const testbars::Bar& bar : testbars::kBars)
            QVERIFY2(testbars::barShare(grab, QRect(0, 0, 960, 540), bar) >= 0.7, bar.name);
        // The lowest 80 of the 540 rows belong to the control bar, hence the height of 460. Up to
        // 15 percent of what remains may be dark.
        QVERIFY(testbars::darkShare(grab, QRect(0, 0, 960, 460), false, true) <= 0.15);
    }

    void launchGivesTheMainWindowItsTouchBarUntilTermination()
    {
        launch();
        AppDelegate* delegate = app->delegate();
        QVERIFY(delegate->touchBarManager());
        QVERIFY(delegate->touchBar());
        QCOMPARE(delegate->touchBar()->delegate(), delegate->touchBarManager());
        QCOMPARE(delegate->touchBar()->defaultItemIdentifiers().size(), 3);
        QVERIFY(delegate->touchBarManager()->isSyncTimerRunning());
        // Called directly, without quitting the event loop, so the timer can still be looked at
        // afterwards.
        delegate->applicationWillTerminate();
        QVERIFY(!delegate->touchBarManager()->isSyncTimerRunning());
    }

    void terminatingWhilePlayingEndsMPVInOrder()
    {
        launchPlaying();
        MPVDecoder* decoder = app->delegate()->engine()->decoder();
        auto* view = window()->findChild<MPVVideoView*>();
        // Views come and go without touching the render context.
        mpv_render_context* renderContext = decoder->renderContext();
        delete view;
        QCOMPARE(decoder->renderContext(), renderContext);
        app->delegate()->applicationWillTerminate();
        // The handle is gone from the decoder at once; mpv closes on its own
        // thread while the views are taken down, the layer still drawing.
        QVERIFY(decoder->mpv() == nullptr);
        // Has to come before the two checks below: until mpv's thread has finished, the layer may
        // still be using the render context.
        decoder->waitForShutdown();
        QVERIFY(!app->delegate()->videoLayer()->hasRenderContext());
        QVERIFY(decoder->renderContext() == nullptr);
    }

    void quittingWhilePlayingTakesTheViewsDownWhileMPVCloses()
    {
        launchPlaying();
        // The log reader is attached before termination because decoder->mpv() returns null from
        // then on.
        MPVDecoder* decoder = app->delegate()->engine()->decoder();
        // mpv's video output logs when it gave up waiting for a frame to be drawn.
        MPVLogReader log(decoder->mpv());
        // As on quit: mpv begins to close, and in the same turn the views,
        // the video layer and the engine go.
        app->delegate()->applicationWillTerminate();
        // No waitForShutdown() in between: the views are destroyed while mpv may still be closing,
        // which is the overlap under test.
        app.reset();
        const QByteArray text = log.untilShutdown();
        // Guards the next check, which an empty log would pass without proving anything.
        QVERIFY2(text.contains("[cplayer]"), "the log holds too little to tell");
        QVERIFY2(!text.contains("not being called"), "the video output waited for a frame nobody drew");
    }

    // Runs the real executable as a child process. The environment variable hands the hook the
    // file to play and the quitting is reported on standard output, so a crash during teardown
    // shows in the exit status.
    void quittingTheApplicationWhilePlayingExitsWithStatusZero()
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(PlayAndQuitHook::kVariable), fixture(QStringLiteral("video.mp4")));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(QStringLiteral(TAVREL_APP_PATH), {});
        QVERIFY(process.waitForStarted());
        QVERIFY(process.waitForFinished(30000));
        const QByteArray out = process.readAllStandardOutput();
        QVERIFY2(out.contains("[MPVDecoder] Render context created successfully\n"), out.constData());
        QVERIFY2(out.contains("[PlayAndQuitHook] quitting\n"), out.constData());
        // Comes first because the exit code means something only after a normal exit, not after a
        // crash.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
    }
};

TAVREL_GUI_TEST_MAIN(TestAppDelegate)
#include "tst_AppDelegate.moc"
