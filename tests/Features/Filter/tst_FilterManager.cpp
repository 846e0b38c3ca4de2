/*
 * Checks a list of five picture filters: its starting content, changes made by position, a full
 * reset, and how a single value is held in range. Changes go in through setEnabled and
 * setParameterValue, are read back from filters(), and are counted by a spy on filtersChanged. The
 * tests that change a manager build their own, so no state passes between them. The range test
 * needs no manager object, since it takes its parameter from the static default list.
 */
#include <cmath>
#include <limits>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QtTest>

#include "Features/Filter/FilterManager.h"
#include "support/TestSupport.h"

class TestFilterManager : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aNewManagerListsTheFiveFiltersOff()
    {
        struct Row
        {
            const char *id, *name, *parameterId, *parameterName;
            float value, minValue, maxValue;
        };
        // The order of the rows matters: the loop compares by position, indexOf must return that
        // same position, and the other tests address the filters by number (1 is contrast, 3 is
        // sharpen, 4 is deband).
        const Row expected[] = {
            {"brightness", "Brightness", "value", "Brightness", 0, -1, 1},
            {"contrast", "Contrast", "value", "Contrast", 1, 0, 3},
            {"saturation", "Saturation", "value", "Saturation", 1, 0, 3},
            {"sharpen", "Sharpen", "amount", "Amount", 0, 0, 2},
            {"deband", "Deband", "threshold", "Threshold", 48, 0, 128},
        };
        FilterManager manager;
        const QList<StandardFilter>& filters = manager.filters();
        QCOMPARE(filters.size(), 5);
        for (int i = 0; i < 5; ++i) {
            const StandardFilter& f = filters.at(i);
            QCOMPARE(f.id, QLatin1String(expected[i].id));
            QCOMPARE(f.name, QLatin1String(expected[i].name));
            QVERIFY(!f.isEnabled);
            QCOMPARE(f.parameters.size(), 1);
            const FilterParameter& p = f.parameters.first();
            QCOMPARE(p.id, QLatin1String(expected[i].parameterId));
            QCOMPARE(p.name, QLatin1String(expected[i].parameterName));
            QCOMPARE(p.value, expected[i].value);
            // A fresh filter starts at its default, so the one value column checks both fields.
            QCOMPARE(p.defaultValue, expected[i].value);
            QCOMPARE(p.minValue, expected[i].minValue);
            QCOMPARE(p.maxValue, expected[i].maxValue);
            QCOMPARE(manager.indexOf(f.id), i);
        }
        QCOMPARE(manager.indexOf(QStringLiteral("blur")), -1);

        // The views see the same list through the property.
        const QVariantList rows = manager.property("filters").toList();
        QCOMPARE(rows.size(), 5);
        QCOMPARE(rows.at(3).value<StandardFilter>(), filters.at(3));
    }

    void resetAllTurnsEverythingOffAndNotifiesEachChange()
    {
        FilterManager manager;
        QSignalSpy changes(&manager, &FilterManager::filtersChanged);
        // Contrast at 2.5 and sharpen at 1.2 lie inside their ranges of 0 to 3 and 0 to 2, so
        // neither is cut, and each of the four calls notifies once.
        manager.setEnabled(1, true);
        manager.setParameterValue(1, 0, 2.5f);
        manager.setEnabled(3, true);
        manager.setParameterValue(3, 0, 1.2f);
        QCOMPARE(changes.count(), 4);
        QVERIFY(manager.filters().at(1).isEnabled);
        QCOMPARE(manager.filters().at(3).parameters.first().value, 1.2f);

        changes.clear();
        manager.resetAll();
        QCOMPARE(manager.filters(), FilterManager::defaultFilters());
        // Five switches and five values, one notification each.
        QCOMPARE(changes.count(), 10);

        // An already reset list still notifies.
        changes.clear();
        manager.resetAll();
        QCOMPARE(changes.count(), 10);
    }

    void positionsOutsideTheListChangeNothing()
    {
        FilterManager manager;
        QSignalSpy changes(&manager, &FilterManager::filtersChanged);
        // With five filters, 5 is the first position past the end and -1 lies before the start.
        manager.setEnabled(5, true);
        manager.setEnabled(-1, true);
        // Filter 0 exists but has a single parameter, so here the parameter position is the one
        // out of range.
        manager.setParameterValue(0, 1, 0.5f);
        manager.setParameterValue(7, 0, 0.5f);
        QCOMPARE(changes.count(), 0);
        QCOMPARE(manager.filters(), FilterManager::defaultFilters());
    }

    void aValueIsHeldWithinItsParameter_data()
    {
        QTest::addColumn<float>("value");
        QTest::addColumn<float>("held");
        const float inf = std::numeric_limits<float>::infinity();
        QTest::newRow("inside") << 40.5f << 40.5f;
        QTest::newRow("the lower end") << 0.0f << 0.0f;
        QTest::newRow("below") << -3.0f << 0.0f;
        QTest::newRow("above") << 1e30f << 128.0f;
        // Infinities do not go to the nearer end. Like NaN they fall back to the default of 48,
        // whereas the finite 1e30 is cut to the maximum of 128.
        QTest::newRow("infinite") << inf << 48.0f;
        QTest::newRow("minus infinite") << -inf << 48.0f;
        QTest::newRow("not a number") << std::nanf("") << 48.0f;
    }
    void aValueIsHeldWithinItsParameter()
    {
        QFETCH(float, value);
        QFETCH(float, held);
        // Position 4 is deband, whose range of 0 to 128 and default of 48 give the expected
        // numbers in the rows.
        const FilterParameter threshold = FilterManager::defaultFilters().at(4).parameters.first();
        QCOMPARE(threshold.clamped(value), held);
    }
};

TAVREL_TEST_MAIN(TestFilterManager, QCoreApplication)
#include "tst_FilterManager.moc"
