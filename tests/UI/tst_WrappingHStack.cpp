/*
 * Checks the wrapping row layout at two levels. The table feeds child sizes and a width to the
 * static arrange() and compares positions and total size, with no item involved. The last test
 * gives a real item the numbers of the "wrap onto a second row" case and expects the same result
 * on its children and its implicit size.
 */
#include <limits>

#include <QtTest>

#include "UI/Sidebar/WrappingHStack.h"

using Sizes = QList<QSizeF>;
using Points = QList<QPointF>;

class TestWrappingHStack : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void arrangement_data()
    {
        QTest::addColumn<Sizes>("sizes");
        QTest::addColumn<qreal>("width");
        QTest::addColumn<Points>("positions");
        QTest::addColumn<QSizeF>("size");
        const qreal inf = std::numeric_limits<qreal>::infinity();

        QTest::newRow("no children") << Sizes{} << qreal(100) << Points{} << QSizeF(0, 0);
        // 40 + 4 + 50 = 94 fits in 100, but 94 + 4 + 30 = 128 does not. The third child goes to y
        // = 30 + 4 = 34, and the height is 34 + 10 = 44.
        QTest::newRow("wrap onto a second row")
            << Sizes{{40, 20}, {50, 30}, {30, 10}} << qreal(100)
            << Points{{0, 0}, {44, 0}, {0, 34}} << QSizeF(94, 44);
        QTest::newRow("one child wider than the width stays first")
            << Sizes{{150, 20}} << qreal(100) << Points{{0, 0}} << QSizeF(150, 20);
        // The rows start at 0, 10 + 4 = 14 and 14 + 20 + 4 = 38. The total width is that of the
        // widest row, even beyond the width given.
        QTest::newRow("a wide child after another starts its own row")
            << Sizes{{10, 10}, {150, 20}, {10, 10}} << qreal(100)
            << Points{{0, 0}, {0, 14}, {0, 38}} << QSizeF(150, 48);
        // 30 + 4 + 32 + 4 + 30 = 100, so a row may equal the width; the next case needs 101 and
        // wraps.
        QTest::newRow("children exactly filling the width stay on one row")
            << Sizes{{30, 10}, {32, 10}, {30, 10}} << qreal(100)
            << Points{{0, 0}, {34, 0}, {70, 0}} << QSizeF(100, 10);
        QTest::newRow("one point past the width wraps")
            << Sizes{{30, 10}, {33, 10}, {30, 10}} << qreal(100)
            << Points{{0, 0}, {34, 0}, {0, 14}} << QSizeF(67, 24);
        QTest::newRow("unspecified width keeps one row")
            << Sizes{{40, 20}, {50, 30}, {30, 10}} << inf
            << Points{{0, 0}, {44, 0}, {98, 0}} << QSizeF(128, 30);
        QTest::newRow("a row is as tall as its tallest child, tops aligned")
            << Sizes{{20, 20}, {20, 30}, {90, 5}} << qreal(100)
            << Points{{0, 0}, {24, 0}, {0, 34}} << QSizeF(90, 39);
    }

    void arrangement()
    {
        QFETCH(Sizes, sizes);
        QFETCH(qreal, width);
        QFETCH(Points, positions);
        QFETCH(QSizeF, size);
        // The spacing of 4 applies both between children and between rows.
        const WrappingHStack::LayoutResult result = WrappingHStack::arrange(sizes, width, 4);
        QCOMPARE(result.positions, positions);
        QCOMPARE(result.size, size);
    }

    // The item places its children where the arrangement says and takes its size.
    void itemPlacesItsChildren()
    {
        // The using declaration makes the protected updatePolish() callable from the test.
        struct Probe : WrappingHStack
        {
            using WrappingHStack::updatePolish;
        } stack;
        stack.setSpacing(4);
        stack.setAvailableWidth(100);
        // Declared after the stack, the children are destroyed before it and detach themselves; a
        // parent destroyed first would try to delete them.
        QQuickItem a(&stack), b(&stack), c(&stack);
        a.setImplicitWidth(40);
        a.setImplicitHeight(20);
        b.setImplicitWidth(50);
        b.setImplicitHeight(30);
        c.setImplicitWidth(30);
        c.setImplicitHeight(10);
        // Without a window there is no polish pass; run it directly.
        stack.updatePolish();
        QCOMPARE(b.position(), QPointF(44, 0));
        QCOMPARE(c.position(), QPointF(0, 34));
        QCOMPARE(c.size(), QSizeF(30, 10));
        QCOMPARE(QSizeF(stack.implicitWidth(), stack.implicitHeight()), QSizeF(94, 44));
    }
};

QTEST_MAIN(TestWrappingHStack)
#include "tst_WrappingHStack.moc"
