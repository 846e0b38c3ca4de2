#include <memory>

#include <QAccessible>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

#include "Core/Engine/MPVDecoder.h"
#include "Core/Engine/PlaybackEngine.h"
#include "TavrelPlayerApp/TavrelPlayerApp.h"
#include "UI/Player/PlayerViewModel.h"
#include "support/TestSupport.h"
#include "../Core/Renderer/TestBars.h"

Q_IMPORT_QML_PLUGIN(TavrelPlayerPlugin)

using namespace testsupport;

namespace {

// One element of the tree a screen reader reads.
struct Exposed {
    QString name;
    QAccessible::Role role;
    bool invisible;
    QString path;
};

void walk(QAccessibleInterface* iface, const QString& path, QList<Exposed>& out, int depth = 0)
{
    if (!iface || !iface->isValid() || depth > 64)
        return;
    const QString name = iface->text(QAccessible::Name);
    const QString here = path + QLatin1Char('/')
                         + (iface->object() ? QString::fromLatin1(iface->object()->metaObject()->className())
                                            : QStringLiteral("?"))
                         + (name.isEmpty() ? QString() : QStringLiteral("[%1]").arg(name));
    out.append({name, iface->role(), bool(iface->state().invisible), here});
    for (int i = 0; i < iface->childCount(); ++i)
        walk(iface->child(i), here, out, depth + 1);
}

QList<Exposed> exposedTree(QQuickWindow* window)
{
    QList<Exposed> out;
    walk(QAccessible::queryAccessibleInterface(window), QString(), out);
    return out;
}

QStringList names(const QList<Exposed>& tree)
{
    QStringList list;
    for (const Exposed& e : tree) {
        if (!e.name.isEmpty())
            list << e.name;
    }
    return list;
}

} // namespace

// What the accessibility tree of the player window tells a screen reader.
class TestAccessibility : public QObject
{
    Q_OBJECT

    std::unique_ptr<TavrelPlayerApp> app;

    PlaybackEngine* engine() const { return app->delegate()->engine(); }
    QQuickWindow* window() const { return app->playerWindow(); }

    void launch(const QList<QByteArray>& files)
    {
        app = std::make_unique<TavrelPlayerApp>();
        QVERIFY(app->start(files));
        QVERIFY(QTest::qWaitForWindowExposed(window()));
    }

    // Nothing in the tree is hidden.
    static void verifyOnlyShownItems(const QList<Exposed>& tree)
    {
        QStringList hidden;
        for (const Exposed& e : tree) {
            if (e.invisible)
                hidden << e.path;
        }
        QVERIFY2(hidden.isEmpty(), qPrintable(hidden.join(QLatin1Char('\n'))));
    }

    // The tree as a screen reader that starts now reads it: every control
    // made so far takes its accessible role.
    QList<Exposed> readTree()
    {
        QAccessible::setActive(true);
        return exposedTree(window());
    }

private Q_SLOTS:
    void initTestCase() { MPVDecoder::setOptionOverrides({{"ao", "null"}}); }
    void cleanup() { app.reset(); }

    void whilePlayingOnlyTheShownControlsAreTold()
    {
        launch({QFile::encodeName(fixture("video.mp4"))});
        QVERIFY(waitUntil([&] { return engine()->state() == PlayerState::playing(); }, 10000));
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        QList<Exposed> tree = readTree();
        verifyOnlyShownItems(tree);
        QStringList told = names(tree);
        for (const char* shown : {"Video player", "Seek bar", "Pause", "Mute"})
            QVERIFY2(told.contains(QLatin1String(shown)), qPrintable(told.join(QLatin1String(", "))));
        for (const char* hidden : {"Playback rate 1x", "Bookmarks", "Track selection", "Playlist active",
                                   "Adjustments active", "Image viewer"})
            QVERIFY2(!told.contains(QLatin1String(hidden)), hidden);

        // A button that comes into view is told of from then on.
        engine()->setPlaybackRate(1.5f);
        QVERIFY(waitUntil([&] { return names(readTree()).contains(QStringLiteral("Playback rate 1.5x")); }));
        verifyOnlyShownItems(readTree());

        // Controls faded out with the pointer's stillness go with them.
        QTest::mouseMove(window(), QPoint(400, 300));
        QTest::mouseMove(window(), QPoint(410, 300));
        QVERIFY(waitUntil([&] { return !names(readTree()).contains(QStringLiteral("Pause")); }, 5000));
        tree = readTree();
        verifyOnlyShownItems(tree);
        QVERIFY(names(tree).contains(QStringLiteral("Video player")));
        QVERIFY(!names(tree).contains(QStringLiteral("Seek bar")));
    }

    void theIdleScreenTellsNothingOfTheLayersBehindIt()
    {
        launch({});
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        // The filters tab without media: its controls wait hidden behind the placeholder.
        window()->findChild<PlayerViewModel*>()->setSidebarTab(PlayerViewModel::Filters);
        QQuickItem* slot = window()->findChild<QQuickItem*>(QStringLiteral("sidePanelSlot"));
        QVERIFY(slot);
        QVERIFY(waitUntil([&] { return slot->width() == 280; }));
        const QList<Exposed> tree = readTree();
        verifyOnlyShownItems(tree);
        for (const Exposed& e : tree) {
            QVERIFY2(e.role != QAccessible::CheckBox && e.role != QAccessible::Slider, qPrintable(e.path));
            QVERIFY2(e.role != QAccessible::Indicator && e.role != QAccessible::Animation, qPrintable(e.path));
        }
        const QStringList told = names(tree);
        for (const char* hidden : {"Video player", "Image viewer", "Seek bar", "Pause", "Play"})
            QVERIFY2(!told.contains(QLatin1String(hidden)), hidden);
    }

    // The settings window tells of the chosen tab's controls, not of the
    // pages stacked behind it.
    void theSettingsWindowTellsOfTheChosenTabOnly()
    {
        launch({});
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        QMetaObject::invokeMethod(window(), "showSettings");
        QQuickWindow* settings = app->settingsWindow();
        QVERIFY(QTest::qWaitForWindowExposed(settings));
        QAccessible::setActive(true);
        const QList<Exposed> tree = exposedTree(settings);
        verifyOnlyShownItems(tree);
        int tabs = 0, switches = 0, sliders = 0;
        for (const Exposed& e : tree) {
            tabs += e.role == QAccessible::PageTab;
            switches += e.role == QAccessible::CheckBox;
            sliders += e.role == QAccessible::Slider;
        }
        // The General tab: its three switches below the four tabs; the
        // Playback tab's switch and the sliders of two tabs stay untold.
        QCOMPARE(tabs, 4);
        QCOMPARE(switches, 3);
        QCOMPARE(sliders, 0);
    }
};

TAVREL_GUI_TEST_MAIN(TestAccessibility)
#include "tst_Accessibility.moc"
