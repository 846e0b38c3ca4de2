/*
 * Drives loading, play, pause, seeking, scrubbing and the end of the file through the engine,
 * against a headless mpv. The engine's own state is mostly compared straight after a command,
 * because it changes at once. mpv follows in its own time, so its pause flag and position are
 * usually polled with waitUntil. Loading, seeking and adding a subtitle return tasks that waitFor
 * runs to their end. Each test builds its own engine, so no player state passes from one to the
 * next.
 */
#include <functional>
#include <memory>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

#include "Core/Engine/MPVDecoder.h"
#include "Core/Engine/MPVNames.h"
#include "Core/Engine/PlaybackEngine.h"
#include "support/HeadlessMPV.h"
#include "support/MPVReadBack.h"
#include "support/TestSupport.h"

using testsupport::fixture;
using testsupport::largeSubtitle;
using testsupport::waitUntil;

namespace {

// A flag that cannot be read counts as not paused, so a wait for the pause cannot end on a missing
// value.
bool mpvPaused(PlaybackEngine& e)
{
    return mpvreadback::flag(e.decoder()->mpv(), mpvnames::kPause).value_or(false);
}

// Keeps -1 while mpv has no position, which the checks with a lower bound reject.
double mpvTime(PlaybackEngine& e)
{
    double v = -1;
    mpv_get_property(e.decoder()->mpv(), mpvnames::kTimePos, MPV_FORMAT_DOUBLE, &v);
    return v;
}

QUrl media(const char* name)
{
    return QUrl::fromLocalFile(fixture(QString::fromLatin1(name)));
}

} // namespace

class TestEngineTransport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { testsupport::useHeadlessRealtimeMPV(); }

    void loadPlaysTheFile()
    {
        PlaybackEngine engine;
        QSignalSpy states(&engine, &PlaybackEngine::stateChanged);
        testsupport::waitFor(engine.load(media("video.mp4")));
        QCOMPARE(engine.state(), PlayerState::playing());
        QCOMPARE(engine.mediaTitle(), QStringLiteral("video"));
        QVERIFY(qAbs(engine.duration() - 10.0) < 0.1);
        QVERIFY(engine.mediaInfo());
        QCOMPARE(engine.mediaInfo()->width, std::optional<qint64>(640));
        QVERIFY(engine.mediaInfo()->modifiedAt.has_value());
        QVERIFY(!mpvPaused(engine));
        QVERIFY(waitUntil([&] { return engine.currentTime() > 0.2; }));
        // loading, paused, playing: the views saw loading first.
        QVERIFY(states.count() >= 2);
    }

    void playPauseAndQuitAnswerWhileMPVReadsALargeSubtitle()
    {
        const QString subtitle = largeSubtitle(400000);
        QVERIFY(!subtitle.isEmpty());
        auto engine = std::make_unique<PlaybackEngine>();
        testsupport::waitFor(engine->load(media("long.mp4")));
        QCOMPARE(engine->state(), PlayerState::playing());

        auto adding = engine->addExternalSubtitle(QUrl::fromLocalFile(subtitle));
        // Play/pause and the other keys' writes, again and again for as long
        // as mpv's core reads the file: none may hold the window up.
        QElapsedTimer answered;
        qint64 slowest = 0;
        int presses = 0;
        QMap<QString, qint64> slowestOf;
        // Measures only how long the call keeps its caller waiting, not when mpv carries out the
        // change. The slowest time is also kept per action, because the limits below differ.
        auto timed = [&](const char* what, const std::function<void()>& action) {
            answered.start();
            action();
            slowest = std::max(slowest, answered.elapsed());
            slowestOf[QLatin1String(what)] = std::max(slowestOf.value(QLatin1String(what)), answered.elapsed());
        };
        // The bound on presses ends the test even if the task never finishes.
        while (!adding.isReady() && presses < 1000) {
            const bool wasPlaying = engine->state() == PlayerState::playing();
            timed("play/pause", [&] { wasPlaying ? engine->pause() : engine->play(); });
            QCOMPARE(engine->state(), wasPlaying ? PlayerState::paused() : PlayerState::playing());
            // The values alternate with the press count, so each round asks for a real change. The
            // volume goes down and up by the same step and does not drift to a limit.
            timed("mute", [&] { engine->setMuted(presses % 2); });
            timed("rate", [&] { engine->setPlaybackRate(presses % 2 ? 1.5f : 1.0f); });
            timed("rotation", [&] { engine->setRotation(presses % 2 ? 90 : 0); });
            timed("volume", [&] { engine->adjustVolume(presses % 2 ? 0.05f : -0.05f); });
            ++presses;
            // Runs the event loop, which the subtitle task needs in order to finish; without it
            // isReady could not become true.
            QTest::qWait(15);
        }
        qInfo() << presses << "presses, the slowest answered after" << slowest << "ms:" << slowestOf;
        // A round takes at least 15 ms, so more than 20 presses mean that mpv was reading for over
        // 300 ms.
        QVERIFY(presses > 20); // mpv was busy long enough to tell
        // Mute and volume also write the settings file, which a loaded
        // machine's disk may take a while for.
        for (const char* action : {"play/pause", "rate", "rotation"})
            QVERIFY2(slowestOf.value(QLatin1String(action)) < 100, action);
        QVERIFY2(slowest < 500, qPrintable(QString::number(slowest)));
        engine->pause();
        // The writes made while mpv was busy are only delayed: the last pause still reaches it.
        QVERIFY(waitUntil([&] { return mpvPaused(*engine); }));

        // Quitting begins at once: the windows go while mpv closes on a thread of its own.
        answered.start();
        // Called apart from the destruction below, so that only the start of closing is timed.
        engine->decoder()->beginShutdown();
        QVERIFY2(answered.elapsed() < 100, qPrintable(QString::number(answered.elapsed())));
        engine.reset();
    }

    void pauseAndPlayActOnlyInTheirStates()
    {
        PlaybackEngine engine;
        engine.play(); // idle: nothing
        QCOMPARE(engine.state(), PlayerState::idle());
        testsupport::waitFor(engine.load(media("video.mp4")));
        engine.pause();
        QCOMPARE(engine.state(), PlayerState::paused());
        QVERIFY(waitUntil([&] { return mpvPaused(engine); }));
        engine.pause();
        QCOMPARE(engine.state(), PlayerState::paused());
        engine.play();
        QCOMPARE(engine.state(), PlayerState::playing());
        QVERIFY(waitUntil([&] { return !mpvPaused(engine); }));
    }

    void exactSeekMovesThePosition()
    {
        PlaybackEngine engine;
        testsupport::waitFor(engine.load(media("video.mp4")));
        engine.pause();
        testsupport::waitFor(engine.seek(6.25));
        // The engine reports exactly the requested position, while mpv's own is compared with a
        // tolerance below.
        QCOMPARE(engine.currentTime(), 6.25);
        QVERIFY(!engine.isSeeking());
        QVERIFY(engine.needsFrameRefresh());
        QVERIFY(waitUntil([&] { return qAbs(mpvTime(engine) - 6.25) < 0.04; }));
        QCOMPARE(engine.state(), PlayerState::paused());
    }

    void scrubbingKeepsThePauseStateRight_data()
    {
        QTest::addColumn<bool>("playingBefore");
        QTest::addColumn<bool>("pauseDuringDrag");
        QTest::addColumn<bool>("mpvPausedAfter");
        QTest::newRow("playing") << true << false << false;
        QTest::newRow("paused") << false << false << true;
        // The pause comes while mpv is already paused for the drag, so only the engine's state
        // records it. The end of the drag has to respect that and not resume.
        QTest::newRow("paused during the drag") << true << true << true;
    }
    void scrubbingKeepsThePauseStateRight()
    {
        QFETCH(bool, playingBefore);
        QFETCH(bool, pauseDuringDrag);
        QFETCH(bool, mpvPausedAfter);
        PlaybackEngine engine;
        testsupport::waitFor(engine.load(media("video.mp4")));
        if (!playingBefore)
            engine.pause();

        engine.scrubBegan();
        QVERIFY(waitUntil([&] { return mpvPaused(engine); }));
        // The drag pauses mpv alone. The engine goes on saying "playing", and that is how the end
        // of the drag knows whether to resume.
        QCOMPARE(engine.state(), playingBefore ? PlayerState::playing() : PlayerState::paused());
        // The three moves follow each other without a wait, and the engine's position takes the
        // last one immediately.
        for (double t : {2.0, 3.0, 4.0})
            engine.scrub(t);
        QCOMPARE(engine.currentTime(), 4.0);
        if (pauseDuringDrag)
            engine.pause();
        engine.scrubEnded(5.0);
        // The tolerance is wide because mpv may already be playing on from 5.0.
        QVERIFY(waitUntil([&] { return qAbs(mpvTime(engine) - 5.0) < 0.3; }));
        // Gives a wrong resume time to show before the flag is read.
        QTest::qWait(100);
        QCOMPARE(mpvPaused(engine), mpvPausedAfter);
    }

    void playAfterTheEndRestartsFromZero()
    {
        PlaybackEngine engine;
        testsupport::waitFor(engine.load(media("video.mp4")));
        // Half a second before the end of the ten-second file, so the end is reached by playing
        // and soon.
        testsupport::waitFor(engine.seek(9.5));
        QVERIFY(waitUntil([&] { return engine.isAtEnd(); }, 5000));
        QCOMPARE(engine.state(), PlayerState::paused());
        QCOMPARE(engine.progress(), 1.0);

        engine.play();
        QCOMPARE(engine.state(), PlayerState::playing());
        // The position is reset at once, before mpv has carried out its seek to 0.
        QCOMPARE(engine.currentTime(), 0.0);
        QCOMPARE(engine.progress(), 0.0);
        QVERIFY(!engine.isAtEnd());
        // Both must hold together: mpv still standing near 10 seconds would not count as
        // restarted.
        QVERIFY(waitUntil([&] { return !mpvPaused(engine) && mpvTime(engine) < 2.0 && mpvTime(engine) >= 0; }));
    }

    void aPauseDuringTheRestartFromZeroStays()
    {
        // Play after the end, then pause at once, before mpv finished the
        // seek to 0: mpv stays paused as the player says.
        PlaybackEngine engine;
        testsupport::waitFor(engine.load(media("video.mp4")));
        testsupport::waitFor(engine.seek(9.5));
        QVERIFY(waitUntil([&] { return engine.isAtEnd(); }, 5000));
        engine.play();
        engine.pause();
        QCOMPARE(engine.state(), PlayerState::paused());
        // Long enough for the seek to 0 to finish, the moment at which a resume left over from
        // play would undo the pause.
        QTest::qWait(500);
        QVERIFY(mpvPaused(engine));
        QCOMPARE(engine.state(), PlayerState::paused());
    }

    void seekAfterTheEndResumesThere()
    {
        PlaybackEngine engine;
        testsupport::waitFor(engine.load(media("video.mp4")));
        testsupport::waitFor(engine.seek(9.5));
        QVERIFY(waitUntil([&] { return engine.isAtEnd(); }, 5000));
        // Seeking away clears the end mark, so the play below goes on from 3.0 instead of
        // restarting.
        testsupport::waitFor(engine.seek(3.0));
        QVERIFY(!engine.isAtEnd());
        engine.play();
        QVERIFY(waitUntil([&] { return !mpvPaused(engine); }));
        // A restart from 0 would be far below this bound so soon after play.
        QVERIFY(mpvTime(engine) >= 2.9);
    }

    void unloadableFilesEndInTheErrorState_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << QUrl::fromLocalFile(QDir(testsupport::scratchDir("m")).filePath("gone.mp4"))
                                 << "mpv command failed: loading failed";
        QTest::newRow("garbage") << media("garbage.mp4") << "mpv command failed: unrecognized file format";
    }
    void unloadableFilesEndInTheErrorState()
    {
        QFETCH(QUrl, url);
        QFETCH(QString, message);
        PlaybackEngine engine;
        // A good file comes first, so the failing load has a running player and old values to deal
        // with.
        testsupport::waitFor(engine.load(media("video.mp4")));
        const double oldDuration = engine.duration();
        QList<PlayerState> seen;
        // Connected after the good load, so the list holds only the states of the failing one. It
        // must go to the error without passing through playing.
        connect(&engine, &PlaybackEngine::stateChanged, this, [&] { seen << engine.state(); });
        testsupport::waitFor(engine.load(url));
        QCOMPARE(engine.state(), PlayerState::error(message));
        QVERIFY(!seen.contains(PlayerState::playing()));
        QVERIFY(!engine.mediaInfo());
        // A failed load drops the media information but leaves the last duration in place.
        QCOMPARE(engine.duration(), oldDuration);
        // Play does not leave the error state.
        engine.play();
        QCOMPARE(engine.state(), PlayerState::error(message));
    }

    void aNewerLoadSupersedesAnOlderOne()
    {
        PlaybackEngine engine;
        auto first = engine.load(media("video.mp4"));
        // Starts while the first load is still waiting. The first task finishes too, but its
        // outcome must not replace that of the second.
        auto second = engine.load(media("multitrack.mkv"));
        testsupport::waitFor(std::move(first));
        testsupport::waitFor(std::move(second));
        QCOMPARE(engine.state(), PlayerState::playing());
        QCOMPARE(engine.mediaTitle(), QStringLiteral("multitrack"));
        // The durations tell the files apart: about 6 seconds here against about 10 for the first.
        QVERIFY(qAbs(engine.duration() - 6.0) < 0.1);
        QCOMPARE(engine.currentURL(), media("multitrack.mkv"));
    }

    void endOfThePreviousFileDuringALoadIsIgnored()
    {
        PlaybackEngine engine;
        testsupport::waitFor(engine.load(media("video.mp4")));
        // The state is set by hand and the end is reported by calling the decoder's callback,
        // which fixes an order that real playback would produce only by chance.
        engine.setState(PlayerState::loading());
        engine.decoder()->onPlaybackDidEnd();
        // Outside a load, the same report pauses the engine and marks the end. Here it belongs to
        // the old file and must do neither.
        QCOMPARE(engine.state(), PlayerState::loading());
        QVERIFY(!engine.isAtEnd());
    }
};

TAVREL_TEST_MAIN(TestEngineTransport, QCoreApplication)
#include "tst_EngineTransport.moc"
