/*
 * Drives the decoder against a real headless mpv and small fixture files. Loads, seeks and
 * commands are coroutines that the tests wait for, while flags, times and track lists follow mpv
 * with a delay and are therefore polled with waitUntil. Failed loads arrive as MPVError, which
 * loadError turns into text so that success and failure can be compared in one line. Several tests
 * start overlapping operations before the event loop runs again, to fix which one wins and that
 * none is left waiting.
 */
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QtTest>

#include <qcoro/qcorotask.h>

#include "Core/Engine/MPVDecoder.h"
#include "Core/Engine/MPVNames.h"
#include "Features/Track/TrackManager.h"
#include "support/HeadlessMPV.h"
#include "support/TestSupport.h"

using testsupport::fixture;
using testsupport::waitUntil;

namespace {

// Loads and reports the error text, or an empty string on success.
QString loadError(MPVDecoder& decoder, const QByteArray& path);

// Converts the path to the bytes the file system uses and hands it to the overload below, which
// has to be declared beforehand for this call.
QString loadError(MPVDecoder& decoder, const QString& path)
{
    return loadError(decoder, QFile::encodeName(path));
}

// Takes raw bytes so that names which are not valid text can be loaded too. Only MPVError becomes
// a result; another exception passes through and fails the test.
QString loadError(MPVDecoder& decoder, const QByteArray& path)
{
    try {
        testsupport::waitFor(decoder.load(path));
        return {};
    } catch (const MPVError& e) {
        return e.description();
    }
}

} // namespace

// The tests build their own decoders, so no playback state carries over. The mpv option overrides
// are static, however, and a test that changes them has to put the headless set back.
class TestMPVDecoder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { testsupport::useHeadlessMPV(); }

    void setUpWithoutOptionErrors()
    {
        // The capture has to exist before the decoder, because options are set while the decoder
        // is being constructed.
        testsupport::LogCapture log;
        MPVDecoder decoder;
        for (const std::string& line : log.lines())
            QVERIFY2(line.find("mpv error") == std::string::npos, line.c_str());
    }

    void loadReadsDurationAndMediaInformation()
    {
        MPVDecoder decoder;
        QVERIFY(decoder.mpv());
        QCOMPARE(loadError(decoder, fixture("video.mp4")), QString());
        // The length is compared with a tolerance, since a container's duration need not be
        // exactly 10 seconds.
        QVERIFY(qAbs(decoder.duration() - 10.0) < 0.1);

        const auto info = decoder.getMediaInfo();
        QVERIFY(info);
        QCOMPARE(info->filename, QStringLiteral("video.mp4"));
        // Only the first four characters count, so a longer codec description that begins with
        // h264 passes as well.
        QCOMPARE(info->videoCodec.value_or(QString()).left(4), QStringLiteral("h264"));
        QCOMPARE(info->width, std::optional<qint64>(640));
        QCOMPARE(info->height, std::optional<qint64>(360));
        // The optional is tested before it is dereferenced. The same order protects the checks of
        // container, size and audio codec below.
        QVERIFY(info->fps && qAbs(*info->fps - 30.0) < 0.01);
        QVERIFY(info->container && info->container->contains(QLatin1String("mp4")));
        QVERIFY(info->fileSize && *info->fileSize == QFileInfo(fixture("video.mp4")).size());
        QVERIFY(info->audioCodec && info->audioCodec->contains(QLatin1String("aac")));
        QCOMPARE(info->audioSampleRate, std::optional<qint64>(48000));
        QCOMPARE(info->audioChannels, std::optional<qint64>(2));
        QVERIFY(!info->createdAt && !info->modifiedAt);
    }

    void loadResetsPositionAndDurationOfThePreviousFile()
    {
        MPVDecoder decoder;
        QCOMPARE(loadError(decoder, fixture("video.mp4")), QString());
        // Moves the position well away from zero. A position left over from this file would read
        // about 4 and fail the check for less than 1 after the second load.
        testsupport::waitFor(decoder.seek(4.0));
        QCOMPARE(loadError(decoder, fixture("multitrack.mkv")), QString());
        QVERIFY(qAbs(decoder.duration() - 6.0) < 0.1);
        QVERIFY(decoder.currentTime() < 1.0);
    }

    void pauseFlagAndTimeFollowMPV()
    {
        MPVDecoder decoder;
        QCOMPARE(loadError(decoder, fixture("video.mp4")), QString());
        decoder.setMPVFlag(mpvnames::kPause, true);
        // The playing flag is polled because it need not have changed by the time the setter
        // returns.
        QVERIFY(waitUntil([&] { return !decoder.isPlaying(); }));
        testsupport::waitFor(decoder.seek(3.5));
        // The decoder reports exactly the requested time once the seek is done. mpv itself stands
        // on a frame, so its own value is allowed to differ by 0.04 s, a little more than one
        // frame at 30 frames per second (0.033 s).
        QCOMPARE(decoder.currentTime(), 3.5);
        QVERIFY(waitUntil([&] {
            double t = 0;
            mpv_get_property(decoder.mpv(), mpvnames::kTimePos, MPV_FORMAT_DOUBLE, &t);
            return qAbs(t - 3.5) < 0.04;
        }));
        decoder.setMPVFlag(mpvnames::kPause, false);
        QVERIFY(waitUntil([&] { return decoder.isPlaying(); }));
        // Playback resumed from 3.5, so going past 4.0 takes real progress and not just a changed
        // flag.
        QVERIFY(waitUntil([&] { return decoder.currentTime() > 4.0; }));
    }

    void endOfFileCallsTheEndCallbackOnce()
    {
        MPVDecoder decoder;
        int ends = 0;
        decoder.onPlaybackDidEnd = [&] { ++ends; };
        QCOMPARE(loadError(decoder, fixture("video.mp4")), QString());
        // Starting at 9 of 10 seconds leaves about one second to play, well inside the 10000 ms
        // allowed below.
        testsupport::waitFor(decoder.seek(9.0));
        decoder.setMPVFlag(mpvnames::kPause, false);
        QVERIFY(waitUntil([&] { return ends == 1; }, 10000));
        // Waiting for the count to reach 1 cannot reveal a second call. The extra 200 ms give one
        // time to arrive before the count is compared again.
        QTest::qWait(200);
        QCOMPARE(ends, 1);
        // keep-open holds the last frame: mpv stays paused on it.
        QVERIFY(waitUntil([&] { return !decoder.isPlaying(); }));
    }

    void trackListOfTheMultiTrackFile()
    {
        MPVDecoder decoder;
        TrackManager tracks;
        // Set before the load so that the tracks found while the file opens reach this manager.
        decoder.trackManager = &tracks;
        QCOMPARE(loadError(decoder, fixture("multitrack.mkv")), QString());

        const QList<MediaTrack> list = decoder.getTrackList();
        // The four entries are one video track, two audio tracks and one subtitle track.
        QCOMPARE(list.size(), 4);
        QCOMPARE(list[0].type, MediaTrack::TrackType::Video);

        // The decoder's list is read directly, but the manager is filled as events arrive. Its
        // sizes must be right before the lists are indexed below.
        QVERIFY(waitUntil([&] { return tracks.audioTracks().size() == 2 && tracks.subtitleTracks().size() == 1; }));
        const MediaTrack& english = tracks.audioTracks()[0];
        const MediaTrack& commentary = tracks.audioTracks()[1];
        // mpv numbers tracks from 1 within each type, so the first audio track and the first
        // subtitle track both have the ID 1.
        QCOMPARE(english.id, 1);
        QCOMPARE(commentary.id, 2);
        QCOMPARE(english.displayLabel(), QStringLiteral("English \u2014 ENG"));
        QCOMPARE(commentary.displayLabel(), QStringLiteral("Commentary \u2014 JPN"));
        QCOMPARE(tracks.subtitleTracks()[0].displayLabel(), QStringLiteral("Fran\u00e7ais \u2014 FRE"));
        QCOMPARE(tracks.subtitleTracks()[0].codec, std::optional<QString>(QStringLiteral("subrip")));
        QVERIFY(waitUntil([&] { return tracks.currentAudioID() == 1; }));
        decoder.setMPVInt64(mpvnames::kSid, 1);
        QVERIFY(waitUntil([&] { return tracks.currentSubtitleID() == 1; }));

        // Switching and turning tracks off: mpv reports "no" as no integer.
        decoder.setMPVInt64(mpvnames::kAid, 2);
        QVERIFY(waitUntil([&] { return tracks.currentAudioID() == 2; }));
        decoder.setMPVString(mpvnames::kSid, QStringLiteral("no"));
        // The manager uses 0 for no selection, which cannot clash with a track because IDs start
        // at 1.
        QVERIFY(waitUntil([&] { return tracks.currentSubtitleID() == 0; }));
        decoder.setMPVString(mpvnames::kAid, QStringLiteral("no"));
        QVERIFY(waitUntil([&] { return tracks.currentAudioID() == 0; }));
    }

    void externalSubtitleIsAddedAndSelected()
    {
        MPVDecoder decoder;
        TrackManager tracks;
        decoder.trackManager = &tracks;
        QCOMPARE(loadError(decoder, fixture("video.mp4")), QString());
        // The result is mpv's status, where 0 means success. The track list is updated separately,
        // so the new track is still waited for.
        QCOMPARE(QCoro::waitFor(decoder.addSubtitle(QFile::encodeName(fixture("subs.srt")), true)), 0);
        QVERIFY(waitUntil([&] { return tracks.subtitleTracks().size() == 1; }));
        QVERIFY(tracks.subtitleTracks()[0].isExternal);
        QVERIFY(waitUntil([&] { return tracks.currentSubtitleID() == tracks.subtitleTracks()[0].id; }));
        // The ID is taken from the manager's list, since mpv assigns it when the subtitle is
        // added.
        decoder.removeSubtitle(tracks.subtitleTracks()[0].id);
        QVERIFY(waitUntil([&] { return tracks.subtitleTracks().isEmpty(); }));
    }

    void unloadableFilesFailWithMPVText_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("error");
        QTest::newRow("missing") << QDir(testsupport::scratchDir("missing")).filePath("nothing here.mp4")
                                 << "mpv command failed: loading failed";
        QTest::newRow("garbage") << fixture("garbage.mp4") << "mpv command failed: unrecognized file format";
    }
    void unloadableFilesFailWithMPVText()
    {
        QFETCH(QString, path);
        QFETCH(QString, error);
        MPVDecoder decoder;
        // A good load first gives the decoder a duration of about 10 seconds, so the zero expected
        // at the end shows that it was cleared and not just never set.
        QCOMPARE(loadError(decoder, fixture("video.mp4")), QString());
        QCOMPARE(loadError(decoder, path), error);
        // The previous file's duration is not taken for the failed one.
        QCOMPARE(decoder.duration(), 0.0);
    }

    void truncatedFileSettlesOneWayOrTheOther()
    {
        MPVDecoder decoder;
        // Whether a cut-off file opens is left to mpv, so both results are accepted. What counts
        // is that the load comes to an end and that a failure carries the usual prefix.
        const QString error = loadError(decoder, fixture("truncated.mp4"));
        QVERIFY2(error.isEmpty() || error.startsWith(QLatin1String("mpv command failed: ")), qPrintable(error));
        // The decoder stays usable.
        QCOMPARE(loadError(decoder, fixture("video.mp4")), QString());
    }

    void oddFileNamesLoad_data()
    {
        QTest::addColumn<QByteArray>("name");
        // The names are kept as bytes all the way to the decoder. They contain characters that
        // would change the meaning of a command if the path were pasted into command text without
        // quoting.
        QTest::newRow("spaces") << QByteArray("a file with spaces.mp4");
        QTest::newRow("quotes") << QByteArray("it's \"quoted\".mp4");
        QTest::newRow("newline") << QByteArray("line\nbreak.mp4");
        QTest::newRow("leading dash") << QByteArray("--no-video.mp4");
        QTest::newRow("semicolon and hash") << QByteArray("a;b #c.mp4");
        QTest::newRow("non-ASCII") << QByteArray("\xe6\x98\xa0\xe7\x94\xbb.mp4");
    }
    void oddFileNamesLoad()
    {
        QFETCH(QByteArray, name);
        const QByteArray dir = QFile::encodeName(testsupport::scratchDir("odd"));
        const QByteArray target = dir + '/' + name;
        // A symbolic link gives the video an odd name without copying it. A link left by an
        // earlier run serves as well, hence EEXIST; errno is looked at only when the call has
        // failed.
        QVERIFY(::symlink(QFile::encodeName(fixture("video.mp4")).constData(), target.constData()) == 0 || errno == EEXIST);
        MPVDecoder decoder;
        QCOMPARE(loadError(decoder, target), QString());
        QVERIFY(qAbs(decoder.duration() - 10.0) < 0.1);
    }

    void nonUtf8NameLoadsByItsBytes()
    {
        // The bytes e9 and ff are not valid UTF-8 here, so a detour through QString could not be
        // relied on to give them back. The path is assembled as bytes and goes straight to the
        // byte overload.
        const QByteArray target = QFile::encodeName(testsupport::scratchDir("odd8")) + "/caf\xe9 \xff.mp4";
        QVERIFY(::symlink(QFile::encodeName(fixture("video.mp4")).constData(), target.constData()) == 0);
        MPVDecoder decoder;
        QCOMPARE(loadError(decoder, target), QString());
        QVERIFY(qAbs(decoder.duration() - 10.0) < 0.1);
    }

    void newerLoadSupersedesAnOlderOne()
    {
        MPVDecoder decoder;
        // A QCoro task starts running when it is called, so the second load is issued while the
        // first is still pending. Nothing lets the event loop run between the two.
        auto first = decoder.load(QFile::encodeName(fixture("video.mp4")));
        auto second = decoder.load(QFile::encodeName(fixture("multitrack.mkv")));
        bool firstFailed = false;
        try {
            // The older load is waited for first. It has to end with an error; if it were merely
            // forgotten, this wait would not finish normally.
            testsupport::waitFor(std::move(first));
        } catch (const MPVError&) {
            firstFailed = true;
        }
        testsupport::waitFor(std::move(second));
        QVERIFY(firstFailed);
        QVERIFY(qAbs(decoder.duration() - 6.0) < 0.1);
    }

    void threeLoadsInOneTurnLeaveOnlyTheLast()
    {
        MPVDecoder decoder;
        for (int round = 0; round < 5; ++round) {
            int failed = 0;
            int finished = 0;
            // Each run catches its own error and counts itself as finished either way. The lambda
            // captures by reference, so the counters and the lambda must outlive the tasks;
            // waiting for three finished runs before the round ends sees to that.
            auto run = [&](const char* name) -> QCoro::Task<> {
                try {
                    co_await decoder.load(QFile::encodeName(fixture(QString::fromLatin1(name))));
                } catch (const MPVError&) {
                    ++failed;
                }
                ++finished;
            };
            auto a = run("video.mp4");
            auto b = run("multitrack.mkv");
            auto c = run("long.mp4");
            QVERIFY(waitUntil([&] { return finished == 3; }, 10000));
            QCOMPARE(failed, 2);
            // The three files last about 10, 6 and 30 seconds, so the duration tells which load
            // won. The rounds share one decoder, so leftovers of one round would disturb the next.
            QVERIFY(qAbs(decoder.duration() - 30.0) < 0.2);
        }
    }

    void overlappingSeeksBothFinishInTheirOrder()
    {
        MPVDecoder decoder;
        QCOMPARE(loadError(decoder, fixture("video.mp4")), QString());
        // Paused, the position does not move on by itself, and the exact comparison with 6.0 below
        // holds.
        decoder.setMPVFlag(mpvnames::kPause, true);
        int finished = 0;
        auto seekTo = [&](double t) -> QCoro::Task<> {
            co_await decoder.seek(t);
            ++finished;
        };
        for (int round = 0; round < 5; ++round) {
            finished = 0;
            auto first = seekTo(2.0);
            auto second = seekTo(6.0);
            // Both seeks must complete, including the one that was overtaken. The position then
            // has to be that of the later call, 6.0 and not 2.0.
            QVERIFY(waitUntil([&] { return finished == 2; }));
            QCOMPARE(decoder.currentTime(), 6.0);
        }
        // The decoder's own position was checked above. This asks mpv, which may take a moment
        // longer to show the frame.
        QVERIFY(waitUntil([&] {
            double t = 0;
            mpv_get_property(decoder.mpv(), mpvnames::kTimePos, MPV_FORMAT_DOUBLE, &t);
            return qAbs(t - 6.0) < 0.04;
        }));
    }

    void commandWithReplyGivesMPVsOutcome()
    {
        MPVDecoder decoder;
        QCOMPARE(loadError(decoder, fixture("video.mp4")), QString());
        // The starting values would fail both checks below: 1 is not 0, and 0 is not negative.
        // Passing therefore means that real replies were stored.
        int good = 1, bad = 0;
        const QByteArrayList seek{"seek", "1", "absolute"};
        const QByteArrayList missingSubtitle{"sub-add", QFile::encodeName(fixture("no such.srt"))};
        auto run = [&]() -> QCoro::Task<> {
            good = co_await decoder.commandWithReply(seek);
            bad = co_await decoder.commandWithReply(missingSubtitle);
        };
        testsupport::waitFor(run());
        QCOMPARE(good, 0);
        QVERIFY(bad < 0);
    }

    void shutdownFailsWhatStillWaits()
    {
        MPVDecoder decoder;
        QString error;
        // Starts at 0, the success code, so the negative value expected later must come from the
        // failed wait.
        int reply = 0;
        bool loadDone = false, replyDone = false;
        const QByteArrayList seek{"seek", "1", "absolute"};
        auto loadTask = [&]() -> QCoro::Task<> {
            try {
                co_await decoder.load(QFile::encodeName(fixture("video.mp4")));
            } catch (const MPVError& e) {
                error = e.description();
            }
            loadDone = true;
        };
        auto commandTask = [&]() -> QCoro::Task<> {
            reply = co_await decoder.commandWithReply(seek);
            replyDone = true;
        };
        // Both tasks run up to their first wait and stop there. The event loop gets no turn before
        // shutdown(), so neither can finish normally.
        auto load = loadTask();
        auto command = commandTask();
        decoder.shutdown();
        // Both waits were failed inside shutdown(), not left to leak.
        QVERIFY(loadDone);
        // The done flags are checked without running the event loop, so shutdown() must have
        // resumed both coroutines before it returned.
        QVERIFY(replyDone);
        QCOMPARE(error, QStringLiteral("mpv command failed: the player is shutting down"));
        QVERIFY(reply < 0);
        // And nothing waits any more after it.
        QString later = loadError(decoder, fixture("video.mp4"));
        // A load started after the shutdown has to fail promptly with some text. The wording is
        // left open here.
        QVERIFY(!later.isEmpty());
    }

    void audioOnlyFileWithAFailingAudioOutput()
    {
        // The file opens, then its audio output fails: mpv reports the load
        // and the end of the file in a row.
        MPVDecoder::setOptionOverrides({{"vo", "null"}, {"ao", "alsa"}, {"audio-device", "alsa/tavrel-no-such-device"}});
        // Repeated because the order in which the load and the end of the file are handled can
        // vary from round to round.
        for (int round = 0; round < 5; ++round) {
            MPVDecoder decoder;
            const QString error = loadError(decoder, fixture("audio.m4a"));
            QVERIFY2(error.isEmpty() || error.startsWith(QLatin1String("mpv command failed: ")), qPrintable(error));
            // Leaves time for a late end-of-file event, which must not be taken for the end of the
            // next load. That load uses the same failing audio device but has a picture to play.
            QTest::qWait(50);
            QCOMPARE(loadError(decoder, fixture("video.mp4")), QString());
        }
        // Puts the headless options back, or later decoders would be built with the failing audio
        // device.
        testsupport::useHeadlessMPV();
    }

    void screenshotWritesAFile()
    {
        MPVDecoder decoder;
        QCOMPARE(loadError(decoder, fixture("video.mp4")), QString());
        decoder.setMPVFlag(mpvnames::kPause, true);
        const QString shot = QDir(testsupport::scratchDir("shots")).filePath("shot.png");
        // With the null video output there is still a decoded frame to save.
        QVERIFY(waitUntil([&] { return decoder.takeScreenshot(shot); }, 5000));
        // A true result alone is not enough; the file must exist and hold data.
        QVERIFY(QFileInfo(shot).size() > 0);
    }
};

TAVREL_TEST_MAIN(TestMPVDecoder, QCoreApplication)
#include "tst_MPVDecoder.moc"
