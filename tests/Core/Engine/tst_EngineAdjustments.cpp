/*
 * Checks that filters, rotation, audio delay, speed and volume set on the engine arrive in mpv, by
 * reading mpv's properties back and comparing them with the engine's own values and its on-screen
 * messages. All tests share one engine, created in initTestCase with a video playing. Before each
 * test or data row, init resets the filters and then writes unusual values straight into mpv, so
 * that a write that never happens is noticed. As state carries over between tests, those for
 * rotation, rate and volume set their own starting point.
 */
#include <cmath>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QtTest>

#include "Core/Engine/MPVDecoder.h"
#include "Core/Engine/MPVNames.h"
#include "Core/Engine/PlaybackEngine.h"
#include "support/HeadlessMPV.h"
#include "support/MPVReadBack.h"
#include "support/TestSupport.h"

using namespace mpvreadback;
using testsupport::waitUntil;

namespace {

QUrl media(const char* name)
{
    return QUrl::fromLocalFile(testsupport::fixture(QString::fromLatin1(name)));
}

QString osdText(PlaybackEngine& e)
{
    return e.osd()->messageOrEmpty().text();
}

// Lets the tasks queued for after the current work run.
void runQueuedWork()
{
    QCoreApplication::processEvents();
}

} // namespace

class TestEngineAdjustments : public QObject
{
    Q_OBJECT

    // One engine with a playing video for the whole test: the commands act
    // the same in any state, and mpv applies the filters to a real picture.
    std::unique_ptr<PlaybackEngine> m_engine;

    PlaybackEngine& engine() { return *m_engine; }
    // The handle belongs to the decoder, so it may be used only while m_engine is alive.
    mpv_handle* mpv() { return m_engine->decoder()->mpv(); }

    // Non-neutral values in mpv, so that every write of a test shows.
    void disturbMPV()
    {
        // 37 is neither neutral nor expected by a row below, so a property the engine failed to
        // write cannot pass by chance. The same goes for hflip and the threshold of 77.
        for (const char* name : {mpvnames::kBrightness, mpvnames::kContrast, mpvnames::kSaturation}) {
            int64_t v = 37;
            QCOMPARE(mpv_set_property(mpv(), name, MPV_FORMAT_INT64, &v), 0);
        }
        QCOMPARE(mpv_set_property_string(mpv(), mpvnames::kVf, "hflip"), 0);
        QCOMPARE(mpv_set_property_string(mpv(), mpvnames::kDeband, "yes"), 0);
        QCOMPARE(mpv_set_property_string(mpv(), mpvnames::kDebandThreshold, "77"), 0);
    }

private Q_SLOTS:
    void initTestCase()
    {
        testsupport::useHeadlessRealtimeMPV();
        m_engine = std::make_unique<PlaybackEngine>();
        testsupport::waitFor(m_engine->load(media("long.mp4")));
        QCOMPARE(m_engine->state(), PlayerState::playing());
    }

    // Ends the engine and its mpv before the test run returns, rather than whenever the test
    // object is destroyed.
    void cleanupTestCase() { m_engine.reset(); }

    void init()
    {
        // The reset has to come first: the other way round, anything it sends to mpv could wipe
        // out the disturbed values.
        engine().filters()->resetAll();
        disturbMPV();
    }

    // The expected value is text because the properties differ in type; the test converts it to
    // suit each one. Brightness is neutral at 0, contrast and saturation at 1, so 0.5 arrives as
    // 50 for brightness but as -50 for contrast.
    void eachFilterReachesMPV_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<float>("value");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("expected");

        QTest::newRow("brightness on") << "brightness" << true << 0.5f << "brightness" << "50";
        QTest::newRow("brightness at its lower end") << "brightness" << true << -1.0f << "brightness" << "-100";
        QTest::newRow("brightness off") << "brightness" << false << 0.5f << "brightness" << "0";
        QTest::newRow("contrast at its upper end") << "contrast" << true << 3.0f << "contrast" << "100";
        QTest::newRow("contrast at 0.5") << "contrast" << true << 0.5f << "contrast" << "-50";
        QTest::newRow("contrast off") << "contrast" << false << 3.0f << "contrast" << "0";
        QTest::newRow("saturation at 2") << "saturation" << true << 2.0f << "saturation" << "100";
        // The float nearest to 1.29 lies just below it, so taking off 1, multiplying by 100 and
        // cutting the fraction would give 28. The row asks for 29.
        QTest::newRow("saturation at 1.29") << "saturation" << true << 1.29f << "saturation" << "29";
        QTest::newRow("saturation at 0") << "saturation" << true << 0.0f << "saturation" << "-100";
        QTest::newRow("sharpen 0.5") << "sharpen" << true << 0.5f << "vf" << "unsharp:la=0.5";
        // The amount keeps a decimal place even when whole, and 1.25 keeps both of its digits.
        QTest::newRow("sharpen 1") << "sharpen" << true << 1.0f << "vf" << "unsharp:la=1.0";
        QTest::newRow("sharpen 1.25") << "sharpen" << true << 1.25f << "vf" << "unsharp:la=1.25";
        // An enabled filter with amount 0 is left out of the chain altogether, just as a disabled
        // one is.
        QTest::newRow("sharpen 0") << "sharpen" << true << 0.0f << "vf" << "";
        QTest::newRow("sharpen off") << "sharpen" << false << 1.0f << "vf" << "";
        // The threshold is cut to a whole number, not rounded: 48.7 gives 48.
        QTest::newRow("deband on") << "deband" << true << 48.7f << "deband-threshold" << "48";
        QTest::newRow("deband at its upper end") << "deband" << true << 128.0f << "deband-threshold" << "128";
        // With the filter off, the row looks at the switch itself, since no threshold is sent
        // then.
        QTest::newRow("deband off") << "deband" << false << 100.0f << "deband" << "no";
    }
    void eachFilterReachesMPV()
    {
        QFETCH(QString, filter);
        QFETCH(bool, enabled);
        QFETCH(float, value);
        QFETCH(QString, property);
        QFETCH(QString, expected);
        FilterManager& filters = *engine().filters();
        const int index = filters.indexOf(filter);
        // Parameter 0 is the one under test for each filter in the table. Both value and switch
        // are set before the explicit sync, so mpv is read only after the final combination was
        // sent.
        filters.setParameterValue(index, 0, value);
        filters.setEnabled(index, enabled);
        engine().syncFiltersToMPV();

        const QByteArray name = property.toLatin1();
        // An empty chain joins to an empty string, which the rows without a filter expect; a
        // leftover hflip would show up here.
        if (property == QLatin1String("vf")) {
            QCOMPARE(videoFilters(mpv()).join(QLatin1Char(' ')), expected);
        } else if (property == QLatin1String("deband")) {
            // A flag that cannot be read counts as "yes", so a failed read fails the "off" row
            // instead of passing as "no".
            QCOMPARE(flag(mpv(), name).value_or(true) ? QStringLiteral("yes") : QStringLiteral("no"), expected);
        } else if (property == QLatin1String("deband-threshold")) {
            // The threshold matters only while debanding is on, so the switch is checked along
            // with it.
            QCOMPARE(flag(mpv(), mpvnames::kDeband), std::optional(true));
            QCOMPARE(number(mpv(), name), std::optional(expected.toDouble()));
        } else {
            QCOMPARE(int64(mpv(), name), std::optional(expected.toLongLong()));
        }

        // Reset All sends every neutral value, and no threshold.
        filters.resetAll();
        engine().syncFiltersToMPV();
        QCOMPARE(int64(mpv(), mpvnames::kBrightness), std::optional<qint64>(0));
        QCOMPARE(int64(mpv(), mpvnames::kContrast), std::optional<qint64>(0));
        QCOMPARE(int64(mpv(), mpvnames::kSaturation), std::optional<qint64>(0));
        QCOMPARE(videoFilters(mpv()), QStringList());
        QCOMPARE(flag(mpv(), mpvnames::kDeband), std::optional(false));
        // The 77 from disturbMPV must survive unless this row sent a threshold of its own, which
        // only an enabled deband filter does. In the "deband off" row the value 100 stays in the
        // filter and 77 stays in mpv.
        if (filter != QLatin1String("deband") || !enabled)
            QCOMPARE(number(mpv(), mpvnames::kDebandThreshold), std::optional(77.0));
    }

    // Finite values stop at the nearer end of the range: brightness 5 arrives as 100, threshold -5
    // as 0.
    void valuesOutsideTheirRangeReachMPVHeldWithinIt_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<float>("value");
        QTest::addColumn<QString>("property");
        QTest::addColumn<double>("expected");
        QTest::newRow("brightness 5") << "brightness" << 5.0f << "brightness" << 100.0;
        QTest::newRow("contrast -3") << "contrast" << -3.0f << "contrast" << -100.0;
        // NaN has no nearer end; it arrives as the neutral 0.
        QTest::newRow("saturation NaN") << "saturation" << std::nanf("") << "saturation" << 0.0;
        QTest::newRow("threshold 1e30") << "deband" << 1e30f << "deband-threshold" << 128.0;
        // Infinity is not treated as a very large number: 1e30 stops at the upper end of 128, but
        // infinity gives 48.
        QTest::newRow("threshold infinite") << "deband" << INFINITY << "deband-threshold" << 48.0;
        QTest::newRow("threshold -5") << "deband" << -5.0f << "deband-threshold" << 0.0;
    }
    void valuesOutsideTheirRangeReachMPVHeldWithinIt()
    {
        QFETCH(QString, filter);
        QFETCH(float, value);
        QFETCH(QString, property);
        QFETCH(double, expected);
        FilterManager& filters = *engine().filters();
        const int index = filters.indexOf(filter);
        filters.setParameterValue(index, 0, value);
        filters.setEnabled(index, true);
        engine().syncFiltersToMPV();
        // Whole-number properties are read as doubles here too, so one expected column serves all
        // rows.
        QCOMPARE(number(mpv(), property.toLatin1()), std::optional(expected));
    }

    // The engine keeps the remainder with its sign, while mpv gets the same turn as a non-negative
    // angle: 450 is 90 in both, but -90 stays -90 in the engine and becomes -90 + 360 = 270 in
    // mpv.
    void rotationIsKeptModulo360_data()
    {
        QTest::addColumn<qint64>("degrees");
        QTest::addColumn<int>("stored");
        QTest::addColumn<qint64>("inMPV");
        QTest::newRow("90") << qint64(90) << 90 << qint64(90);
        QTest::newRow("450") << qint64(450) << 90 << qint64(90);
        QTest::newRow("360") << qint64(360) << 0 << qint64(0);
        QTest::newRow("270") << qint64(270) << 270 << qint64(270);
        // The same turn from the other side: mpv takes 0...359 only.
        QTest::newRow("-90") << qint64(-90) << -90 << qint64(270);
        // 2^40 leaves 16 when divided by 360. Narrowed to 32 bits before the division it would be
        // 0, so the remainder has to be taken in 64 bits.
        QTest::newRow("far beyond 32 bits") << qint64(1LL << 40) << int((1LL << 40) % 360) << qint64((1LL << 40) % 360);
        QTest::newRow("0") << qint64(0) << 0 << qint64(0);
    }
    void rotationIsKeptModulo360()
    {
        QFETCH(qint64, degrees);
        QFETCH(int, stored);
        QFETCH(qint64, inMPV);
        // No row expects 180, so the comparison below proves that the rotation was written, also
        // for 0 and 360.
        int64_t start = 180;
        mpv_set_property(mpv(), mpvnames::kVideoRotate, MPV_FORMAT_INT64, &start);
        QSignalSpy shown(engine().osd(), &OSDManager::messageShown);
        engine().setRotation(degrees);
        QCOMPARE(engine().videoRotation(), stored);
        QCOMPARE(int64(mpv(), mpvnames::kVideoRotate), std::optional(inMPV));
        QVERIFY(engine().needsFrameRefresh());
        QCOMPARE(osdText(engine()), QStringLiteral("Rotation: %1°").arg(stored));
        // Shown again when nothing changes.
        engine().setRotation(degrees);
        QCOMPARE(shown.count(), 2);
    }

    // An empty message stands for a delay that shows nothing, which is the case for 0.
    void audioDelayIsHeldWithinFiveSeconds_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<double>("sent");
        QTest::addColumn<QString>("message");
        QTest::newRow("0.1") << 0.1 << 0.1 << "Audio delay: +0.10s";
        QTest::newRow("-0.25") << -0.25 << -0.25 << "Audio delay: -0.25s";
        QTest::newRow("5") << 5.0 << 5.0 << "Audio delay: +5.00s";
        QTest::newRow("7.3") << 7.3 << 5.0 << "Audio delay: +5.00s";
        QTest::newRow("-9") << -9.0 << -5.0 << "Audio delay: -5.00s";
        // NaN ends at the lower limit, in the message as well as in mpv.
        QTest::newRow("not a number") << double(NAN) << -5.0 << "Audio delay: -5.00s";
        QTest::newRow("0") << 0.0 << 0.0 << "";
    }
    void audioDelayIsHeldWithinFiveSeconds()
    {
        QFETCH(double, seconds);
        QFETCH(double, sent);
        QFETCH(QString, message);
        double start = 1.5;
        mpv_set_property(mpv(), mpvnames::kAudioDelay, MPV_FORMAT_DOUBLE, &start);
        // The direct write to mpv goes past the decoder, so the decoder is given the same start
        // value. Both can then be seen to keep 1.5 until the queued work runs.
        engine().decoder()->setAudioDelay(start);
        // Gives the row for 0 a message to leave in place; without it, silence could not be told
        // from an empty message.
        engine().osd()->show(OSDMessage::text(QStringLiteral("before")), 1.5);

        engine().setAudioDelay(seconds);
        QCOMPARE(osdText(engine()), message.isEmpty() ? QStringLiteral("before") : message);
        // mpv and the decoder follow after the current work.
        QCOMPARE(engine().decoder()->audioDelay(), 1.5);
        QCOMPARE(number(mpv(), mpvnames::kAudioDelay), std::optional(1.5));
        runQueuedWork();
        QCOMPARE(engine().decoder()->audioDelay(), sent);
        // mpv keeps the delay in single precision.
        QCOMPARE(number(mpv(), mpvnames::kAudioDelay), std::optional(double(float(sent))));
    }

    void quickAudioDelayChangesLeaveTheLastOne()
    {
        // All three calls are made before the event loop runs, so their effects are still pending
        // together; whatever happens to the first two, 2.25 must be what remains.
        for (double d : {0.3, -1.0, 2.25})
            engine().setAudioDelay(d);
        runQueuedWork();
        QCOMPARE(engine().decoder()->audioDelay(), 2.25);
        QCOMPARE(number(mpv(), mpvnames::kAudioDelay), std::optional(double(2.25f)));
        // The engine is shared, so the delay is put back for the tests that follow.
        engine().setAudioDelay(0);
        runQueuedWork();
    }

    // Nine steps from 1 visit each rate once: up to 4, round to 0.25 and back to 1. The labels
    // carry at most two significant digits, so 1.25 appears as "1.2x" while 0.25 keeps both
    // digits.
    void theRateCycleGoesRoundTheTable()
    {
        engine().setPlaybackRate(1.0f);
        const QStringList expected = {"1.2x", "1.5x", "2x", "3x", "4x", "0.25x", "0.5x", "0.75x", "1x"};
        // These rates are exact in binary, so widening them to double for the comparison with mpv
        // changes nothing.
        const float rates[] = {1.25f, 1.5f, 2.0f, 3.0f, 4.0f, 0.25f, 0.5f, 0.75f, 1.0f};
        for (int i = 0; i < expected.size(); ++i) {
            engine().cyclePlaybackRate();
            QCOMPARE(engine().playbackRate(), rates[i]);
            QCOMPARE(osdText(engine()), expected.at(i));
            QCOMPARE(number(mpv(), mpvnames::kSpeed), std::optional(double(rates[i])));
        }
        // A rate set elsewhere goes back to 1.
        engine().setPlaybackRate(1.1f);
        engine().cyclePlaybackRate();
        QCOMPARE(engine().playbackRate(), 1.0f);
        QCOMPARE(number(mpv(), mpvnames::kSpeed), std::optional(1.0));
    }

    // Rounding errors add up over the steps: the fourth gives about 0.79999995 instead of 0.8,
    // which times 100 is just under 80 and is cut to 79%. Reckoned in double or rounded, the last
    // message would differ.
    void volumeStepsAreReckonedInSinglePrecision()
    {
        engine().setVolume(1.0f);
        const QStringList expected = {"Volume: 95%", "Volume: 90%", "Volume: 85%", "Volume: 79%"};
        for (const QString& text : expected) {
            engine().adjustVolume(-0.05f);
            QCOMPARE(osdText(engine()), text);
            // The product is formed in float and only then widened. In double, the volume after
            // the second step would give 89.9999976 rather than the 90 that mpv holds.
            const float percent = engine().volume() * 100.0f;
            QCOMPARE(number(mpv(), mpvnames::kVolume), std::optional(double(percent)));
        }
    }

    void volumeStepsStopAtTheEndsAndStillShow_data()
    {
        QTest::addColumn<float>("from");
        QTest::addColumn<float>("step");
        QTest::addColumn<float>("to");
        QTest::newRow("above full") << 1.0f << 0.05f << 1.0f;
        QTest::newRow("below silent") << 0.03f << -0.05f << 0.0f;
        // A step that is not a number silences the volume instead of leaving it at 0.5.
        QTest::newRow("not a number") << 0.5f << std::nanf("") << 0.0f;
    }
    void volumeStepsStopAtTheEndsAndStillShow()
    {
        QFETCH(float, from);
        QFETCH(float, step);
        QFETCH(float, to);
        engine().setVolume(from);
        QSignalSpy shown(engine().osd(), &OSDManager::messageShown);
        engine().adjustVolume(step);
        QCOMPARE(engine().volume(), to);
        QCOMPARE(shown.count(), 1);
        QCOMPARE(engine().osd()->messageOrEmpty(), OSDMessage::volume(to));
        QCOMPARE(number(mpv(), mpvnames::kVolume), std::optional(double(to * 100.0f)));
        // The volume is already at its end here and does not change, yet the user still gets a
        // message for the key press.
        engine().adjustVolume(step);
        QCOMPARE(shown.count(), 2);
        // Leaves the shared engine at full volume, whichever row ran.
        engine().setVolume(1.0f);
    }
};

TAVREL_TEST_MAIN(TestEngineAdjustments, QCoreApplication)
#include "tst_EngineAdjustments.moc"
