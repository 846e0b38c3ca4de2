/*
 * Runs the SettingsFormat functions against tables of inputs and expected results. A slot ending
 * in _data fills the rows, and Qt Test then calls the slot of the same name once per row, which
 * fetches the columns by name and compares one result. The edge rows pin down truncation, the
 * limits of whole numbers, and values that are not finite.
 */
#include <cmath>
#include <limits>

#include <QtTest>

#include "UI/Settings/StoredSetting.h"

// The value texts and slider steps of the settings window.
class TestSettingsFormat : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void valueTexts_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        constexpr double inf = std::numeric_limits<double>::infinity();
        const double nan = std::nan("");
        QTest::newRow("percent 1.0") << "percent" << 1.0 << "100%";
        QTest::newRow("percent 0.8") << "percent" << 0.8 << "80%";
        // 0.57 × 100 falls just short of 57 in double precision.
        QTest::newRow("percent 0.57 truncated") << "percent" << 0.57 << "56%";
        QTest::newRow("percent 0") << "percent" << 0.0 << "0%";
        // -0.019 gives -1.9 percent; cutting toward zero leaves -1, where rounding down would give
        // -2.
        QTest::newRow("percent negative toward zero") << "percent" << -0.019 << "-1%";
        QTest::newRow("percent far out of range") << "percent" << 1e30 << "--%";
        QTest::newRow("percent infinite") << "percent" << inf << "--%";
        QTest::newRow("percent not a number") << "percent" << nan << "--%";
        QTest::newRow("seconds 5") << "seconds" << 5.0 << "5s";
        QTest::newRow("seconds 30") << "seconds" << 30.0 << "30s";
        QTest::newRow("seconds truncated") << "seconds" << 9.99 << "9s";
        QTest::newRow("seconds stored beyond the slider") << "seconds" << 50.0 << "50s";
        // The largest double below 2^63. A signed 64-bit number holds -2^63 but not 2^63, so of
        // the next two rows only the positive one shows dashes.
        QTest::newRow("seconds largest whole") << "seconds" << 9223372036854774784.0 << "9223372036854774784s";
        QTest::newRow("seconds 2^63") << "seconds" << 9223372036854775808.0 << "--s";
        QTest::newRow("seconds -2^63") << "seconds" << -9223372036854775808.0 << "-9223372036854775808s";
        QTest::newRow("seconds minus infinite") << "seconds" << -inf << "--s";
        QTest::newRow("decimal 3.0") << "decimal" << 3.0 << "3.0s";
        QTest::newRow("decimal 1.5") << "decimal" << 1.5 << "1.5s";
        // 0.25 is exact in binary, so this is a true tie, and it goes to the even digit.
        QTest::newRow("decimal rounds as C") << "decimal" << 0.25 << "0.2s";
        // Unlike the whole-number texts, this one has no dashes for infinity.
        QTest::newRow("decimal infinite") << "decimal" << inf << "infs";
    }
    void valueTexts()
    {
        QFETCH(QString, format);
        QFETCH(double, value);
        QFETCH(QString, text);
        // Any other format name falls through to the one-decimal text, so a misspelt row would
        // test that function.
        if (format == "percent")
            QCOMPARE(SettingsFormat::percentText(value), text);
        else if (format == "seconds")
            QCOMPARE(SettingsFormat::wholeSecondsText(value), text);
        else
            QCOMPARE(SettingsFormat::oneDecimalText(value), text);
    }

    void sliderSteps_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::addColumn<double>("step");
        QTest::addColumn<double>("snapped");
        QTest::newRow("small step whole") << 9.6 << 1.0 << 30.0 << 1.0 << 10.0;
        QTest::newRow("small step below range") << 0.2 << 1.0 << 30.0 << 1.0 << 1.0;
        // Steps count from the lower end: (17.4 - 10) / 5 = 1.48 rounds to 1, giving 15; 17.6
        // gives 1.52, so 2 and 20.
        QTest::newRow("large step counted from 10") << 17.4 << 10.0 << 120.0 << 5.0 << 15.0;
        QTest::newRow("large step rounds up") << 17.6 << 10.0 << 120.0 << 5.0 << 20.0;
        QTest::newRow("large step top") << 200.0 << 10.0 << 120.0 << 5.0 << 120.0;
        QTest::newRow("delay halves") << 3.3 << 1.0 << 10.0 << 0.5 << 3.5;
        QTest::newRow("duration halves") << 0.6 << 0.5 << 5.0 << 0.5 << 0.5;
        // A step of 0 means no grid: the value is only held within the range.
        QTest::newRow("continuous kept") << 0.57 << 0.3 << 1.0 << 0.0 << 0.57;
        QTest::newRow("continuous clamped") << 1.2 << 0.3 << 1.0 << 0.0 << 1.0;
        // 9.9 / 4 rounds to 2 steps, so 8. The next step, 12, lies outside, and the top itself is
        // not on the grid.
        QTest::newRow("step past the top stays inside") << 9.9 << 0.0 << 10.0 << 4.0 << 8.0;
        QTest::newRow("not a number") << std::nan("") << 1.0 << 30.0 << 1.0 << 1.0;
    }
    void sliderSteps()
    {
        QFETCH(double, value);
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(double, step);
        QFETCH(double, snapped);
        QCOMPARE(SettingsFormat::snapped(value, from, to, step), snapped);
    }
};

QTEST_GUILESS_MAIN(TestSettingsFormat)
#include "tst_SettingsFormat.moc"
