/*
 * Pins down the pure functions that turn playback values into what the controls show: time, rate
 * and volume texts, icon names, slider fractions and preview sizes. Nearly all tests are tables
 * whose rows sit on limits, rounding ties and unusable input such as NaN or infinity. No engine or
 * window is involved, so a failing row points straight at one function.
 */
#include <cmath>
#include <limits>

#include <QCoreApplication>
#include <QtTest>

#include "UI/Components/ControlMath.h"
#include "UI/Components/TimeLabel.h"
#include "support/TestSupport.h"

using namespace controlmath;

namespace {
constexpr double kInf = std::numeric_limits<double>::infinity();
}

class TestControlMath : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void timeTexts_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "00:00";
        QTest::newRow("59.99 is cut, not rounded") << 59.99 << "00:59";
        // Times below zero, minus infinity included, show as zero; there is no minus sign.
        QTest::newRow("negative") << -5.0 << "00:00";
        QTest::newRow("minus infinity") << -kInf << "00:00";
        QTest::newRow("61") << 61.0 << "01:01";
        QTest::newRow("3599.9") << 3599.9 << "59:59";
        // The hour field appears only from 3600 seconds on and is not padded, whereas minutes and
        // seconds keep two digits.
        QTest::newRow("3600") << 3600.0 << "1:00:00";
        QTest::newRow("ten hours") << 36000.0 << "10:00:00";
        QTest::newRow("25 h 1 min 1 s") << 90061.0 << "25:01:01";
        // Both values lie above the largest signed 64-bit integer, about 9.22e18, so they must end
        // at the same limit. The expected text comes from formatTime() itself: the row checks that
        // the two agree, not what the text is.
        QTest::newRow("beyond 64 bits") << 1e300 << formatTime(9.3e18);
    }
    void timeTexts()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(formatTime(seconds), text);
    }

    void seekValueJoinsBothTimes()
    {
        // Each time is formatted by its own length: 75 s is 1 min 15 s and gets no hour field,
        // though the total of 3725 s, 1 h 2 min 5 s, has one.
        QCOMPARE(seekValueText(75, 3725), QStringLiteral("01:15 of 1:02:05"));
        QCOMPARE(seekValueText(std::nan(""), 0), QStringLiteral("00:00 of 00:00"));
    }

    void rateTextsAlongTheCycle_data()
    {
        QTest::addColumn<float>("rate");
        QTest::addColumn<QString>("text");
        QTest::newRow("0.25") << 0.25f << "0.25x";
        QTest::newRow("0.5") << 0.5f << "0.5x";
        QTest::newRow("0.75") << 0.75f << "0.75x";
        // 1.25 is exact in binary and so a true tie, which goes to the even digit 2. The rows fit
        // two significant digits, which is why 0.25 and 0.75 keep both decimals.
        QTest::newRow("1.25 rounds to even") << 1.25f << "1.2x";
        QTest::newRow("1.5") << 1.5f << "1.5x";
        QTest::newRow("2") << 2.0f << "2x";
        QTest::newRow("3") << 3.0f << "3x";
        QTest::newRow("4") << 4.0f << "4x";
    }
    void rateTextsAlongTheCycle()
    {
        QFETCH(float, rate);
        QFETCH(QString, text);
        QCOMPARE(rateText(rate), text);
    }

    void volumeIconsByLevel_data()
    {
        QTest::addColumn<float>("volume");
        QTest::addColumn<bool>("muted");
        QTest::addColumn<QString>("icon");
        // Muting wins over the level, and a volume of zero looks the same as muted.
        QTest::newRow("muted at 0.8") << 0.8f << true << "speaker.slash.fill";
        QTest::newRow("zero") << 0.0f << false << "speaker.slash.fill";
        QTest::newRow("0.329") << 0.329f << false << "speaker.wave.1.fill";
        // The limits belong to the louder icon: 0.33 already has two waves and 0.66 three.
        QTest::newRow("0.33") << 0.33f << false << "speaker.wave.2.fill";
        QTest::newRow("0.659") << 0.659f << false << "speaker.wave.2.fill";
        QTest::newRow("0.66") << 0.66f << false << "speaker.wave.3.fill";
        QTest::newRow("1") << 1.0f << false << "speaker.wave.3.fill";
    }
    void volumeIconsByLevel()
    {
        QFETCH(float, volume);
        QFETCH(bool, muted);
        QFETCH(QString, icon);
        QCOMPARE(volumeIcon(volume, muted), icon);
    }

    void volumeValueIsTheWholePercentInSinglePrecision_data()
    {
        QTest::addColumn<float>("volume");
        QTest::addColumn<QString>("text");
        QTest::newRow("0.755") << 0.755f << "Volume 75%";
        // As a float, 0.95 is slightly less than 0.95. Multiplied by 100 in double precision it
        // gives 94.999999, which would be cut to 94; in single precision the product rounds to 95
        // first. The 0.755 row shows that the fraction is then cut, not rounded up to 76.
        QTest::newRow("0.95") << 0.95f << "Volume 95%";
        QTest::newRow("0.8") << 0.8f << "Volume 80%";
        // NaN has to be caught before the conversion to an integer, which is undefined for it in
        // C++.
        QTest::newRow("not a number") << std::numeric_limits<float>::quiet_NaN() << "Volume 0%";
    }
    void volumeValueIsTheWholePercentInSinglePrecision()
    {
        QFETCH(float, volume);
        QFETCH(QString, text);
        QCOMPARE(volumeValueText(volume), text);
    }

    void pointerFractions_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("fraction");
        QTest::newRow("middle") << 35.0 << 70.0 << 0.5;
        QTest::newRow("left of the control") << -10.0 << 70.0 << 0.0;
        QTest::newRow("right of the control") << 90.0 << 70.0 << 1.0;
        QTest::newRow("zero width at 0") << 0.0 << 0.0 << 0.0;
        // Dividing by a zero width gives infinity here, which clamps to 1, while 0 / 0 in the row
        // above is NaN and counts as 0.
        QTest::newRow("zero width past 0") << 5.0 << 0.0 << 1.0;
        QTest::newRow("not a number") << std::nan("") << 70.0 << 0.0;
    }
    void pointerFractions()
    {
        QFETCH(double, x);
        QFETCH(double, width);
        QFETCH(double, fraction);
        // QCOMPARE allows doubles a tiny relative error, but an expected 0.0 has to be met
        // exactly.
        QCOMPARE(fractionAt(x, width), fraction);
    }

    void usableDurationDropsWhatIsNotFinite()
    {
        QCOMPARE(usableDuration(10), 10.0);
        QCOMPARE(usableDuration(0), 0.0);
        QCOMPARE(usableDuration(-3), 0.0);
        QCOMPARE(usableDuration(std::nan("")), 0.0);
        // Infinity becomes 0 as well, so callers can divide or scale by the result after a single
        // test for zero.
        QCOMPARE(usableDuration(kInf), 0.0);
    }

    void previewCardCentreIsClampedToTheBar_data()
    {
        QTest::addColumn<double>("fraction");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("centre");
        // The centre keeps 120 from either edge. On a bar of 200 the limits cross, 120 at the left
        // and 200 - 120 = 80 at the right, and the right one wins, so both ends give 80.
        QTest::newRow("narrow bar, start") << 0.0 << 200.0 << 80.0;
        QTest::newRow("narrow bar, end") << 1.0 << 200.0 << 80.0;
        QTest::newRow("800 at 50") << 50.0 / 800 << 800.0 << 120.0;
        // The pointer at 790 is past the right limit of 800 - 120 = 680, so the card stops there.
        QTest::newRow("800 at 790") << 790.0 / 800 << 800.0 << 680.0;
        QTest::newRow("800 in the middle") << 0.5 << 800.0 << 400.0;
    }
    void previewCardCentreIsClampedToTheBar()
    {
        QFETCH(double, fraction);
        QFETCH(double, width);
        QFETCH(double, centre);
        QCOMPARE(previewCardCentre(fraction, width), centre);
    }

    void previewImageHeights_data()
    {
        QTest::addColumn<double>("w");
        QTest::addColumn<double>("h");
        QTest::addColumn<double>("height");
        QTest::newRow("16:9") << 1920.0 << 1080.0 << 135.0;
        QTest::newRow("4:3") << 640.0 << 480.0 << 180.0;
        QTest::newRow("2.4:1") << 240.0 << 100.0 << 100.0;
        // At a width of 240 the height would be 240 * 160 / 90, about 427, and is cut to the upper
        // limit of 180.
        QTest::newRow("portrait") << 90.0 << 160.0 << 180.0;
        // Without a width there is no ratio to use, and the result equals that of 16:9; a zero
        // height is merely raised to the lower limit of 100.
        QTest::newRow("zero width") << 0.0 << 100.0 << 135.0;
        QTest::newRow("zero height") << 100.0 << 0.0 << 100.0;
    }
    void previewImageHeights()
    {
        QFETCH(double, w);
        QFETCH(double, h);
        QFETCH(double, height);
        // 240 is the image's width, 100 and 180 the limits of its height: 1920 x 1080 gives 240 *
        // 1080 / 1920 = 135, which lies between them.
        QCOMPARE(previewImageHeight(w, h, 240, 100, 180), height);
    }
};

TAVREL_TEST_MAIN(TestControlMath, QCoreApplication)
#include "tst_ControlMath.moc"
