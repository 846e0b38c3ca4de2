/*
 * Drives the engine's media controls over the session bus from two sides: the playerctl program
 * issues commands and reads values as a user's desktop would, and BusObserver records signals and
 * reads properties over a second connection. The service under test lives in this same process, so
 * waits are made by polling rather than by blocking calls. The now-playing centre and the remote
 * commands are shared by the whole process and outlive an engine, which is why tests first wait
 * until their own engine's playback is published and clear the recorded signals before they count.
 */
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>

#include "Core/Engine/MPVDecoder.h"
#include "Core/Engine/PlaybackEngine.h"
#include "Platform/MprisService.h"
#include "Platform/NowPlayingInfoCenter.h"
#include "Platform/RemoteCommandCenter.h"
#include "support/HeadlessMPV.h"
#include "support/TestSupport.h"

using testsupport::fixture;
using testsupport::waitUntil;

namespace {

const QString kPath = QLatin1String(MprisService::kObjectPath);
const QString kPlayer = QLatin1String(MprisService::kPlayerInterface);

QUrl media(const char* name)
{
    return QUrl::fromLocalFile(fixture(QString::fromLatin1(name)));
}

// playerctl runs while this process goes on serving the bus.
QString playerctl(const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The -p option keeps playerctl to this player, whatever else is on the bus.
    process.start(QStringLiteral("playerctl"), QStringList{QStringLiteral("-p"), QStringLiteral("tavrelplayer")} + arguments);
    if (!process.waitForStarted())
        return QStringLiteral("<playerctl did not start>");
    // QProcess::waitForFinished would block the thread that has to answer playerctl, and both
    // sides would wait. The bracketed texts returned on failure equal no expected value, so a
    // comparison fails and shows the cause.
    if (!waitUntil([&] { return process.state() == QProcess::NotRunning; }, 10000))
        return QStringLiteral("<playerctl hung>");
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// Another client of the bus that watches the player's signals and reads its
// properties without blocking this process.
class BusObserver : public QObject
{
    Q_OBJECT

public:
    // A connection under its own name gets its own unique bus name, so signals and calls travel
    // over the bus as they would for a separate program.
    BusObserver() : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("observer")))
    {
        // The empty service name accepts any sender; the object path and the interface do the
        // filtering.
        m_bus.connect(QString(), kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                      QStringLiteral("PropertiesChanged"), this,
                      SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
        m_bus.connect(QString(), kPath, kPlayer, QStringLiteral("Seeked"), this, SLOT(seeked(qlonglong)));
        // The match rules reach the bus before anything is counted.
        property(QStringLiteral("PlaybackStatus"));
    }
    ~BusObserver() override { QDBusConnection::disconnectFromBus(QStringLiteral("observer")); }

    // Gives an invalid QVariant on a timeout or an error reply, so a comparison with an expected
    // value fails instead of hanging.
    QVariant property(const QString& name)
    {
        QDBusMessage get = QDBusMessage::createMethodCall(QLatin1String(MprisService::kServiceName), kPath,
                                                          QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"));
        get << kPlayer << name;
        // The service that answers runs in this process, so a blocking call here would keep it
        // from replying.
        QDBusPendingCall call = m_bus.asyncCall(get);
        if (!waitUntil([&] { return call.isFinished(); }))
            return {};
        QDBusPendingReply<QDBusVariant> reply = call;
        return reply.isValid() ? reply.value().variant() : QVariant();
    }

    // True when a reply came in time and was not an error. It says nothing about whether the
    // player acted on the call.
    bool call(const QString& method, const QVariantList& arguments)
    {
        QDBusMessage message =
            QDBusMessage::createMethodCall(QLatin1String(MprisService::kServiceName), kPath, kPlayer, method);
        message.setArguments(arguments);
        QDBusPendingCall call = m_bus.asyncCall(message);
        return waitUntil([&] { return call.isFinished(); }) && !call.isError();
    }

    // Filled in order of arrival and not emptied by the observer; a test clears both lists when it
    // wants to count from a certain moment.
    QList<QVariantMap> changes;
    QList<qlonglong> seeks;
    // Restarted by each Seeked signal, so it has no meaningful value before the first one.
    QElapsedTimer sinceLastSeek;

public Q_SLOTS:
    void propertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList&)
    {
        // The same object path carries other interfaces, whose property changes would spoil the
        // counts.
        if (interface == kPlayer)
            changes << changed;
    }
    void seeked(qlonglong position)
    {
        seeks << position;
        sinceLastSeek.start();
    }

private:
    QDBusConnection m_bus;
};

// The engine's time-update tick has published this engine's playback (the
// centre outlives engines, so it may still hold an earlier one's).
bool waitForPublishedPlayback(PlaybackEngine& engine)
{
    return waitUntil([&] {
        const auto& info = NowPlayingInfoCenter::defaultCenter().nowPlayingInfo();
        // The exact comparison of doubles is meant: it holds once the centre has the very value
        // the engine reports. Requiring a time above 0 keeps a fresh engine at 0 from matching an
        // entry that also stands at 0.
        return info && engine.currentTime() > 0 && info->elapsedPlaybackTime == engine.currentTime();
    });
}

double seconds(const QString& playerctlPosition)
{
    bool ok = false;
    const double value = playerctlPosition.toDouble(&ok);
    // Text that is no number, such as "<playerctl hung>", becomes -1, which none of the expected
    // positions equals.
    return ok ? value : -1;
}

} // namespace

class TestNowPlaying : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        testsupport::useHeadlessRealtimeMPV();
        // A missing playerctl fails the run here, with a reason, rather than in every later
        // comparison.
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("playerctl")).isEmpty(), "playerctl is needed");
    }

    void statusAndMetadataFollowPlayback()
    {
        PlaybackEngine engine;
        // With nothing loaded yet the service is already there and reports Paused.
        QCOMPARE(playerctl({QStringLiteral("status")}), QStringLiteral("Paused"));
        testsupport::waitFor(engine.load(media("long.mp4")));
        QCOMPARE(playerctl({QStringLiteral("status")}), QStringLiteral("Playing"));

        // One call fetches all three values, so they describe the same moment and cannot come from
        // two different tracks.
        const QString format = QStringLiteral("{{mpris:trackid}}|{{xesam:title}}|{{mpris:length}}");
        QString metadata;
        // Polled because the centre may still hold the media of an earlier test; the title shows
        // when this file's entry has arrived.
        QVERIFY(waitUntil([&] {
            metadata = playerctl({QStringLiteral("metadata"), QStringLiteral("--format"), format});
            return metadata.contains(QLatin1String("|long|"));
        }));
        // Quotes are removed so that the prefix check and the number conversion see bare values:
        // 'id'|long|30000000 gives the fields id, long and 30000000.
        const QStringList fields = metadata.remove(QLatin1Char('\'')).split(QLatin1Char('|'));
        QCOMPARE(fields.size(), 3);
        QVERIFY2(fields[0].startsWith(QLatin1String(MprisService::kTrackPathPrefix)), qPrintable(metadata));
        QCOMPARE(fields[2].toLongLong(), qlonglong(engine.duration() * 1e6));
        // Lengths are in microseconds, so 30 seconds is 30000000. The margin of 200000 allows the
        // file to be up to 0.2 seconds off.
        QVERIFY(qAbs(fields[2].toLongLong() - 30000000) < 200000);

        engine.pause();
        QCOMPARE(playerctl({QStringLiteral("status")}), QStringLiteral("Paused"));
    }

    void transportCommandsAct()
    {
        PlaybackEngine engine;
        testsupport::waitFor(engine.load(media("long.mp4")));

        playerctl({QStringLiteral("play-pause")});
        QCOMPARE(engine.state(), PlayerState::paused());
        // A toggle must also show its message on screen, so the state alone is not enough here.
        QCOMPARE(engine.osd()->currentMessage(), std::optional(OSDMessage::paused()));
        QCOMPARE(playerctl({QStringLiteral("status")}), QStringLiteral("Paused"));
        playerctl({QStringLiteral("play-pause")});
        QCOMPARE(engine.state(), PlayerState::playing());
        QCOMPARE(engine.osd()->currentMessage(), std::optional(OSDMessage::playing()));
        QCOMPARE(playerctl({QStringLiteral("status")}), QStringLiteral("Playing"));

        // Stop is the player's pause; play and pause act in their states only.
        playerctl({QStringLiteral("stop")});
        QCOMPARE(engine.state(), PlayerState::paused());
        playerctl({QStringLiteral("pause")});
        QCOMPARE(engine.state(), PlayerState::paused());
        playerctl({QStringLiteral("play")});
        QCOMPARE(engine.state(), PlayerState::playing());
    }

    void positionIsSetAndReadBack()
    {
        PlaybackEngine engine;
        BusObserver observer;
        testsupport::waitFor(engine.load(media("long.mp4")));
        QVERIFY(waitForPublishedPlayback(engine));
        // Loading may have sent jumps of its own; from here on the list holds those caused by the
        // position commands below.
        observer.seeks.clear();

        // While playing: the position read back is where the engine is.
        playerctl({QStringLiteral("position"), QStringLiteral("12")});
        QVERIFY(waitUntil([&] { return qAbs(engine.currentTime() - 12) < 0.5; }));
        const double readBack = seconds(playerctl({QStringLiteral("position")}));
        // Playback moves on while playerctl runs, so the answer has a range: not before the target
        // of 12, and not beyond where the engine is by now, plus 0.05 seconds.
        QVERIFY2(readBack >= 12 && readBack <= engine.currentTime() + 0.05, qPrintable(QString::number(readBack)));
        QVERIFY(waitUntil([&] { return !observer.seeks.isEmpty(); }));
        // Seeked carries microseconds: 12 seconds is 12000000, with 0.1 seconds allowed for
        // playback since the jump.
        QVERIFY2(qAbs(observer.seeks.first() - 12000000) < 100000, qPrintable(QString::number(observer.seeks.first())));

        // Paused, every change reads back exactly.
        engine.pause();
        // First waits for the engine to finish the seek at the target, then asks playerctl once.
        // The last comparison can be exact because the engine is paused and the targets used, such
        // as 22.5, have exact binary values.
        const auto settled = [&](double t) {
            return waitUntil([&] { return !engine.isSeeking() && qAbs(engine.currentTime() - t) < 1e-6; }) &&
                   seconds(playerctl({QStringLiteral("position")})) == t;
        };
        playerctl({QStringLiteral("position"), QStringLiteral("20")});
        QVERIFY(settled(20));
        // Relative steps build on the position before: 20 + 5 is 25, then 25 - 2.5 is 22.5. The
        // later step of 100 back would give -77.5 and has to end at 0.
        playerctl({QStringLiteral("position"), QStringLiteral("5+")});
        QVERIFY(settled(25));
        playerctl({QStringLiteral("position"), QStringLiteral("2.5-")});
        QVERIFY(settled(22.5));
        // Before the start: the start.
        playerctl({QStringLiteral("position"), QStringLiteral("100-")});
        QVERIFY(settled(0));
        // One signal for each of the five commands: 12, 20, 25, 22.5 and 0.
        QVERIFY(waitUntil([&] { return observer.seeks.size() >= 5; }));
        QCOMPARE(observer.seeks.last(), 0);
    }

    void setPositionChecksTheTrackAndTheRange_data()
    {
        QTest::addColumn<bool>("currentTrack");
        QTest::addColumn<qlonglong>("position");
        QTest::addColumn<bool>("moves");
        // Positions are in microseconds: 8000000 is 8 seconds, well inside the file of about 30
        // seconds, while 31000000 lies just past its end and -1 just before its start.
        QTest::newRow("current track") << true << qlonglong(8000000) << true;
        QTest::newRow("another track") << false << qlonglong(8000000) << false;
        QTest::newRow("negative") << true << qlonglong(-1) << false;
        QTest::newRow("past the end") << true << qlonglong(31000000) << false;
    }
    void setPositionChecksTheTrackAndTheRange()
    {
        QFETCH(bool, currentTrack);
        QFETCH(qlonglong, position);
        QFETCH(bool, moves);
        PlaybackEngine engine;
        BusObserver observer;
        testsupport::waitFor(engine.load(media("long.mp4")));
        QVERIFY(waitForPublishedPlayback(engine));
        // Paused, the time stands still, so the rows that must not move can be compared exactly
        // with the value taken here.
        engine.pause();
        const double before = engine.currentTime();
        // Nested D-Bus values arrive still packed in the QVariant; qdbus_cast unpacks the map, and
        // then the object path inside it.
        const auto metadata = qdbus_cast<QVariantMap>(observer.property(QStringLiteral("Metadata")));
        QDBusObjectPath track = qdbus_cast<QDBusObjectPath>(metadata.value(QStringLiteral("mpris:trackid")));
        QVERIFY(track.path().startsWith(QLatin1String(MprisService::kTrackPathPrefix)));
        if (!currentTrack)
            track = QDBusObjectPath(QStringLiteral("/com/tavrelplayer/track/999999"));
        // The call has to succeed in all rows: a position that is refused is ignored, not answered
        // with an error.
        QVERIFY(observer.call(QStringLiteral("SetPosition"), {QVariant::fromValue(track), position}));
        if (moves) {
            QVERIFY(waitUntil([&] { return qAbs(engine.currentTime() - position / 1e6) < 0.01; }));
        } else {
            // Nothing signals that a seek did not happen, so a wrong one is given some time to
            // show before the comparison.
            QTest::qWait(150);
            QCOMPARE(engine.currentTime(), before);
        }
    }

    void nextAndPreviousFollowThePlaylist()
    {
        PlaybackEngine engine;
        BusObserver observer;
        testsupport::waitFor(engine.openChosenItems({media("video.mp4"), media("long.mp4")}));
        QCOMPARE(engine.mediaTitle(), QStringLiteral("video"));
        QVERIFY(waitUntil([&] { return playerctl({QStringLiteral("metadata"), QStringLiteral("xesam:title")}) == QLatin1String("video"); }));
        QCOMPARE(observer.property(QStringLiteral("CanGoNext")), QVariant(true));
        QCOMPARE(observer.property(QStringLiteral("CanGoPrevious")), QVariant(false));
        // Kept to show that the next entry gets a different track id, not just a different title.
        const QString firstTrack = playerctl({QStringLiteral("metadata"), QStringLiteral("mpris:trackid")});
        observer.changes.clear();

        playerctl({QStringLiteral("next")});
        QVERIFY(waitUntil([&] { return engine.mediaTitle() == QLatin1String("long") && engine.state() == PlayerState::playing(); }));
        QVERIFY(waitUntil([&] { return playerctl({QStringLiteral("metadata"), QStringLiteral("xesam:title")}) == QLatin1String("long"); }));
        QVERIFY(playerctl({QStringLiteral("metadata"), QStringLiteral("mpris:trackid")}) != firstTrack);
        QCOMPARE(observer.property(QStringLiteral("CanGoNext")), QVariant(false));
        QCOMPARE(observer.property(QStringLiteral("CanGoPrevious")), QVariant(true));
        // One change for the new media, carrying the playlist's new neighbours.
        QVERIFY(waitUntil([&] { return !observer.changes.isEmpty(); }));
        // Waits on after the first change, so that a second one sent shortly after would be caught
        // by the exact count.
        QTest::qWait(300);
        QCOMPARE(observer.changes.size(), 1);
        QCOMPARE(observer.changes[0].value(QStringLiteral("CanGoNext")), QVariant(false));
        QCOMPARE(observer.changes[0].value(QStringLiteral("CanGoPrevious")), QVariant(true));
        const auto metadata = qdbus_cast<QVariantMap>(observer.changes[0].value(QStringLiteral("Metadata")));
        QCOMPARE(metadata.value(QStringLiteral("xesam:title")).toString(), QStringLiteral("long"));

        playerctl({QStringLiteral("next")}); // no further entry: nothing
        QTest::qWait(200);
        QCOMPARE(engine.mediaTitle(), QStringLiteral("long"));
        playerctl({QStringLiteral("previous")});
        QVERIFY(waitUntil([&] { return engine.mediaTitle() == QLatin1String("video") && engine.state() == PlayerState::playing(); }));
        QVERIFY(waitUntil([&] { return playerctl({QStringLiteral("metadata"), QStringLiteral("xesam:title")}) == QLatin1String("video"); }));
    }

    void playingSendsNoPropertyChangesAndNoSeeks()
    {
        PlaybackEngine engine;
        BusObserver observer;
        testsupport::waitFor(engine.load(media("long.mp4")));
        QVERIFY(waitForPublishedPlayback(engine));
        // Lets signals still on their way from loading arrive, so that clearing the lists removes
        // them too.
        QTest::qWait(100);
        observer.changes.clear();
        observer.seeks.clear();

        const double start = engine.currentTime();
        QTest::qWait(3000);
        // Shows that playback really ran during the 3 seconds; without this, a stalled player
        // would pass the checks for silence.
        QVERIFY(engine.currentTime() - start > 2.5);
        QCOMPARE(observer.changes.size(), 0);
        QCOMPARE(observer.seeks.size(), 0);

        // A pause and a resume: one status change each, no position in either.
        engine.pause();
        // The pause gets time to be announced on its own before the resume changes the status
        // again.
        QTest::qWait(500);
        engine.play();
        QVERIFY(waitUntil([&] { return observer.changes.size() >= 2; }));
        QTest::qWait(500);
        QCOMPARE(observer.changes.size(), 2);
        QCOMPARE(observer.changes[0].value(QStringLiteral("PlaybackStatus")), QVariant(QStringLiteral("Paused")));
        QCOMPARE(observer.changes[1].value(QStringLiteral("PlaybackStatus")), QVariant(QStringLiteral("Playing")));
        for (const QVariantMap& change : std::as_const(observer.changes))
            QVERIFY(!change.contains(QStringLiteral("Position")));
        QCOMPARE(observer.seeks.size(), 0);
    }

    void jumpsWhilePlayingAreSignalled()
    {
        PlaybackEngine engine;
        BusObserver observer;
        testsupport::waitFor(engine.load(media("video.mp4")));
        QVERIFY(waitForPublishedPlayback(engine));
        QTest::qWait(300);
        // Signals from loading must not be taken for the jump below, since the first entry is what
        // gets checked.
        observer.seeks.clear();
        const double before = engine.currentTime();
        // A jump that bypasses the engine's exact seek, as relative seeks do:
        // the estimate, then mpv's keyframe, each a jump of its own.
        engine.decoder()->seekRelativeFast(5);
        QVERIFY(waitUntil([&] { return !observer.seeks.isEmpty(); }));
        // The step is 5 seconds, but 3 are enough here, as the landing point may differ from the
        // exact target.
        QVERIFY(observer.seeks.first() / 1e6 > before + 3);
        QTest::qWait(500);
        const auto settled = observer.seeks.size();
        QVERIFY(settled <= 2);
        // The last jump told where playback was: played on from there, it is
        // where the engine is now.
        const double playedSince = observer.sinceLastSeek.elapsed() / 1000.0;
        QVERIFY2(qAbs(observer.seeks.last() / 1e6 + playedSince - engine.currentTime()) <
                     NowPlayingInfoCenter::kJumpToleranceSeconds + 0.1,
                 qPrintable(QStringLiteral("%1 + %2 vs %3").arg(observer.seeks.last()).arg(playedSince).arg(engine.currentTime())));
        // Another second of plain playback must add no signal, which shows that the jump has been
        // fully dealt with.
        QTest::qWait(1000);
        QCOMPARE(observer.seeks.size(), settled);
    }

    void commandsWithoutAnEngineReportSuccessAndDoNothing()
    {
        {
            // The engine is built and destroyed at once, so the commands below are sent after it
            // has gone.
            PlaybackEngine engine;
        }
        RemoteCommandCenter& center = RemoteCommandCenter::shared();
        const RemoteCommandEvent plain;
        QCOMPARE(center.playCommand().dispatch(plain), RemoteCommandHandlerStatus::success);
        QCOMPARE(center.pauseCommand().dispatch(plain), RemoteCommandHandlerStatus::success);
        QCOMPARE(center.togglePlayPauseCommand().dispatch(plain), RemoteCommandHandlerStatus::success);
        QCOMPARE(center.nextTrackCommand().dispatch(plain), RemoteCommandHandlerStatus::success);
        QCOMPARE(center.previousTrackCommand().dispatch(plain), RemoteCommandHandlerStatus::success);
        QCOMPARE(center.changePlaybackPositionCommand().dispatch(ChangePlaybackPositionCommandEvent(42.5)),
                 RemoteCommandHandlerStatus::success);
        // A position change must come as one.
        QCOMPARE(center.changePlaybackPositionCommand().dispatch(plain), RemoteCommandHandlerStatus::commandFailed);
        // Runs the event loop, so that work a handler may have put off happens inside this test,
        // with the engine already destroyed.
        QTest::qWait(50);
    }

    void toggleOutsidePlayingAndPausedDoesNothing()
    {
        PlaybackEngine engine;
        // Reads the message anew each time it is called. An empty message equals neither of the
        // two, so it counts as no toggle message.
        const auto showsAToggleMessage = [&] {
            const auto& message = engine.osd()->currentMessage();
            return message == OSDMessage::playing() || message == OSDMessage::paused();
        };
        QCOMPARE(RemoteCommandCenter::shared().togglePlayPauseCommand().dispatch(RemoteCommandEvent{}),
                 RemoteCommandHandlerStatus::success);
        QCOMPARE(engine.state(), PlayerState::idle());
        QVERIFY(!showsAToggleMessage());
        // Loading is expected to end in the error state, the second state after idle in which a
        // toggle must change nothing.
        testsupport::waitFor(engine.load(media("garbage.mp4")));
        QCOMPARE(engine.state().kind(), PlayerState::Kind::Error);
        playerctl({QStringLiteral("play-pause")});
        QCOMPARE(engine.state().kind(), PlayerState::Kind::Error);
        QVERIFY(!showsAToggleMessage());
    }

    void positionChangeSeeksAfterTheHandlerHasAnswered()
    {
        PlaybackEngine engine;
        testsupport::waitFor(engine.load(media("long.mp4")));
        engine.pause();
        QCOMPARE(RemoteCommandCenter::shared().changePlaybackPositionCommand().dispatch(
                     ChangePlaybackPositionCommandEvent(22.5)),
                 RemoteCommandHandlerStatus::success);
        // The dispatch has returned but the time has not moved: the seek comes later from the
        // event loop. A seek made inside the handler could fail this check.
        QVERIFY(engine.currentTime() != 22.5);
        QVERIFY(waitUntil([&] { return engine.currentTime() == 22.5; }));
    }

    void secondPlayerNeverTakesTheName()
    {
        PlaybackEngine engine;
        QDBusConnection bus = QDBusConnection::sessionBus();
        const QString name = QLatin1String(MprisService::kServiceName);
        // The unique name of this process's connection must be the owner, which shows that the
        // engine above holds the player's name.
        QCOMPARE(bus.interface()->serviceOwner(name).value(), bus.baseService());

        // A second player of its own session (no hand-over to this one).
        const QString runtime = testsupport::scratchDir(QStringLiteral("second-runtime"));
        // The XDG rules want a runtime folder that its owner alone can access.
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QProcess second;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Only the runtime folder and the platform plugin differ; the rest of the environment is
        // inherited, so both players meet on the same session bus.
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        second.setProcessEnvironment(env);
        second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        second.start(QStringLiteral(TAVREL_APP_PATH), {});
        QVERIFY(second.waitForStarted());
        QByteArray out;
        const QByteArray refused = QByteArray("[MprisService] ") + MprisService::kServiceName +
                                   " is taken by another player: media controls are off\n";
        QVERIFY2(waitUntil([&] {
                     // Output may arrive in pieces, so it is gathered until the full line, with
                     // its line break, is there.
                     out += second.readAllStandardOutput();
                     return out.contains(refused);
                 }, 20000),
                 out.constData());
        // Losing the name must not end the second player; it runs on without media controls.
        QCOMPARE(second.state(), QProcess::Running);
        QCOMPARE(bus.interface()->serviceOwner(name).value(), bus.baseService());
        QCOMPARE(playerctl({QStringLiteral("-l")}), QStringLiteral("tavrelplayer"));
        second.terminate();
        QVERIFY(second.waitForFinished(10000));
        // Checked again after the second player has left, since its shutdown must not take the
        // name from this one.
        QCOMPARE(bus.interface()->serviceOwner(name).value(), bus.baseService());
    }
};

TAVREL_TEST_MAIN(TestNowPlaying, QCoreApplication)
#include "tst_NowPlaying.moc"
