/*
 * Runs the sleep preventer against a fake desktop service that records the calls it gets, first by
 * itself and then driven by a playback engine. The recorded lines are the evidence: an Inhibit
 * line ends in a cookie or handle, and the release that follows has to name that same one. The
 * fake has to be ready before playback starts, because a request that finds no service is not held
 * and is tried again at the next play. Calls may reach the fake late, so the tests wait for a
 * count first.
 */
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QtTest>

#include "Core/Engine/PlaybackEngine.h"
#include "Infrastructure/SystemIntegration/SleepPreventer.h"
#include "FakeDesktopService.h"
#include "support/HeadlessMPV.h"
#include "support/TestSupport.h"

using testsupport::fixture;
using testsupport::waitUntil;

namespace {

// A prefix, not a whole line: the cookie after the arrow changes from one request to the next, so
// lines are matched by their start.
const QString kInhibitLine = QStringLiteral("Inhibit TavrelPlayer|TavrelPlayer video playback -> ");

QUrl media(const char* name)
{
    return QUrl::fromLocalFile(fixture(QString::fromLatin1(name)));
}

// The cookie the fake handed out for the n-th Inhibit line.
QString cookieOf(const QString& inhibitLine)
{
    // Takes what follows the last space: a line ending in "-> 7" gives "7". With no space,
    // lastIndexOf is -1 and the whole line comes back.
    return inhibitLine.mid(inhibitLine.lastIndexOf(QLatin1Char(' ')) + 1);
}

} // namespace

class TestSleepPreventer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { testsupport::useHeadlessRealtimeMPV(); }

    void takesOneAssertionAndGivesItBack()
    {
        FakeDesktopService screenSaver(QStringLiteral("screensaver"));
        QVERIFY(screenSaver.waitUntilReady());
        {
            // The inner scope ends the preventer's life while the fake is still there to record
            // the release.
            SleepPreventer preventer;
            preventer.allowSleep(); // nothing held: no call
            preventer.preventSleep();
            // A second request while one is held must not reach the service; the total of 4 below
            // would otherwise be 5.
            preventer.preventSleep();
            QVERIFY(preventer.isActive());
            QVERIFY(screenSaver.waitForCallCount(1));
            preventer.allowSleep();
            QVERIFY(!preventer.isActive());
            QVERIFY(screenSaver.waitForCallCount(2));
            preventer.allowSleep();
            // Held again, then given back by the preventer going away.
            preventer.preventSleep();
            QVERIFY(screenSaver.waitForCallCount(3));
        }
        QVERIFY(screenSaver.waitForCallCount(4));
        // Gives a surplus call time to arrive, so that the exact count below can catch it.
        QTest::qWait(200);
        const QStringList calls = screenSaver.calls();
        QCOMPARE(calls.size(), 4);
        QVERIFY2(calls[0].startsWith(kInhibitLine), qPrintable(calls[0]));
        QCOMPARE(calls[1], QStringLiteral("UnInhibit ") + cookieOf(calls[0]));
        QVERIFY(calls[2].startsWith(kInhibitLine));
        QVERIFY(cookieOf(calls[2]) != cookieOf(calls[0]));
        QCOMPARE(calls[3], QStringLiteral("UnInhibit ") + cookieOf(calls[2]));
    }

    void engineHoldsTheAssertionWhilePlaying()
    {
        FakeDesktopService screenSaver(QStringLiteral("screensaver"));
        QVERIFY(screenSaver.waitUntilReady());
        auto engine = std::make_unique<PlaybackEngine>();
        QCOMPARE(screenSaver.calls(), QStringList());

        // Play, pause, play again, end of the file, then quit while playing.
        testsupport::waitFor(engine->load(media("video.mp4")));
        QCOMPARE(engine->state(), PlayerState::playing());
        QVERIFY(engine->sleepPreventer()->isActive());
        QVERIFY(screenSaver.waitForCallCount(1));
        engine->play(); // already playing: nothing
        engine->pause();
        QVERIFY(screenSaver.waitForCallCount(2));
        // Already paused: a second release here would shift the later lines and break the pairing.
        engine->pause();
        engine->play();
        QVERIFY(screenSaver.waitForCallCount(3));
        // Jumps close to the end so that playback runs out within the 5 s allowed.
        testsupport::waitFor(engine->seek(9.6));
        QVERIFY(waitUntil([&] { return engine->isAtEnd(); }, 5000));
        QCOMPARE(engine->state(), PlayerState::paused());
        QVERIFY(!engine->sleepPreventer()->isActive());
        QVERIFY(screenSaver.waitForCallCount(4));
        engine->play(); // restarts from the beginning
        QVERIFY(screenSaver.waitForCallCount(5));
        engine.reset();
        QVERIFY(screenSaver.waitForCallCount(6));
        QTest::qWait(200);

        const QStringList calls = screenSaver.calls();
        QCOMPARE(calls.size(), 6);
        // Requests sit at even places and their releases right after them: for i = 2, calls[3] has
        // to carry the cookie of calls[2].
        for (int i = 0; i < 6; i += 2) {
            QVERIFY2(calls[i].startsWith(kInhibitLine), qPrintable(calls[i]));
            QCOMPARE(calls[i + 1], QStringLiteral("UnInhibit ") + cookieOf(calls[i]));
        }
    }

    // The assertion taken for the video outlives the switch to an image: neither the load nor the
    // pause sends a release, so the count stays at 1.
    void imagesLeaveTheAssertionAsItWas()
    {
        FakeDesktopService screenSaver(QStringLiteral("screensaver"));
        QVERIFY(screenSaver.waitUntilReady());
        PlaybackEngine engine;
        testsupport::waitFor(engine.load(media("video.mp4")));
        QVERIFY(screenSaver.waitForCallCount(1));
        testsupport::waitFor(engine.load(media("image.png")));
        QCOMPARE(engine.state(), PlayerState::viewingImage());
        engine.pause(); // no effect while an image is shown
        QVERIFY(engine.sleepPreventer()->isActive());
        QTest::qWait(200);
        QCOMPARE(screenSaver.calls().size(), 1);
    }

    void aFailedLoadGivesTheAssertionBack_data()
    {
        QTest::addColumn<QUrl>("failing");
        QTest::newRow("a file mpv cannot open") << media("garbage.mp4");
        QTest::newRow("a missing file") << QUrl::fromLocalFile(fixture("no such file.mp4"));
    }
    void aFailedLoadGivesTheAssertionBack()
    {
        QFETCH(QUrl, failing);
        FakeDesktopService screenSaver(QStringLiteral("screensaver"));
        QVERIFY(screenSaver.waitUntilReady());
        PlaybackEngine engine;
        testsupport::waitFor(engine.load(media("video.mp4")));
        QVERIFY(screenSaver.waitForCallCount(1));
        // The error screen follows the playing file: the display may sleep again.
        testsupport::waitFor(engine.load(failing));
        QCOMPARE(engine.state().kind(), PlayerState::Kind::Error);
        QVERIFY(!engine.sleepPreventer()->isActive());
        QVERIFY(screenSaver.waitForCallCount(2));
        QCOMPARE(screenSaver.calls()[1], QStringLiteral("UnInhibit ") + cookieOf(screenSaver.calls()[0]));
    }

    // With no screen saver service around, the request goes to the portal. It answers with a
    // handle path in place of a cookie, and the release is a Close on that path.
    void portalTakesOverWithoutAScreenSaver()
    {
        FakeDesktopService portal(QStringLiteral("portal"));
        QVERIFY(portal.waitUntilReady());
        PlaybackEngine engine;
        testsupport::waitFor(engine.load(media("video.mp4")));
        QVERIFY(engine.sleepPreventer()->isActive());
        QVERIFY(portal.waitForCallCount(1));
        engine.pause();
        QVERIFY(portal.waitForCallCount(2));

        const QStringList calls = portal.calls();
        const QRegularExpression inhibit(
            QStringLiteral("^PortalInhibit window= flags=8 reason=TavrelPlayer video playback -> (/\\S+)$"));
        const auto match = inhibit.match(calls[0]);
        QVERIFY2(match.hasMatch(), qPrintable(calls[0]));
        QCOMPARE(calls[1], QStringLiteral("Close ") + match.captured(1));
    }

    // A refusal must neither stick nor stop playback: the file plays without the assertion, and
    // the next play() asks anew.
    void refusedAssertionIsTriedAgainOnTheNextPlay()
    {
        PlaybackEngine engine;
        testsupport::waitFor(engine.load(media("video.mp4")));
        QCOMPARE(engine.state(), PlayerState::playing());
        QVERIFY(!engine.sleepPreventer()->isActive()); // nobody to ask
        engine.pause();

        FakeDesktopService screenSaver(QStringLiteral("screensaver"));
        QVERIFY(screenSaver.waitUntilReady());
        engine.play();
        // Checked without a wait: the answer is in by the time play() returns.
        QVERIFY(engine.sleepPreventer()->isActive());
        QVERIFY(screenSaver.waitForCallCount(1));
        QVERIFY(screenSaver.calls()[0].startsWith(kInhibitLine));
    }

    // preventSleep() waits for the reply in the caller, so a silent service would hold up playback
    // if the wait had no short limit. The request counted at the end shows that the time went on a
    // real call.
    void serviceThatDoesNotAnswerCostsOnlyTheShortTimeout()
    {
        FakeDesktopService silent(QStringLiteral("silent"));
        QVERIFY(silent.waitUntilReady());
        SleepPreventer preventer;
        QElapsedTimer clock;
        clock.start();
        preventer.preventSleep();
        const qint64 waited = clock.elapsed();
        QVERIFY(!preventer.isActive());
        QVERIFY2(waited < 2000, qPrintable(QString::number(waited)));
        QVERIFY(silent.waitForCallCount(1));
    }
};

TAVREL_TEST_MAIN(TestSleepPreventer, QCoreApplication)
#include "tst_SleepPreventer.moc"
