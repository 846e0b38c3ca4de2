#include <QCoreApplication>
#include <QFile>
#include <QtTest>

#include "Core/Engine/PlaybackEngine.h"
#include "Platform/NowPlayingInfoCenter.h"
#include "Platform/RemoteCommandCenter.h"
#include "support/HeadlessMPV.h"
#include "support/TestSupport.h"

using testsupport::fixture;

// Without a session bus the player plays as ever, says once that the media
// controls and display-sleep prevention are off, and starts no bus itself.
class TestNoSessionBus : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        testsupport::useHeadlessRealtimeMPV();
        // No address at all, or one where no bus listens.
        if (qEnvironmentVariable("TAVREL_TEST_BUS") == QLatin1String("unaddressed"))
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        else
            QVERIFY(!QFile::exists(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS").section(QLatin1Char('='), 1)));
    }

    void playerRunsOnAndLogsOneLine()
    {
        testsupport::LogCapture log;
        PlaybackEngine engine;
        testsupport::waitFor(engine.load(QUrl::fromLocalFile(fixture(QStringLiteral("video.mp4")))));
        QCOMPARE(engine.state(), PlayerState::playing());
        QVERIFY(!engine.sleepPreventer()->isActive());
        QVERIFY(testsupport::waitUntil([&] { return engine.currentTime() > 0.3; }));
        engine.pause();
        engine.play();
        QVERIFY(!engine.sleepPreventer()->isActive());

        // The remote commands still drive the engine from inside the process.
        QCOMPARE(RemoteCommandCenter::shared().pauseCommand().dispatch(RemoteCommandEvent{}),
                 RemoteCommandHandlerStatus::success);
        QCOMPARE(engine.state(), PlayerState::paused());
        QCOMPARE(NowPlayingInfoCenter::defaultCenter().playbackState(), NowPlayingPlaybackState::paused);
        QCOMPARE(NowPlayingInfoCenter::defaultCenter().nowPlayingInfo()->title, QStringLiteral("video"));

        const auto lines = log.lines();
        const std::string expected = "[SessionBus] no session bus: media controls and display-sleep prevention are off";
        QCOMPARE(std::count(lines.begin(), lines.end(), expected), 1);
        QCOMPARE(std::count_if(lines.begin(), lines.end(),
                               [](const std::string& l) { return l.rfind("[SessionBus]", 0) == 0 || l.rfind("[MprisService]", 0) == 0; }),
                 1);
    }
};

TAVREL_TEST_MAIN(TestNoSessionBus, QCoreApplication)
#include "tst_NoSessionBus.moc"
