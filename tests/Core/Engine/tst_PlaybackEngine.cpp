/*
 * Tests the engine above the decoder: stored volume and mute, on-screen messages, progress, the
 * copying of time from mpv, and the states that failed or interrupted loads end in. Values are
 * checked on both sides, in the engine and by reading mpv's properties back, because the two can
 * disagree. Stored volume and mute are removed before each test. Some tests work on the decoder
 * directly so that the engine's state can be set independently of what mpv is doing.
 */
#include <cmath>
#include <csignal>
#include <limits>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

#include "Core/Engine/MPVDecoder.h"
#include "Core/Engine/MPVNames.h"
#include "Core/Engine/PlaybackEngine.h"
#include "Platform/UserDefaults.h"
#include "support/HeadlessMPV.h"
#include "support/MPVReadBack.h"
#include "support/TestSupport.h"

using testsupport::fixture;
using testsupport::waitUntil;

namespace {

// A property that cannot be read gives -1, which matches none of the volumes and speeds expected
// here.
double mpvDouble(PlaybackEngine& e, const char* name)
{
    return mpvreadback::number(e.decoder()->mpv(), name).value_or(-1);
}

bool mpvFlag(PlaybackEngine& e, const char* name)
{
    return mpvreadback::flag(e.decoder()->mpv(), name).value_or(false);
}


// Writes the file into the pipe once a reader has it open, giving up at the
// deadline or when the reader goes.
void feedPipe(const QByteArray& pipePath, const QByteArray& data, int deadlineMs)
{
    QElapsedTimer clock;
    clock.start();
    int fd = -1;
    while (fd < 0 && clock.elapsed() < deadlineMs) {
        // Opening a pipe for writing with O_NONBLOCK fails at once while nobody reads from it,
        // where a blocking open would wait without limit. The loop tries again every 10 ms until
        // the deadline.
        fd = ::open(pipePath.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (fd < 0)
        return;
    qsizetype written = 0;
    while (written < data.size() && clock.elapsed() < deadlineMs) {
        // Waits at most 50 ms for room in the pipe, so the deadline is checked again even when the
        // reader takes nothing.
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        if (p.revents & (POLLERR | POLLHUP))
            break;
        const ssize_t n = ::write(fd, data.constData() + written, static_cast<size_t>(data.size() - written));
        // EAGAIN only means that the pipe is full at the moment, and the loop goes on. Another
        // error ends the transfer.
        if (n < 0 && errno != EAGAIN)
            break;
        // A write may take only part of the data. If 4096 bytes were accepted, the next round
        // continues at offset 4096.
        if (n > 0)
            written += n;
    }
    ::close(fd);
}

// Removes the keys instead of storing defaults, because a missing key and a stored default are
// told apart by the tests.
void clearDefaults()
{
    UserDefaults::standard().remove(QLatin1String(PlaybackEngine::kVolumeKey));
    UserDefaults::standard().remove(QLatin1String(PlaybackEngine::kMutedKey));
}

} // namespace

class TestPlaybackEngine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { testsupport::useHeadlessRealtimeMPV(); }
    // Qt Test calls this before each test function and each data row, so a volume stored by one
    // cannot reach the next engine.
    void init() { clearDefaults(); }

    void firstLaunchKeepsVolumeAndStoresMuteOff()
    {
        PlaybackEngine engine;
        QCOMPARE(engine.volume(), 1.0f);
        QVERIFY(!engine.isMuted());
        // The two settings differ on a first launch: the volume key stays absent, while mute is
        // written as false.
        QVERIFY(!UserDefaults::standard().contains(QLatin1String(PlaybackEngine::kVolumeKey)));
        QVERIFY(UserDefaults::standard().contains(QLatin1String(PlaybackEngine::kMutedKey)));
        QVERIFY(!UserDefaults::standard().boolValue(QLatin1String(PlaybackEngine::kMutedKey)));
        // Reading the stored state is no change to announce.
        QCOMPARE(engine.osd()->currentMessage(), std::nullopt);
        QVERIFY(!mpvFlag(engine, mpvnames::kMute));
        QCOMPARE(mpvDouble(engine, mpvnames::kVolume), 100.0);
    }

    void storedVolumeAndMuteAreRestoredInOrder()
    {
        // The values must be stored before the engine is built, since it reads them during
        // construction.
        UserDefaults::standard().setFloat(QLatin1String(PlaybackEngine::kVolumeKey), 0.4f);
        UserDefaults::standard().setBool(QLatin1String(PlaybackEngine::kMutedKey), true);

        PlaybackEngine engine;
        QCOMPARE(engine.volume(), 0.4f);
        QVERIFY(engine.isMuted());
        QCOMPARE(mpvDouble(engine, mpvnames::kVolume), static_cast<double>(0.4f * 100.0f));
        QVERIFY(mpvFlag(engine, mpvnames::kMute));
        // Restoring the mute state must not overwrite the stored volume, for example with the 0
        // that is displayed while muted.
        QCOMPARE(UserDefaults::standard().floatValue(QLatin1String(PlaybackEngine::kVolumeKey)), 0.4f);
        // Neither comes back with a message; the next change made while
        // running shows its own.
        QCOMPARE(engine.osd()->currentMessage(), std::nullopt);
        engine.setMuted(false);
        QCOMPARE(engine.osd()->currentMessage(), std::optional(OSDMessage::muted(false)));
        // The volume is already 0.4, yet setting it again shows the message. This replaces the
        // mute message from the step before.
        engine.setVolume(0.4f);
        QCOMPARE(engine.osd()->currentMessage(), std::optional(OSDMessage::volume(0.4f)));
    }

    void aStoredVolumeOutsideZeroToOneGivesTheDefault_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<float>("volume");
        // Values out of range fall back to the default and are not clamped: 3.5 and -0.2 both give
        // 1.0, where clamping would turn -0.2 into 0.
        QTest::newRow("NaN") << "nan" << 1.0f;
        QTest::newRow("infinity") << "inf" << 1.0f;
        QTest::newRow("above one") << "3.5" << 1.0f;
        QTest::newRow("negative") << "-0.2" << 1.0f;
        QTest::newRow("not a number") << "loud" << 1.0f;
        QTest::newRow("empty") << "" << 1.0f;
        // Zero is a valid volume and must not be confused with text that cannot be read as a
        // number.
        QTest::newRow("zero") << "0" << 0.0f;
        QTest::newRow("in range") << "0.25" << 0.25f;
        QTest::newRow("one") << "1" << 1.0f;
    }
    void aStoredVolumeOutsideZeroToOneGivesTheDefault()
    {
        QFETCH(QString, stored);
        QFETCH(float, volume);
        // Stored as text so that values which are not numbers can be tried too.
        UserDefaults::standard().setValue(QLatin1String(PlaybackEngine::kVolumeKey), stored);
        PlaybackEngine engine;
        QCOMPARE(engine.volume(), volume);
        const double mpvVolume = mpvDouble(engine, mpvnames::kVolume);
        // mpv counts in percent: a stored 0.25 becomes 25, and a rejected value becomes 100.
        QCOMPARE(mpvVolume, static_cast<double>(volume * 100.0f));
        // Whatever was stored, the volume message reads a sane percentage.
        QVERIFY(OSDMessage::volume(engine.volume()).text().startsWith(QLatin1String("Volume: ")));
    }

    void assigningAnEqualValueRunsTheHandlerWithoutNotifying()
    {
        PlaybackEngine engine;
        QSignalSpy volumeSpy(&engine, &PlaybackEngine::volumeChanged);
        QSignalSpy rateSpy(&engine, &PlaybackEngine::playbackRateChanged);
        QSignalSpy shown(engine.osd(), &OSDManager::messageShown);
        engine.setVolume(1.0f);
        // The volume was 1.0 already, so no change signal is sent. The message and the stored key
        // checked below show that the rest of the setter ran all the same.
        QCOMPARE(volumeSpy.count(), 0);
        QCOMPARE(shown.count(), 1);
        QCOMPARE(engine.osd()->currentMessage(), std::optional(OSDMessage::volume(1.0f)));
        QVERIFY(UserDefaults::standard().contains(QLatin1String(PlaybackEngine::kVolumeKey)));
        engine.setPlaybackRate(1.0f);
        QCOMPARE(rateSpy.count(), 0);
        QCOMPARE(engine.osd()->currentMessage(), std::optional(OSDMessage::playbackRate(1.0f)));

        engine.setMuted(true);
        engine.setVolume(0.6f);
        QCOMPARE(volumeSpy.count(), 1);
        // While muted, the message reads 0 although the volume is 0.6. mpv still receives the real
        // value, so unmuting needs no second volume change.
        QCOMPARE(engine.osd()->currentMessage(), std::optional(OSDMessage::volume(0.0f)));
        // The expected value is multiplied as float, like the engine's: 0.6f * 100.0f gives about
        // 60.0000038, which QCOMPARE would not accept as equal to 60.0.
        QCOMPARE(mpvDouble(engine, mpvnames::kVolume), static_cast<double>(0.6f * 100.0f));

        engine.setPlaybackRate(2.0f);
        QCOMPARE(mpvDouble(engine, mpvnames::kSpeed), 2.0);
    }

    void progressEdgeCases_data()
    {
        QTest::addColumn<double>("currentTime");
        QTest::addColumn<double>("duration");
        QTest::addColumn<bool>("atEnd");
        QTest::addColumn<double>("progress");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("no duration") << 5.0 << 0.0 << false << 0.0;
        // The duration is judged before the end flag, so an unusable duration gives 0 even at the
        // end.
        QTest::newRow("NaN duration") << 5.0 << nan << true << 0.0;
        // The end flag overrides the division, which would give 3 / 10 = 0.3.
        QTest::newRow("at end") << 3.0 << 10.0 << true << 1.0;
        QTest::newRow("middle") << 2.5 << 10.0 << false << 0.25;
        // 12 / 10 = 1.2 is limited to 1. There is no matching limit below, so the next row gives
        // -1 / 10 = -0.1.
        QTest::newRow("past the end") << 12.0 << 10.0 << false << 1.0;
        QTest::newRow("no lower limit") << -1.0 << 10.0 << false << -0.1;
    }
    void progressEdgeCases()
    {
        QFETCH(double, currentTime);
        QFETCH(double, duration);
        QFETCH(bool, atEnd);
        QFETCH(double, progress);
        PlaybackEngine engine;
        // The three values are set directly, so the calculation is tested without loading a file.
        engine.setCurrentTime(currentTime);
        engine.setDuration(duration);
        engine.setAtEnd(atEnd);
        QCOMPARE(engine.progress(), progress);
    }

    void tickCopiesTimeOnlyWhilePlaying()
    {
        PlaybackEngine engine;
        // Loading through the decoder bypasses the engine's own load, so the engine's state
        // changes only when the test sets it.
        testsupport::waitFor(engine.decoder()->load(QFile::encodeName(fixture("video.mp4"))));
        engine.decoder()->setMPVFlag(mpvnames::kPause, false);

        // Sets only the engine's idea of the state, while mpv keeps running. This separates the
        // copying of time from playback itself.
        engine.setState(PlayerState::paused());
        QVERIFY(waitUntil([&] { return engine.decoder()->currentTime() > 0.3; }));
        QCOMPARE(engine.currentTime(), 0.0); // paused: nothing is copied

        engine.setState(PlayerState::playing());
        QVERIFY(waitUntil([&] { return engine.currentTime() > 0.3; }));
        QVERIFY(qAbs(engine.duration() - 10.0) < 0.1);

        engine.setState(PlayerState::paused());
        const double frozen = engine.currentTime();
        QTest::qWait(200);
        QCOMPARE(engine.currentTime(), frozen);
        // mpv moved on during the 200 ms, so the engine's time stood still because copying stopped
        // and not because playback did.
        QVERIFY(engine.decoder()->currentTime() > frozen);
    }

    void endOfTheLastFilePausesAtTheEnd()
    {
        PlaybackEngine engine;
        testsupport::waitFor(engine.decoder()->load(QFile::encodeName(fixture("video.mp4"))));
        // Leaves about 0.4 s to play, so the end is reached well within the 5000 ms allowed.
        testsupport::waitFor(engine.decoder()->seek(9.6));
        engine.setState(PlayerState::playing());
        engine.decoder()->setMPVFlag(mpvnames::kPause, false);
        QVERIFY(waitUntil([&] { return engine.isAtEnd(); }, 5000));
        QCOMPARE(engine.state(), PlayerState::paused());
        QCOMPARE(engine.progress(), 1.0);
    }

    void aLoadThatTimesOutLeavesMPVStopped()
    {
        // A file that opens only after the load gave up (a pipe whose writer
        // comes late): the error screen shows, and mpv must not go on to play
        // the file behind it once its data comes.
        std::signal(SIGPIPE, SIG_IGN);
        const QByteArray pipePath = QFile::encodeName(testsupport::scratchDir("slow") + "/slow.mp4");
        ::unlink(pipePath.constData());
        // mkfifo fails if the path exists, which is why a pipe left from an earlier run is removed
        // first.
        QCOMPARE(::mkfifo(pipePath.constData(), 0600), 0);
        QFile media(fixture("video.mp4"));
        QVERIFY(media.open(QIODevice::ReadOnly));
        const QByteArray data = media.readAll();

        PlaybackEngine engine;
        // Nobody writes to the pipe yet, so opening it cannot succeed and the load runs into this
        // short limit.
        engine.decoder()->setLoadTimeout(std::chrono::milliseconds(400));
        testsupport::waitFor(engine.load(QUrl::fromLocalFile(QFile::decodeName(pipePath))));
        QCOMPARE(engine.state(), PlayerState::error("mpv command failed: timed out waiting for the file to open"));

        // The thread uses the path and the data by reference, so it has to be joined before they
        // go out of scope. The deadline in feedPipe keeps that join from waiting for good when no
        // reader comes.
        std::thread writer([&] { feedPipe(pipePath, data, 5000); });
        // Long enough for mpv to open and start the file had it gone on.
        QTest::qWait(1500);
        writer.join();
        QTest::qWait(300);
        QCOMPARE(engine.state(), PlayerState::error("mpv command failed: timed out waiting for the file to open"));
        // Three readings have to agree that nothing plays: mpv reports itself idle, the decoder is
        // not playing, and a position cannot be read because no file is open.
        QVERIFY(mpvFlag(engine, "idle-active"));
        QVERIFY(!engine.decoder()->isPlaying());
        double position = 0;
        QVERIFY(mpv_get_property(engine.decoder()->mpv(), "time-pos", MPV_FORMAT_DOUBLE, &position) < 0);

        // The next file opens as usual.
        testsupport::waitFor(engine.load(QUrl::fromLocalFile(fixture("video.mp4"))));
        QCOMPARE(engine.state(), PlayerState::playing());
    }

    void aLoadEndedByTheShutdownChangesNothing()
    {
        // Quitting while a file opens: the windows are still up while mpv
        // closes, and must not show an error screen for the quit.
        PlaybackEngine engine;
        // A finished first load gives the engine a real duration, so a reset caused by the
        // interrupted second load would show up as a signal.
        testsupport::waitFor(engine.load(QUrl::fromLocalFile(fixture("video.mp4"))));
        auto load = engine.load(QUrl::fromLocalFile(fixture("long.mp4")));
        QCOMPARE(engine.state(), PlayerState::loading());
        // The spies are attached after the second load has begun, so its change to the loading
        // state is not counted.
        QSignalSpy stateChanges(&engine, &PlaybackEngine::stateChanged);
        QSignalSpy durationChanges(&engine, &PlaybackEngine::durationChanged);
        engine.decoder()->beginShutdown();
        // One turn of the event loop lets everything that the shutdown has queued reach the engine
        // before the counts are checked.
        QCoreApplication::processEvents();
        QVERIFY(load.isReady());
        QCOMPARE(engine.state(), PlayerState::loading());
        QCOMPARE(stateChanges.count(), 0);
        QCOMPARE(durationChanges.count(), 0);
        // Shutdown has two steps here. The wait completes it while the engine still exists.
        engine.decoder()->waitForShutdown();
    }

    void aFileWhoseOutputFailsAfterItsLoadShowsTheError()
    {
        // The sound file opens; then its audio output cannot: mpv ends it with
        // an error, right after or even before the load is reported done.
        MPVDecoder::setOptionOverrides({{"vo", "null"}, {"ao", "alsa"}, {"audio-device", "alsa/tavrel-no-such-device"}});
        // Several rounds, because the failure can come before or after the load is reported done.
        for (int round = 0; round < 5; ++round) {
            PlaybackEngine engine;
            testsupport::waitFor(engine.load(QUrl::fromLocalFile(fixture("audio.m4a"))));
            // The load itself may end without an error, so the state is polled until the later
            // failure arrives.
            QVERIFY2(waitUntil([&] { return engine.state().kind() == PlayerState::Kind::Error; }, 5000),
                     qPrintable(engine.state().message()));
            QVERIFY(!engine.state().message().isEmpty());
        }
        // The working options must be back before the next engine is built, or it would get the
        // failing audio device as well.
        testsupport::useHeadlessRealtimeMPV();
        // A file whose output works plays on.
        PlaybackEngine engine;
        testsupport::waitFor(engine.load(QUrl::fromLocalFile(fixture("audio.m4a"))));
        // Gives a late failure like the one above time to appear before the state is checked.
        QTest::qWait(300);
        QCOMPARE(engine.state(), PlayerState::playing());
    }
};

TAVREL_TEST_MAIN(TestPlaybackEngine, QCoreApplication)
#include "tst_PlaybackEngine.moc"
