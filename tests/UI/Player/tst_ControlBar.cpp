/*
 * Drives the player's control bar with synthetic mouse events in a real window and compares three
 * views of the result: properties of the QML items, the state of the playback engine and the
 * values mpv itself reports. init() builds a fresh engine, QML engine and window around the small
 * host scene, and cleanup() takes them down in the reverse order. A typical test calls show() to
 * fix the geometry, loads a file with loadPaused(), finds items by object name and turns fractions
 * of their size into window coordinates. What the engine or the bar does within the event is
 * compared directly, while values that arrive later are polled with the QTRY macros. Several tests
 * also grab the window and measure pixels, so their numbers depend on the sizes given to show().
 */
#include <cmath>
#include <limits>
#include <memory>

#include <QDir>
#include <QElapsedTimer>
#include <cstdio>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

#include "Core/Engine/MPVDecoder.h"
#include "Core/Engine/MPVNames.h"
#include "Core/Engine/PlaybackEngine.h"
#include "TavrelPlayerApp/TavrelPlayerApp.h"
#include "UI/Player/PlayerViewModel.h"
#include "support/EngineSupport.h"
#include "support/HeadlessMPV.h"
#include "support/MPVReadBack.h"
#include "support/TestSupport.h"
#include "../../Core/Renderer/TestBars.h"

// The QML module is linked in statically here, and without this reference its plugin might not be
// registered, so that "import TavrelPlayer" in the host scene would fail.
Q_IMPORT_QML_PLUGIN(TavrelPlayerPlugin)

using namespace testsupport;

namespace {

// The bar along the bottom of a window, over a backdrop of one colour, with
// a mouse area behind it that stands for the window's draggable background.
const char* kHost = R"(
import QtQuick
import TavrelPlayer
Item {
    id: root
    property PlaybackEngine engine
    property color backdrop: "black"
    property alias viewModel: vm
    Rectangle { anchors.fill: parent; color: root.backdrop }
    MouseArea {
        objectName: "windowBackground"
        anchors.fill: parent
        property int presses: 0
        onPressed: presses++
    }
    PlayerViewModel { id: vm }
    ControlBar {
        objectName: "controlBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: implicitHeight
        engine: root.engine
        viewModel: vm
    }
}
)";

QUrl media(const QString& name)
{
    return QUrl::fromLocalFile(fixture(name));
}

// A value mpv cannot give becomes NaN. Comparisons such as abs(NaN - 7.5) < 0.2 are false, so a
// poll goes on waiting instead of passing on a missing position.
double mpvDouble(PlaybackEngine& e, const char* name)
{
    return mpvreadback::number(e.decoder()->mpv(), name).value_or(std::nan(""));
}

// A flag that cannot be read counts as false, so a check for a set flag fails on it while a
// negated check holds.
bool mpvFlag(PlaybackEngine& e, const char* name)
{
    return mpvreadback::flag(e.decoder()->mpv(), name).value_or(false);
}

// The point is rounded to the nearest pixel and used as an image index, so window coordinates fit
// a grabbed image when one logical pixel is one device pixel.
int grey(const QImage& image, QPointF p)
{
    return qGray(image.pixel(p.toPoint()));
}

} // namespace

// Each test function runs between init() and cleanup() and shares nothing with the others through
// these members. The members are declared in the order they are built, so their implicit
// destruction would also run window, QML engine, playback engine.
class TestControlBar : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<PlaybackEngine> engine;
    std::unique_ptr<QQmlEngine> qml;
    std::unique_ptr<QQuickWindow> window;
    // Not owned here: the window is its QObject parent and deletes it, so the pointer dangles once
    // the window is reset.
    QQuickItem* root = nullptr;

    // The first item of that name in the tree of visual children (delegates
    // of repeaters included).
    static QQuickItem* findItem(QQuickItem* in, const QString& name)
    {
        // The search is depth first: a child's whole subtree is looked through before its next
        // sibling, and hidden items are found as well.
        for (QQuickItem* child : in->childItems()) {
            if (child->objectName() == name)
                return child;
            if (QQuickItem* found = findItem(child, name))
                return found;
        }
        return nullptr;
    }
    // Gives null when no item has the name, which the tests use to check that a mark does not
    // exist. Look items up again after a change that may create or remove them.
    QQuickItem* item(const char* name) const
    {
        // A button that has just appeared is placed at the row's next polish.
        if (QQuickItem* row = findItem(root, QStringLiteral("buttonRow")))
            row->ensurePolished();
        return findItem(root, QLatin1String(name));
    }
    PlayerViewModel* viewModel() const { return root->property("viewModel").value<PlayerViewModel*>(); }
    // A point of an item, in window coordinates; fractions of its size.
    QPoint at(const char* name, double fx = 0.5, double fy = 0.5) const
    {
        // The item must exist, as the result is used unchecked. Fractions outside 0 to 1 are
        // allowed and give points beyond the item: 1.5 on the 70 wide volume bar lies 35 px past
        // its right end.
        QQuickItem* i = item(name);
        return i->mapToScene(QPointF(i->width() * fx, i->height() * fy)).toPoint();
    }
    QQuickItem* seekBar() const { return item("seekBar"); }
    // The x in window coordinates of a fraction of the seek bar.
    int seekX(double fraction) const
    {
        // Mouse events take whole pixels, so the position is rounded. In a window 832 wide the bar
        // starts at 16 and is 800 wide, so 0.5 gives 16 + 400 = 416.
        return qRound(seekBar()->mapToScene(QPointF(seekBar()->width() * fraction, 0)).x());
    }
    int seekY() const { return at("seekBar").y(); }

    // Call this before any mouse event or grab: both need an exposed window and final item
    // positions.
    void show(int width, int height = 400)
    {
        window->resize(width, height);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // The root follows the window through the connections made in init(), so once the widths
        // agree the anchored bar has its new width too.
        QTRY_COMPARE(root->width(), double(width));
    }

    // Leaves the engine paused with the file open. Loading starts playback by itself, which is
    // checked first, because a pause sent to an engine that is not playing would prove nothing.
    void loadPaused(const char* name)
    {
        waitFor(engine->load(media(QString::fromLatin1(name))));
        QCOMPARE(engine->state(), PlayerState::playing());
        engine->pause();
        // mpv also reports core-idle while it is paused, so a set pause flag is accepted as the
        // other sign that the core has settled.
        QTRY_VERIFY(!mpvFlag(*engine, "core-idle") || mpvFlag(*engine, mpvnames::kPause));
    }

    // Seeks and waits until mpv is there and has settled.
    void seekTo(double t)
    {
        waitFor(engine->seek(t));
        // Being near the target is not enough: a seek still in progress could move the position,
        // or count as a new seek, in the checks that follow.
        QTRY_VERIFY(std::abs(mpvDouble(*engine, mpvnames::kTimePos) - t) < 0.2 && !mpvSeeking(*engine));
    }

    // Press and release are both handled before this returns, so callers can compare the engine's
    // own state on the next line.
    void click(QPoint p) { QTest::mouseClick(window.get(), Qt::LeftButton, {}, p); }

private Q_SLOTS:
    void initTestCase()
    {
        // Runs once before the first init(), so mpv's test setup and the QML types are in place
        // before an engine is created or the host scene, which names those types, is compiled.
        useHeadlessRealtimeMPV();
        TavrelPlayerApp::registerQmlTypes();
    }

    void init()
    {
        engine = std::make_unique<PlaybackEngine>();
        qml = std::make_unique<QQmlEngine>();
        window = std::make_unique<QQuickWindow>();
        window->setColor(Qt::black);
        QQmlComponent component(qml.get());
        // The URL places the text in the module's resource directory, so relative names in it
        // resolve from there.
        component.setData(kHost, QUrl(QStringLiteral("qrc:/qt/qml/TavrelPlayer/ControlBarHost.qml")));
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        QObject* made = component.create();
        QVERIFY2(made, qPrintable(component.errorString()));
        // The property is set after creation, so the bar's bindings are first evaluated with a
        // null engine and then again with this one.
        made->setProperty("engine", QVariant::fromValue(engine.get()));
        root = qobject_cast<QQuickItem*>(made);
        // Both parents are needed: the QObject parent makes the window delete the scene, and the
        // parent item puts it on screen.
        root->setParent(window.get());
        root->setParentItem(window->contentItem());
        // A window does not resize items placed under its content item, so the size is passed on
        // by hand. With root as the context object the connection ends when root is deleted.
        connect(window.get(), &QWindow::widthChanged, root, [this] { root->setWidth(window->width()); });
        connect(window.get(), &QWindow::heightChanged, root, [this] { root->setHeight(window->height()); });
        // The signals report changes only, so the size the window already has must be copied once.
        root->setSize(window->size());
        // Bookmarks are stored: none left from an earlier test.
        for (const char* name : {"video.mp4", "long.mp4", "video1080.mp4"})
            engine->bookmarks()->removeAllBookmarks(media(QString::fromLatin1(name)));
    }

    void cleanup()
    {
        // The window goes first because it takes the QML items with it, and those still refer to
        // the QML engine and the playback engine.
        window.reset();
        qml.reset();
        engine.reset();
        root = nullptr;
    }

    // --- buttons ---

    void playPauseButtonTogglesWithItsMessage()
    {
        show(800);
        loadPaused("video.mp4");
        // The accessible name tells what a click will do, not the present state: "Play" while
        // paused, "Pause" while playing.
        QCOMPARE(item("playPauseButton")->property("accessibleName").toString(), QStringLiteral("Play"));
        click(at("playPauseButton"));
        QCOMPARE(engine->state(), PlayerState::playing());
        QVERIFY(!mpvFlag(*engine, mpvnames::kPause));
        QCOMPARE(engine->osd()->currentMessage(), std::optional(OSDMessage::playing()));
        QCOMPARE(item("playPauseButton")->property("accessibleName").toString(), QStringLiteral("Pause"));

        click(at("playPauseButton", 0.02, 0.02)); // a corner of the square counts
        QCOMPARE(engine->state(), PlayerState::paused());
        QVERIFY(mpvFlag(*engine, mpvnames::kPause));
        QCOMPARE(engine->osd()->currentMessage(), std::optional(OSDMessage::paused()));
    }

    // With no file loaded a click must change nothing. Another message, or none, may be showing,
    // so just the two a toggle would bring are ruled out.
    void playPauseDoesNothingWhileIdle()
    {
        show(800);
        click(at("playPauseButton"));
        QCOMPARE(engine->state(), PlayerState::idle());
        QVERIFY(engine->osd()->currentMessage() != std::optional(OSDMessage::playing()));
        QVERIFY(engine->osd()->currentMessage() != std::optional(OSDMessage::paused()));
    }

    void rateButtonShowsOnlyOffNormalAndStepsTheCycle()
    {
        show(800);
        loadPaused("video.mp4");
        QQuickItem* rate = item("rateButton");
        // The item exists from the start and is merely hidden, so this pointer stays usable
        // through the whole cycle.
        QVERIFY(!rate->isVisible());
        engine->cyclePlaybackRate();
        QVERIFY(rate->isVisible());
        QCOMPARE(item("rateText")->property("text").toString(), QStringLiteral("1.2x"));
        QCOMPARE(rate->property("accessibleName").toString(), QStringLiteral("Playback rate 1.2x"));
        // The cycle climbs to 4x, wraps to 0.25x and climbs back. The direct call above gave 1.2x,
        // seven clicks run through this list, and an eighth reaches 1x, where the button hides
        // again.
        const QStringList expected = {"1.5x", "2x", "3x", "4x", "0.25x", "0.5x", "0.75x"};
        for (const QString& text : expected) {
            click(at("rateButton"));
            QCOMPARE(item("rateText")->property("text").toString(), text);
        }
        QCOMPARE(mpvDouble(*engine, mpvnames::kSpeed), 0.75);
        click(at("rateButton"));
        QCOMPARE(engine->playbackRate(), 1.0f);
        QVERIFY(!rate->isVisible());
    }

    // An enabled filter, a rotation and an audio delay are set and undone one at a time, so a
    // source the button fails to follow is not masked by another. Filter and rotation must show at
    // once, the delay is polled.
    void adjustmentsButtonFollowsTheSharedTestAndTogglesTheFiltersTab()
    {
        show(800);
        waitFor(engine->load(media(QStringLiteral("video.mp4"))));
        QQuickItem* button = item("adjustmentsButton");
        QVERIFY(!button->isVisible());
        engine->filters()->setEnabled(0, true); // at its default value
        QVERIFY(button->isVisible());
        QVERIFY(item("adjustmentsDot")->isVisible());
        click(at("adjustmentsButton"));
        QCOMPARE(viewModel()->sidebarTab(), int(PlayerViewModel::Filters));
        click(at("adjustmentsButton"));
        QCOMPARE(viewModel()->sidebarTab(), int(PlayerViewModel::NoTab));

        engine->filters()->setEnabled(0, false);
        QVERIFY(!button->isVisible());
        engine->setRotation(90);
        QVERIFY(button->isVisible());
        engine->setRotation(0);
        QVERIFY(!button->isVisible());
        // The delay reaches the decoder after the current work.
        engine->setAudioDelay(0.1);
        QTRY_VERIFY(button->isVisible());
        engine->setAudioDelay(0);
        QTRY_VERIFY(!button->isVisible());
    }

    void bookmarksButtonOpensSwitchesAndClosesItsTab()
    {
        show(800);
        loadPaused("long.mp4");
        QVERIFY(!item("bookmarksButton")->isVisible());
        seekTo(3);
        engine->addBookmark();
        QTRY_VERIFY(item("bookmarksButton")->isVisible());
        // Another tab is opened first, so the click has to switch tabs. A second click, now on the
        // open tab, closes it.
        viewModel()->setSidebarTab(PlayerViewModel::Playlist);
        click(at("bookmarksButton"));
        QCOMPARE(viewModel()->sidebarTab(), int(PlayerViewModel::Bookmarks));
        click(at("bookmarksButton"));
        QCOMPARE(viewModel()->sidebarTab(), int(PlayerViewModel::NoTab));
    }

    void tracksButtonShowsForASubtitleAndColoursItsState()
    {
        show(800);
        loadPaused("video.mp4"); // one audio track, no subtitle
        QTRY_VERIFY(!engine->tracks()->audioTracks().isEmpty());
        QQuickItem* button = item("tracksButton");
        QVERIFY(!button->isVisible());
        waitFor(engine->addExternalSubtitle(media(QStringLiteral("subs.srt"))));
        QTRY_VERIFY(button->isVisible());
        // The added subtitle becomes the selected one by itself, but later than the track appears,
        // and the colour depends on that selection.
        QTRY_VERIFY(engine->tracks()->currentSubtitleID() != 0);
        QCOMPARE(button->property("symbolColor").value<QColor>(), QColor(0x0A, 0x84, 0xFF));
        // Id 0 means no subtitle. The track still exists, so the button stays visible and just
        // changes colour.
        engine->setSubtitleTrack(0);
        QTRY_COMPARE(engine->tracks()->currentSubtitleID(), qint64(0));
        QVERIFY(button->isVisible());
        const QColor off = button->property("symbolColor").value<QColor>();
        // rgb() gives the colour as opaque, so white is compared here without the alpha, which has
        // its own check on the next line.
        QCOMPARE(off.rgb(), QColor(Qt::white).rgb());
        QCOMPARE(off.alphaF(), 0.6f);
        click(at("tracksButton"));
        QCOMPARE(viewModel()->sidebarTab(), int(PlayerViewModel::Tracks));
    }

    void tracksButtonShowsForTwoAudioTracks()
    {
        show(800);
        loadPaused("multitrack.mkv");
        // Once the two tracks are known the button is checked without waiting, so it has to follow
        // the track list immediately.
        QTRY_COMPARE(engine->tracks()->audioTracks().size(), 2);
        QVERIFY(item("tracksButton")->isVisible());
    }

    void playlistButtonShowsOnlyWithAnActivePlaylist()
    {
        show(800);
        loadPaused("video.mp4");
        QVERIFY(!item("playlistButton")->isVisible());
        // A single file gives no active playlist, but opening a folder does. The two copies give
        // that folder known contents.
        const QDir folder(scratchDir(QStringLiteral("folder")));
        QVERIFY(QFile::copy(fixture(QStringLiteral("video.mp4")), folder.filePath(QStringLiteral("a.mp4"))));
        QVERIFY(QFile::copy(fixture(QStringLiteral("long.mp4")), folder.filePath(QStringLiteral("b.mp4"))));
        waitFor(engine->openChosenItems({QUrl::fromLocalFile(folder.path())}));
        QTRY_VERIFY(item("playlistButton")->isVisible());
        click(at("playlistButton"));
        QCOMPARE(viewModel()->sidebarTab(), int(PlayerViewModel::Playlist));
        click(at("playlistButton"));
        QCOMPARE(viewModel()->sidebarTab(), int(PlayerViewModel::NoTab));
    }

    void pictureInPictureButtonNeedsAVideoViewToMove()
    {
        show(800);
        loadPaused("video.mp4");
        // No video view has entered a window yet: nothing to move.
        QVERIFY(!engine->pip()->isPossible());
        QVERIFY(!item("pipButton")->isVisible());

        // Lives on the stack, so it leaves the window's scene at the end of the test, before
        // cleanup() destroys the window.
        QQuickItem video(window->contentItem());
        video.setSize(QSizeF(320, 180));
        engine->pip()->registerVideoView(&video);
        QTRY_VERIFY(item("pipButton")->isVisible());
        click(at("pipButton"));
        QVERIFY(engine->pip()->isActive());
        // Starting picture in picture takes the item out of this window and ending it puts it
        // back. The button itself stays in the bar, so the same click position works for both.
        QVERIFY(video.window() != window.get());
        click(at("pipButton"));
        QVERIFY(!engine->pip()->isActive());
        QCOMPARE(video.window(), window.get());
    }

    // --- seek bar ---

    void clickOnTheSeekBarSeeksThere()
    {
        show(800);
        loadPaused("long.mp4");
        // The file lasts 30 s, so a quarter of the bar is 7.5 s. The bar is 800 - 32 = 768 px wide
        // and 0.25 * 768 = 192 is a whole pixel, which is why the engine's time can be compared
        // with exactly 7.5 below.
        click(QPoint(seekX(0.25), seekY()));
        QTRY_VERIFY(std::abs(mpvDouble(*engine, mpvnames::kTimePos) - 7.5) < 0.2 && !mpvSeeking(*engine));
        QCOMPARE(engine->state(), PlayerState::paused());
        QVERIFY(mpvFlag(*engine, mpvnames::kPause));
        QCOMPARE(engine->currentTime(), 7.5);
    }

    // The drop is a fraction of the bar and the target its time in the 30 s file: 0.6 * 30 = 18. A
    // drop at -0.2 lies left of the bar and is held at 0.
    void dragScrubsAndReleasesAtTheDropPoint_data()
    {
        QTest::addColumn<bool>("playing");
        QTest::addColumn<double>("drop");
        QTest::addColumn<double>("target");
        QTest::newRow("playing, inside") << true << 0.6 << 18.0;
        QTest::newRow("paused, inside") << false << 0.6 << 18.0;
        QTest::newRow("paused, left of the bar") << false << -0.2 << 0.0;
    }
    void dragScrubsAndReleasesAtTheDropPoint()
    {
        QFETCH(bool, playing);
        QFETCH(double, drop);
        QFETCH(double, target);
        show(800);
        loadPaused("long.mp4");
        seekTo(3);
        if (playing)
            engine->play();
        QTest::mousePress(window.get(), Qt::LeftButton, {}, QPoint(seekX(0.1), seekY()));
        QTest::mouseMove(window.get(), QPoint(seekX(0.5), seekY()));
        QVERIFY(mpvFlag(*engine, mpvnames::kPause)); // held still during the drag
        // Half of 768 px is a whole pixel, so the engine's time is exactly 15 as soon as the move
        // is handled, while mpv gets there later and is polled below.
        QCOMPARE(engine->currentTime(), 15.0);
        QVERIFY(item("dragThumb")->isVisible());
        QTRY_VERIFY(std::abs(mpvDouble(*engine, mpvnames::kTimePos) - 15) < 0.2 && !mpvSeeking(*engine));
        QTest::mouseMove(window.get(), QPoint(seekX(drop), seekY() + 30)); // off the bar, still dragging
        QTest::mouseRelease(window.get(), Qt::LeftButton, {}, QPoint(seekX(drop), seekY() + 30));
        QVERIFY(!item("dragThumb")->isVisible());
        // The drop at 0.6 is rounded to pixel 461 of 768, about 18.008 s, so the target cannot be
        // met exactly and the tolerance has to cover that.
        QTRY_VERIFY(std::abs(mpvDouble(*engine, mpvnames::kTimePos) - target) < 0.3 && !mpvSeeking(*engine));
        // The pause during the drag is temporary: a drag begun while playing ends playing, and one
        // begun while paused stays paused.
        QTRY_COMPARE(mpvFlag(*engine, mpvnames::kPause), !playing);
        QCOMPARE(engine->state(), playing ? PlayerState::playing() : PlayerState::paused());
    }

    void hoverGrowsTheTrackAndShowsTheCardWithoutCallingBack()
    {
        show(832); // an 800-wide seek bar
        loadPaused("long.mp4");
        // At 6 of 30 s a fifth of the bar is played, which leaves the column at 0.5, measured
        // further down, in the unplayed part.
        seekTo(6);
        QQuickItem* track = item("seekTrack");
        QCOMPARE(track->height(), 4.0);
        const QImage before = window->grabWindow();
        const double timeBefore = engine->currentTime();

        // Pixel 50 of 800 is 1.875 s, shown cut down to 00:01. A 240 wide card centred there would
        // start at -70, so it is held at 0.
        QTest::mouseMove(window.get(), QPoint(seekX(50.0 / 800), seekY()));
        QTRY_COMPARE(track->height(), 8.0);
        QQuickItem* card = item("previewCard");
        QTRY_VERIFY(card->isVisible());
        QCOMPARE(card->x(), 0.0); // centred on 120
        QCOMPARE(item("previewTimeText")->property("text").toString(), QStringLiteral("00:01"));
        // Near the right end the card stops at 800 - 240 = 560. This also keeps the card and the
        // hover indicator clear of the middle column that is counted below.
        QTest::mouseMove(window.get(), QPoint(seekX(790.0 / 800), seekY()));
        QTRY_COMPARE(card->x(), 560.0); // centred on 680
        QCOMPARE(card->y(), -205.0);
        QVERIFY(item("hoverIndicator")->isVisible());
        // Hovering is a preview: it must leave the engine's time alone and start no seek in mpv.
        QCOMPARE(engine->currentTime(), timeBefore);
        QVERIFY(!mpvSeeking(*engine));

        // The track is 4 rows high at rest and 8 under the pointer: count the
        // lit rows in a column of the unplayed part.
        const QImage after = window->grabWindow();
        // Looks at 17 rows around the middle of the bar. White at 0.2 over black is about 51, so a
        // threshold of 30 separates the track from the dark background.
        auto litRows = [&](const QImage& image) {
            int rows = 0;
            for (int y = seekY() - 8; y <= seekY() + 8; ++y)
                rows += grey(image, QPointF(seekX(0.5), y)) > 30 ? 1 : 0;
            return rows;
        };
        QCOMPARE(litRows(before), 4);
        QCOMPARE(litRows(after), 8);

        QTest::mouseMove(window.get(), QPoint(seekX(0.5), seekY() - 60));
        QTRY_VERIFY(!card->isVisible());
        QTRY_COMPARE(track->height(), 4.0);
    }

    // The shadows of the card and of the knobs are made the first time they
    // show, are drawn at once, and stay when the pointer leaves.
    void seekBarShadowsAreMadeWhenFirstShownAndKept()
    {
        root->setProperty("backdrop", QColor(Qt::white)); // a shadow on black would not show
        show(832);
        loadPaused("long.mp4");
        // Counts the shadow loaders that hold a loaded item. The loaders are there from the start,
        // so finding one says nothing about whether its shadow has been made.
        auto built = [this] {
            int count = 0;
            const auto items = root->findChildren<QQuickItem*>(QStringLiteral("deferredShadow"));
            for (QQuickItem* loader : items)
                count += loader->property("item").value<QObject*>() ? 1 : 0;
            return count;
        };
        QCOMPARE(built(), 0);
        const QImage before = window->grabWindow();

        QTest::mouseMove(window.get(), QPoint(seekX(0.5), seekY()));
        QQuickItem* card = item("previewCard");
        QTRY_VERIFY(card->isVisible());
        QCOMPARE(built(), 2); // the card's and the hover indicator's
        // The row just below the hover indicator's circle is darkened by its shadow.
        QQuickItem* knob = item("hoverIndicator");
        // A y equal to the item's height is the first row below its box.
        const QPoint belowKnob = knob->mapToScene(QPointF(knob->width() / 2, knob->height())).toPoint();
        QTRY_VERIFY2(grey(window->grabWindow(), belowKnob) < grey(before, belowKnob) - 10,
                     qPrintable(QStringLiteral("%1 -> %2").arg(grey(before, belowKnob)).arg(grey(window->grabWindow(), belowKnob))));

        QTest::mouseMove(window.get(), QPoint(seekX(0.5), seekY() - 60));
        QTRY_VERIFY(!card->isVisible());
        QCOMPARE(built(), 2);
    }

    // The card casts a shadow of black 0.5 blurred by 12 and moved 4 down:
    // around its box, darker below the box than above it, gone 16 px away.
    // The first hover shows it soon: nothing on the way compiles an effect.
    void previewCardCastsItsShadowSoonAfterTheFirstHover()
    {
        root->setProperty("backdrop", QColor(Qt::white)); // a shadow on black would not show
        show(832);
        loadPaused("long.mp4");
        const QImage before = window->grabWindow();

        QElapsedTimer clock;
        clock.start();
        QTest::mouseMove(window.get(), QPoint(seekX(0.5), seekY()));
        QQuickItem* box = nullptr;
        // Drawn: the placeholder's black 0.5 over the white backdrop at the box's middle.
        QImage shown;
        // The card may not exist before the hover, so each try looks the box up again. The comma
        // expression then grabs a frame and tests that same frame: black 0.5 over white gives
        // about 128, an undrawn card leaves 255.
        QTRY_VERIFY((box = item("previewBox")) && box->isVisible() && (shown = window->grabWindow(),
            grey(shown, box->mapToScene(QPointF(box->width() / 2, box->height() / 2))) < 160));
        const qint64 firstShown = clock.elapsed();
        qInfo("first hover to the card drawn: %lld ms", firstShown);
        QVERIFY2(firstShown < 400, qPrintable(QString::number(firstShown)));

        const QImage after = window->grabWindow();
        // Positive where the hover made the pixel darker. Points are relative to the box and may
        // lie outside it.
        auto darkening = [&](QPointF inBox) {
            const QPointF p = box->mapToScene(inBox);
            return grey(before, p) - grey(after, p);
        };
        const double w = box->width(), h = box->height();
        // Beside the box, half-way down: the blur reaches out on both sides alike.
        QVERIFY2(darkening({-3, h / 2}) >= 15, qPrintable(QString::number(darkening({-3, h / 2}))));
        // A pixel covers the unit to the right of its index, so columns -3 and w + 2 both have
        // their middle 2.5 px outside the box and should be darkened alike.
        QVERIFY2(std::abs(darkening({-3, h / 2}) - darkening({w + 2, h / 2})) <= 6,
                 qPrintable(QStringLiteral("%1 %2").arg(darkening({-3, h / 2})).arg(darkening({w + 2, h / 2}))));
        // Below the box (clear of the time capsule) more than above it: the offset.
        const double below = darkening({30, h + 3}), above = darkening({30, -4});
        // Rows h + 3 and -4 mirror each other in the same way, so the difference between them
        // comes from the shadow's shift downwards. A shadow without an offset would give equal
        // values.
        QVERIFY2(below >= 25 && below > above + 10, qPrintable(QStringLiteral("below %1 above %2").arg(below).arg(above)));
        // Beyond the blur's reach the backdrop is untouched.
        QVERIFY2(std::abs(darkening({-16, h / 2})) <= 3, qPrintable(QString::number(darkening({-16, h / 2}))));
    }

    void previewCardOnANarrowBarStaysAtOnePlace()
    {
        show(232); // a 200-wide seek bar
        loadPaused("long.mp4");
        QQuickItem* card = item("previewCard");
        for (double f : {0.0, 0.5, 1.0}) {
            // The bar covers pixels 16 to 215, so the point at fraction 1.0, x = 216, is already
            // outside it and is moved in by one.
            QTest::mouseMove(window.get(), QPoint(seekX(f) - (f == 1.0 ? 1 : 0), seekY()));
            QTRY_VERIFY(card->isVisible());
            // The card's centre is kept between 120 and 200 - 120 = 80. On so narrow a bar these
            // limits cross and the upper one wins, so the centre is 80 for all three pointer
            // positions.
            QCOMPARE(card->x(), 80.0 - 120.0);
        }
    }

    // The marks lie at time / duration x the bar's width, also after the bar
    // has become narrower or wider.
    void loopAndBookmarkMarksLieAtTheirTimes()
    {
        // The pattern matches any warning that has text, so a QML warning raised while the marks
        // are created or the bar is resized fails the test.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        show(832);
        loadPaused("long.mp4");
        engine->abLoop()->setPointA(7.5);
        engine->abLoop()->setPointB(15);
        // A bookmark is set at the current time, so the seek has to be finished before it is
        // added.
        seekTo(22.5);
        engine->addBookmark();
        QTRY_VERIFY(item("bookmarkMark"));
        // Back at the start nothing is played, so the colours measured below come from the
        // unplayed track.
        seekTo(0);
        // On the 800 px bar 7.5 s lies at 200, 15 s at 400 and 22.5 s at 600. The loop marks start
        // 1 px before their time and the bookmark 3.5 px before it, while the region runs from 200
        // to 400.
        QCOMPARE(item("loopAMark")->x(), 199.0);
        QCOMPARE(item("loopBMark")->x(), 399.0);
        QCOMPARE(item("loopRegion")->x(), 200.0);
        QCOMPARE(item("loopRegion")->width(), 200.0);
        QCOMPARE(item("bookmarkMark")->x(), 596.5);

        // These windows give bars of 800, 500 and 1000 px, whose quarters are whole pixels, so the
        // marks can be sampled at exact columns.
        for (int windowWidth : {832, 532, 1032}) {
            window->resize(windowWidth, 400);
            QTRY_COMPARE(seekBar()->width(), windowWidth - 32.0);
            const double w = seekBar()->width();
            QCOMPARE(item("loopAMark")->x(), w / 4 - 1);
            QCOMPARE(item("loopBMark")->x(), w / 2 - 1);
            QCOMPARE(item("loopRegion")->x(), w / 4);
            QCOMPARE(item("loopRegion")->width(), w / 4);
            QCOMPARE(item("bookmarkMark")->x(), w * 3 / 4 - 3.5);

            QTest::qWait(50);
            const QImage grab = window->grabWindow();
            const int y = seekY();
            const QString at = QStringLiteral(" at a bar %1 wide").arg(w);
            // Six rows above the middle is outside the 4 px track, so the sample shows the mark's
            // own colour.
            const QColor green = grab.pixelColor(seekX(7.5 / 30), y - 6);
            QVERIFY2(green.green() > 180 && green.red() < 90, qPrintable(green.name() + at));
            const QColor red = grab.pixelColor(seekX(0.5), y - 6);
            QVERIFY2(red.red() > 200 && red.green() < 110, qPrintable(red.name() + at));
            const QColor orange = grab.pixelColor(seekX(0.75), y - 6);
            QVERIFY2(orange.red() > 200 && orange.green() > 120 && orange.blue() < 60, qPrintable(orange.name() + at));
            // Inside the region the unplayed track is tinted blue, beyond it not.
            const QColor region = grab.pixelColor(seekX(0.375), y);
            QVERIFY2(region.blue() > region.red() + 10, qPrintable(region.name() + at));
            // 0.625 lies between point B at 0.5 and the bookmark at 0.75, so neither the tint nor
            // a mark reaches it.
            const QColor beyond = grab.pixelColor(seekX(0.625), y);
            QVERIFY2(std::abs(beyond.blue() - beyond.red()) < 10, qPrintable(beyond.name() + at));
        }
    }

    void seekBarSpeaksItsPositionAndStepsByFiveSeconds()
    {
        show(800);
        loadPaused("long.mp4");
        seekTo(27);
        QQuickItem* bar = seekBar();
        QCOMPARE(bar->property("accessibleValue").toString(), QStringLiteral("00:27 of 00:30"));
        QObject* model = bar->property("model").value<QObject*>();
        QMetaObject::invokeMethod(model, "increment");
        // A step of 5 s from 27 would give 32 and is held at the duration, 30. At the very end
        // mpv's position may not settle there, so the engine's own time is accepted as well.
        QTRY_VERIFY(std::abs(mpvDouble(*engine, mpvnames::kTimePos) - 30) < 0.3 || engine->currentTime() == 30.0);
        QCOMPARE(engine->currentTime(), 30.0);
    }

    void nonFiniteDurationGivesNoMarksNoCardAndSeeksToZero_data()
    {
        QTest::addColumn<double>("duration");
        QTest::newRow("NaN") << std::nan("");
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity();
    }
    void nonFiniteDurationGivesNoMarksNoCardAndSeeksToZero()
    {
        QFETCH(double, duration);
        show(800);
        loadPaused("long.mp4");
        engine->abLoop()->setPointA(7.5);
        seekTo(12);
        engine->addBookmark();
        QTRY_VERIFY(item("bookmarkMark"));
        // The marks were made with the real duration, so this checks that they go away, not merely
        // that they are not created. The loop mark is hidden but still exists, the bookmark's mark
        // is removed.
        engine->setDuration(duration);
        QVERIFY(!item("loopAMark")->isVisible());
        QVERIFY(!item("bookmarkMark"));
        // The pointer starts off the bar, so the hover begins under the new duration.
        QTest::mouseMove(window.get(), QPoint(seekX(0.5), seekY() - 80));
        QTest::mouseMove(window.get(), QPoint(seekX(0.5), seekY()));
        // Waiting for the track to grow proves that the hover has arrived. Without it the missing
        // card could just mean that nothing had happened yet.
        QTRY_COMPARE(item("seekTrack")->height(), 8.0);
        QVERIFY(!item("previewCard")->isVisible());
        QCOMPARE(item("timeLabel")->property("text").toString(), QStringLiteral("00:12 / 00:00"));
        // Half of NaN or of infinity is no usable time, and the click then goes to 0 instead of
        // being ignored.
        click(QPoint(seekX(0.5), seekY()));
        QTRY_VERIFY(std::abs(mpvDouble(*engine, mpvnames::kTimePos)) < 0.2 && !mpvSeeking(*engine));
        QCOMPARE(engine->currentTime(), 0.0);
    }

    void engineDropsTimesThatAreNotFinite()
    {
        show(800);
        loadPaused("long.mp4");
        seekTo(4);
        engine->scrub(std::nan(""));
        waitFor(engine->seek(std::numeric_limits<double>::infinity()));
        // Neither the scrub to NaN nor the seek to infinity may replace the time left by
        // seekTo(4).
        QCOMPARE(engine->currentTime(), 4.0);
        // A scrub that paused playing still resumes when its end has no time.
        engine->play();
        engine->scrubBegan();
        QVERIFY(mpvFlag(*engine, mpvnames::kPause));
        engine->scrubEnded(std::nan(""));
        QVERIFY(!mpvFlag(*engine, mpvnames::kPause));
        QTest::qWait(100);
        // Playback has run on for about 100 ms from 4 s. The margin of 1 s allows for that and
        // still catches a jump elsewhere.
        QVERIFY(std::abs(mpvDouble(*engine, mpvnames::kTimePos) - 4) < 1.0);
    }

    void previewFrameOf1080pFollowsThePointerQuickly()
    {
        show(800);
        loadPaused("video1080.mp4");
        ThumbnailGenerator* generator = engine->thumbnails();
        // The generator must have taken up this file first, or the idle state waited for below
        // could be the one before its work started.
        QTRY_COMPARE(generator->videoURL(), media(QStringLiteral("video1080.mp4")));
        // The preview frames are made in the background while the file plays.
        QVERIFY(waitUntil([&] { return !generator->isPregenerating() && !generator->hasPending(); }, 20000));
        // Across the bar and then still, as a user's pointer goes.
        for (double f = 0.05; f < 0.8; f += 0.05)
            QTest::mouseMove(window.get(), QPoint(seekX(f), seekY()));
        // The card is made when it first shows.
        QQuickItem* image = item("previewImage");
        QVERIFY(image);
        const QPoint stop(seekX(0.8), seekY());
        // The fraction is taken from the rounded pixel, not from 0.8: 0.8 * 768 = 614.4 becomes
        // 614, or about 0.7995. Near a bucket's edge the unrounded value could name a different
        // preview frame.
        const double fraction = (stop.x() - seekX(0)) / seekBar()->width();
        const auto key = ThumbnailGenerator::bucketKey(fraction * engine->duration(), generator->bucketSize());
        QVERIFY(key);
        QElapsedTimer clock;
        clock.start();
        QTest::mouseMove(window.get(), stop);
        // Equal cache keys mean that the item shows the very image held in the cache, with no need
        // to compare pixels. The wait may last 2 s, so a slow preview fails on the time limit
        // below, with its duration printed, and a missing one fails here.
        const bool shown = waitUntil(
            [&] {
                return generator->isCached(*key)
                    && image->property("image").value<QImage>().cacheKey() == generator->cachedImage(*key).cacheKey();
            },
            2000);
        const qint64 ms = clock.elapsed();
        QVERIFY(shown);
        std::printf("[ControlBar] 1080p preview of the bucket under the pointer shown %lld ms after it stopped\n",
                    static_cast<long long>(ms));
        QVERIFY2(ms <= 100, qPrintable(QString::number(ms)));
        // The frame's own aspect sets the height: 240 wide, about 135 high.
        const QSizeF frame = image->property("imageSize").toSizeF();
        QCOMPARE(frame.width(), 240.0);
        QCOMPARE(image->width(), 240.0);
        QCOMPARE(image->height(), 240.0 * frame.height() / frame.width());
        QVERIFY(image->height() >= 134 && image->height() <= 137);
        // The box is at least 135 high, the height of a 16:9 frame at 240 wide, and grows for a
        // taller one.
        QCOMPARE(item("previewBox")->height(), std::max(135.0, image->height()));
    }

    // --- volume ---

    void volumeBarClickAndDragSetTheLevel()
    {
        show(800);
        loadPaused("video.mp4");
        click(at("volumeBar", 0.5));
        // The middle of the 70 px bar is 35 px, so the level is exactly 0.5 and its fill 35 wide.
        // mpv counts the same level from 0 to 100.
        QCOMPARE(engine->volume(), 0.5f);
        QTRY_COMPARE(mpvDouble(*engine, mpvnames::kVolume), 50.0);
        QCOMPARE(item("volumeLevel")->width(), 35.0);
        QCOMPARE(item("volumeIcon")->property("symbol").toString(), QStringLiteral("speaker.wave.2.fill"));

        QTest::mousePress(window.get(), Qt::LeftButton, {}, at("volumeBar", 0.2));
        QTest::mouseMove(window.get(), at("volumeBar", 0.1));
        QCOMPARE(item("volumeIcon")->property("symbol").toString(), QStringLiteral("speaker.wave.1.fill"));
        // The drag goes on outside the bar: 1.5 is past its right end and is held at full volume.
        // On the way the icon follows the level, with one wave at 0.1, two at 0.5 and three at 1.
        QTest::mouseMove(window.get(), at("volumeBar", 1.5));
        QTest::mouseRelease(window.get(), Qt::LeftButton, {}, at("volumeBar", 1.5));
        QCOMPARE(engine->volume(), 1.0f);
        QCOMPARE(item("volumeIcon")->property("symbol").toString(), QStringLiteral("speaker.wave.3.fill"));
    }

    void muteButtonAndBarUnmute()
    {
        show(800);
        loadPaused("video.mp4");
        engine->setVolume(0.8f);
        click(at("muteButton"));
        QVERIFY(engine->isMuted());
        QTRY_VERIFY(mpvFlag(*engine, mpvnames::kMute));
        QQuickItem* mute = item("muteButton");
        QCOMPARE(mute->property("accessibleName").toString(), QStringLiteral("Unmute"));
        QCOMPARE(item("volumeIcon")->property("symbol").toString(), QStringLiteral("speaker.slash.fill"));
        // While muted the fill is empty although the volume was set to 0.8, so its width does not
        // show the stored level.
        QCOMPARE(item("volumeLevel")->width(), 0.0);
        click(at("muteButton"));
        QVERIFY(!engine->isMuted());
        QCOMPARE(mute->property("accessibleName").toString(), QStringLiteral("Mute"));

        engine->setMuted(true);
        // Setting a level ends the mute even when that level is 0. The crossed-out speaker then
        // stands for zero volume, not for mute.
        click(at("volumeBar", 0.0)); // the very left
        QVERIFY(!engine->isMuted());
        QCOMPARE(engine->volume(), 0.0f);
        QCOMPARE(item("volumeIcon")->property("symbol").toString(), QStringLiteral("speaker.slash.fill"));
    }

    // --- window dragging, sizes and colours ---

    void pressesOnTheBarNeverReachTheWindowBackground()
    {
        show(800);
        loadPaused("video.mp4");
        QQuickItem* background = item("windowBackground");
        // One start each on the seek bar, the volume bar, the middle of the button row and the
        // upper edge of the control bar, so controls and the space around them are both covered.
        const QPoint starts[] = {QPoint(seekX(0.3), seekY()), at("volumeBar", 0.5), at("buttonRow", 0.5, 0.5),
                                 at("controlBar", 0.5, 0.05)};
        for (QPoint p : starts) {
            QTest::mousePress(window.get(), Qt::LeftButton, {}, p);
            QTest::mouseMove(window.get(), p + QPoint(40, -30));
            QTest::mouseRelease(window.get(), Qt::LeftButton, {}, p + QPoint(40, -30));
        }
        // The click after this raises the count to 1, which shows that the background does count
        // presses and that 0 is not simply a dead counter.
        QCOMPARE(background->property("presses").toInt(), 0);
        click(QPoint(400, 40)); // above the bar: the background takes it
        QCOMPARE(background->property("presses").toInt(), 1);
    }

    void barLayoutAndColoursAtTwoWidths_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("640") << 640;
        QTest::newRow("1100") << 1100;
    }
    void barLayoutAndColoursAtTwoWidths()
    {
        QFETCH(int, width);
        show(width, 300);
        loadPaused("long.mp4");
        seekTo(15);
        engine->setVolume(0.5f);
        QQuickItem* bar = item("controlBar");
        QCOMPARE(bar->height(), 80.0);
        // The window is 300 high and the bar 80, so the bar starts at 220. The seek bar lies 12
        // below that and the play button 40, both 16 from the left edge.
        QCOMPARE(bar->y(), 220.0);
        QCOMPARE(seekBar()->width(), width - 32.0);
        QCOMPARE(at("seekBar", 0, 0), QPoint(16, 232));
        QCOMPARE(item("playPauseButton")->width(), 28.0);
        QCOMPARE(at("playPauseButton", 0, 0), QPoint(16, 260));
        QCOMPARE(at("volumeBar", 1, 0).x(), width - 16); // the last item without picture in picture
        QCOMPARE(item("volumeBar")->width(), 70.0);
        QCOMPARE(item("timeLabel")->property("text").toString(), QStringLiteral("00:15 / 00:30"));

        root->setProperty("backdrop", QColor(Qt::white));
        QTest::qWait(50);
        const QImage grab = window->grabWindow();
        // The gradient over white: clear at the top, black 0.6 halfway, 0.8 at the bottom.
        QVERIFY(std::abs(grey(grab, QPointF(width - 4, 221)) - 255) < 12);
        // White under black 0.6 is 255 * 0.4 = 102, and under 0.8 it is 51. The samples lie 4 px
        // from the window's right edge, inside the 16 px margin, where no control covers the
        // gradient.
        QVERIFY(std::abs(grey(grab, QPointF(width - 4, 260)) - 102) < 12);
        QVERIFY(std::abs(grey(grab, QPointF(width - 4, 299)) - 51) < 12);
        // The played half of the track is white, the rest white 0.2 over the gradient.
        const int y = 242;
        QVERIFY(grey(grab, QPointF(seekX(0.25), y)) > 245);
        const int unplayed = grey(grab, QPointF(seekX(0.75), y));
        const int under = grey(grab, QPointF(8, y)); // the gradient alone, beside the track
        // At this height the gradient is about 0.33 black, which gives about 171. White 0.2 over
        // it gives 171 * 0.8 + 51, about 188, clearly brighter than the gradient and clearly short
        // of the played white.
        QVERIFY2(unplayed > under + 10 && unplayed < 245, qPrintable(QString::number(unplayed)));
        // The volume level is drawn white to its middle, the track after it.
        const QPoint v = at("volumeBar", 0.25);
        QVERIFY(grey(grab, v) > 245);
        QVERIFY(grey(grab, at("volumeBar", 0.75)) < 240);
    }
};

// The test class with Q_OBJECT is defined in this source file, so the moc output has to be
// included at its end, after the class.
TAVREL_GUI_TEST_MAIN(TestControlBar)
#include "tst_ControlBar.moc"
