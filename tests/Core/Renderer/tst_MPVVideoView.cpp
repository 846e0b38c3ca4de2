#include <QFile>
#include <atomic>
#include <memory>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTransform>
#include <QOpenGLContext>
#include <QtTest>

#include <qcoro/qcorotask.h>

#include "Core/Engine/MPVDecoder.h"
#include "Core/Engine/MPVNames.h"
#include "Core/Engine/PlaybackEngine.h"
#include "Core/Renderer/MPVVideoLayer.h"
#include "Core/Renderer/MPVVideoView.h"
#include "TestBars.h"
#include "support/MPVLogReader.h"

using namespace testsupport;

class TestMPVVideoView : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<PlaybackEngine> engine;
    std::unique_ptr<MPVVideoLayer> layer; // the application's, made before any view
    std::unique_ptr<QQuickWindow> window;
    MPVVideoView* view = nullptr;

    MPVDecoder* decoder() const { return engine->decoder(); }

    void showWindow(QSize size)
    {
        window->resize(size);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    // Loads the 640x360 fixture (or `name`) and plays it until the position passes `until`.
    void play(double until = 1.0, const QString& name = QStringLiteral("video.mp4"))
    {
        QCoro::waitFor(decoder()->load(QFile::encodeName(fixture(name))));
        decoder()->setMPVFlag(mpvnames::kPause, false);
        QVERIFY(waitUntil([&] { return decoder()->currentTime() > until; }, 10000));
    }

    // A grab once the view shows a new frame rendered at its current size.
    QImage grabShownFrame(QQuickWindow* target)
    {
        const quint64 shown = view->framesShown();
        const bool fresh = waitUntil(
            [&] { return view->framesShown() > shown && view->shownFrameSize() == view->pixelSize(); }, 10000);
        if (!fresh)
            return {};
        return target->grabWindow();
    }

    // Waits until the window shows the bars turned clockwise by `degrees`,
    // filling it, then checks every bar; the turn reaches the picture a few
    // frames after it is asked for.
    void verifyTurnedBars(int degrees)
    {
        QImage upright;
        const bool turned = waitUntil(
            [&] {
                const QImage grab = grabShownFrame(window.get());
                if (grab.isNull())
                    return false;
                upright = grab.transformed(QTransform().rotate(-degrees));
                return testbars::darkShare(upright, upright.rect(), true, true) >= 0.5
                       && testbars::darkShare(upright, upright.rect(), false, true) <= 0.15
                       && testbars::darkShare(upright, upright.rect(), true, false) <= 0.15;
            },
            10000);
        QVERIFY2(turned, qPrintable(QStringLiteral("the picture never showed a turn of %1").arg(degrees)));
        testbars::verifyUprightBars(upright, upright.rect());
    }

    // The bars upright in `picture` and black everywhere else in the window.
    static void verifyPictureWithBlackAround(const QImage& grab, const QRect& picture)
    {
        testbars::verifyUprightBars(grab, picture);
        const QRect all = grab.rect();
        const QRect before = picture.width() < all.width() ? QRect(0, 0, picture.left(), all.height())
                                                            : QRect(0, 0, all.width(), picture.top());
        const QRect after = picture.width() < all.width()
                                ? QRect(picture.right() + 1, 0, all.width() - picture.right() - 1, all.height())
                                : QRect(0, picture.bottom() + 1, all.width(), all.height() - picture.bottom() - 1);
        // A margin of two pixels for the filtered edge of the picture.
        for (const QRect& bar : {before.adjusted(0, 0, -2, -2), after.adjusted(2, 2, 0, 0)})
            QVERIFY2(testbars::isAllBlack(grab.copy(bar)), qPrintable(QStringLiteral("not black beside the picture: %1,%2 %3x%4")
                                                                        .arg(bar.x()).arg(bar.y()).arg(bar.width()).arg(bar.height())));
    }

    void dropPlayer()
    {
        window.reset(); // the views, then the layer, before the decoder
        layer.reset();
        engine.reset();
        view = nullptr;
    }

    // An engine, the application's layer for it, and a window with one view.
    void makePlayer()
    {
        engine = std::make_unique<PlaybackEngine>();
        layer = std::make_unique<MPVVideoLayer>(engine->decoder());
        window = std::make_unique<QQuickWindow>();
        window->setColor(Qt::black);
        view = new MPVVideoView(window->contentItem());
        view->setEngine(engine.get());
        view->setSize(window->size());
        connect(window.get(), &QWindow::widthChanged, view, [this] { view->setWidth(window->width()); });
        connect(window.get(), &QWindow::heightChanged, view, [this] { view->setHeight(window->height()); });
    }

private Q_SLOTS:
    // Every behaviour both ways mpv can draw: with OpenGL, and on the CPU.
    void initTestCase_data()
    {
        QTest::addColumn<int>("route");
        QTest::newRow("OpenGL") << int(MPVVideoLayer::Route::OpenGL);
        QTest::newRow("CPU") << int(MPVVideoLayer::Route::Software);
    }

    void init()
    {
        QFETCH_GLOBAL(int, route);
        MPVVideoLayer::setRoute(MPVVideoLayer::Route(route));
        makePlayer();
    }


    void cleanup() { dropPlayer(); }

    void renderContextExistsBeforeAnyFileIsLoaded()
    {
        QCOMPARE(view->videoLayer(), layer.get());
        QCOMPARE(MPVVideoLayer::forDecoder(decoder()), layer.get());
        QVERIFY(view->videoLayer()->hasRenderContext());
        QVERIFY(decoder()->renderContext() != nullptr);
    }

    // The application starts its layer in the background (the GL thread
    // loads the OpenGL driver meanwhile) and finishes the start before any
    // window draws: the layer is found and draws into the windows' share
    // group from then on. A layer that goes before its start is finished
    // leaves the decoder without a render context, quietly.
    void aLayerStartedInTheBackgroundDrawsOnceItsStartIsFinished()
    {
        QTest::failOnWarning(QRegularExpression("."));
        dropPlayer();
        engine = std::make_unique<PlaybackEngine>();
        std::make_unique<MPVVideoLayer>(decoder(), nullptr, MPVVideoLayer::Start::InBackground).reset();
        QVERIFY(!decoder()->renderContext());
        QVERIFY(!MPVVideoLayer::forDecoder(decoder()));

        layer = std::make_unique<MPVVideoLayer>(decoder(), nullptr, MPVVideoLayer::Start::InBackground);
        QVERIFY(!MPVVideoLayer::forDecoder(decoder()));
        layer->finishStart();
        layer->finishStart();
        QCOMPARE(MPVVideoLayer::forDecoder(decoder()), layer.get());
        QVERIFY(layer->hasRenderContext());
        QVERIFY(QOpenGLContext::globalShareContext());

        window = std::make_unique<QQuickWindow>();
        window->setColor(Qt::black);
        view = new MPVVideoView(window->contentItem());
        view->setEngine(engine.get());
        const QSize size(640, 360);
        view->setSize(size);
        showWindow(size);
        play();
        testbars::verifyUprightBars(grabShownFrame(window.get()), QRect(QPoint(0, 0), size));
    }

    // Left to itself, mpv draws on the CPU exactly where OpenGL is rasterized
    // there (as under Xvfb here); asked to, it draws either way.
    void drawsOnTheCPUWhereOpenGLRastersThere()
    {
        QFETCH_GLOBAL(int, route);
        QCOMPARE(layer->rendersInSoftware(), MPVVideoLayer::Route(route) == MPVVideoLayer::Route::Software);
        dropPlayer();
        MPVVideoLayer::setRoute(MPVVideoLayer::Route::Automatic);
        makePlayer();
        QVERIFY(layer->hasRenderContext());
        QCOMPARE(layer->rendersInSoftware(), layer->rastersInSoftware());
        qInfo("OpenGL rasterized on the CPU: %s", layer->rastersInSoftware() ? "yes" : "no");
    }

    void viewIsBlackUntilTheFirstFrame()
    {
        showWindow(QSize(640, 360));
        QTest::qWait(200);
        QVERIFY(testbars::isAllBlack(window->grabWindow()));
    }

    void playsColourBarsUprightInTheWindow_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("native size") << QSize(640, 360);
        QTest::newRow("scaled up") << QSize(1024, 576);
        QTest::newRow("scaled down") << QSize(480, 270);
    }

    void playsColourBarsUprightInTheWindow()
    {
        QFETCH(QSize, size);
        showWindow(size);
        play();
        const QImage grab = grabShownFrame(window.get());
        QCOMPARE(view->pixelSize(), size);
        testbars::verifyUprightBars(grab, QRect(QPoint(0, 0), size));
    }

    // A quarter turn shows the bars turned, filling a window of the turned
    // shape; turned back, the grab shows them upright.
    void rotationTurnsThePicture_data()
    {
        QTest::addColumn<int>("degrees");
        QTest::addColumn<QSize>("size");
        QTest::newRow("90") << 90 << QSize(360, 640);
        QTest::newRow("180") << 180 << QSize(640, 360);
        QTest::newRow("270") << 270 << QSize(360, 640);
    }

    void rotationTurnsThePicture()
    {
        QFETCH(int, degrees);
        QFETCH(QSize, size);
        showWindow(size);
        play();
        engine->setRotation(degrees);
        verifyTurnedBars(degrees);
    }

    // A file whose display matrix turns it a quarter counter-clockwise shows
    // turned, and a turn of the player's adds to it.
    void theFilesOwnTurnAddsToThePlayers()
    {
        showWindow(QSize(360, 640));
        play(1.0, QStringLiteral("turned.mp4"));
        verifyTurnedBars(270);
        window->resize(QSize(640, 360));
        engine->setRotation(90);
        verifyTurnedBars(0);
        engine->setRotation(180);
        window->resize(QSize(360, 640));
        verifyTurnedBars(90);
    }

    void resizingRendersAtTheNewSize()
    {
        showWindow(QSize(640, 360));
        play();
        decoder()->setMPVFlag(mpvnames::kPause, true);
        QVERIFY(waitUntil([&] { return !decoder()->isPlaying(); }));
        // Paused, mpv has no new frame: the resize itself must draw one.
        window->resize(960, 540);
        QVERIFY(waitUntil([&] { return view->pixelSize() == QSize(960, 540); }));
        const QImage grab = grabShownFrame(window.get());
        testbars::verifyUprightBars(grab, QRect(0, 0, 960, 540));
    }

    void aFrameOfAnotherSizeKeepsItsShapeUntilOneOfTheNewSizeArrives_data()
    {
        QTest::addColumn<QSize>("resized");
        QTest::addColumn<QRect>("picture"); // where a 16:9 picture belongs in the resized view
        QTest::newRow("wider: bars left and right") << QSize(960, 400) << QRect(124, 0, 711, 400);
        QTest::newRow("taller: bars above and below") << QSize(700, 600) << QRect(0, 103, 700, 394);
    }

    void aFrameOfAnotherSizeKeepsItsShapeUntilOneOfTheNewSizeArrives()
    {
        QFETCH(QSize, resized);
        QFETCH(QRect, picture);
        showWindow(QSize(640, 360));
        play();
        decoder()->setMPVFlag(mpvnames::kPause, true);
        QVERIFY(waitUntil([&] { return !decoder()->isPlaying(); }));
        QVERIFY(!grabShownFrame(window.get()).isNull());

        // While the window is resized, the frame shown is still the old size:
        // here the layer is held at it, as if the new frame were slow to come.
        window->resize(resized);
        QVERIFY(waitUntil([&] { return view->pixelSize() == resized; }));
        const quint64 shown = view->framesShown();
        layer->setTargetSize(QSize(640, 360));
        QVERIFY(waitUntil([&] { return view->framesShown() > shown && view->shownFrameSize() == QSize(640, 360); }));
        QTest::qWait(100);
        QCOMPARE(view->shownFrameSize(), QSize(640, 360));
        verifyPictureWithBlackAround(window->grabWindow(), picture);

        // The frame of the new size, letterboxed by mpv, puts it in the same place.
        layer->setTargetSize(view->pixelSize());
        QVERIFY(waitUntil([&] { return view->shownFrameSize() == resized; }));
        verifyPictureWithBlackAround(window->grabWindow(), picture);
    }

    void theWindowIsRedrawnOnlyForNewFrames()
    {
        showWindow(QSize(640, 360));
        play(0.5);
        // Counted on the render thread, for as long as the window lives.
        const auto swaps = std::make_shared<std::atomic<int>>(0);
        connect(window.get(), &QQuickWindow::frameSwapped, this, [swaps] { ++*swaps; }, Qt::DirectConnection);
        const quint64 framesBefore = layer->frameCount();
        QTest::qWait(1000);
        // At most one redraw per frame of the 30 fps video (and one for a resize of the frame).
        QVERIFY2(*swaps <= int(layer->frameCount() - framesBefore) + 1,
                 qPrintable(QStringLiteral("%1 redraws for %2 frames").arg(swaps->load()).arg(layer->frameCount() - framesBefore)));

        // Paused, nothing is drawn again without a new frame.
        decoder()->setMPVFlag(mpvnames::kPause, true);
        QVERIFY(waitUntil([&] { return !decoder()->isPlaying(); }));
        QTest::qWait(200);
        *swaps = 0;
        const quint64 pausedAt = layer->frameCount();
        QTest::qWait(500);
        QVERIFY2(*swaps <= int(layer->frameCount() - pausedAt),
                 qPrintable(QStringLiteral("%1 redraws while paused").arg(swaps->load())));
    }

    void screenshotReturnsWhilePlayingAndWhileHidden()
    {
        showWindow(QSize(640, 360));
        play(0.5);
        const QString dir = scratchDir(QStringLiteral("shots"));

        const QString visibleShot = dir + QStringLiteral("/visible.png");
        QVERIFY(decoder()->takeScreenshot(visibleShot));
        QVERIFY(QFileInfo(visibleShot).size() > 0);

        window->hide();
        QTRY_VERIFY(!window->isExposed());
        const double hiddenAt = decoder()->currentTime();
        QVERIFY2(waitUntil([&] { return decoder()->currentTime() > hiddenAt + 1.0; }, 10000),
                 "decoding stopped while the window was hidden");
        const QString hiddenShot = dir + QStringLiteral("/hidden.png");
        QVERIFY(decoder()->takeScreenshot(hiddenShot));
        QVERIFY(QFileInfo(hiddenShot).size() > 0);

        window->showMinimized();
        const QString minimisedShot = dir + QStringLiteral("/minimised.png");
        QVERIFY(decoder()->takeScreenshot(minimisedShot));
        QVERIFY(QFileInfo(minimisedShot).size() > 0);
    }

    void reparentedViewShowsTheVideoInAnotherWindow()
    {
        showWindow(QSize(640, 360));
        play();
        MPVVideoLayer* layer = view->videoLayer();
        mpv_render_context* renderContext = decoder()->renderContext();

        QQuickWindow second;
        second.setColor(Qt::black);
        second.resize(800, 450);
        second.setPosition(200, 100);
        second.show();
        QVERIFY(QTest::qWaitForWindowExposed(&second));
        view->setParentItem(second.contentItem());
        view->setSize(QSizeF(800, 450));

        const QImage grab = grabShownFrame(&second);
        QCOMPARE(view->videoLayer(), layer);
        QCOMPARE(decoder()->renderContext(), renderContext);
        testbars::verifyUprightBars(grab, QRect(0, 0, 800, 450));

        // And back again.
        view->setParentItem(window->contentItem());
        view->setSize(window->size());
        const QImage back = grabShownFrame(window.get());
        testbars::verifyUprightBars(back, QRect(0, 0, 640, 360));
        QCOMPARE(decoder()->renderContext(), renderContext);
    }

    void aDestroyedViewLeavesTheRenderContextToTheNextView()
    {
        showWindow(QSize(640, 360));
        play(0.5);
        mpv_render_context* renderContext = decoder()->renderContext();
        QVERIFY(renderContext);

        // The view goes mid-file, as with a window change.
        delete view;
        view = nullptr;
        QCOMPARE(decoder()->renderContext(), renderContext);
        QVERIFY(layer->hasRenderContext());
        const double at = decoder()->currentTime();
        QVERIFY2(waitUntil([&] { return decoder()->currentTime() > at + 0.3; }, 10000),
                 "playback stopped with the view");

        // A view made afterwards, here in a window of its own, shows the video.
        QQuickWindow second;
        second.setColor(Qt::black);
        second.resize(800, 450);
        second.show();
        QVERIFY(QTest::qWaitForWindowExposed(&second));
        view = new MPVVideoView(second.contentItem());
        view->setSize(QSizeF(800, 450));
        view->setEngine(engine.get());
        QCOMPARE(view->videoLayer(), layer.get());
        testbars::verifyUprightBars(grabShownFrame(&second), QRect(0, 0, 800, 450));
        QCOMPARE(decoder()->renderContext(), renderContext);
        delete view;
        view = nullptr;
    }

    void aViewInALoaderComesAndGoesWhileTheVideoPlays()
    {
        QQmlEngine qml;
        QQmlComponent component(&qml);
        component.setData(R"(
            import QtQuick
            import TavrelPlayer
            Item {
                id: root
                required property PlaybackEngine engine
                property alias loader: loader
                anchors.fill: parent
                Loader {
                    id: loader
                    anchors.fill: parent
                    sourceComponent: MPVVideoView { engine: root.engine }
                }
            }
        )", QUrl());
        delete view; // this test's views come from the Loader
        view = nullptr;
        std::unique_ptr<QObject> root(component.createWithInitialProperties(
            {{QStringLiteral("engine"), QVariant::fromValue(engine.get())}}));
        QVERIFY2(root, qPrintable(component.errorString()));
        auto* item = qobject_cast<QQuickItem*>(root.get());
        item->setParentItem(window->contentItem());
        auto* loader = root->property("loader").value<QQuickItem*>();
        auto loadedView = [&] { return qobject_cast<MPVVideoView*>(loader->property("item").value<QObject*>()); };

        showWindow(QSize(640, 360));
        view = loadedView();
        QVERIFY(view);
        play(0.5);
        mpv_render_context* renderContext = decoder()->renderContext();
        QVERIFY(!testbars::isAllBlack(grabShownFrame(window.get())));

        loader->setProperty("active", false);
        QVERIFY(waitUntil([&] { return loadedView() == nullptr; }));
        view = nullptr;
        QTest::qWait(100);
        QCOMPARE(decoder()->renderContext(), renderContext);
        QVERIFY(layer->hasRenderContext());

        loader->setProperty("active", true);
        view = loadedView();
        QVERIFY(view);
        testbars::verifyUprightBars(grabShownFrame(window.get()), QRect(0, 0, 640, 360));
        QCOMPARE(decoder()->renderContext(), renderContext);
        root.reset();
        view = nullptr;
    }

    void shutdownWhilePlayingLeavesNoVideoOutputWaitingForAFrame()
    {
        showWindow(QSize(640, 360));
        play(0.5);
        // mpv's video output logs when it gave up waiting for a frame to be drawn.
        MPVLogReader log(decoder()->mpv());
        QElapsedTimer clock;
        clock.start();
        decoder()->shutdown();
        const qint64 elapsed = clock.elapsed();
        QVERIFY(decoder()->mpv() == nullptr);
        const QByteArray text = log.untilShutdown();
        QVERIFY2(text.contains("[cplayer]"), "the log holds too little to tell");
        QVERIFY2(!text.contains("not being called"),
                 qPrintable(QStringLiteral("the video output waited for a frame; shutdown took %1 ms").arg(elapsed)));
    }

    void shutdownWhilePlayingFreesTheRenderContextFirst()
    {
        showWindow(QSize(640, 360));
        play(0.5);
        decoder()->shutdown();
        QVERIFY(decoder()->renderContext() == nullptr);
        QVERIFY(decoder()->mpv() == nullptr);
        QVERIFY(!view->videoLayer()->hasRenderContext());
        // The view goes on showing black or its last frame without mpv.
        window->resize(700, 400);
        QTest::qWait(100);
    }
};

TAVREL_GUI_TEST_MAIN(TestMPVVideoView)
#include "tst_MPVVideoView.moc"
