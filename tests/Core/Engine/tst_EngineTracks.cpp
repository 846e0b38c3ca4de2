/*
 * Exercises the engine's A-B loop and its audio and subtitle tracks against a headless mpv. The
 * table-driven loop and cycling cases put points, positions or tracks straight into the managers
 * of an idle engine, issue one command and compare the managers, the messages and mpv's
 * properties. The others load fixture files and follow what mpv does with them. A command's
 * message shows at once, but a newly selected track id changes only when mpv reports it, so those
 * checks wait. Messages is created after the setup and before the command, to record only what the
 * command shows.
 */
#include <QCoreApplication>
#include <QSignalSpy>
#include <QtTest>

#include "Core/Engine/MPVDecoder.h"
#include "Core/Engine/MPVNames.h"
#include "Core/Engine/PlaybackEngine.h"
#include "support/HeadlessMPV.h"
#include "support/MPVReadBack.h"
#include "support/TestSupport.h"

using testsupport::fixture;
using testsupport::waitUntil;

using Point = std::optional<double>;
using Ids = QList<qint64>;
// Makes the optional usable as a test data column through Qt's meta-type system. The macro has to
// stand at global scope, outside the namespace below.
Q_DECLARE_METATYPE(Point)

namespace {

// Stands for "nothing was shown": if it is still the current message after a command, the command
// replaced nothing.
const QString kSentinel = QStringLiteral("sentinel");
// The ending shared by the messages for point A and for the active loop: two spaces, a dash and a
// single backslash once the escapes are resolved.
const QString kTail = QStringLiteral("  \u2014 \\ to clear");

QUrl media(const char* name)
{
    return QUrl::fromLocalFile(fixture(QString::fromLatin1(name)));
}

// Waits for the writes still on their way to mpv before reading, so a test can call it directly
// after a command and see that command's effect.
QString mpvString(PlaybackEngine& e, const char* name)
{
    mpvreadback::afterWrites(e.decoder()->mpv());
    char* text = mpv_get_property_string(e.decoder()->mpv(), name);
    // mpv returns null for a property without a value. The placeholder keeps that apart from an
    // empty string.
    if (!text)
        return QStringLiteral("<unavailable>");
    const QString out = QString::fromUtf8(text);
    // mpv allocated the string and the caller has to free it, which is possible here because the
    // QString holds its own copy.
    mpv_free(text);
    return out;
}

// Stays at -1 while mpv has no position, so checks with a lower bound fail instead of passing by
// chance. Unlike mpvString it does not wait for writes first, so callers poll it.
double mpvTime(PlaybackEngine& e)
{
    double v = -1;
    mpv_get_property(e.decoder()->mpv(), mpvnames::kTimePos, MPV_FORMAT_DOUBLE, &v);
    return v;
}

// The text of every message shown while it lives.
class Messages
{
public:
    explicit Messages(PlaybackEngine& engine) : m_osd(engine.osd())
    {
        // Shown before the signal is connected, so the sentinel never appears in the recorded
        // texts.
        m_osd->show(OSDMessage::text(kSentinel), 60);
        // m_context is the receiver, so the connection ends with this object and the lambda cannot
        // run on a destroyed Messages.
        QObject::connect(m_osd, &OSDManager::messageShown, &m_context, [this] {
            m_texts << m_osd->currentMessage()->text();
        });
    }
    const QStringList& texts() const { return m_texts; }
    QString current() const { return m_osd->currentMessage() ? m_osd->currentMessage()->text() : QString(); }

private:
    // Belongs to the engine, which therefore has to outlive this object's use.
    OSDManager* m_osd;
    QObject m_context;
    QStringList m_texts;
};

// mpv reports the changes of an observed property that it sees: a "sid" set
// to "no" and back before the report of "no" came may be reported as no
// change at all. Called in the turn that turned subtitles off, this marks the
// current id unknown and waits until mpv's report of "no" has made it 0 again.
bool subtitlesOffReported(TrackManager* t)
{
    // No track has the id -1, so a later 0 can only come from mpv's report. If that report had
    // already been handled, the id would stay at -1 and the wait would run out.
    t->setCurrentSubtitleID(-1);
    return waitUntil([&] { return t->currentSubtitleID() == 0; });
}

// The order of the ids is the order of cycling, and messages count places in the list, not ids:
// with {3, 5}, track 5 is shown as "T5 (2/2)". The titles have no language, so the label is the
// title alone.
QList<MediaTrack> tracks(MediaTrack::TrackType type, const Ids& ids)
{
    QList<MediaTrack> list;
    for (qint64 id : ids) {
        MediaTrack t;
        t.id = id;
        t.type = type;
        t.title = QStringLiteral("T%1").arg(id);
        list << t;
    }
    return list;
}

} // namespace

class TestEngineTracks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { testsupport::useHeadlessRealtimeMPV(); }

    // The columns a and b hold the loop before the command, position is where playback stands, and
    // point tells which of the two commands is given. The rest is what must hold afterwards.
    void loopPointsAreSetOrRefused_data()
    {
        QTest::addColumn<Point>("a");
        QTest::addColumn<Point>("b");
        QTest::addColumn<double>("position");
        QTest::addColumn<char>("point");
        QTest::addColumn<Point>("expectedA");
        QTest::addColumn<Point>("expectedB");
        QTest::addColumn<QString>("message"); // empty: none shown
        const Point none;
        const QString active = QStringLiteral("Loop A-B active") + kTail;
        QTest::newRow("A with no loop") << none << none << 12.0 << 'A' << Point(12) << none
                                        << QStringLiteral("Loop A: 00:12") + kTail;
        QTest::newRow("B after A") << Point(12) << none << 30.5 << 'B' << Point(12) << Point(30.5) << active;
        // A wins over an old B: setting A at 40 with B at 30.5 keeps the new A and drops B, since
        // a loop needs B after A.
        QTest::newRow("A past B drops B") << Point(12) << Point(30.5) << 40.0 << 'A' << Point(40) << none
                                          << QStringLiteral("Loop A: 00:40") + kTail;
        // Equal points make no loop either, so B goes. The message cuts the fraction: 30.5 is
        // shown as 00:30.
        QTest::newRow("A at B drops B") << Point(12) << Point(30.5) << 30.5 << 'A' << Point(30.5) << none
                                        << QStringLiteral("Loop A: 00:30") + kTail;
        QTest::newRow("A before B keeps B") << Point(12) << Point(30.5) << 20.0 << 'A' << Point(20) << Point(30.5)
                                            << QStringLiteral("Loop A: 00:20") + kTail;
        QTest::newRow("A again with A only") << Point(12) << none << 5.0 << 'A' << Point(5) << none
                                             << QStringLiteral("Loop A: 00:05") + kTail;
        // 3723.9 seconds are 1 hour, 2 minutes and 3.9 seconds. The hour appears only when there
        // is one, without a leading zero.
        QTest::newRow("A past an hour") << none << none << 3723.9 << 'A' << Point(3723.9) << none
                                        << QStringLiteral("Loop A: 1:02:03") + kTail;
        // A refused B changes nothing and shows nothing, here and in the next two rows.
        QTest::newRow("B without A") << none << none << 20.0 << 'B' << none << none << QString();
        QTest::newRow("B at A") << Point(20) << none << 20.0 << 'B' << Point(20) << none << QString();
        QTest::newRow("B before A") << Point(20) << none << 10.0 << 'B' << Point(20) << none << QString();
        // B at 10 is refused because A is at 20, but the loop from 20 to 30 still stands, so the
        // message for an active loop is shown all the same.
        QTest::newRow("B before A keeps the loop") << Point(20) << Point(30) << 10.0 << 'B' << Point(20) << Point(30)
                                                   << active;
        QTest::newRow("B moves on") << Point(20) << Point(30) << 45.0 << 'B' << Point(20) << Point(45) << active;
    }
    void loopPointsAreSetOrRefused()
    {
        QFETCH(Point, a);
        QFETCH(Point, b);
        QFETCH(double, position);
        QFETCH(char, point);
        QFETCH(Point, expectedA);
        QFETCH(Point, expectedB);
        QFETCH(QString, message);
        PlaybackEngine engine;
        // Set through the manager, and before Messages exists, so the starting points do not
        // depend on the commands being tested.
        engine.abLoop()->setPointA(a);
        engine.abLoop()->setPointB(b);
        engine.setCurrentTime(position);
        Messages messages(engine);

        // Neither command looks at the playback state: the engine is idle here.
        point == 'A' ? engine.setLoopPointA() : engine.setLoopPointB();
        QCOMPARE(engine.abLoop()->pointA(), expectedA);
        QCOMPARE(engine.abLoop()->pointB(), expectedB);
        // Compares the whole list, so a command that showed its message twice would fail.
        QCOMPARE(messages.texts(), message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(messages.current(), message.isEmpty() ? kSentinel : message);
    }

    void playbackLoopsFromBBackToA()
    {
        PlaybackEngine engine;
        testsupport::waitFor(engine.load(media("video.mp4")));
        // Paused, so the position stays exactly where a seek put it and the points can be compared
        // as 1.0 and 2.0 without a tolerance.
        engine.pause();
        testsupport::waitFor(engine.seek(1.0));
        engine.setLoopPointA();
        testsupport::waitFor(engine.seek(2.0));
        engine.setLoopPointB();
        QCOMPARE(engine.abLoop()->pointA(), Point(1.0));
        QCOMPARE(engine.abLoop()->pointB(), Point(2.0));
        // Starts inside the loop, so B is reached by playing and not by seeking.
        testsupport::waitFor(engine.seek(1.5));

        QList<double> times;
        connect(&engine, &PlaybackEngine::currentTimeChanged, this, [&] { times << engine.currentTime(); });
        engine.play();
        // Twice round the loop.
        auto loopBacks = [&] {
            int n = 0;
            // Counts a lap where a time at or past B is followed directly by exactly 1.0. The
            // times 1.97, 2.01, 1.0, 1.04 make one lap. The exact comparison works because the
            // jump sets the engine's position to A itself.
            for (qsizetype i = 1; i < times.size(); ++i)
                n += times[i - 1] >= 2.0 && times[i] == 1.0;
            return n;
        };
        // From 1.5, the first jump comes after about half a second and the second about a second
        // later, so the limit leaves plenty of room for a slow machine.
        QVERIFY(waitUntil([&] { return loopBacks() >= 2; }, 8000));
        for (qsizetype i = 0; i < times.size(); ++i) {
            // The first tick at or past B jumps back to A.
            QVERIFY2(times[i] < 2.0 + 0.2, qPrintable(QString::number(times[i])));
            // Looks only at the first tick past B, the one whose predecessor was still below 2.0
            // or does not exist. In 1.98, 2.02, 1.0 the check applies to the last value, because
            // 2.02 was the first tick past B.
            if (i > 0 && times[i - 1] >= 2.0 && times[i - 1] < 2.0 + 0.2 && (i < 2 || times[i - 2] < 2.0))
                QCOMPARE(times[i], 1.0);
        }
        // The times above are the engine's own. This checks that mpv really plays inside the loop
        // as well.
        QVERIFY(waitUntil([&] { return mpvTime(engine) >= 1.0 && mpvTime(engine) < 1.9; }));
        QCOMPARE(engine.state(), PlayerState::playing());

        // Cleared, or with A alone, playback runs past where B was.
        engine.abLoop()->clearLoop();
        // A is now wherever playback stands. A point A without B has no end to jump back from.
        engine.setLoopPointA();
        QVERIFY(waitUntil([&] { return engine.currentTime() > 2.5; }, 4000));
    }

    void loadingAVideoClearsTheLoopAndAnImageKeepsIt()
    {
        PlaybackEngine engine;
        testsupport::waitFor(engine.load(media("video.mp4")));
        engine.abLoop()->setPointA(1.0);
        engine.abLoop()->setPointB(3.0);
        testsupport::waitFor(engine.load(media("image.png")));
        QCOMPARE(engine.state(), PlayerState::viewingImage());
        QCOMPARE(engine.abLoop()->pointB(), Point(3.0));

        // Created after the image was loaded, so it counts only what the video load does: point A
        // goes from 1.0 to empty with a single notification.
        QSignalSpy a(engine.abLoop(), &ABLoopManager::pointAChanged);
        testsupport::waitFor(engine.load(media("long.mp4")));
        QCOMPARE(engine.state(), PlayerState::playing());
        QVERIFY(!engine.abLoop()->pointA());
        QVERIFY(!engine.abLoop()->pointB());
        QCOMPARE(a.count(), 1);
    }

    // Subtitles cycle through the list and then through "off": with {3, 5} the order is off, 3, 5,
    // off. An empty mpvSid means that mpv's selection must stay as it was.
    void cyclingSubtitles_data()
    {
        QTest::addColumn<Ids>("ids");
        QTest::addColumn<qint64>("current");
        QTest::addColumn<QString>("mpvSid");
        QTest::addColumn<QString>("message");
        QTest::newRow("off to the first") << Ids{3, 5} << qint64(0) << QStringLiteral("3") << QStringLiteral("Subtitle: T3 (1/2)");
        QTest::newRow("first to the second") << Ids{3, 5} << qint64(3) << QStringLiteral("5") << QStringLiteral("Subtitle: T5 (2/2)");
        QTest::newRow("last to off") << Ids{3, 5} << qint64(5) << QStringLiteral("no") << QStringLiteral("Subtitle: Off");
        // 9 is not in the list, so the search finds no place to go on from and the cycle starts at
        // the first track, as it does from off.
        QTest::newRow("unknown id counts as off") << Ids{3, 5} << qint64(9) << QStringLiteral("3") << QStringLiteral("Subtitle: T3 (1/2)");
        QTest::newRow("one track, off") << Ids{4} << qint64(4) << QStringLiteral("no") << QStringLiteral("Subtitle: Off");
        QTest::newRow("no tracks") << Ids{} << qint64(0) << QStringLiteral("") << QStringLiteral("No subtitle tracks");
    }
    void cyclingSubtitles()
    {
        QFETCH(Ids, ids);
        QFETCH(qint64, current);
        QFETCH(QString, mpvSid);
        QFETCH(QString, message);
        PlaybackEngine engine;
        // Read from mpv beforehand, so the case without tracks does not depend on mpv's default
        // value.
        const QString before = mpvString(engine, mpvnames::kSid);
        engine.tracks()->setSubtitleTracks(tracks(MediaTrack::TrackType::Sub, ids));
        engine.tracks()->setCurrentSubtitleID(current);
        Messages messages(engine);
        engine.cycleSubtitleTrack();
        QCOMPARE(messages.texts(), QStringList{message});
        QCOMPARE(mpvString(engine, mpvnames::kSid), mpvSid.isEmpty() ? before : mpvSid);
        // Turning subtitles off sets the engine's id to 0 at once. Choosing a track only asks mpv,
        // and the id keeps its old value until mpv answers.
        if (mpvSid == QLatin1String("no"))
            QCOMPARE(engine.tracks()->currentSubtitleID(), 0);
        else
            QCOMPARE(engine.tracks()->currentSubtitleID(), current); // mpv's report moves it
    }

    // Audio has no "off" step: the last track leads back to the first. An empty mpvAid means that
    // the command must leave mpv's selection alone.
    void cyclingAudio_data()
    {
        QTest::addColumn<Ids>("ids");
        QTest::addColumn<qint64>("current");
        QTest::addColumn<QString>("mpvAid");
        QTest::addColumn<QString>("message");
        QTest::newRow("last to the first") << Ids{1, 2, 4} << qint64(4) << QStringLiteral("1") << QStringLiteral("Audio: T1 (1/3)");
        QTest::newRow("first to the second") << Ids{1, 2, 4} << qint64(1) << QStringLiteral("2") << QStringLiteral("Audio: T2 (2/3)");
        // An id that is not found counts as the first place, so the next track is the second: from
        // 7 in {1, 2, 4} to track 2. Subtitles differ here and go to the first track.
        QTest::newRow("unknown id goes to the second") << Ids{1, 2, 4} << qint64(7) << QStringLiteral("2") << QStringLiteral("Audio: T2 (2/3)");
        QTest::newRow("none selected goes to the second") << Ids{1, 2} << qint64(0) << QStringLiteral("2") << QStringLiteral("Audio: T2 (2/2)");
        QTest::newRow("one track") << Ids{1} << qint64(1) << QStringLiteral("") << QStringLiteral("No other audio tracks");
        QTest::newRow("no tracks") << Ids{} << qint64(0) << QStringLiteral("") << QStringLiteral("No other audio tracks");
    }
    void cyclingAudio()
    {
        QFETCH(Ids, ids);
        QFETCH(qint64, current);
        QFETCH(QString, mpvAid);
        QFETCH(QString, message);
        PlaybackEngine engine;
        const QString before = mpvString(engine, mpvnames::kAid);
        engine.tracks()->setAudioTracks(tracks(MediaTrack::TrackType::Audio, ids));
        engine.tracks()->setCurrentAudioID(current);
        Messages messages(engine);
        engine.cycleAudioTrack();
        QCOMPARE(messages.texts(), QStringList{message});
        QCOMPARE(mpvString(engine, mpvnames::kAid), mpvAid.isEmpty() ? before : mpvAid);
        // Cycling audio never moves the engine's id by itself, so it is still the old one in all
        // rows.
        QCOMPARE(engine.tracks()->currentAudioID(), current);
    }

    void tracksOfTheMultiTrackFileCycleAndFollowMPV()
    {
        PlaybackEngine engine;
        testsupport::waitFor(engine.load(media("multitrack.mkv")));
        TrackManager* t = engine.tracks();
        // The lists come from mpv's own reports, which may arrive after the load has finished.
        QVERIFY(waitUntil([&] { return t->audioTracks().size() == 2 && t->subtitleTracks().size() == 1; }));
        // The label joins the track's title and its language code in capitals.
        QCOMPARE(t->audioTracks()[0].displayLabel(), QStringLiteral("English \u2014 ENG"));
        QCOMPARE(t->audioTracks()[1].displayLabel(), QStringLiteral("Commentary \u2014 JPN"));
        QCOMPARE(t->subtitleTracks()[0].displayLabel(), QStringLiteral("Fran\u00e7ais \u2014 FRE"));
        QVERIFY(!t->subtitleTracks()[0].isExternal);
        QVERIFY(waitUntil([&] { return t->currentAudioID() == 1; }));
        Messages messages(engine);

        engine.cycleAudioTrack();
        QCOMPARE(messages.current(), QStringLiteral("Audio: Commentary \u2014 JPN (2/2)"));
        // The next cycle starts from the current id. Without this wait it would still be 1, and
        // the second call would choose track 2 again instead of wrapping to the first.
        QVERIFY(waitUntil([&] { return t->currentAudioID() == 2; }));
        QCOMPARE(mpvString(engine, mpvnames::kAid), QStringLiteral("2"));
        engine.cycleAudioTrack();
        QCOMPARE(messages.current(), QStringLiteral("Audio: English \u2014 ENG (1/2)"));
        QVERIFY(waitUntil([&] { return t->currentAudioID() == 1; }));

        // Id 0 means off. The engine takes it over immediately, and mpv follows.
        engine.setSubtitleTrack(0);
        QCOMPARE(t->currentSubtitleID(), 0);
        QVERIFY(waitUntil([&] { return mpvString(engine, mpvnames::kSid) == QLatin1String("no"); }));
        engine.cycleSubtitleTrack();
        QCOMPARE(messages.current(), QStringLiteral("Subtitle: Fran\u00e7ais \u2014 FRE (1/1)"));
        QVERIFY(waitUntil([&] { return t->currentSubtitleID() == 1; }));
        engine.cycleSubtitleTrack();
        QCOMPARE(messages.current(), QStringLiteral("Subtitle: Off"));
        QCOMPARE(t->currentSubtitleID(), 0);
        QVERIFY(subtitlesOffReported(t));
        QCOMPARE(mpvString(engine, mpvnames::kSid), QStringLiteral("no"));

        // Choosing by id shows nothing; turning off what is off notifies nobody.
        const qsizetype shown = messages.texts().size();
        engine.setSubtitleTrack(1);
        QVERIFY(waitUntil([&] { return t->currentSubtitleID() == 1; }));
        engine.setSubtitleTrack(0);
        // Created when the id is already 0, so it sees only the second, redundant call.
        QSignalSpy sid(t, &TrackManager::currentSubtitleIDChanged);
        engine.setSubtitleTrack(0);
        QCOMPARE(sid.count(), 0);
        QCOMPARE(messages.texts().size(), shown);
        // Lets mpv's report of "no" arrive now. Coming later, it would overwrite the id 9 that is
        // set by hand below.
        QVERIFY(subtitlesOffReported(t));

        // A selection that is not in the list counts as off.
        t->setCurrentSubtitleID(9);
        // mpv itself is still at "no", so selecting track 1 is a real change that it reports back.
        engine.cycleSubtitleTrack();
        QCOMPARE(messages.current(), QStringLiteral("Subtitle: Fran\u00e7ais \u2014 FRE (1/1)"));
        QVERIFY(waitUntil([&] { return t->currentSubtitleID() == 1; }));
    }

    void fileWithOneAudioTrackAndNoSubtitles()
    {
        PlaybackEngine engine;
        testsupport::waitFor(engine.load(media("video.mp4")));
        TrackManager* t = engine.tracks();
        QVERIFY(waitUntil([&] { return t->audioTracks().size() == 1 && t->currentAudioID() == 1; }));
        QVERIFY(t->subtitleTracks().isEmpty());
        Messages messages(engine);
        engine.cycleAudioTrack();
        engine.cycleSubtitleTrack();
        // The extra parentheses keep the macro from splitting the braced list at its comma.
        QCOMPARE(messages.texts(), (QStringList{QStringLiteral("No other audio tracks"), QStringLiteral("No subtitle tracks")}));
        QCOMPARE(mpvString(engine, mpvnames::kAid), QStringLiteral("1"));
    }

    void externalSubtitleIsAddedSelectedAndListed()
    {
        PlaybackEngine engine;
        testsupport::waitFor(engine.load(media("video.mp4")));
        TrackManager* t = engine.tracks();
        // Waits for the tracks of the video itself first, so the list that comes next is the one
        // with the added subtitle.
        QVERIFY(waitUntil([&] { return t->audioTracks().size() == 1; }));
        Messages messages(engine);
        testsupport::waitFor(engine.addExternalSubtitle(media("subs.srt")));
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("Subtitle loaded: subs.srt")});

        QVERIFY(waitUntil([&] { return t->subtitleTracks().size() == 1; }));
        const MediaTrack sub = t->subtitleTracks()[0];
        QVERIFY(sub.isExternal);
        // The file is selected as well as added. Its id is given by mpv, so the test takes it from
        // the list instead of assuming one.
        QVERIFY(waitUntil([&] { return t->currentSubtitleID() == sub.id; }));
        QCOMPARE(mpvString(engine, mpvnames::kSid), QString::number(sub.id));
        engine.cycleSubtitleTrack();
        QCOMPARE(messages.current(), QStringLiteral("Subtitle: Off"));
    }

    void unreadableSubtitleFilesReportFailure_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<bool>("withVideo");
        QTest::addColumn<QString>("message");
        QTest::newRow("garbage") << media("garbage.srt") << true << QStringLiteral("Subtitle failed: garbage.srt");
        QTest::newRow("missing file")
            << QUrl::fromLocalFile(testsupport::scratchDir(QStringLiteral("subs")) + QStringLiteral("/missing.srt"))
            << true << QStringLiteral("Subtitle failed: missing.srt");
        // A URL that is not a local file fails like the others, and the message names the last
        // part of its path.
        QTest::newRow("not a local file") << QUrl(QStringLiteral("http://127.0.0.1:9/remote.srt")) << true
                                          << QStringLiteral("Subtitle failed: remote.srt");
        // Without a loaded file there is nothing to attach the subtitle to, so even a good file
        // fails.
        QTest::newRow("nothing loaded") << media("subs.srt") << false << QStringLiteral("Subtitle failed: subs.srt");
    }
    void unreadableSubtitleFilesReportFailure()
    {
        QFETCH(QUrl, url);
        QFETCH(bool, withVideo);
        QFETCH(QString, message);
        PlaybackEngine engine;
        if (withVideo)
            testsupport::waitFor(engine.load(media("video.mp4")));
        Messages messages(engine);
        // Starts after the load, so the captured lines belong to the attempt to add the subtitle.
        testsupport::LogCapture log;
        testsupport::waitFor(engine.addExternalSubtitle(url));
        QCOMPARE(messages.texts(), QStringList{message});
        QVERIFY(!log.lines().empty());
        // The compared beginning is 33 characters long, its final space included. The reason that
        // follows it is left out of the comparison.
        QCOMPARE(QString::fromStdString(log.lines().back()).left(33), QStringLiteral("[PlaybackEngine] sub-add failed: "));
        // mpv listed no new track.
        int64_t count = -1;
        mpv_get_property(engine.decoder()->mpv(), mpvnames::kTrackListCount, MPV_FORMAT_INT64, &count);
        // The video has one picture and one audio track, hence 2; with nothing loaded there are
        // none. If the read failed, count would still be -1 and the test would fail.
        QCOMPARE(count, int64_t(withVideo ? 2 : 0));
        QVERIFY(engine.tracks()->subtitleTracks().isEmpty());
    }

    void overlappingAddsEachReportTheirOwnOutcome()
    {
        PlaybackEngine engine;
        testsupport::waitFor(engine.load(media("video.mp4")));
        Messages messages(engine);
        // All three adds are started before any is waited for, so their answers can overlap and
        // each has to keep its own file name.
        auto good = engine.addExternalSubtitle(media("subs.srt"));
        auto bad = engine.addExternalSubtitle(media("garbage.srt"));
        auto again = engine.addExternalSubtitle(media("subs.srt"));
        testsupport::waitFor(std::move(good));
        testsupport::waitFor(std::move(bad));
        testsupport::waitFor(std::move(again));
        QStringList texts = messages.texts();
        // The answers may come in any order, so the texts are sorted before they are compared.
        texts.sort();
        QCOMPARE(texts, (QStringList{QStringLiteral("Subtitle failed: garbage.srt"),
                                     QStringLiteral("Subtitle loaded: subs.srt"),
                                     QStringLiteral("Subtitle loaded: subs.srt")}));
        // The same file added twice makes two tracks; the second add is neither merged nor
        // refused.
        QVERIFY(waitUntil([&] { return engine.tracks()->subtitleTracks().size() == 2; }));
        for (const MediaTrack& sub : engine.tracks()->subtitleTracks())
            QVERIFY(sub.isExternal);
    }

    void engineGoneWhileMPVReadsTheFile()
    {
        // Held by pointer, so the engine can be destroyed while the task still exists.
        auto engine = std::make_unique<PlaybackEngine>();
        testsupport::waitFor(engine->load(media("video.mp4")));
        testsupport::LogCapture log;
        auto adding = engine->addExternalSubtitle(media("subs.srt"));
        // mpv reads the file on a thread of its own; the task waits for its answer.
        QVERIFY(!adding.isReady());
        engine.reset();
        // The engine's end ends the wait: the task finishes at once, and neither
        // tells of a failure nor touches the engine that is gone.
        QVERIFY(adding.isReady());
        // The task is finished after the engine's end, which is where a late use of the engine
        // would show.
        testsupport::waitFor(std::move(adding));
        for (const std::string& line : log.lines())
            QVERIFY2(line.find("sub-add") == std::string::npos && line.find("Subtitle") == std::string::npos,
                     line.c_str());
    }

    void loadingResetsTheTracks()
    {
        PlaybackEngine engine;
        testsupport::waitFor(engine.load(media("multitrack.mkv")));
        TrackManager* t = engine.tracks();
        QVERIFY(waitUntil([&] { return t->audioTracks().size() == 2 && t->currentAudioID() == 1; }));
        engine.setSubtitleTrack(1);
        QVERIFY(waitUntil([&] { return t->currentSubtitleID() == 1; }));

        // Not waited for yet: the call itself clears the old tracks and sets the loading state
        // before mpv has opened the new file.
        auto loading = engine.load(media("video.mp4"));
        QCOMPARE(engine.state(), PlayerState::loading());
        QVERIFY(t->audioTracks().isEmpty());
        QVERIFY(t->subtitleTracks().isEmpty());
        QCOMPARE(t->currentAudioID(), 0);
        QCOMPARE(t->currentSubtitleID(), 0);
        testsupport::waitFor(std::move(loading));
        QVERIFY(waitUntil([&] { return t->audioTracks().size() == 1 && t->currentAudioID() == 1; }));
        QVERIFY(t->subtitleTracks().isEmpty());
        // The old file's selection of subtitle 1 must not come back with the new file.
        QCOMPARE(t->currentSubtitleID(), 0);
    }
};

TAVREL_TEST_MAIN(TestEngineTracks, QCoreApplication)
#include "tst_EngineTracks.moc"
