/*
 * Runs the player application in its real window and drives it with synthetic clicks, moves, wheel
 * turns, keys and drops, then checks the engine's state, the view model, item properties and
 * grabbed pixels. Each test builds its own application, mostly through launch(), and the accessors
 * reach the engine, window and items through that one pointer, so they are valid only between its
 * creation and cleanup(). A test then loads a fixture if it needs one, acts, and polls with
 * waitUntil, because animations, timers and loads settle over later turns of the event loop.
 * Expected positions are written out from the layout's sizes, such as the 28 point strip and the
 * 280 point side panel, so a change of layout has to be repeated here.
 */
#include <memory>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

#include "Core/Engine/MPVDecoder.h"
#include "Core/Engine/PlaybackEngine.h"
#include "Platform/OpenPanel.h"
#include "Platform/PointerCursor.h"
#include "Platform/UserDefaults.h"
#include "Core/Renderer/MPVVideoLayer.h"
#include "TavrelPlayerApp/TavrelPlayerApp.h"
#include "UI/Player/PlayerViewModel.h"
#include "support/Pixels.h"
#include "support/TestSupport.h"
#include "../../Core/Renderer/TestBars.h"

// A statically linked QML plugin needs a reference from the executable, or the linker may drop it
// and the module's types are not found at run time.
Q_IMPORT_QML_PLUGIN(TavrelPlayerPlugin)

using namespace pixels;
using namespace testsupport;

namespace {

// The tests compare the engine's current URL with this same form, so a fixture is named in one way
// when it is loaded and when it is checked.
QUrl fileUrl(const char* name)
{
    return QUrl::fromLocalFile(fixture(QString::fromLatin1(name)));
}

// A colour's distance from another, over its three channels.
int distance(QColor a, QColor b)
{
    // The sum runs from 0 for equal colours to 765 for black against white. Black against the
    // logo's blue (10, 132, 255) gives 397, so thresholds of 30 to 60 leave room for blending and
    // colour conversion.
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// The Open panel on screen, if one is.
OpenPanel* shownOpenPanel()
{
    // The panel is a widget with a window of its own, not an item of the QML scene, so it is
    // looked for among the application's top-level widgets. A hidden panel is passed over, which
    // lets a caller wait for a rejected one to be gone.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* panel = qobject_cast<OpenPanel*>(w); panel && panel->isVisible())
            return panel;
    }
    return nullptr;
}

} // namespace

// QtTest runs the private slots in the order of their declaration and calls cleanup() after each
// test function and each data row. The helpers above that section are not run as tests.
class TestPlayerView : public QObject
{
    Q_OBJECT

    std::unique_ptr<TavrelPlayerApp> app;

    // The pointer is not checked here: calling this or window() before the application is made, or
    // after cleanup(), dereferences null.
    PlaybackEngine* engine() const { return app->delegate()->engine(); }
    QQuickWindow* window() const { return app->playerWindow(); }
    // The search goes down the window's object tree by type and gives null when there is no model
    // yet, which launch() checks once for the tests that use it.
    PlayerViewModel* model() const { return window()->findChild<PlayerViewModel*>(); }
    // Finds by objectName and takes the first match, whether it is visible or not. Where several
    // items share a name, use shown().
    QQuickItem* item(const char* name) const { return window()->findChild<QQuickItem*>(QLatin1String(name)); }
    // Of the items so named, the one on screen now.
    QQuickItem* shown(const char* name) const
    {
        for (QQuickItem* i : window()->findChildren<QQuickItem*>(QLatin1String(name))) {
            // An item's visibility takes in that of its ancestors, so an item in a hidden layer is
            // skipped. Opacity does not count here.
            if (i->isVisible())
                return i;
        }
        return nullptr;
    }
    bool shows(const char* name) const
    {
        QQuickItem* i = item(name);
        // A missing item counts as not shown. Only the item's own opacity is read, so a layer in
        // the middle of a fade already counts as shown.
        return i && i->isVisible() && i->opacity() > 0;
    }

    // The default of 960x540 is what the fixed coordinates in the tests rest on; a test that
    // passes another size has to work out its own.
    void launch(QSize size = QSize(960, 540))
    {
        app = std::make_unique<TavrelPlayerApp>();
        QVERIFY(app->start());
        // The window exists only once start() has run, so its size is set afterwards. Exposure is
        // waited for next, since events and grabs need a window that is on screen.
        window()->setGeometry(QRect(QPoint(0, 0), size));
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        QVERIFY(model());
    }

    // For media that ends up playing: the load is waited for to its end, and any state other than
    // playing fails the check.
    void play(const char* name)
    {
        waitFor(engine()->load(fileUrl(name)));
        QCOMPARE(engine()->state(), PlayerState::playing());
    }

    void wheel(QPointF at, int angleY)
    {
        // The angle is in eighths of a degree, so 120 is one notch of a common wheel. The pixel
        // delta stays empty and there is no scroll phase, as with a plain mouse.
        QWheelEvent event(at, window()->mapToGlobal(at), QPoint(), QPoint(0, angleY), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // sendEvent delivers before it returns; the processEvents call after it lets work that the
        // handler queued run as well.
        QGuiApplication::sendEvent(window(), &event);
        QCoreApplication::processEvents();
    }

    // Grabs the window until the picture satisfies the predicate (an
    // animation has come to its end) or the time is up; the last grab.
    QImage grabWhen(const std::function<bool(const QImage&)>& predicate, int timeoutMs = 2000)
    {
        QImage image;
        // The result of the wait is dropped, so a timeout is not a failure here. Callers have to
        // check the returned image themselves.
        waitUntil([&] {
            image = window()->grabWindow();
            return predicate(image);
        }, timeoutMs);
        return image;
    }

    // Plays a whole drag: enter, move, drop. Qt Quick hands the drop to the item that took the
    // drag, so a drop event sent alone would reach nobody.
    void drop(const QList<QUrl>& urls)
    {
        QMimeData data;
        data.setUrls(urls);
        const QPoint at(300, 300);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QGuiApplication::sendEvent(window(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QGuiApplication::sendEvent(window(), &move);
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // wait() counts only signals that arrive after it is called. dropHandled therefore has to
        // come from a later turn of the event loop; emitted from within the drop event itself, it
        // would run into the 10 s timeout.
        QSignalSpy handled(model(), &PlayerViewModel::dropHandled);
        QGuiApplication::sendEvent(window(), &dropped);
        QVERIFY(handled.wait(10000));
    }

private Q_SLOTS:
    // Runs after failed tests too, so the next test or data row starts with no application left
    // over. Pointers got through the accessors end here.
    void cleanup() { app.reset(); }

    // Goes through idle, loading, playing, error and image in one application, so it also checks
    // that each load replaces the layer of the state before it.
    void eachStateShowsItsLayer()
    {
        launch();
        // The video item exists in the idle state too. It is put away by an opacity of 0 and by
        // being disabled, which is why opacity is compared and not visibility.
        auto* video = item("videoView");
        QVERIFY(video);
        QVERIFY(shows("idleView"));
        QCOMPARE(video->opacity(), 0.0);
        QVERIFY(!video->isEnabled());

        // The load is not waited for yet: the loading state is set before load() returns and would
        // be over after the wait.
        auto loading = engine()->load(fileUrl("video.mp4"));
        QCOMPARE(engine()->state(), PlayerState::loading());
        QVERIFY(shows("loadingLayer"));
        QVERIFY(!shows("idleView"));
        waitFor(std::move(loading));
        QVERIFY(shows("playbackLayers"));
        QCOMPARE(video->opacity(), 1.0);
        auto* title = shown("titleText");
        QVERIFY(title);
        QCOMPARE(title->property("text").toString(), QStringLiteral("video"));

        // The folder is made but holds no such file. The wait still comes to an end, since a
        // failed load finishes too and leaves its reason in the error text.
        waitFor(engine()->load(QUrl::fromLocalFile(scratchDir("gone") + "/missing.mp4")));
        QVERIFY(shows("errorLayer"));
        QCOMPARE(item("errorText")->property("text").toString(), QStringLiteral("mpv command failed: loading failed"));
        QCOMPARE(video->opacity(), 0.0);

        waitFor(engine()->load(fileUrl("image.png")));
        QVERIFY(shows("imageLayer"));
        // The smaller of 960 / 320 = 3 and 540 / 240 = 2.25 sets the scale, giving 720x540 with
        // bars 120 wide at the left and right.
        const QRectF painted = item("imageViewer")->property("paintedRect").toRectF();
        // 320x240 fitted into 960x540, centred.
        QCOMPARE(painted, QRectF(480 - 360, 0, 720, 540));
        // Column 60 lies within the left bar, which covers 0 to 120, and column 480 is the middle
        // of the picture.
        const QImage grab = window()->grabWindow();
        QVERIFY(distance(grab.pixelColor(60, 300), Qt::black) < 30); // letterbox
        QVERIFY(distance(grab.pixelColor(480, 300), Qt::black) > 60); // the image
    }

    void singleClickTogglesTheControlsAndDoubleClickFullScreen()
    {
        launch();
        play("long.mp4");
        QVERIFY(model()->showControls());
        // A single click takes effect only after the time for a second one has passed, so the
        // controls are checked at once, still shown, and then waited for.
        QTest::mouseClick(window(), Qt::LeftButton, {}, QPoint(480, 300));
        QVERIFY(model()->showControls()); // the double-click window is still open
        QVERIFY(waitUntil([&] { return !model()->showControls(); }, 3000));
        QVERIFY(PointerCursor::isHidden());
        QTest::mouseClick(window(), Qt::LeftButton, {}, QPoint(480, 300));
        QVERIFY(waitUntil([&] { return model()->showControls(); }, 3000));

        // Two clicks within 0.25 s: full screen of the key window, the controls as they were.
        window()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window()));
        QTest::mouseClick(window(), Qt::LeftButton, {}, QPoint(480, 300));
        QTest::mouseClick(window(), Qt::LeftButton, {}, QPoint(480, 300));
        QVERIFY(waitUntil([&] { return engine()->windowState()->isFullscreen(); }, 3000));
        // 400 ms outlast the 0.25 s for a second click, so a single click wrongly left pending
        // would have toggled the controls by the next check.
        QTest::qWait(400);
        QVERIFY(model()->showControls());
        // The transition is waited out so that cleanup() does not take the window down in the
        // middle of it.
        QVERIFY(waitUntil([&] { return !app->delegate()->isAnimatingFullScreen(); }, 5000));
    }

    void theControlsHideAfterStillnessOnlyWhilePlaying()
    {
        launch();
        play("long.mp4");
        QTest::mouseMove(window(), QPoint(400, 300));
        QTest::mouseMove(window(), QPoint(410, 300));
        QVERIFY(waitUntil([&] { return !model()->showControls(); }, 3000));
        QTest::mouseMove(window(), QPoint(420, 310));
        QVERIFY(waitUntil([&] { return model()->showControls(); }, 3000));

        engine()->pause();
        QTest::mouseMove(window(), QPoint(430, 310));
        // Nothing is meant to change, so there is no condition to wait for; a fixed time of
        // stillness has to pass before the check means anything.
        QTest::qWait(2000);
        QVERIFY(model()->showControls());
    }

    void whilePlayingTheControlsMoveInTheFramesOfTheVideo()
    {
        launch();
        // 15 fps: a position update of its own between two frames would be a
        // window redraw of its own.
        play("long.mp4");
        QVERIFY(model()->showControls());
        MPVVideoLayer* layer = MPVVideoLayer::forDecoder(engine()->decoder());
        QVERIFY(layer);
        // The on-screen message of the load animates at the display's rate: gone, and its fade over.
        QVERIFY(waitUntil([&] { return !engine()->osd()->currentMessage(); }, 10000));
        QTest::qWait(500);
        // frameSwapped may be emitted on the render thread and the direct connection counts there,
        // hence the atomic. The lambda shares ownership because the connection lasts until the
        // window goes, after this function has returned.
        const auto swaps = std::make_shared<std::atomic<int>>(0);
        connect(window(), &QQuickWindow::frameSwapped, this, [swaps] { ++*swaps; }, Qt::DirectConnection);
        const quint64 framesBefore = layer->frameCount();
        const double timeBefore = engine()->currentTime();
        QTest::qWait(2000);
        const int frames = int(layer->frameCount() - framesBefore);
        // Shows that playback really advanced during the 2 s; with a stalled video, few redraws
        // would prove nothing.
        QVERIFY2(engine()->currentTime() - timeBefore > 1.5, qPrintable(QString::number(engine()->currentTime())));
        // 2 s at 15 fps are about 30 frames, and 20 leaves room for a slow machine. With 30 frames
        // the next check allows 32 redraws, the 2 covering frames at either end of the count.
        QVERIFY2(frames >= 20, qPrintable(QString::number(frames)));
        QVERIFY2(*swaps <= frames + 2, qPrintable(QStringLiteral("%1 redraws for %2 frames").arg(swaps->load()).arg(frames)));
    }

    void theWheelChangesTheVolumeOutsideThePanelAndTheGuide()
    {
        launch();
        play("long.mp4");
        // A known start makes the sums exact: one notch is 0.01, so three up give 0.53 and one
        // down 0.52. The small tolerance is for float rounding.
        engine()->setVolume(0.5f);
        wheel(QPointF(400, 300), 3 * 120); // three notches
        QVERIFY(waitUntil([&] { return qAbs(engine()->volume() - 0.53f) < 1e-6f; }, 1000));
        wheel(QPointF(400, 300), -120);
        QVERIFY(waitUntil([&] { return qAbs(engine()->volume() - 0.52f) < 1e-6f; }, 1000));

        model()->setSidebarTab(PlayerViewModel::Playlist);
        // The panel covers the right 280 points, from x = 680, so 900 is over it and 600 beside
        // it. Only the second turn may count: 0.52 + 0.01 = 0.53, where both would give 0.58.
        wheel(QPointF(900, 300), 5 * 120); // over the panel
        wheel(QPointF(600, 300), 120);     // beside it
        QVERIFY(waitUntil([&] { return qAbs(engine()->volume() - 0.53f) < 1e-6f; }, 1000));

        model()->setSidebarTab(PlayerViewModel::NoTab);
        model()->setShowShortcutGuide(true);
        wheel(QPointF(400, 300), 5 * 120);
        QTest::qWait(50);
        QCOMPARE(engine()->volume(), 0.53f);
    }

    void escapeAndCtrlDigitsDriveThePanelAndTheGuide()
    {
        launch();
        // Ctrl+3 comes twice in a row and Info stays open both times: the digits select a tab and
        // do not toggle it. The order ends on Tracks, which the checks below build on.
        const struct
        {
            Qt::Key key;
            int tab;
        } rows[] = {{Qt::Key_1, PlayerViewModel::Playlist}, {Qt::Key_2, PlayerViewModel::Filters},
                    {Qt::Key_3, PlayerViewModel::Info},     {Qt::Key_3, PlayerViewModel::Info},
                    {Qt::Key_4, PlayerViewModel::Bookmarks}, {Qt::Key_5, PlayerViewModel::Tracks}};
        for (const auto& row : rows) {
            QTest::keyClick(window(), row.key, Qt::ControlModifier);
            QCOMPARE(model()->sidebarTab(), row.tab);
        }
        // Other combinations pass on.
        QTest::keyClick(window(), Qt::Key_1, Qt::ControlModifier | Qt::ShiftModifier);
        QTest::keyClick(window(), Qt::Key_6, Qt::ControlModifier);
        QCOMPARE(model()->sidebarTab(), int(PlayerViewModel::Tracks));

        // With both open, Escape closes one thing at a time, the guide first and the panel on the
        // next press.
        model()->setShowShortcutGuide(true);
        QTest::keyClick(window(), Qt::Key_Escape);
        QVERIFY(!model()->showShortcutGuide());
        QCOMPARE(model()->sidebarTab(), int(PlayerViewModel::Tracks));
        QTest::keyClick(window(), Qt::Key_Escape);
        QCOMPARE(model()->sidebarTab(), int(PlayerViewModel::NoTab));

        // The panel narrows the player area by its width.
        model()->setSidebarTab(PlayerViewModel::Info);
        QVERIFY(waitUntil([&] { return item("playerArea")->width() == 960 - 280; }, 2000));
    }

    void theTitleTheToggleAndThePlaylistButtonSwitchTabs()
    {
        launch();
        // Three cases for a tab's toggle: no tab opens it, another tab is switched to it, and its
        // own tab closes the panel. The info toggle below is taken through the same three.
        model()->togglePlaylistTab();
        QCOMPARE(model()->sidebarTab(), int(PlayerViewModel::Playlist));
        model()->setSidebarTab(PlayerViewModel::Filters);
        model()->togglePlaylistTab();
        QCOMPARE(model()->sidebarTab(), int(PlayerViewModel::Playlist));
        model()->togglePlaylistTab();
        QCOMPARE(model()->sidebarTab(), int(PlayerViewModel::NoTab));

        model()->toggleInfoTab();
        QCOMPARE(model()->sidebarTab(), int(PlayerViewModel::Info));
        model()->setSidebarTab(PlayerViewModel::Playlist);
        model()->toggleInfoTab();
        QCOMPARE(model()->sidebarTab(), int(PlayerViewModel::Info));
        model()->toggleInfoTab();
        QCOMPARE(model()->sidebarTab(), int(PlayerViewModel::NoTab));

        // Unlike the two above, this one closes the panel from another tab, here Tracks, instead
        // of switching to Playlist.
        model()->toggleSidePanel();
        QCOMPARE(model()->sidebarTab(), int(PlayerViewModel::Playlist));
        model()->setSidebarTab(PlayerViewModel::Tracks);
        model()->toggleSidePanel();
        QCOMPARE(model()->sidebarTab(), int(PlayerViewModel::NoTab));

        // The toggle in the strip, by a real click.
        play("video.mp4");
        // The button is 28 square, 8 from the right edge and 1 from the top, so its centre is at
        // (938, 15).
        QTest::mouseClick(window(), Qt::LeftButton, {}, QPoint(960 - 8 - 14, 1 + 14));
        QVERIFY(waitUntil([&] { return model()->sidebarTab() == PlayerViewModel::Playlist; }, 1000));
    }

    void dropsOpenFilesFoldersAndSubtitles()
    {
        launch();
        // A single file plays without making a playlist, hence the count of 0.
        drop({fileUrl("video.mp4")});
        QCOMPARE(engine()->currentURL(), fileUrl("video.mp4"));
        QCOMPARE(engine()->playlist()->count(), 0);

        // A subtitle file joins the video that is playing as a track and does not replace it, so
        // it has to be dropped while one is loaded.
        drop({fileUrl("subs.srt")});
        QVERIFY(waitUntil([&] { return engine()->tracks()->subtitleTracks().size() == 1; }));
        QCOMPARE(engine()->osd()->messageOrEmpty().text(), QStringLiteral("Subtitle loaded: subs.srt"));

        const QString dir = scratchDir("dropped folder");
        // The names tell number order from letter order: as plain text "b 10" comes before "b 9",
        // but by number 9 is first, and that file has to be the one that opens.
        QFile::link(fixture("video1080.mp4"), dir + "/b 10.mp4");
        QFile::link(fixture("video.mp4"), dir + "/b 9.mp4");
        drop({QUrl::fromLocalFile(dir)});
        QCOMPARE(engine()->playlist()->count(), 2);
        QCOMPARE(engine()->currentURL().fileName(), QStringLiteral("b 9.mp4"));

        // Two videos and a text file: the videos become the playlist.
        const QString notes = scratchDir("notes") + "/notes.txt";
        QFile f(notes);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        // The dropped order is kept: sorted by name, long.mp4 would come first, yet multitrack.mkv
        // is the one that plays.
        drop({fileUrl("multitrack.mkv"), QUrl::fromLocalFile(notes), fileUrl("long.mp4")});
        QCOMPARE(engine()->playlist()->count(), 2);
        QCOMPARE(engine()->currentURL(), fileUrl("multitrack.mkv"));

        // A remote address is never opened.
        drop({QUrl(QStringLiteral("http://127.0.0.1:9/video.mp4"))});
        QCOMPARE(engine()->currentURL(), fileUrl("multitrack.mkv"));
    }

    void theIdleScreenHasTwoLayouts_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("logo");
        // The height decides in these rows: 388 less the strip of 28 leaves 360 and gets the large
        // logo, 387 leaves 359 and gets the small one, though its window is wider.
        QTest::newRow("regular") << QSize(960, 540) << 96;
        QTest::newRow("minimum size") << QSize(480, 270) << 56;
        QTest::newRow("just tall enough") << QSize(400, 388) << 96;
        QTest::newRow("one short") << QSize(480, 387) << 56;
    }
    void theIdleScreenHasTwoLayouts()
    {
        QFETCH(QSize, window);
        QFETCH(int, logo);
        launch(window);
        // The new size reaches the layout some time after launch(), and the logo's width is right
        // only from then on.
        QVERIFY(waitUntil([&] { return item("idleView")->height() == window.height() - 28; }, 2000));
        QCOMPARE(item("logoImage")->width(), double(logo));
        QCOMPARE(item("idleHint")->property("text").toString(),
                 QStringLiteral("Drop a video file here  \u00b7  Ctrl+O"));
        QCOMPARE(item("versionLine")->property("text").toString(), QStringLiteral("v0"));
        // The logo's blue at its centre.
        QTest::qWait(50);
        // The fetched size hides the accessor of the same name, so the accessor is called through
        // this.
        const QImage grab = this->window()->grabWindow();
        const QPointF centre = item("logoImage")->mapToScene(QPointF(logo / 2.0, logo / 4.0));
        QVERIFY2(distance(grab.pixelColor(centre.toPoint()), QColor(0x0A, 0x84, 0xFF)) < 40,
                 qPrintable(grab.pixelColor(centre.toPoint()).name()));
    }

    void theOpenFileButtonShowsTheOpenPanel()
    {
        launch();
        // The pattern matches any message that is not empty, so any warning from here on fails the
        // test. It is set after launch(), which leaves warnings from the start out.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        // Whatever the side panel shows.
        for (int tab : {int(PlayerViewModel::NoTab), int(PlayerViewModel::Filters)}) {
            model()->setSidebarTab(tab);
            // The panel slides open and moves the button with it, so the click position is taken
            // only once the width is final.
            QVERIFY(waitUntil([&] { return item("sidePanelSlot")->width() == (tab == PlayerViewModel::NoTab ? 0 : 280); }));
            QQuickItem* button = shown("openFileButton");
            QVERIFY(button);
            QTest::mouseClick(window(), Qt::LeftButton, {}, sceneRect(button).center());
            OpenPanel* panel = nullptr;
            QVERIFY(waitUntil([&] { return (panel = shownOpenPanel()) != nullptr; }, 5000));
            // Cancelled, it changes nothing.
            panel->reject();
            QVERIFY(waitUntil([&] { return !shownOpenPanel(); }));
            QTest::qWait(50);
            QCOMPARE(engine()->state(), PlayerState::idle());
            QCOMPARE(model()->sidebarTab(), tab);
        }
    }

    void theProductNameIsDrawnWhole_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("fontSize");
        QTest::newRow("regular") << QSize(960, 540) << 20;
        QTest::newRow("compact") << QSize(480, 270) << 16;
    }
    void theProductNameIsDrawnWhole()
    {
        QFETCH(QSize, window);
        QFETCH(int, fontSize);
        launch(window);
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        QQuickItem* name = item("productName");
        QVERIFY(waitUntil([&] { return item("idleView")->height() == window.height() - 28; }, 2000));
        const QRect box = sceneRect(name);
        // The glyphs' height at the font's size: the item is no taller than the font's line.
        QVERIFY2(box.height() >= fontSize && box.height() <= fontSize * 1.6, qPrintable(QString::number(box.height())));
        // Waits for the name to reach its full brightness, since a grab during a fade would
        // measure too little.
        const QImage image = grabWhen([&](const QImage& i) { return brightest(i, box) > 200; });
        // Rows and columns where anything of the name is drawn.
        int top = -1, bottom = -1, left = -1, right = -1;
        for (int y = box.top(); y <= box.bottom(); ++y) {
            for (int x = box.left(); x <= box.right(); ++x) {
                if (grey(image.pixel(x, y)) <= 50)
                    continue;
                top = top < 0 ? y : top;
                bottom = y;
                left = left < 0 ? x : std::min(left, x);
                right = std::max(right, x);
            }
        }
        QVERIFY(top >= 0);
        const int rows = bottom - top + 1;
        // A name cut off by its item or a neighbour would fill less of its box: of 25 rows at
        // least 15 have to carry ink, and of 100 columns at least 80.
        QVERIFY2(rows >= 0.6 * box.height(), qPrintable(QStringLiteral("%1 of %2 rows drawn").arg(rows).arg(box.height())));
        QVERIFY2(right - left + 1 >= 0.8 * box.width(), qPrintable(QStringLiteral("%1 of %2 columns drawn").arg(right - left + 1).arg(box.width())));
        // White at the top, dimmed towards the bottom.
        const int upper = brightest(image, QRect(box.left(), top, box.width(), rows / 3));
        const int lower = brightest(image, QRect(box.left(), bottom - rows / 4, box.width(), rows / 4 + 1));
        QVERIFY2(upper >= 210 && lower <= 170 && lower >= 60, qPrintable(QStringLiteral("top %1, bottom %2").arg(upper).arg(lower)));
    }

    void theLoadingLayerShowsASpinnerAboveItsLabel()
    {
        launch();
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        // Held back as in the layer test: the spinner has to be grabbed before waitFor() lets the
        // load finish.
        auto loading = engine()->load(fileUrl("video.mp4"));
        QCOMPARE(engine()->state(), PlayerState::loading());
        QQuickItem* label = nullptr;
        for (QQuickItem* child : item("loadingLayer")->childItems()) {
            if (child->property("text").toString() == QLatin1String("Loading..."))
                label = child;
        }
        QVERIFY(label);
        const QImage image = window()->grabWindow();
        const QRect text = sceneRect(label);
        QVERIFY(brightest(image, text) > 200);
        // White strokes in the 40 points above the label, none beside the layer.
        const QRect above(text.center().x() - 30, text.top() - 42, 60, 40);
        const int lit = countAbove(image, above, 150);
        QVERIFY2(lit >= 20, qPrintable(QString::number(lit)));
        waitFor(std::move(loading));
        QCOMPARE(engine()->state(), PlayerState::playing());
    }

    void theSidePanelToggleIsAControlButton()
    {
        // A square window: the image is letterboxed above and below, with
        // the panel open or not, and the toggle lies over black.
        launch(QSize(700, 700));
        // The window keeps the frame a former launch saved until the display has resized it.
        QVERIFY(waitUntil([&] { return window()->size() == QSize(700, 700); }));
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        // 320x240 becomes 700x525 here, leaving bars of 87 above and below; with the panel open it
        // is 420x315 with still taller bars.
        waitFor(engine()->load(fileUrl("image.png")));
        QVERIFY(shows("imageLayer"));
        QTest::mouseMove(window(), QPoint(350, 350));
        QQuickItem* toggle = shown("sidebarToggle");
        QVERIFY(toggle);
        QCOMPARE(QSizeF(toggle->width(), toggle->height()), QSizeF(28, 28));
        QRect square = sceneRect(toggle);
        // QRect's right() is the last column inside, one less than the edge, hence the + 1.
        QCOMPARE(square.right() + 1, 700 - 8);
        // Inside the square, clear of the symbol and of the highlight's rounded corners.
        const auto edge = [&] { return square.topLeft() + QPoint(2, square.height() / 2); };

        QImage image = grabWhen([&](const QImage& i) { return brightest(i, square) > 200; });
        QCOMPARE(grey(image.pixel(edge())), 0);
        QVERIFY(brightest(image, square) > 200);
        // The symbol's light and its count of lit pixels at rest are the measures for the held and
        // the filled symbol further down.
        const qint64 plain = light(image, square);
        const int plainLit = countAbove(image, square, 100);

        // Under the pointer: white 0.08 over the whole square (under the title strip's shade).
        QTest::mouseMove(window(), square.center());
        // 0.08 of 255 is about 20, and the shade above it takes some away. The wait aims at 13,
        // but the check accepts 10 to 25 from the last grab.
        image = grabWhen([&](const QImage& i) { return grey(i.pixel(edge())) >= 13; }, 500);
        QVERIFY2(grey(image.pixel(edge())) >= 10 && grey(image.pixel(edge())) <= 25,
                 qPrintable(QString::number(grey(image.pixel(edge())))));

        // Held: no highlight, the symbol at 0.6 and shrunk to 0.92, so about half its light.
        QTest::mousePress(window(), Qt::LeftButton, {}, square.center());
        // Comparing exactly is right here: the values are met only when the animation has arrived
        // at its targets.
        QVERIFY(waitUntil([&] { return toggle->scale() == 0.92 && toggle->opacity() == 0.6; }, 1000));
        image = grabWhen([&](const QImage& i) { return grey(i.pixel(edge())) == 0; });
        QCOMPARE(grey(image.pixel(edge())), 0);
        // The light goes with opacity and area: 0.6 x 0.92 x 0.92 is about 0.51, in the middle of
        // the accepted range.
        const double held = double(light(image, square)) / plain;
        QVERIFY2(held > 0.4 && held < 0.62, qPrintable(QString::number(held)));
        QTest::mouseRelease(window(), Qt::LeftButton, {}, square.center());
        QCOMPARE(model()->sidebarTab(), int(PlayerViewModel::Playlist));

        // With a tab open the symbol is filled.
        QTest::mouseMove(window(), QPoint(200, 350));
        // The open panel pushes the toggle 280 to the left, so its rectangle is measured again
        // after the slide. The pointer was moved off first, so no highlight adds to the count.
        QVERIFY(waitUntil([&] { return item("sidePanelSlot")->width() == 280; }));
        square = sceneRect(toggle);
        QCOMPARE(square.right() + 1, 700 - 280 - 8);
        image = grabWhen([&](const QImage& i) { return brightest(i, square) > 200 && grey(i.pixel(edge())) == 0; });
        const int filled = countAbove(image, square, 100);
        QVERIFY2(filled >= plainLit + 25, qPrintable(QStringLiteral("%1 lit, %2 plain").arg(filled).arg(plainLit)));
        QTest::mouseClick(window(), Qt::LeftButton, {}, square.center());
        QCOMPARE(model()->sidebarTab(), int(PlayerViewModel::NoTab));
    }

    void theLogoBouncesAndTalks()
    {
        launch();
        auto* logo = item("logoButton");
        // Five messages in a fixed order; the sixth tap comes back to the first, which checks the
        // wrap.
        const QStringList expected{"Drop a video, I dare you", "Paws & Play", "Tavrel goes brrr", "Popcorn ready?",
                                   "Rawr!", "Drop a video, I dare you"};
        for (const QString& text : expected) {
            // Called by name, so the QML function has to keep the name tap. It runs before
            // invokeMethod returns, and the new message can be read at once.
            QMetaObject::invokeMethod(logo, "tap");
            QCOMPARE(logo->property("currentMessage").toString(), text);
        }
        QVERIFY(logo->property("showMessage").toBool());
        QVERIFY(waitUntil([&] { return !logo->property("showMessage").toBool(); }, 2500));
        QVERIFY(waitUntil([&] { return logo->property("scaleFactor").toDouble() == 1.0
                                       && logo->property("rotationAngle").toDouble() == 0.0; }, 2000));
    }

    void onScreenMessagesSitBelowTheStripAndGoAway()
    {
        launch();
        play("long.mp4");
        // Starting from full volume makes the text predictable: 1.0 - 0.05 shows as 95%.
        engine()->setVolume(1.0f);
        engine()->adjustVolume(-0.05f);
        QCOMPARE(engine()->osd()->messageOrEmpty().text(), QStringLiteral("Volume: 95%"));
        auto* overlay = item("osdOverlay");
        QVERIFY(waitUntil([&] { return overlay->opacity() == 1.0; }, 1000));
        const QPointF corner = overlay->mapToScene(QPointF(0, 0));
        QCOMPARE(corner, QPointF(12, 28 + 24));

        // The capsule: dark translucent over the bright bars, the volume fill white.
        QTest::qWait(100);
        const QImage grab = window()->grabWindow();
        const QPointF fill = item("osdVolumeFill")->mapToScene(QPointF(1, 2));
        QVERIFY(distance(grab.pixelColor(fill.toPoint()), Qt::white) < 40);

        engine()->setVolume(0.0f);
        QCOMPARE(item("osdVolumeFill")->width(), 2.0); // the stub at 0 %

        // The second argument is the time in seconds. After 1.2 s of 1.5 the message must still
        // stand, and within another second it must be gone.
        engine()->osd()->show(OSDMessage::paused(), 1.5);
        QTest::qWait(1200);
        QVERIFY(engine()->osd()->hasMessage());
        QVERIFY(waitUntil([&] { return !engine()->osd()->hasMessage(); }, 1000));
        QVERIFY(waitUntil([&] { return !overlay->isVisible(); }, 1000)); // after its fade

        engine()->osd()->show(OSDMessage::playing(), 0.8);
        QVERIFY(waitUntil([&] { return !engine()->osd()->hasMessage(); }, 1200));
    }

    void aLongMessageIsElidedWithinTheWindow()
    {
        launch();
        play("long.mp4");
        auto* overlay = item("osdOverlay");
        auto* line = item("osdTextLine");
        QVERIFY(overlay && line);
        // A text far wider than any window forces the cut, and 5 s keep it on screen through the
        // waits below.
        engine()->osd()->show(OSDMessage::text(QString(1000000, QLatin1Char('W'))), 5);
        QVERIFY(waitUntil([&] { return overlay->opacity() == 1.0; }, 1000));
        QTest::qWait(600); // the capsule's spring settles
        const QRectF capsule = overlay->mapRectToScene(QRectF(0, 0, overlay->width(), overlay->height()));
        // As far from the window's trailing edge as from its leading one.
        QVERIFY2(capsule.right() <= window()->width() - 12 + 0.5, qPrintable(QString::number(capsule.right())));
        // Guards the other side: a capsule that shrank to nothing would also keep its distance
        // from the edge.
        QVERIFY(capsule.width() > window()->width() / 2);
        QVERIFY(line->property("truncated").toBool());

        // A short message keeps its own width, uncut.
        engine()->osd()->show(OSDMessage::text(QStringLiteral("Bookmark added")), 5);
        QVERIFY(waitUntil([&] { return overlay->width() < 300; }, 2000));
        QVERIFY(!line->property("truncated").toBool());
    }

    // The stored volume and mute come back quietly: a start with a file
    // plays without an "Unmuted" or "Muted" over its first frames.
    void aStartRestoresVolumeAndMuteWithoutAMessage_data()
    {
        QTest::addColumn<bool>("muted");
        QTest::newRow("stored unmuted") << false;
        QTest::newRow("stored muted") << true;
    }
    void aStartRestoresVolumeAndMuteWithoutAMessage()
    {
        QFETCH(bool, muted);
        // Stored before the application is made, because the values are restored during its start.
        UserDefaults::standard().setFloat(QLatin1String(PlaybackEngine::kVolumeKey), 0.4f);
        UserDefaults::standard().setBool(QLatin1String(PlaybackEngine::kMutedKey), muted);
        // launch() passes no arguments, so the application is made here with the file given as on
        // a command line, in the encoding of file names.
        app = std::make_unique<TavrelPlayerApp>();
        QVERIFY(app->start({QFile::encodeName(fixture(QStringLiteral("long.mp4")))}));
        // No message waits to be shown once playback starts.
        QVERIFY(!engine()->osd()->hasMessage());
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        QVERIFY(waitUntil([&] { return engine()->state() == PlayerState::playing(); }, 10000));
        QCOMPARE(engine()->isMuted(), muted);
        QCOMPARE(engine()->volume(), 0.4f);
        // Gives a message that comes late the time to show before its absence is checked.
        QTest::qWait(100);
        QVERIFY(!shows("osdOverlay"));
        QVERIFY(!engine()->osd()->hasMessage());

        // A change made while playing still tells of itself.
        engine()->setMuted(!muted);
        QCOMPARE(engine()->osd()->messageOrEmpty().text(), muted ? QStringLiteral("Unmuted") : QStringLiteral("Muted"));
        QVERIFY(waitUntil([&] { return shows("osdOverlay"); }, 1000));
    }

    void aViewGoneLeavesNoClickOrTimerBehind()
    {
        launch();
        play("long.mp4");
        // Leaves a click waiting for its possible second one; disappear() has to cancel it, or the
        // controls would toggle during the 400 ms below.
        model()->handleTap();
        model()->disappear();
        QTest::qWait(400);
        QVERIFY(model()->showControls());
        QVERIFY(!PointerCursor::isHidden());
        // Nor a monitor: keys and the wheel do nothing.
        QTest::keyClick(window(), Qt::Key_2, Qt::ControlModifier);
        QCOMPARE(model()->sidebarTab(), int(PlayerViewModel::NoTab));
        const float volume = engine()->volume();
        wheel(QPointF(400, 300), 240);
        QTest::qWait(50);
        QCOMPARE(engine()->volume(), volume);
    }
};

// The class with Q_OBJECT is defined in this source file, so its moc output is included below,
// where the class is already complete.
TAVREL_GUI_TEST_MAIN(TestPlayerView)
#include "tst_PlayerView.moc"
