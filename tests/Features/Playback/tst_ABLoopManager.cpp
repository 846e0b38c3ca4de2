/*
 * Checks an A-B loop, which holds two optional positions in seconds or none and answers, for a
 * given position, where playback should jump to. The setters and clearLoop write the points,
 * shouldLoop reads them, and each point has its own change signal.
 */
#include <cmath>
#include <limits>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QtTest>

#include "Features/Playback/ABLoopManager.h"
#include "support/TestSupport.h"

using Point = std::optional<double>;
// Lets optional numbers stand in test data columns, where an empty one means a point that is not
// set or no jump.
Q_DECLARE_METATYPE(Point)

class TestABLoopManager : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void shouldLoopAnswersPointAFromPointBOn_data()
    {
        QTest::addColumn<Point>("a");
        QTest::addColumn<Point>("b");
        QTest::addColumn<double>("position");
        QTest::addColumn<Point>("answer");
        const Point none;
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("just before B") << Point(10) << Point(20) << 19.99 << none;
        // Reaching B is enough: with A at 10 and B at 20, 20.0 answers 10, while 19.99 answers
        // nothing.
        QTest::newRow("exactly at B") << Point(10) << Point(20) << 20.0 << Point(10);
        QTest::newRow("past B") << Point(10) << Point(20) << 25.0 << Point(10);
        QTest::newRow("before A") << Point(10) << Point(20) << 3.0 << none;
        // Comparisons with NaN are false, so it does not count as having reached B.
        QTest::newRow("not a number") << Point(10) << Point(20) << nan << none;
        QTest::newRow("A only, far on") << Point(10) << none << 1e9 << none;
        QTest::newRow("no points") << none << none << 25.0 << none;
        QTest::newRow("B only") << none << Point(20) << 25.0 << none;
        QTest::newRow("infinite position") << Point(10) << Point(20) << std::numeric_limits<double>::infinity()
                                           << Point(10);
    }
    void shouldLoopAnswersPointAFromPointBOn()
    {
        QFETCH(Point, a);
        QFETCH(Point, b);
        QFETCH(double, position);
        QFETCH(Point, answer);
        ABLoopManager loop;
        loop.setPointA(a);
        loop.setPointB(b);
        QCOMPARE(loop.shouldLoop(position), answer);
    }

    void writesNotifyOnlyOnAChange()
    {
        ABLoopManager loop;
        QSignalSpy a(&loop, &ABLoopManager::pointAChanged);
        QSignalSpy b(&loop, &ABLoopManager::pointBChanged);
        loop.clearLoop();
        QCOMPARE(a.count() + b.count(), 0);

        loop.setPointA(10.0);
        loop.setPointA(10.0);
        QCOMPARE(a.count(), 1);
        loop.setPointB(20.0);
        QCOMPARE(b.count(), 1);
        loop.setPointA(12.0);
        QCOMPARE(a.count(), 2);
        // A NaN never equals anything.
        loop.setPointA(std::numeric_limits<double>::quiet_NaN());
        // The second NaN differs from the one already stored, so both writes count and A goes from
        // 2 to 4.
        loop.setPointA(std::numeric_limits<double>::quiet_NaN());
        QCOMPARE(a.count(), 4);

        loop.clearLoop();
        QVERIFY(!loop.pointA());
        QVERIFY(!loop.pointB());
        // Clearing notifies once for each point that was set: A goes from 4 to 5, B from 1 to 2.
        // The second clearing finds both empty and stays silent.
        QCOMPARE(a.count(), 5);
        QCOMPARE(b.count(), 2);
        loop.clearLoop();
        QCOMPARE(a.count(), 5);
        QCOMPARE(b.count(), 2);
    }

    void viewsReadUnsetPointsAsUndefined()
    {
        ABLoopManager loop;
        // An unset point gives an invalid QVariant, not 0, which would be a real position.
        QVERIFY(!loop.property("pointA").isValid());
        loop.setPointA(12.5);
        QCOMPARE(loop.property("pointA").toDouble(), 12.5);
        QVERIFY(!loop.property("pointB").isValid());
    }
};

TAVREL_TEST_MAIN(TestABLoopManager, QCoreApplication)
#include "tst_ABLoopManager.moc"
