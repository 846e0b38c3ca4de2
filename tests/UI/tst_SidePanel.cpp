/*
 * Starts the whole application on fixture media once per test case and drives its side panel and
 * shortcut guide with synthetic mouse, wheel and key events. A test calls launch(), which fills
 * app and window, then usually openTab(), and finds QML items by object name with the helpers at
 * the top. Results are read from several places: the items' properties, the engine's managers,
 * mpv's own properties and the pixels of a grabbed frame. The interface and the decoder react
 * asynchronously, so most checks poll through waitUntil, and items and coordinates are fetched
 * after the state they depend on has settled. cleanup() destroys the application, so nothing held
 * in app or window passes from one case to the next.
 */
#include <algorithm>
#include <memory>

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

#include "Core/Engine/MPVDecoder.h"
#include "Core/Engine/MPVNames.h"
#include "Core/Engine/PlaybackEngine.h"
#include "Features/Bookmark/BookmarkManager.h"
#include "Features/Filter/FilterManager.h"
#include "Features/Playlist/PlaylistManager.h"
#include "Features/Track/TrackManager.h"
#include "TavrelPlayerApp/TavrelPlayerApp.h"
#include "UI/Player/PlayerViewModel.h"
#include "UI/Sidebar/WrappingHStack.h"
#include "support/MPVReadBack.h"
#include "support/Pixels.h"
#include "support/TestSupport.h"
#include "../Core/Renderer/TestBars.h"

// Refers to the plugin class of the statically linked QML module, so that the linker keeps it and
// its types are registered before the application loads its interface.
Q_IMPORT_QML_PLUGIN(TavrelPlayerPlugin)

using namespace pixels;
using namespace testsupport;

namespace {

// Items by object name, searched through the visual tree (delegates and
// loaded items included), visible ones only unless asked otherwise.
void collect(QQuickItem* item, const QString& name, QList<QQuickItem*>& out, bool visibleOnly)
{
    // Stopping at a hidden item loses no visible one below it, because isVisible() in Qt Quick is
    // already false for the children of a hidden parent. The null check lets callers pass a lookup
    // that found nothing.
    if (!item || (visibleOnly && !item->isVisible()))
        return;
    // A match does not end the descent, so items of the same name nested below it are listed too,
    // after their ancestor.
    if (item->objectName() == name)
        out << item;
    // Matches come out parent first and in child order. The tests rely on this when they index the
    // result, as in items(root(), "rowTitle")[1] for the second row.
    for (QQuickItem* child : item->childItems())
        collect(child, name, out, visibleOnly);
}

// Gives a snapshot of borrowed pointers, empty when root is null or nothing matches. Fetch it
// again after anything that may recreate delegates. Passing false for visibleOnly lets a test
// prove that an item has been destroyed and not merely hidden.
QList<QQuickItem*> items(QQuickItem* root, const QString& name, bool visibleOnly = true)
{
    QList<QQuickItem*> out;
    collect(root, name, out, visibleOnly);
    return out;
}

// Returns null both for a missing item and for a null root, so lookups can be nested:
// item(item(root(), "audioRow2"), "activeBadge") is null when either level is absent.
QQuickItem* item(QQuickItem* root, const QString& name)
{
    const QList<QQuickItem*> found = items(root, name);
    return found.isEmpty() ? nullptr : found.first();
}

// Scene coordinates are also what QTest's mouse functions take for a window, so the result can be
// used directly as a click position. The item must not be null.
QPoint centre(QQuickItem* i)
{
    return i->mapToScene(QPointF(i->width() / 2, i->height() / 2)).toPoint();
}

QString text(QQuickItem* i)
{
    return i ? i->property("text").toString() : QStringLiteral("<none>");
}

// The opacity an item is drawn with: its own times its ancestors'.
double drawnOpacity(QQuickItem* i)
{
    // An item at 1.0 inside a parent at 0.5 gives 0.5, and one hidden link in the chain makes the
    // product 0. A null item leaves the starting value of 1, so callers test for null first.
    double opacity = 1;
    for (; i; i = i->parentItem())
        opacity *= i->isVisible() ? i->opacity() : 0;
    return opacity;
}

// Encodes a plain 160 by 90 picture in memory. That is the same 16:9 shape as the 64 by 36
// thumbnail it is shown in. JPEG is lossy, so a colour read back from the screen is close to the
// one given, not equal to it.
QByteArray jpeg(const QColor& colour)
{
    QImage image(160, 90, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

} // namespace

// The side panel and the shortcut guide in the launched application.
class TestSidePanel : public QObject
{
    Q_OBJECT

    std::unique_ptr<TavrelPlayerApp> app;
    // Borrowed from app and set by launch(). The accessors below dereference app or window
    // unchecked, so they may be used only after launch() has got that far.
    QQuickWindow* window = nullptr;
    PlaybackEngine* engine() const { return app->delegate()->engine(); }
    PlayerViewModel* viewModel() const { return window->findChild<PlayerViewModel*>(); }
    QQuickItem* root() const { return window->contentItem(); }

    // Returns false at the first step that fails, so callers wrap it in QVERIFY and stop there. On
    // success the window is on screen and playback has begun, which the engine and pixel checks of
    // the tests build on.
    bool launch(const QStringList& files)
    {
        app = std::make_unique<TavrelPlayerApp>();
        QList<QByteArray> arguments;
        // The application takes its arguments as bytes, like a command line, so each path is
        // converted to the file system's encoding.
        for (const QString& f : files)
            arguments << QFile::encodeName(f);
        if (!app->start(arguments))
            return false;
        window = app->playerWindow();
        if (!QTest::qWaitForWindowExposed(window))
            return false;
        // Opening a file goes on after start() has returned, so the playing state is awaited, for
        // up to 10 seconds.
        return waitUntil([&] { return engine()->state() == PlayerState::playing(); }, 10000);
    }

    // Waits for the slot to reach its full width of 280, because positions read during the slide
    // would be stale by the time of a click. When the panel is already open on another tab the
    // width is 280 at once, so callers still wait for the new tab's own content.
    bool openTab(PlayerViewModel::SidebarTab tab)
    {
        viewModel()->setSidebarTab(tab);
        return waitUntil([&] {
            QQuickItem* panel = item(root(), "sidePanel");
            QQuickItem* slot = item(root(), "sidePanelSlot");
            return panel && slot && slot->width() == 280;
        });
    }

    // The event goes to the window at the item's present centre, not to the item itself, so
    // whatever lies on top there receives it. The item has to be non-null and at rest.
    void click(QQuickItem* i) { QTest::mouseClick(window, Qt::LeftButton, {}, centre(i)); }

    QImage grab()
    {
        // Two frames, so that the last change has been drawn.
        QTest::qWait(50);
        // The tests index this image with scene coordinates, which fits only while one scene unit
        // is one image pixel, that is at a device pixel ratio of 1.
        return window->grabWindow();
    }

private Q_SLOTS:
    // No sound device here: mpv's null output keeps the audio track decoded.
    void initTestCase() { MPVDecoder::setOptionOverrides({{"ao", "null"}}); }

    // QtTest runs this after each test case, failed ones included, so a test that returns early
    // from a QVERIFY still has its application shut down.
    void cleanup()
    {
        app.reset();
        window = nullptr;
    }

    void frameAndTabStrip()
    {
        QVERIFY(launch({fixture("video.mp4")}));
        QVERIFY(openTab(PlayerViewModel::Filters));
        QQuickItem* panel = item(root(), "sidePanel");
        QCOMPARE(panel->width(), 280.0);
        // The panel is flush with the window's right edge: in a window 960 wide its left edge lies
        // at 680.
        QCOMPARE(panel->mapToScene(QPointF(0, 0)).x(), window->width() - 280.0);

        // The buttons lie as the arrangement of their sizes within 260 says,
        // rows starting at the strip's left edge, the strip centred.
        auto* strip = qobject_cast<WrappingHStack*>(item(root(), "tabStrip"));
        // Fails both when the strip is missing and when the item of that name is of another type,
        // since the cast gives null in either case.
        QVERIFY(strip);
        const QStringList names{"Playlist", "Filters", "Info", "Bookmarks", "Tracks"};
        QList<QQuickItem*> buttons;
        QList<QSizeF> sizes;
        for (const QString& n : names) {
            buttons << item(root(), "tabButton" + n);
            QVERIFY(buttons.last());
            sizes << QSizeF(buttons.last()->implicitWidth(), buttons.last()->implicitHeight());
        }
        // The expected layout comes from the same static function, fed with the buttons' implicit
        // sizes, a width limit of 260 and a spacing of 4. The check therefore holds whatever
        // widths the fonts give, and it proves that the item applies the arrangement, not that the
        // arrangement itself is right.
        const auto expected = WrappingHStack::arrange(sizes, 260, 4);
        for (int i = 0; i < buttons.size(); ++i)
            QCOMPARE(buttons[i]->position(), expected.positions[i]);
        QCOMPARE(strip->width(), expected.size.width());
        QVERIFY(strip->width() <= 260);
        // The margin is rounded to a whole pixel: a strip 251 wide leaves 29, half of which is
        // 14.5, so it starts at 15.
        QCOMPARE(strip->x(), std::round((280 - strip->width()) / 2));
        qInfo("tab strip rows: %d", expected.positions.last().y() > 0 ? 2 : 1);

        // Selected: white on white 0.12; the others dimmed on nothing.
        QImage image = grab();
        // An aid for looking at the result by eye, with no effect on the checks: the top 280 by 80
        // of the panel, enlarged three times, is saved to the path the variable holds.
        if (qEnvironmentVariableIsSet("TAVREL_SAVE_GRAB"))
            image.copy(QRect(panel->mapToScene(QPointF(0, 0)).toPoint(), QSize(280, 80))).scaled(840, 240).save(qEnvironmentVariable("TAVREL_SAVE_GRAB"));
        // Three pixels in from the left edge, at half height, lies on the button's background and
        // short of its label.
        auto backgroundAt = [&](QQuickItem* b) {
            return image.pixel(b->mapToScene(QPointF(3, b->height() / 2)).toPoint());
        };
        // Takes the brightest pixel inside the button, leaving out 10 at each side and 5 at top
        // and bottom. Smoothed glyph edges mix with the background, so only the maximum comes near
        // the label's true colour.
        auto brightestIn = [&](QQuickItem* b) {
            int best = 0;
            const QPoint tl = b->mapToScene(QPointF(10, 5)).toPoint();
            for (int y = tl.y(); y < tl.y() + int(b->height()) - 10; ++y)
                for (int x = tl.x(); x < tl.x() + int(b->width()) - 20; ++x)
                    best = std::max(best, grey(image.pixel(x, y)));
            return best;
        };
        // An empty spot: the right end of the strip's second row.
        const int panelGrey = grey(image.pixel(panel->mapToScene(QPointF(276, strip->y() + strip->height() - 4)).toPoint()));
        // The ground must be dark before the relative checks below mean anything, since they are
        // all measured from this grey.
        QVERIFY2(panelGrey <= 24, qPrintable(QString::number(panelGrey)));
        // With a ground of 20, white at 0.12 gives 20 + 0.12 * 235, about 48, which lies within
        // the accepted 40 to 56.
        const int selectedBg = grey(backgroundAt(buttons[1]));
        const int otherBg = grey(backgroundAt(buttons[0]));
        // 0.12 white over the panel's dark ground.
        // About white 0.12 over the ground (between 0.08 and 0.14).
        QVERIFY2(selectedBg >= panelGrey + 20 && selectedBg <= panelGrey + 36,
                 qPrintable(QString("%1 over %2").arg(selectedBg).arg(panelGrey)));
        QVERIFY2(std::abs(otherBg - panelGrey) <= 2, qPrintable(QString::number(otherBg)));
        const int bright = brightestIn(buttons[1]);
        QVERIFY2(bright >= 200, qPrintable(QString::number(bright)));
        // Bounded on both sides: above 90 shows that the label is drawn at all, below 135 that it
        // is dimmed and not white like the selected one.
        const int dimmed = brightestIn(buttons[0]);
        QVERIFY2(dimmed > 90 && dimmed < 135, qPrintable(QString::number(dimmed)));

        // A tab button selects its tab; the selected one keeps the panel open.
        click(buttons[2]);
        QCOMPARE(viewModel()->sidebarTab(), int(PlayerViewModel::Info));
        QVERIFY(waitUntil([&] { return item(root(), "infoTab") != nullptr; }));
        // Checked without a wait of its own: once the info tab is visible, the filters tab must
        // already have given way to it.
        QVERIFY(!item(root(), "filtersTab"));
        click(buttons[2]);
        QCOMPARE(viewModel()->sidebarTab(), int(PlayerViewModel::Info));

        // The wheel over the panel stays with it: the volume is not changed.
        const float volume = engine()->volume();
        // An angle delta of 120 is one notch of an ordinary wheel. The position is halfway across
        // the panel, 300 down, and the event is sent straight to the window, so it takes the same
        // route as a real one.
        QWheelEvent wheel(QPointF(panel->mapToScene(QPointF(140, 300))), QPointF(window->mapToGlobal(QPoint(0, 0))),
                          QPoint(0, 120), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(window, &wheel);
        QCoreApplication::processEvents();
        // Compared exactly, since a volume nobody touched must be the very same number.
        QCOMPARE(engine()->volume(), volume);
    }

    void playlistTab()
    {
        QVERIFY(launch({fixture("video.mp4"), fixture("blue.mp4"), fixture("long.mp4")}));
        PlaylistManager* playlist = engine()->playlist();
        // The current index is optional, and an empty one is unequal to 0, so this also waits
        // until an entry has become current.
        QVERIFY(waitUntil([&] { return playlist->count() == 3 && playlist->currentIndex() == 0; }));
        QVERIFY(openTab(PlayerViewModel::Playlist));
        QVERIFY(waitUntil([&] { return items(root(), "rowTitle").size() == 3; }));
        QCOMPARE(text(item(root(), "playlistCount")), QString("3 items"));
        // The current row shows the speaker, the others their numbers.
        const QList<QQuickItem*> numbers = items(root(), "rowNumber");
        // The current row's number is hidden and items() skips it. Of three rows two numbers
        // remain, and the first in the list belongs to the second row, hence "2".
        QCOMPARE(numbers.size(), 2);
        QCOMPARE(text(numbers[0]), QString("2"));
        QCOMPARE(text(items(root(), "rowTitle")[1]), playlist->items()[1].title);

        // A click plays the entry.
        click(item(root(), "playlistRow2"));
        QVERIFY(waitUntil([&] { return engine()->currentURL() == playlist->items()[2].url; }, 10000));
        QCOMPARE(*playlist->currentIndex(), 2);
        QVERIFY(waitUntil([&] { return engine()->state() == PlayerState::playing(); }, 10000));
        // With the third row current the visible numbers are those of the first two rows, so the
        // list now begins with "1".
        QVERIFY(waitUntil([&] { return text(items(root(), "rowNumber")[0]) == "1" && items(root(), "rowNumber").size() == 2; }));

        // A drag of the first row below the second moves it there; the current entry follows.
        const QUrl first = playlist->items()[0].url;
        QQuickItem* row0 = item(root(), "playlistRow0");
        const QPoint from = centre(row0);
        QTest::mousePress(window, Qt::LeftButton, {}, from);
        // Eleven moves of 4 pixels, up to 44, are needed in place of one jump: the first ones turn
        // the press into a drag and the later ones carry the row along. The release comes at the
        // last position.
        for (int dy = 4; dy <= 44; dy += 4)
            QTest::mouseMove(window, from + QPoint(0, dy));
        QTest::mouseRelease(window, Qt::LeftButton, {}, from + QPoint(0, 44));
        QVERIFY(waitUntil([&] { return playlist->items()[1].url == first; }));
        // The two rows that changed places both lie before the current one, so its index stays 2.
        QCOMPARE(*playlist->currentIndex(), 2);

        // The remove button under the pointer deletes that entry.
        QQuickItem* row1 = item(root(), "playlistRow1");
        // The remove button is visible only under the pointer, and item() does not find hidden
        // items, so the pointer has to arrive before the button is looked up.
        QTest::mouseMove(window, centre(row1));
        QVERIFY(waitUntil([&] { return item(row1, "rowRemove") != nullptr; }));
        click(item(row1, "rowRemove"));
        QVERIFY(waitUntil([&] { return playlist->count() == 2; }));
        QVERIFY(std::none_of(playlist->items().begin(), playlist->items().end(),
                             [&](const PlaylistItem& i) { return i.url == first; }));
        QCOMPARE(text(item(root(), "playlistCount")), QString("2 items"));

        // Emptied, the tab shows its placeholder.
        playlist->clear();
        QVERIFY(waitUntil([&] { return item(root(), "playlistEmptyState") != nullptr; }));
        QCOMPARE(text(item(root(), "playlistCount")), QString("0 items"));
    }

    // A dragged row follows the pointer and lands on the row it is dropped on.
    void playlistRowLandsWhereItIsDropped_data()
    {
        // Both columns are zero-based, and "to" is the index the row has after the move. Taking 0
        // to 3 turns a b c d e into b c d a e.
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::newRow("first, three rows down") << 0 << 3;
        QTest::newRow("second, to the end") << 1 << 4;
        QTest::newRow("last, to the top") << 4 << 0;
    }
    void playlistRowLandsWhereItIsDropped()
    {
        // The pattern matches any message that is not empty, so every warning from here to the end
        // of this test, QML binding errors included, fails it. It is set before launch() here,
        // which makes warnings during loading count as well.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        QFETCH(int, from);
        QFETCH(int, to);
        QStringList files;
        // Copies of one fixture under different names have different URLs, and it is by URL that
        // the order is checked afterwards.
        for (const char* name : {"a.mp4", "b.mp4", "c.mp4", "d.mp4", "e.mp4"})
            files << QFile::decodeName(copyOfFixture("long.mp4", name));
        QVERIFY(launch(files));
        PlaylistManager* playlist = engine()->playlist();
        QVERIFY(waitUntil([&] { return playlist->count() == 5 && playlist->currentIndex() == 0; }));
        QVERIFY(openTab(PlayerViewModel::Playlist));
        QVERIFY(waitUntil([&] { return items(root(), "rowTitle").size() == 5; }));
        QList<QUrl> expected;
        for (const PlaylistItem& i : playlist->items())
            expected << i.url;
        // Taken before the move because the first entry is the playing one. It ends at index 3
        // when row 0 goes to 3, stays at 0 when row 1 goes to 4, and is pushed to 1 when row 4
        // goes to 0.
        const QUrl current = expected[0];
        expected.move(from, to);

        QQuickItem* row = item(root(), "playlistRow" + QString::number(from));
        QQuickItem* title = item(row, "rowTitle");
        const QPoint start = centre(row);
        // Signed, and negative for an upward drag. It takes the rows to follow one another without
        // gaps, so that a whole number of row heights leads from centre to centre.
        const int distance = (to - from) * int(row->height());
        QTest::mousePress(window, Qt::LeftButton, {}, start);
        const int step = distance > 0 ? 4 : -4;
        // The steps of 4 may stop up to 3 pixels short of the distance. With rows 42 high, three
        // rows are 126: the last move is at 124, and the release below covers the rest.
        for (int dy = step; std::abs(dy) <= std::abs(distance); dy += step) {
            QTest::mouseMove(window, start + QPoint(0, dy));
            // Once the press has become a drag, the row's title stays under the pointer.
            if (std::abs(dy) > 6)
                QVERIFY2(std::abs(centre(title).y() - (start.y() + dy)) <= 1,
                         qPrintable(QStringLiteral("pointer moved %1, title %2").arg(dy).arg(centre(title).y() - start.y())));
        }
        QTest::mouseRelease(window, Qt::LeftButton, {}, start + QPoint(0, distance));
        // This waits only for the dragged entry to arrive. The comparison of the whole list after
        // it proves that the others kept their order.
        QVERIFY(waitUntil([&] { return playlist->items()[to].url == expected[to]; }));
        QList<QUrl> order;
        for (const PlaylistItem& i : playlist->items())
            order << i.url;
        QCOMPARE(order, expected);
        // A drop is not a click: the current entry is the one that was current.
        QCOMPARE(*playlist->currentIndex(), int(expected.indexOf(current)));
        QCOMPARE(engine()->currentURL(), current);
    }

    // The panel's scroll bar is a knob of white 0.15, 6 wide in an 8-wide
    // bar, 1 in from its edges, over nothing; a list that fits has none.
    void scrollBarDrawsOnlyAFaintKnob()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        QStringList files;
        // Enough entries to overflow the list once the window is only 400 high. Without an
        // overflow there would be no knob to look at.
        for (int i = 0; i < 14; ++i)
            files << QFile::decodeName(copyOfFixture("long.mp4", QByteArray("entry") + QByteArray::number(i) + ".mp4"));
        QVERIFY(launch(files));
        window->resize(800, 400);
        PlaylistManager* playlist = engine()->playlist();
        QVERIFY(waitUntil([&] { return playlist->count() == 14; }));
        QVERIFY(openTab(PlayerViewModel::Playlist));
        QQuickItem* list = nullptr;
        // A list view creates rows only for the part in view, so waiting for all 14 titles could
        // time out. More than 3 is enough to know that it has been filled.
        QVERIFY(waitUntil([&] { return (list = item(root(), "playlistList")) && items(list, "rowTitle").size() > 3; }));
        QVERIFY(list->property("contentHeight").toDouble() > list->height());
        QQuickItem* bar = item(list, "darkScrollBar");
        QVERIFY(bar);
        QCOMPARE(bar->width(), 8.0);
        // Scroll a little, then rest the pointer on the bar so that it stays shown.
        const QPointF over = list->mapToScene(QPointF(list->width() / 2, list->height() / 2));
        // A negative delta scrolls down by one notch. That also moves the knob off the top of the
        // bar, which the check for a gap above it needs.
        QWheelEvent wheel(over, QPointF(window->mapToGlobal(over.toPoint())), QPoint(0, -120), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(window, &wheel);
        QVERIFY(waitUntil([&] { return list->property("contentY").toDouble() > 0; }));
        QTest::mouseMove(window, bar->mapToScene(QPointF(4, bar->height() / 2)).toPoint());
        // Kept for the end of the test, where its isVisible() is read after it has gone. A new
        // lookup could not tell hidden from absent.
        QQuickItem* knob = item(bar, "scrollKnob");
        QVERIFY(knob);
        // The knob fades in, and its colour can be compared with white at 0.15 only once its own
        // opacity no longer weakens it.
        QVERIFY(waitUntil([&] { return knob->opacity() == 1.0; }));

        QImage image = grab();
        const QRect k = knob->mapRectToScene(QRectF(0, 0, knob->width(), knob->height())).toRect();
        const QPoint b = bar->mapToScene(QPointF(0, 0)).toPoint();
        // The bar covers columns 0 to 7 and the knob columns 1 to 6, so columns 0 and 7 show the
        // bare ground. The first serves as the reference, the last is compared with it.
        QCOMPARE(k.left(), b.x() + 1);
        QCOMPARE(k.width(), 6);
        QVERIFY(k.top() > b.y() && k.bottom() < b.y() + int(bar->height()) - 1);
        const int ground = grey(image.pixel(b.x(), k.center().y()));
        // Over a ground of 20 this is 20 + int(35.25) = 55, and each column of the knob may differ
        // from it by 4.
        const int expected = ground + int(0.15 * (255 - ground));
        // QRect's right() and bottom() name the last pixel inside the rectangle, so the loop
        // includes its end.
        for (int x = k.left(); x <= k.right(); ++x) {
            const int g = grey(image.pixel(x, k.center().y()));
            QVERIFY2(std::abs(g - expected) <= 4,
                     qPrintable(QStringLiteral("knob %1 at x %2, expected %3 over %4").arg(g).arg(x).arg(expected).arg(ground)));
        }
        // No track: beside the knob and above and below it the ground shows.
        QCOMPARE(grey(image.pixel(b.x() + 7, k.center().y())), ground);
        QCOMPARE(grey(image.pixel(k.center().x(), k.top() - 1)), ground);
        QCOMPARE(grey(image.pixel(k.center().x(), k.bottom() + 2)), ground);
        // Corners of radius 2: the corner pixel is fainter than the edge's middle.
        QVERIFY(grey(image.pixel(k.left(), k.top())) < grey(image.pixel(k.left(), k.center().y())));

        // Rows that all fit: no knob.
        playlist->remove({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
        // Twelve of the fourteen entries are removed. The rectangle k and the ground from the
        // first picture stay in use below, to show that the place where the knob was is bare.
        QVERIFY(waitUntil([&] { return items(list, "rowTitle").size() == 2; }));
        QVERIFY(waitUntil([&] { return !knob->isVisible(); }));
        image = grab();
        QCOMPARE(grey(image.pixel(k.center().x(), bar->mapToScene(QPointF(0, bar->height() / 2)).y())), ground);
    }

    void filtersTab()
    {
        QVERIFY(launch({fixture("video.mp4")}));
        QVERIFY(openTab(PlayerViewModel::Filters));
        // Values are read back from mpv itself, so a change that got no further than the filter
        // manager would not pass.
        mpv_handle* mpv = engine()->decoder()->mpv();
        QVERIFY(waitUntil([&] { return items(root(), "filterValue").size() == 5; }));
        QStringList values;
        for (QQuickItem* v : items(root(), "filterValue"))
            values << text(v);
        // The defaults in row order. Row numbers equal the indexes in filters(), which is why
        // filterRow1 is checked through filters()[1].
        QCOMPARE(values, (QStringList{"0.00", "1.0", "1.0", "0.00", "48.0"}));
        QQuickItem* resetAll = item(root(), "resetAll");
        QVERIFY(!resetAll->isEnabled());

        // Moving the contrast slider ticks its box and reaches mpv.
        QQuickItem* contrast = item(root(), "filterRow1");
        QQuickItem* slider = item(contrast, "filterSlider");
        // A click at nine tenths of the width moves the value there directly. Only more than 2 is
        // asked for, which is well away from the default of 1.0 and does not depend on the size of
        // the knob.
        QTest::mouseClick(window, Qt::LeftButton, {}, slider->mapToScene(QPointF(slider->width() * 0.9, slider->height() / 2)).toPoint());
        QVERIFY(waitUntil([&] { return engine()->filters()->filters()[1].isEnabled; }));
        QVERIFY(engine()->filters()->filters()[1].parameters[0].value > 2);
        // The fallback has to be a value that fails the test. An unreadable property counts as 0
        // here, where more than 0 is wanted, and as -1 after Reset All, where 0 itself is wanted.
        QVERIFY(waitUntil([&] { return mpvreadback::int64(mpv, mpvnames::kContrast).value_or(0) > 0; }));
        QVERIFY(waitUntil([&] { return resetAll->isEnabled(); }));
        // The rows stay the same items while their values change.
        QCOMPARE(item(root(), "filterRow1"), contrast);
        QVERIFY(item(contrast, "filterToggle")->property("checked").toBool());

        // Unticking keeps the value; nothing else adjusted, Reset All is disabled.
        click(item(contrast, "filterToggle"));
        QVERIFY(waitUntil([&] { return !engine()->filters()->filters()[1].isEnabled; }));
        QVERIFY(engine()->filters()->filters()[1].parameters[0].value > 2);
        QVERIFY(waitUntil([&] { return !resetAll->isEnabled(); }));
        // Ticked again so that Reset All has an adjusted filter to put back at the end.
        click(item(contrast, "filterToggle"));
        QVERIFY(waitUntil([&] { return engine()->filters()->filters()[1].isEnabled; }));

        // Rotation: 0 -> 270 -> 0, Reset only while rotated.
        QCOMPARE(text(item(root(), "rotationText")), QString("0\u00B0"));
        QVERIFY(!item(root(), "resetRotation")->isEnabled());
        // The label uses the true minus sign, U+2212, not a hyphen.
        QCOMPARE(text(item(root(), "rotateLeft")), QString("\u221290"));
        // Angles wrap at 360: 0 less 90 shows as 270, and a turn to the right brings it back to 0.
        // The last turn leaves 90 in place for Reset All to undo.
        click(item(root(), "rotateLeft"));
        QVERIFY(waitUntil([&] { return engine()->videoRotation() == 270; }));
        QVERIFY(waitUntil([&] { return text(item(root(), "rotationText")) == QString("270\u00B0"); }));
        QVERIFY(waitUntil([&] { return mpvreadback::shownRotation(mpv).value_or(-1) == 270; }));
        click(item(root(), "rotateRight"));
        QVERIFY(waitUntil([&] { return engine()->videoRotation() == 0; }));
        click(item(root(), "rotateRight"));
        QVERIFY(waitUntil([&] { return engine()->videoRotation() == 90; }));
        QVERIFY(item(root(), "resetRotation")->isEnabled());

        // Audio sync follows the decoder.
        engine()->setAudioDelay(0.25);
        QVERIFY(waitUntil([&] { return text(item(root(), "audioDelayText")) == "+0.25s"; }));
        QVERIFY(item(root(), "resetAudioDelay")->isEnabled());

        // Reset All puts everything back, in mpv too.
        click(resetAll);
        QVERIFY(waitUntil([&] { return !resetAll->isEnabled(); }));
        // Read without a wait, because the button is disabled only when nothing is left to reset.
        // The label and mpv follow later and are polled.
        QCOMPARE(engine()->videoRotation(), 0);
        QVERIFY(waitUntil([&] { return text(item(root(), "audioDelayText")) == "0.00s"; }));
        QVERIFY(!engine()->filters()->filters()[1].isEnabled);
        QCOMPARE(engine()->filters()->filters()[1].parameters[0].value, 1.0f);
        QVERIFY(waitUntil([&] { return mpvreadback::int64(mpv, mpvnames::kContrast).value_or(-1) == 0; }));
        QVERIFY(waitUntil([&] { return mpvreadback::number(mpv, "audio-delay").value_or(-1) == 0; }));
        QVERIFY(!item(items(root(), "filterRow1").first(), "filterToggle")->property("checked").toBool());
    }

    void tracksTab()
    {
        QVERIFY(launch({fixture("multitrack.mkv")}));
        QVERIFY(openTab(PlayerViewModel::Tracks));
        TrackManager* tracks = engine()->tracks();
        QVERIFY(waitUntil([&] { return tracks->audioTracks().size() == 2 && tracks->subtitleTracks().size() == 1; }));
        QVERIFY(waitUntil([&] { return item(root(), "audioRow2") && item(root(), "subtitleOff"); }));
        mpv_handle* mpv = engine()->decoder()->mpv();

        // An audio row selects the track in mpv directly.
        click(item(root(), "audioRow2"));
        // Rows are named by track id, so audioRow2 must set mpv's audio id to 2. The manager's own
        // value is checked after that, then the badge in the row.
        QVERIFY(waitUntil([&] { return mpvreadback::int64(mpv, mpvnames::kAid).value_or(0) == 2; }));
        QVERIFY(waitUntil([&] { return tracks->currentAudioID() == 2; }));
        QVERIFY(waitUntil([&] { return item(item(root(), "audioRow2"), "activeBadge") != nullptr; }));
        QVERIFY(!item(item(root(), "audioRow1"), "activeBadge"));

        // "Off", then the internal track.
        click(item(root(), "subtitleOff"));
        // A subtitle id of 0 stands for no subtitle.
        QVERIFY(waitUntil([&] { return tracks->currentSubtitleID() == 0; }));
        QVERIFY(waitUntil([&] { return item(item(root(), "subtitleOff"), "activeBadge") != nullptr; }));
        click(item(root(), "subtitleRow1"));
        QVERIFY(waitUntil([&] { return tracks->currentSubtitleID() == 1; }));

        // An external subtitle is listed with its remove button, which removes it.
        waitFor(engine()->addExternalSubtitle(QUrl::fromLocalFile(fixture("subs.srt"))));
        QVERIFY(waitUntil([&] { return tracks->subtitleTracks().size() == 2; }));
        // The id of an added track is read, not assumed, and the row's name is built from it.
        // External rows have a prefix of their own, so they cannot be mistaken for subtitleRow1.
        const qint64 external = tracks->subtitleTracks()[1].id;
        const QString rowName = "externalSubtitleRow" + QString::number(external);
        QVERIFY(waitUntil([&] { return item(root(), rowName) != nullptr; }));
        click(item(item(root(), rowName), "removeSubtitle"));
        QVERIFY(waitUntil([&] { return tracks->subtitleTracks().size() == 1; }));
        QVERIFY(waitUntil([&] { return item(root(), rowName) == nullptr; }));
        QCOMPARE(text(item(root(), "keyHint")), QString("J \u2014 cycle subtitle  |  Shift+J \u2014 cycle audio"));
    }

    // "INTERNAL" and "EXTERNAL" stand between two rules of white 0.15, one
    // pixel high, that fill the row up to 6 from the title.
    void subtitleGroupHeadersDrawTheirRules()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        QVERIFY(launch({fixture("multitrack.mkv")}));
        QVERIFY(openTab(PlayerViewModel::Tracks));
        waitFor(engine()->addExternalSubtitle(QUrl::fromLocalFile(fixture("subs.srt"))));
        // The added file is what brings the second header: the fixture alone has one internal
        // subtitle track.
        QVERIFY(waitUntil([&] { return items(root(), "groupHeader").size() == 2; }));
        const QImage image = grab();
        for (QQuickItem* header : items(root(), "groupHeader")) {
            const QPoint topLeft = header->mapToScene(QPointF(0, 0)).toPoint();
            // Four pixels in lies inside the 12 that stay empty before a rule begins, so this is
            // plain background.
            const int ground = grey(image.pixel(topLeft + QPoint(4, 1)));
            const int expected = ground + int(0.15 * (255 - ground));
            // Lit rows in a column through each rule, and where each rule ends.
            for (double fx : {0.15, 0.85}) {
                const int x = topLeft.x() + int(header->width() * fx);
                QList<int> lit;
                for (int y = topLeft.y(); y < topLeft.y() + int(header->height()); ++y)
                    if (std::abs(grey(image.pixel(x, y)) - expected) <= 6)
                        lit << y;
                // Over a ground of 20 a rule is expected at 55, and rows from 49 to 61 count as
                // lit. Exactly one may be, so a rule that is two pixels thick, smeared over two
                // rows or missing fails.
                QVERIFY2(lit.size() == 1, qPrintable(QStringLiteral("%1 rows lit near %2 over %3 at x %4")
                                                         .arg(lit.size()).arg(expected).arg(ground).arg(x)));
                QVERIFY(std::abs(lit.first() - (topLeft.y() + header->height() / 2)) <= 1);
            }
            const int y = topLeft.y() + int(header->height() / 2);
            // The rules start 12 in from either edge.
            int left = -1, right = -1;
            for (int dx = 0; dx < int(header->width()); ++dx) {
                bool on = false;
                // The rule may lie a row above or below the truncated middle, so a column counts
                // as lit if any of the three rows matches.
                for (int dy = -1; dy <= 1; ++dy)
                    on = on || std::abs(grey(image.pixel(topLeft.x() + dx, y + dy)) - expected) <= 6;
                // Only the outermost lit columns are kept, so pixels of the title between the
                // rules do not matter.
                if (on && left < 0)
                    left = dx;
                if (on)
                    right = dx;
            }
            QCOMPARE(left, 12);
            // The last column inside a margin of 12: a header 260 wide has columns 0 to 259, and
            // its right rule ends at 247.
            QCOMPARE(right, int(header->width()) - 13);
        }
    }

    void infoTab_data()
    {
        // The video and audio lists hold the second and third value of their card. The first, the
        // codec, is checked by its beginning only.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QStringList>("video");
        QTest::addColumn<QStringList>("audio");
        QTest::newRow("mp4") << "video.mp4" << "MOV,MP4,M4A,3GP,3G2,MJ2"
                             << QStringList{"640\u00D7360", "30.000"} << QStringList{"Stereo", "48 kHz"};
        QTest::newRow("mkv") << "multitrack.mkv" << "MKV"
                             << QStringList{"320\u00D7240", "25.000"} << QStringList{"Mono", "44.1 kHz"};
    }

    void infoTab()
    {
        QFETCH(QString, file);
        QFETCH(QString, format);
        QFETCH(QStringList, video);
        QFETCH(QStringList, audio);
        QVERIFY(launch({fixture(file)}));
        QVERIFY(openTab(PlayerViewModel::Info));
        QVERIFY(waitUntil([&] { return item(root(), "fileName") != nullptr; }));
        QCOMPARE(text(item(root(), "fileName")), file);
        QCOMPARE(text(item(root(), "formatValue")), format);
        QVERIFY2(QRegularExpression("^\\d+(\\.\\d)? (KB|MB)$").match(text(item(root(), "sizeValue"))).hasMatch(),
                 qPrintable(text(item(root(), "sizeValue"))));
        // A card that is not shown gives an empty list. value(0) and mid(1, 2) accept that, so the
        // comparison fails instead of reading past the end.
        auto values = [&](const QString& card) {
            QStringList out;
            for (QQuickItem* v : items(item(root(), card), "value"))
                out << text(v);
            return out;
        };
        QVERIFY(values("videoCard").value(0).startsWith("h264"));
        QCOMPARE(values("videoCard").mid(1, 2), video);
        // last() needs a list that is not empty, which the comparison just before it has
        // established.
        QCOMPARE(values("videoCard").last(), QString("yuv420p"));
        QVERIFY2(values("audioCard").value(0).startsWith("aac"), qPrintable(values("audioCard").join(" | ")));
        QCOMPARE(values("audioCard").mid(1, 2), audio);

        // Without media information: the "No media loaded" state.
        engine()->setMediaInfo(std::nullopt);
        QVERIFY(waitUntil([&] { return item(root(), "fileName") == nullptr && item(root(), "noMediaEmptyState"); }));
    }

    // A long name keeps its start and its extension on two lines; long values
    // wrap, at spaces where they have them, and stay inside their card.
    void infoCardKeepsLongTextsInside()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        const QString name = QStringLiteral("The quarterly planning meeting recording from the north office, second "
                                            "session, with questions, answers and closing remarks.mp4");
        QVERIFY(launch({QFile::decodeName(copyOfFixture("video.mp4", name.toUtf8()))}));
        window->resize(900, 700); // room for the three cards
        QVERIFY(openTab(PlayerViewModel::Info));
        QVERIFY(waitUntil([&] { return item(root(), "videoCard") && item(root(), "audioCard"); }));
        // A copy is changed and set again, so the fields not overwritten keep what was read from
        // the file.
        MediaInfo info = *engine()->mediaInfo();
        QCOMPARE(info.filename, name);
        // Shown as 123.5 MB, so a megabyte is a million bytes here: 123.456789 rounds to 123.5,
        // while units of 1024 * 1024 would give 117.7.
        info.fileSize = 123456789;
        info.videoCodec = QStringLiteral("h264 (H.264 / AVC / MPEG-4 AVC / MPEG-4 part 10)");
        info.audioCodec = QStringLiteral("aac (AAC (Advanced Audio Coding) with a long description)");
        engine()->setMediaInfo(info);
        QVERIFY(waitUntil([&] { return text(item(root(), "sizeValue")) == "123.5 MB"; }));
        QCOMPARE(text(item(root(), "formatValue")), QString("MOV,MP4,M4A,3GP,3G2,MJ2"));

        QQuickItem* shownName = item(root(), "fileName");
        const QString shown = text(shownName);
        // Exactly one ellipsis, with the start and the end of the name intact, shows that the
        // middle was cut out of the text itself.
        QVERIFY2(shown.startsWith("The quarterly planning") && shown.endsWith(" closing remarks.mp4") &&
                     shown.count(QChar(0x2026)) == 1 && shown.size() < name.size(),
                 qPrintable(shown));
        QCOMPARE(shownName->property("lineCount").toInt(), 2);
        // The text must already be short enough for its two lines. Had the label cut it again, the
        // extension could be lost.
        QVERIFY(!shownName->property("truncated").toBool());

        // The file card's values have names of their own, while the other cards use "value". Each
        // card is searched for all of them, and a name it does not have adds nothing.
        QStringList valueNames{"fileName", "sizeValue", "formatValue"};
        const QImage image = grab();
        for (const char* cardName : {"fileCard", "videoCard", "audioCard"}) {
            QQuickItem* card = item(root(), cardName);
            const QRectF box = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
            const double contentRight = box.right() - 20;
            // The pixel loop below reads down almost to the card's bottom, so the card has to lie
            // wholly inside the picture.
            QVERIFY(box.bottom() < image.height());
            QList<QQuickItem*> values = items(card, "value");
            for (const QString& v : valueNames)
                values << items(card, v);
            for (QQuickItem* value : values) {
                const double right = value->mapToScene(QPointF(value->width(), 0)).x();
                // Two separate faults are caught: an item that reaches into the right padding, and
                // text wider than its item, which would be drawn outside it. Half a unit is
                // allowed for fractional widths.
                QVERIFY2(right <= contentRight + 0.5 && value->property("contentWidth").toDouble() <= value->width() + 0.5,
                         qPrintable(QStringLiteral("%1 \"%2\" ends at %3, the card's content at %4")
                                        .arg(cardName, text(value)).arg(right).arg(contentRight)));
            }
            // The right padding of the card is as empty as its left one.
            for (int y = int(box.top()) + 8; y < int(box.bottom()) - 8; ++y) {
                // The reference is taken from the left padding in the same row. Any pixel of the
                // right padding that differs from it is text that has run over.
                const QRgb surface = image.pixel(int(box.left()) + 14, y);
                for (int x = int(contentRight) + 1; x < int(box.right()) - 10; ++x)
                    QVERIFY2(image.pixel(x, y) == surface,
                             qPrintable(QStringLiteral("%1: drawn at %2,%3").arg(cardName).arg(x).arg(y)));
            }
        }

        // The codec wraps between words, not inside one.
        QQuickItem* codec = items(item(root(), "videoCard"), "value").first();
        const QString codecText = text(codec);
        QVERIFY(codec->property("lineCount").toInt() >= 2);
        // Asks the text item for the rectangle at a character position. Its y tells which line the
        // character is on.
        auto lineTop = [&](int position) {
            QRectF r;
            QMetaObject::invokeMethod(codec, "positionToRectangle", Q_RETURN_ARG(QRectF, r), Q_ARG(int, position));
            return r.y();
        };
        // A jump in y between neighbouring characters is a line break. One between a space and "("
        // passes, while one between the P and the E of "MPEG" has letters on both sides and fails.
        for (int i = 1; i < codecText.size(); ++i)
            if (lineTop(i) > lineTop(i - 1) + 1)
                QVERIFY2(!(codecText[i - 1].isLetterOrNumber() && codecText[i].isLetterOrNumber()),
                         qPrintable(codecText.left(i) + " | " + codecText.mid(i)));
    }

    void bookmarksTab()
    {
        QVERIFY(launch({fixture("long.mp4")}));
        QVERIFY(openTab(PlayerViewModel::Bookmarks));
        QVERIFY(waitUntil([&] { return item(root(), "bookmarksEmptyState") != nullptr; }));
        QCOMPARE(text(item(root(), "bookmarkCount")), QString("0 bookmarks"));
        QVERIFY(!item(root(), "clearAll"));

        const QUrl url = engine()->currentURL();
        BookmarkManager* bookmarks = engine()->bookmarks();
        // Added with the later time first, so that the order of the rows below shows sorting by
        // time and not by insertion.
        QVERIFY(bookmarks->addBookmark(url, 5.0, "later"));
        QVERIFY(bookmarks->addBookmark(url, 2.0, "earlier", jpeg(QColor(220, 20, 20))));
        QVERIFY(waitUntil([&] { return items(root(), "bookmarkTime").size() == 2; }));
        QCOMPARE(text(item(root(), "bookmarkCount")), QString("2 bookmarks"));
        QCOMPARE(text(items(root(), "bookmarkTime")[0]), QString("00:02"));
        QCOMPARE(text(items(root(), "bookmarkTime")[1]), QString("00:05"));

        // The stored JPEG shows, 64 by 36; the row without one shows the placeholder.
        QVERIFY(waitUntil([&] { return items(root(), "thumbnail").size() == 1; }));
        QQuickItem* thumb = item(root(), "thumbnail");
        QCOMPARE(QSizeF(thumb->width(), thumb->height()), QSizeF(64, 36));
        // Scaling and compression shift the colour slightly, so strong red with little green is
        // asked for and not the exact 220, 20, 20.
        const QRgb red = grab().pixel(centre(thumb));
        QVERIFY2(qRed(red) > 180 && qGreen(red) < 60, qPrintable(QString::number(red, 16)));

        // A click jumps there.
        click(item(root(), "bookmarkRow1"));
        // Playback runs on after the jump, so the time is only required to be within a second of
        // the bookmark.
        QVERIFY(waitUntil([&] { return std::abs(engine()->currentTime() - 5.0) < 1.0; }));

        // Remove one, then Clear All.
        click(item(item(root(), "bookmarkRow1"), "bookmarkRemove"));
        QVERIFY(waitUntil([&] { return bookmarks->bookmarks(url).size() == 1; }));
        QCOMPARE(bookmarks->bookmarks(url).first().time, 2.0);
        QVERIFY(waitUntil([&] { return text(item(root(), "bookmarkCount")) == "1 bookmarks"; }));
        click(item(root(), "clearAll"));
        QVERIFY(waitUntil([&] { return bookmarks->bookmarks(url).isEmpty(); }));
        QVERIFY(waitUntil([&] { return item(root(), "bookmarksEmptyState") != nullptr; }));
    }

    // The seek bar narrows when the panel opens and widens when it closes;
    // its loop and bookmark marks keep to their times.
    void seekBarMarksFollowThePanel()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        QVERIFY(launch({fixture("long.mp4")}));
        engine()->pause(); // the controls stay shown
        const QUrl url = engine()->currentURL();
        // Bookmarks belong to the file's URL. Clearing them first makes sure that the one mark
        // found below is the one at 27 seconds, and they are cleared again at the end.
        engine()->bookmarks()->removeAllBookmarks(url);
        QVERIFY(engine()->bookmarks()->addBookmark(url, 27.0, "near the end"));
        // The fractions checked below follow from a length of 30 seconds: 7.5 is a quarter of it,
        // 15 a half and 27 nine tenths.
        engine()->abLoop()->setPointA(7.5);
        engine()->abLoop()->setPointB(15);
        QVERIFY(waitUntil([&] { return item(root(), "bookmarkMark") && item(root(), "loopBMark"); }));
        QQuickItem* bar = item(root(), "seekBar");
        // Looks everything up anew on each call, so it can be used at every width. On a bar 600
        // wide, A is expected at 149, B at 299, the region 150 wide and the bookmark at 536.5,
        // each mark shifted left by its fixed offset.
        auto marksAtTheirTimes = [&] {
            const double w = bar->width();
            return qFuzzyCompare(item(bar, "loopAMark")->x(), w / 4 - 1) && qFuzzyCompare(item(bar, "loopBMark")->x(), w / 2 - 1)
                && qFuzzyCompare(item(bar, "loopRegion")->width(), w / 4)
                && qFuzzyCompare(item(bar, "bookmarkMark")->x(), w * 0.9 - 3.5);
        };
        QVERIFY(marksAtTheirTimes());
        // The width with the panel closed. The bar must lose exactly the panel's 280 and get them
        // back.
        const double wide = bar->width();
        QVERIFY(openTab(PlayerViewModel::Bookmarks));
        QVERIFY(waitUntil([&] { return bar->width() == wide - 280; }));
        QVERIFY(marksAtTheirTimes());
        // The bookmark lies left of the panel, over the bar.
        QQuickItem* mark = item(bar, "bookmarkMark");
        QVERIFY(mark->mapToScene(QPointF(mark->width(), 0)).x() < item(root(), "sidePanel")->mapToScene(QPointF(0, 0)).x());
        viewModel()->setSidebarTab(PlayerViewModel::NoTab);
        QVERIFY(waitUntil([&] { return bar->width() == wide; }));
        QVERIFY(marksAtTheirTimes());
        engine()->bookmarks()->removeAllBookmarks(url);
    }

    void thePanelSlidesOutWithItsLastTab()
    {
        QVERIFY(launch({fixture("video.mp4")}));
        QVERIFY(openTab(PlayerViewModel::Info));
        QVERIFY(waitUntil([&] { return item(root(), "infoTab") != nullptr; }));
        // Held from here on because the slot's width is followed down to 0, where a lookup of
        // visible items might no longer find it.
        QQuickItem* slot = item(root(), "sidePanelSlot");
        const double windowWidth = window->width();
        viewModel()->setSidebarTab(PlayerViewModel::NoTab);

        // Partway out: the whole panel, its info tab included, moved right by what it has left to go.
        bool partway = false;
        QQuickItem* panel = nullptr;
        QQuickItem* content = nullptr;
        double panelX = -1, shownWidth = -1;
        int playlistButton = 0;
        // QVERIFY cannot be used inside this lambda, since on failure it returns without a value.
        // The findings are stored in variables and checked afterwards.
        QVERIFY(waitUntil([&] {
            const double w = slot->width();
            // The first poll that finds the slot between 40 and 240 wide is sampled, and only that
            // one, so that the panel is clearly in motion and neither still open nor nearly gone.
            if (!partway && w > 40 && w < 240) {
                partway = true;
                shownWidth = w;
                panel = item(root(), "sidePanel");
                content = item(root(), "infoTab");
                // Ends the wait early when the panel has already vanished. The check of panel
                // after the wait then reports it.
                if (!panel)
                    return true;
                panelX = panel->mapToScene(QPointF(0, 0)).x();
                // Grabbed directly and not through grab(), whose pause would let the slide go on
                // past the position just noted.
                const QImage image = window->grabWindow();
                QQuickItem* button = item(root(), "tabButtonPlaylist");
                const QRectF b = button->mapRectToScene(QRectF(0, 0, button->width(), button->height()));
                playlistButton = brightest(image, b.toAlignedRect());
            }
            return w == 0;
        }, 3000));
        QVERIFY(partway);
        QVERIFY(panel);
        QVERIFY(content);
        // With 100 of the slot left in a window 960 wide, the panel's left edge should be at 860,
        // and its remaining 180 lie beyond the window's edge.
        QVERIFY2(std::abs(panelX - (windowWidth - shownWidth)) <= 1,
                 qPrintable(QStringLiteral("panel at %1, %2 shown").arg(panelX).arg(shownWidth)));
        // The strip's leading button, where it lies now, is drawn.
        QVERIFY2(playlistButton >= 90, qPrintable(QString::number(playlistButton)));
        // Gone once out of sight.
        QVERIFY(waitUntil([&] { return items(root(), "sidePanel", false).isEmpty(); }));
    }

    void theGuideFadesOutHoweverItCloses_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("close button") << "close";
        QTest::newRow("backdrop") << "backdrop";
        QTest::newRow("Escape") << "escape";
    }
    void theGuideFadesOutHoweverItCloses()
    {
        QFETCH(QString, how);
        QVERIFY(launch({fixture("video.mp4")}));
        // A key press reaches the guide only in an active window, which the Escape case needs.
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        viewModel()->setShowShortcutGuide(true);
        // Waits for the fade-in to end, so that the samples taken after closing start from full
        // opacity and can only fall.
        QVERIFY(waitUntil([&] {
            QQuickItem* g = item(root(), "shortcutGuide");
            return g && drawnOpacity(g) == 1.0;
        }));
        // The point 5 pixels from the bottom left corner lies outside the guide's panel and so on
        // the backdrop.
        if (how == "close")
            click(item(root(), "guideClose"));
        else if (how == "backdrop")
            QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(5, window->height() - 5));
        else
            QTest::keyClick(window, Qt::Key_Escape);
        // The flag has to change at once, while the picture is still fading. This is what
        // separates the state from its animation.
        QVERIFY(!viewModel()->showShortcutGuide());

        // Drawn on at falling opacities until it is gone.
        QElapsedTimer clock;
        clock.start();
        QList<double> seen;
        // Each poll records one opacity. The loop ends when the guide is no longer found or has
        // reached 0, and the list may hold equal neighbours where no frame came between two polls.
        QVERIFY(waitUntil([&] {
            QQuickItem* g = item(root(), "shortcutGuide");
            if (!g)
                return true;
            seen << drawnOpacity(g);
            return seen.last() == 0.0;
        }, 3000));
        const qint64 took = clock.elapsed();
        // Read backwards the samples must ascend, so the opacity never rises again on the way out.
        QVERIFY(std::is_sorted(seen.rbegin(), seen.rend()));
        // One sample well between the ends proves a fade. A guide that vanished at once would give
        // none.
        const bool between = std::any_of(seen.begin(), seen.end(), [](double o) { return o > 0.1 && o < 0.9; });
        QVERIFY2(between, qPrintable(QStringLiteral("%1 samples").arg(seen.size())));
        QVERIFY2(took >= 50 && took < 1000, qPrintable(QString::number(took)));
        QVERIFY(waitUntil([&] { return items(root(), "shortcutGuide", false).isEmpty(); }));
    }

    void everyLabelOfAGuideColumnStartsAtOneX_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("two columns") << 960 << 2;
        QTest::newRow("one column") << 500 << 1;
    }
    void everyLabelOfAGuideColumnStartsAtOneX()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        QVERIFY(launch({fixture("video.mp4")}));
        // The window's frame is kept for the next launch: give it back.
        const auto restore = qScopeGuard([this, was = window->width()] {
            // The guard runs on every way out of the test, a failed QVERIFY included, and before
            // cleanup() destroys the window. Its width was captured by value ahead of the resize.
            if (window->width() == was)
                return;
            window->setWidth(was);
            // The restored width has to reach the window state before the application goes, or the
            // next launch would open at the test's width.
            waitUntil([&] { return engine()->windowState()->windowFrame().width() == was; });
        });
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        window->setWidth(width);
        viewModel()->setShowShortcutGuide(true);
        QVERIFY(waitUntil([&] {
            QQuickItem* grid = item(root(), "guideGrid");
            return grid && grid->property("columns").toInt() == columns;
        }));
        // The column count changes before the items have their final places, so the layout gets a
        // moment to settle.
        QTest::qWait(50);
        QList<QList<double>> starts(columns);
        for (int c = 0; c < 8; ++c) {
            QQuickItem* category = item(root(), "guideCategory" + QString::number(c));
            QVERIFY(category);
            for (QQuickItem* label : items(category, "shortcutLabel")) {
                const double x = label->mapToScene(QPointF(0, 0)).x();
                // Categories fill the grid row by row. With two columns the even ones are on the
                // left and the odd ones on the right, and with one column all fall into the first
                // list.
                starts[c % columns] << x;
                // Clear of its own caps.
                double capsEnd = 0;
                // The label's parent is the row of one shortcut, so only that shortcut's caps are
                // measured. The label must begin at least 8 to the right of the last one.
                for (QQuickItem* cap : items(label->parentItem(), "keyCap"))
                    capsEnd = std::max(capsEnd, cap->mapToScene(QPointF(cap->width(), 0)).x());
                QVERIFY2(x >= capsEnd + 8, qPrintable(text(label)));
            }
        }
        for (const QList<double>& column : starts) {
            // An empty column would pass the loop below without testing anything.
            QCOMPARE(column.size() > 0, true);
            for (double x : column)
                QVERIFY2(x == column.first(), qPrintable(QStringLiteral("%1 against %2").arg(x).arg(column.first())));
        }
    }

    void shortcutGuide()
    {
        QVERIFY(launch({fixture("video.mp4")}));
        viewModel()->setShowShortcutGuide(true);
        QVERIFY(waitUntil([&] { return item(root(), "guideGrid") != nullptr; }));
        // Relies on the window opening at least 560 wide, which is why a test that narrows it has
        // to give the width back.
        QCOMPARE(item(root(), "guideGrid")->property("columns").toInt(), 2);
        QStringList titles;
        for (QQuickItem* t : items(root(), "categoryTitle"))
            titles << text(t);
        QCOMPARE(titles.size(), 8);
        QCOMPARE(titles[3], QString("Loop & Bookmark"));
        QCOMPARE(items(root(), "shortcutLabel").size(), 32);
        QStringList caps;
        // The cap is only the frame around the key: its text is in its first child.
        for (QQuickItem* c : items(item(root(), "guideCategory0"), "keyCap"))
            caps << c->childItems().first()->property("text").toString();
        QCOMPARE(caps, (QStringList{"Space", "\u2190", "\u2192", "Shift+\u2190", "Shift+\u2192", ",", "."}));

        // One column below 560.
        window->setWidth(559);
        // Both sides of the limit are tried: 559 gives one column, 560 gives two again.
        QVERIFY(waitUntil([&] { return item(root(), "guideGrid")->property("columns").toInt() == 1; }));
        window->setWidth(560);
        QVERIFY(waitUntil([&] { return item(root(), "guideGrid")->property("columns").toInt() == 2; }));
        QQuickItem* panel = item(root(), "guidePanel");
        QVERIFY(panel->width() <= 620 && panel->height() <= 560);

        // A click on the panel keeps it; the close button, the backdrop and Escape close it.
        click(panel);
        // Checked at once, since a close would already have happened while the click was being
        // delivered.
        QVERIFY(viewModel()->showShortcutGuide());
        click(item(root(), "guideClose"));
        QVERIFY(waitUntil([&] { return !viewModel()->showShortcutGuide(); }));
        viewModel()->setShowShortcutGuide(true);
        // The guide has to be on screen again before the next click, or the click would land on
        // what lies beneath it.
        QVERIFY(waitUntil([&] { return item(root(), "guideBackdrop") != nullptr; }));
        QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(5, window->height() - 5));
        QVERIFY(waitUntil([&] { return !viewModel()->showShortcutGuide(); }));
        viewModel()->setShowShortcutGuide(true);
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window, Qt::Key_Escape);
        QVERIFY(waitUntil([&] { return !viewModel()->showShortcutGuide(); }));
        QVERIFY(waitUntil([&] { return item(root(), "guideGrid") == nullptr; }));
    }
};

// The .moc include has to stay below the class: a Q_OBJECT class defined in a source file has its
// meta-object code compiled as part of that same file.
TAVREL_GUI_TEST_MAIN(TestSidePanel)
#include "tst_SidePanel.moc"
