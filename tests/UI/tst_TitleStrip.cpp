/*
 * Runs the real application in a window and drives its menus with synthetic clicks and keys, then
 * checks item texts, rendered pixels and the engine's current URL. A test calls launch() first,
 * since window() and the lookups built on it need the app that launch() creates; cleanup()
 * destroys that app afterwards. Menus and their titles are found by class name and text through
 * Qt's meta-object system, so a renamed title breaks the lookup. Input follows one path: find an
 * item, click its centre, then wait with shown() before touching what the click opened.
 */
#include <memory>

#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>
#include <QtTest>

#include "Core/Engine/PlaybackEngine.h"
#include "TavrelPlayerApp/TavrelPlayerApp.h"
#include "UI/Player/PlayerViewModel.h"
#include "../Core/Renderer/TestBars.h"

// A statically linked QML module needs this import, or the linker may drop its plugin and the QML
// engine cannot find its types.
Q_IMPORT_QML_PLUGIN(TavrelPlayerPlugin)

using namespace testsupport;

namespace {

// Walks depth first, each item ahead of its own children and siblings in childItems() order; the
// root itself is left out. The order matters to menuItemsAreDrawnInFull(), which joins texts as
// they are met.
QList<QQuickItem*> descendants(QQuickItem* root)
{
    QList<QQuickItem*> all;
    for (QQuickItem* child : root->childItems()) {
        all.append(child);
        all.append(descendants(child));
    }
    return all;
}

QQuickItem* findShown(QQuickItem* root, const QString& name)
{
    // isVisible() also takes hidden ancestors into account, so an item inside a hidden parent is
    // passed over. The result is null when nothing matches.
    for (QQuickItem* item : descendants(root)) {
        if (item->objectName() == name && item->isVisible())
            return item;
    }
    return nullptr;
}

// How far the colours of a column of pixels spread, over their three channels.
int spreadDown(const QImage& image, int x, int top, int bottom)
{
    // The extremes start reversed so that the first pixel sets both. Both end rows are included,
    // and top must not lie below bottom.
    int low[3] = {255, 255, 255}, high[3] = {0, 0, 0};
    for (int y = top; y <= bottom; ++y) {
        const QColor c = image.pixelColor(x, y);
        const int channels[3] = {c.red(), c.green(), c.blue()};
        for (int i = 0; i < 3; ++i) {
            low[i] = std::min(low[i], channels[i]);
            high[i] = std::max(high[i], channels[i]);
        }
    }
    // The widest channel decides: red from 10 to 12 and green from 40 to 47, with blue constant,
    // give 7.
    return std::max({high[0] - low[0], high[1] - low[1], high[2] - low[2]});
}

} // namespace

class TestTitleStrip : public QObject
{
    Q_OBJECT

    std::unique_ptr<TavrelPlayerApp> app;

    QQuickWindow* window() const { return app->playerWindow(); }

    // A Menu is a popup and not a QQuickItem, so it is searched for among the window's QObject
    // children; descendants() would not meet it. Submenus are found the same way.
    QObject* menu(const QString& title) const
    {
        for (QObject* object : window()->findChildren<QObject*>()) {
            if (object->inherits("QQuickMenu") && object->property("title").toString() == title)
                return object;
        }
        return nullptr;
    }

    QQuickItem* menuTitle(const QString& title) const
    {
        for (QQuickItem* item : window()->findChildren<QQuickItem*>()) {
            if (item->inherits("QQuickMenuBarItem") && item->property("text").toString() == title)
                return item;
        }
        return nullptr;
    }

    // Asks the menu by index, which gives the items in menu order. Separators are dropped because
    // they are not QQuickMenuItem, while the entry of a submenu is one and stays.
    static QList<QQuickItem*> menuItems(QObject* menu)
    {
        QList<QQuickItem*> items;
        for (int i = 0; i < menu->property("count").toInt(); ++i) {
            QQuickItem* item = nullptr;
            QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, i));
            if (item && item->inherits("QQuickMenuItem"))
                items.append(item);
        }
        return items;
    }

    // "opened" turns true only once the enter transition is over. Tests for closing read "visible"
    // instead, which stays true until the exit transition is over.
    static bool isOpen(QObject* popup) { return popup && popup->property("opened").toBool(); }

    // Open, and its items laid out where a click finds them.
    bool shown(QObject* popup)
    {
        return QTest::qWaitFor([&] { return isOpen(popup); }) && QQuickTest::qWaitForPolish(window());
    }

    void click(QQuickItem* item)
    {
        QVERIFY(item);
        // mouseClick() wants window coordinates, which scene coordinates are, so the item must
        // already be laid out when this is computed.
        const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, centre);
    }

    void launch()
    {
        app = std::make_unique<TavrelPlayerApp>();
        QVERIFY(app->start());
        // The fixed size gives the geometry checks known numbers, such as a strip 960 - 280 = 680
        // wide.
        window()->setGeometry(0, 0, 960, 540);
        window()->requestActivate();
        // Key events such as Escape depend on the window having focus, so no test goes on before
        // it is active.
        QVERIFY(QTest::qWaitForWindowActive(window()));
    }

private Q_SLOTS:
    void cleanup() { app.reset(); }

    // Every item shows its title and shortcut whole, inside the menu, the two
    // apart from each other.
    void menuItemsAreDrawnInFull_data()
    {
        QTest::addColumn<QString>("menuTitle");
        QTest::addColumn<QStringList>("expected");
        // Each entry is the item's visible texts joined by a bar. "Open Recent" has no shortcut,
        // hence no bar.
        QTest::newRow("File") << "File"
                              << QStringList{"Open...|Ctrl+O", "Open Recent", "Settings...|Ctrl+,", "Quit|Ctrl+Q"};
        QTest::newRow("View") << "View" << QStringList{"Toggle Full Screen|Ctrl+F"};
    }

    void menuItemsAreDrawnInFull()
    {
        QFETCH(QString, menuTitle);
        QFETCH(QStringList, expected);
        launch();
        QObject* popup = menu(menuTitle);
        QVERIFY(popup);
        click(this->menuTitle(menuTitle));
        QVERIFY(shown(popup));
        // The variable names a folder that must exist already, as saving an image does not create
        // one.
        if (qEnvironmentVariableIsSet("TAVREL_SAVE_GRABS")) {
            QTest::qWait(100);
            window()->grabWindow().save(qEnvironmentVariable("TAVREL_SAVE_GRABS") + "/menu-" + menuTitle + ".png");
        }

        QStringList drawn;
        for (QQuickItem* item : menuItems(popup)) {
            QStringList texts;
            const QRectF bounds(0, 0, item->width(), item->height());
            QRectF previous;
            for (QQuickItem* part : descendants(item)) {
                // Empty or hidden texts are skipped, so an item without a shortcut adds its title
                // alone.
                if (!part->inherits("QQuickText") || !part->isVisible() || part->property("text").toString().isEmpty())
                    continue;
                const QString text = part->property("text").toString();
                QVERIFY2(!part->property("truncated").toBool(), qPrintable(text));
                QVERIFY2(part->width() >= part->implicitWidth(), qPrintable(text));
                // The box takes the text's natural width, not the width it was laid out with, so
                // spare room in a wide label does not count as an overlap.
                const QRectF box = part->mapRectToItem(item, QRectF(0, 0, part->implicitWidth(), part->height()));
                QVERIFY2(bounds.contains(box), qPrintable(text));
                // For the first text the previous box is still empty, and an empty rectangle
                // intersects nothing.
                QVERIFY2(!box.intersects(previous), qPrintable(text));
                previous = box;
                texts.append(text);
            }
            drawn.append(texts.join(QLatin1Char('|')));
        }
        QCOMPARE(drawn, expected);
    }

    // The strip's shade lies over the player area alone: the side panel's
    // tabs beside it are drawn flat from top to bottom.
    void theShadeLiesOverThePlayerAreaOnly()
    {
        launch();
        // The pattern matches any non-empty warning. It is set after launch(), so warnings from
        // startup do not fail the test.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        window()->findChild<PlayerViewModel*>()->setSidebarTab(PlayerViewModel::Playlist);
        QQuickItem* root = window()->contentItem();
        // The slot is looked up again on each poll, because it may not be shown yet when the wait
        // begins.
        QVERIFY(QTest::qWaitFor([&] {
            QQuickItem* slot = findShown(root, QStringLiteral("sidePanelSlot"));
            return slot && slot->width() == 280;
        }));
        QTest::qWait(50);
        const QImage image = window()->grabWindow();
        QQuickItem* panel = findShown(root, QStringLiteral("sidePanel"));
        QQuickItem* tab = findShown(root, QStringLiteral("tabButtonPlaylist"));
        QVERIFY(panel && tab);
        // Scene coordinates index the grabbed image directly below, which holds at a device pixel
        // ratio of 1.
        const QRect fill = tab->mapRectToScene(QRectF(0, 0, tab->width(), tab->height())).toRect();
        // A tab that began lower would miss the rows the shade could reach, and its flat colour
        // would prove nothing.
        QVERIFY(fill.top() < 28);
        // Down the chosen tab's fill, left of its label, across the strip's height.
        QVERIFY2(spreadDown(image, fill.left() + 6, fill.top() + 5, fill.bottom() - 5) <= 3,
                 qPrintable(QString::number(spreadDown(image, fill.left() + 6, fill.top() + 5, fill.bottom() - 5))));
        // Down the panel's own background at its leading edge.
        const int edge = qRound(panel->mapToScene(QPointF(0, 0)).x()) + 2;
        // Samples two pixels inside the panel's left side, from the window's top row down to row
        // 40. A spread of 3 out of 255 still counts as flat.
        QVERIFY2(spreadDown(image, edge, 0, 40) <= 3, qPrintable(QString::number(spreadDown(image, edge, 0, 40))));

        QQuickItem* strip = findShown(root, QStringLiteral("titleStrip"));
        QVERIFY(strip);
        QCOMPARE(strip->width(), window()->width() - 280.0);
    }

    // Guards against the click after Escape being spent on closing or refocusing: one click each
    // time must be enough to open the next menu.
    void afterEscapeOneClickOpensAnotherMenu()
    {
        launch();
        QObject* file = menu(QStringLiteral("File"));
        QObject* view = menu(QStringLiteral("View"));
        click(menuTitle(QStringLiteral("File")));
        QVERIFY(shown(file));
        QTest::keyClick(window(), Qt::Key_Escape);
        QTRY_VERIFY(!file->property("visible").toBool());

        click(menuTitle(QStringLiteral("View")));
        QVERIFY(shown(view));
        QVERIFY(!file->property("visible").toBool());
        QTest::keyClick(window(), Qt::Key_Escape);
        QTRY_VERIFY(!view->property("visible").toBool());

        // And back again; a click on the open menu's title closes it.
        click(menuTitle(QStringLiteral("File")));
        QVERIFY(shown(file));
        click(menuTitle(QStringLiteral("File")));
        QTRY_VERIFY(!file->property("visible").toBool());
    }

    void openRecentWarnsNothing_data()
    {
        QTest::addColumn<int>("records");
        QTest::addColumn<QStringList>("titles");
        // With no history the submenu still holds one entry, a disabled placeholder.
        QTest::newRow("no history") << 0 << QStringList{"No Recent Files"};
        QTest::newRow("three files") << 3 << QStringList{"Clip 2", "Clip 1", "Clip 0"};
    }

    void openRecentWarnsNothing()
    {
        QFETCH(int, records);
        QFETCH(QStringList, titles);
        launch();
        PlaybackEngine* engine = app->delegate()->engine();
        for (int i = 0; i < records; ++i) {
            engine->history()->recordPosition(QUrl::fromLocalFile(QStringLiteral("/v/clip%1.mkv").arg(i)),
                                              QStringLiteral("Clip %1").arg(i), 100, 1000);
            // Each record is made at least 2 ms after the one before; the expected titles run from
            // the last recorded to the first.
            QTest::qWait(2);
        }
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));

        QObject* file = menu(QStringLiteral("File"));
        QObject* recent = menu(QStringLiteral("Open Recent"));
        QVERIFY(recent);
        // Opened twice: each opening builds the items afresh.
        for (int round = 0; round < 2; ++round) {
            click(menuTitle(QStringLiteral("File")));
            QVERIFY(shown(file));
            QQuickItem* entry = nullptr;
            // Looked up anew in each round. If nothing matches, entry stays null and click() fails
            // the test.
            for (QQuickItem* item : menuItems(file)) {
                if (item->property("text").toString() == QLatin1String("Open Recent"))
                    entry = item;
            }
            click(entry);
            QVERIFY(shown(recent));
            // This list hides the shown() helper for the rest of the loop body, so calls to the
            // helper have to come before it.
            QStringList shown;
            for (QQuickItem* item : menuItems(recent)) {
                QVERIFY(item->isVisible());
                shown.append(item->property("text").toString());
            }
            QCOMPARE(shown, titles);
            QCOMPARE(menuItems(recent).constFirst()->isEnabled(), records > 0);
            // Escape closes one menu at a time.
            QTest::keyClick(window(), Qt::Key_Escape);
            QTRY_VERIFY(!recent->property("visible").toBool());
            // The first Escape must close the submenu alone; the parent menu still has to be fully
            // open here.
            QVERIFY(isOpen(file));
            QTest::keyClick(window(), Qt::Key_Escape);
            QTRY_VERIFY(!file->property("visible").toBool());
        }

        // An entry opens its file; the disabled one does nothing.
        click(menuTitle(QStringLiteral("File")));
        QVERIFY(shown(file));
        for (QQuickItem* item : menuItems(file)) {
            if (item->property("text").toString() == QLatin1String("Open Recent"))
                click(item);
        }
        QVERIFY(shown(recent));
        click(menuItems(recent).constFirst());
        // The first entry is the newest: three records give clip2.mkv. Without records the click
        // lands on the disabled placeholder and the URL stays empty.
        const QUrl expected = records > 0 ? QUrl::fromLocalFile(QStringLiteral("/v/clip2.mkv")) : QUrl();
        QTRY_COMPARE(engine->currentURL(), expected);
    }
};

TAVREL_GUI_TEST_MAIN(TestTitleStrip)
#include "tst_TitleStrip.moc"
