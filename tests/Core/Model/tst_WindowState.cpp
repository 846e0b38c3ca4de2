/*
 * Checks that WindowState writes its frame to UserDefaults and gives it back only if it is
 * complete, of a sensible size and reachable on the given screens. Tests put a dictionary under
 * the frame key, or let saveFrame do so, and then ask a WindowState to load it; a rejected frame
 * comes back as an empty optional. The defaults are shared by the whole process, so the key is
 * cleared before every test and row.
 */
#include <cmath>
#include <limits>

#include <QtTest>

#include "Core/Model/WindowState.h"
#include "Platform/UserDefaults.h"
#include "support/TestSupport.h"

// Qt Test needs the type declared to Qt's meta-type system before it can be a table column, and
// the macro has to stand outside any namespace.
Q_DECLARE_METATYPE(std::optional<QRectF>)

namespace {

// A 1920x1080 screen with a 1280x1024 one to its right.
const QList<QRectF> kScreens{QRectF(0, 0, 1920, 1080), QRectF(1920, 0, 1280, 1024)};

// The parts are QVariant rather than double so that a row can also store a word, an empty string
// or a number that is not finite.
QVariantMap frame(QVariant x, QVariant y, QVariant w, QVariant h)
{
    return {{QStringLiteral("x"), x}, {QStringLiteral("y"), y}, {QStringLiteral("w"), w}, {QStringLiteral("h"), h}};
}

} // namespace

class TestWindowState : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each row as well as each test. The "nothing stored" row depends on it, because
    // loadSavedFrame() writes nothing for an empty map and would otherwise read an earlier frame.
    void init() { UserDefaults::standard().remove(QLatin1String(WindowState::kFrameKey)); }

    void saveFrameStoresTheFourNumbersAndLoadReadsThemBack()
    {
        WindowState state;
        // The key is spelt out because frames saved under it would no longer be found if it
        // changed.
        QCOMPARE(state.frameKey(), QStringLiteral("TavrelPlayer.WindowFrame"));
        state.saveFrame(QRectF(100.5, 120, 800, 450));
        QCOMPARE(state.windowFrame(), QRectF(100.5, 120, 800, 450));

        UserDefaults::standard().reload();
        const auto stored = UserDefaults::standard().dictionary(state.frameKey());
        QVERIFY(stored);
        // QVariantMap keeps its keys sorted, hence this order rather than x, y, w, h.
        QCOMPARE(stored->keys(), (QStringList{"h", "w", "x", "y"}));
        QCOMPARE(parseDefaultsNumber(stored->value("x")), std::optional<double>(100.5));
        QCOMPARE(parseDefaultsNumber(stored->value("h")), std::optional<double>(450));

        // A second object has not seen the saveFrame() call, so the frame it returns must come
        // from the defaults and not from the first object's memory.
        WindowState nextLaunch;
        QCOMPARE(nextLaunch.loadSavedFrame(kScreens), std::optional<QRectF>(QRectF(100.5, 120, 800, 450)));
    }

    void savingReplacesTheWholeDictionary()
    {
        // The extra key shows the difference between replacing and merging: a merge would update
        // the four numbers and leave it behind.
        UserDefaults::standard().setDictionary(QLatin1String(WindowState::kFrameKey),
                                               {{"x", 1}, {"y", 2}, {"w", 900}, {"h", 500}, {"extra", 7}});
        WindowState state;
        state.saveFrame(QRectF(10, 20, 640, 360));
        const auto stored = UserDefaults::standard().dictionary(state.frameKey());
        QVERIFY(stored);
        QVERIFY(!stored->contains("extra"));
    }

    void loadSavedFrame_data()
    {
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<std::optional<QRectF>>("expected");
        const std::optional<QRectF> none;
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();

        QTest::newRow("nothing stored") << QVariantMap{} << none;
        QTest::newRow("complete") << frame(100, 80, 960, 540) << std::optional<QRectF>(QRectF(100, 80, 960, 540));
        QTest::newRow("other keys ignored")
            << QVariantMap{{"x", 5}, {"y", 6}, {"w", 700}, {"h", 400}, {"z", "junk"}}
            << std::optional<QRectF>(QRectF(5, 6, 700, 400));
        QTest::newRow("missing h") << QVariantMap{{"x", 5}, {"y", 6}, {"w", 700}} << none;
        QTest::newRow("x is a word") << frame("left", 6, 700, 400) << none;
        // An empty string must not pass as 0, since the frame 5,0 700x400 would be accepted.
        QTest::newRow("empty y") << frame(5, "", 700, 400) << none;
        QTest::newRow("width not finite") << frame(5, 6, nan, 400) << none;
        QTest::newRow("x infinite") << frame(inf, 6, 700, 400) << none;
        QTest::newRow("height infinite") << frame(5, 6, 700, "inf") << none;
        // The smallest size is 480x270, both included; this row and the next each miss it by one
        // pixel in one direction.
        QTest::newRow("narrower than the minimum") << frame(5, 6, 479, 400) << none;
        QTest::newRow("lower than the minimum") << frame(5, 6, 700, 269) << none;
        // The frame is not normalized first: turned round it would be 100,150 800x450, which fits
        // the first screen.
        QTest::newRow("negative size") << frame(900, 600, -800, -450) << none;
        QTest::newRow("exactly the minimum") << frame(5, 6, 480, 270) << std::optional<QRectF>(QRectF(5, 6, 480, 270));
        // The screens together span 1920 + 1280 = 3200 by 1080. The title strip is well placed
        // here and in the next row, so the size alone rejects them.
        QTest::newRow("wider than the screens together") << frame(0, 0, 3201, 600) << none;
        QTest::newRow("higher than the screens") << frame(0, 0, 800, 1081) << none;
        QTest::newRow("off every screen") << frame(4000, 100, 800, 450) << none;
        QTest::newRow("above every screen") << frame(100, -900, 800, 450) << none;
        QTest::newRow("on the second screen")
            << frame(2100, 100, 800, 450) << std::optional<QRectF>(QRectF(2100, 100, 800, 450));
        // The strip has 420 px on the first screen and 580 on the second, and either would be
        // enough.
        QTest::newRow("across both screens")
            << frame(1500, 100, 1000, 600) << std::optional<QRectF>(QRectF(1500, 100, 1000, 600));
        QTest::newRow("partly off the screen")
            << frame(-300, 200, 800, 450) << std::optional<QRectF>(QRectF(-300, 200, 800, 450));
        // The title strip (the top 28 px) must lie on one screen over at least 100 px.
        QTest::newRow("partly off the screen, title strip above it") << frame(-300, -100, 800, 450) << none;
        // The strip covers y 1060 to 1088, past the bottom of both screens, and only 20 px of the
        // window's width lie on the first.
        QTest::newRow("only a corner on the screen") << frame(1900, 1060, 800, 450) << none;
        // The strip must fit in its full height: one missing pixel row is enough to reject the
        // frame.
        QTest::newRow("title strip cut by the top edge") << frame(100, -1, 800, 450) << none;
        QTest::newRow("title strip at the top edge")
            << frame(100, 0, 800, 450) << std::optional<QRectF>(QRectF(100, 0, 800, 450));
        // 1053 + 28 is 1081, one more than the screen's height; the next row ends exactly at 1080.
        QTest::newRow("title strip cut by the bottom edge") << frame(100, 1053, 800, 450) << none;
        QTest::newRow("title strip just above the bottom edge")
            << frame(100, 1052, 800, 450) << std::optional<QRectF>(QRectF(100, 1052, 800, 450));
        // The right edge is at -700 + 800 = 100, so exactly 100 px remain visible.
        QTest::newRow("100 px of the strip at the left")
            << frame(-700, 100, 800, 450) << std::optional<QRectF>(QRectF(-700, 100, 800, 450));
        QTest::newRow("99 px of the strip at the left") << frame(-701, 100, 800, 450) << none;
        // The second screen ends at 3200, which leaves 3200 - 3100 = 100 px.
        QTest::newRow("100 px of the strip at the right of the second screen")
            << frame(3100, 100, 800, 450) << std::optional<QRectF>(QRectF(3100, 100, 800, 450));
        QTest::newRow("99 px of the strip at the right of the second screen") << frame(3101, 100, 800, 450) << none;
        // The strip ends at 1028, below the second screen's 1024, and the window starts too far
        // right to touch the first screen, where that height would fit.
        QTest::newRow("strip below the shorter second screen") << frame(2100, 1000, 800, 450) << none;
        QTest::newRow("strip on the first screen beside the shorter second")
            << frame(1500, 1040, 800, 450) << std::optional<QRectF>(QRectF(1500, 1040, 800, 450));
    }

    void loadSavedFrame()
    {
        QFETCH(QVariantMap, stored);
        QFETCH(std::optional<QRectF>, expected);
        if (!stored.isEmpty())
            UserDefaults::standard().setDictionary(QLatin1String(WindowState::kFrameKey), stored);
        // Reloading before the WindowState is made lets it read the values as storage returns
        // them, not as the test put them in.
        UserDefaults::standard().reload();
        WindowState state;
        QCOMPARE(state.loadSavedFrame(kScreens), expected);
    }

    void noScreenAcceptsNoFrame()
    {
        // With kScreens this frame would be accepted, so only the empty screen list can be the
        // reason for the refusal.
        UserDefaults::standard().setDictionary(QLatin1String(WindowState::kFrameKey), frame(0, 0, 800, 450));
        WindowState state;
        QCOMPARE(state.loadSavedFrame({}), std::optional<QRectF>());
    }
};

// The application and organization names are set before the test object runs, so no test slot
// reaches UserDefaults without them.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    testsupport::initTestProcess();
    QCoreApplication::setApplicationName(QStringLiteral("TavrelPlayer"));
    QCoreApplication::setOrganizationName(QStringLiteral("TavrelPlayer"));
    TestWindowState tc;
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_WindowState.moc"
