/*
 * Runs the real engine in a process whose session bus is absent or unreachable, and checks
 * playback, the in-process remote commands and the log. A second, table-driven test changes the
 * environment variables that lead to a bus and checks what SessionBus makes of them.
 * TAVREL_TEST_BUS, set from outside, picks which of the two busless situations the run covers. The
 * environment is shared by the whole process, so the second test puts back what it changed.
 */
#include <QCoreApplication>
#include <QFile>
#include <QtTest>

#include "Core/Engine/PlaybackEngine.h"
#include "Platform/NowPlayingInfoCenter.h"
#include "Platform/RemoteCommandCenter.h"
#include "Platform/SessionBus.h"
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
        // Created before the engine, so that lines logged while the engine is being built count
        // too.
        testsupport::LogCapture log;
        PlaybackEngine engine;
        testsupport::waitFor(engine.load(QUrl::fromLocalFile(fixture(QStringLiteral("video.mp4")))));
        QCOMPARE(engine.state(), PlayerState::playing());
        QVERIFY(!engine.sleepPreventer()->isActive());
        QVERIFY(testsupport::waitUntil([&] { return engine.currentTime() > 0.3; }));
        // A second round of pause and play gives the message a chance to be repeated, which the
        // counts below would show.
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
        // Counts by prefix as well, so a differently worded line from either source fails the
        // test.
        QCOMPARE(std::count_if(lines.begin(), lines.end(),
                               [](const std::string& l) { return l.rfind("[SessionBus]", 0) == 0 || l.rfind("[MprisService]", 0) == 0; }),
                 1);
    }

    // Only a process with no bus to find is given the address that never
    // connects; an address or the session's socket is left as it is.
    void preventLaunchingABusLeavesAddressedBuses_data()
    {
        QTest::addColumn<QByteArray>("address");
        QTest::addColumn<bool>("socketInRuntimeFolder");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("nothing") << QByteArray() << false << QByteArray("disabled:");
        QTest::newRow("address") << QByteArray("unix:path=/nowhere/bus") << false << QByteArray("unix:path=/nowhere/bus");
        QTest::newRow("socket") << QByteArray() << true << QByteArray();
        QTest::newRow("already none") << QByteArray("disabled:") << false << QByteArray("disabled:");
    }

    void preventLaunchingABusLeavesAddressedBuses()
    {
        QFETCH(QByteArray, address);
        QFETCH(bool, socketInRuntimeFolder);
        QFETCH(QByteArray, expected);
        const QByteArray savedAddress = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
        if (socketInRuntimeFolder) {
            // An empty plain file takes the place of the socket; the block closes it before the
            // call under test.
            QFile bus(runtime.filePath(QStringLiteral("bus")));
            QVERIFY(bus.open(QIODevice::WriteOnly));
        }
        if (address.isEmpty())
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        else
            qputenv("DBUS_SESSION_BUS_ADDRESS", address);

        SessionBus::preventLaunchingABus();
        const QByteArray result = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        const bool isSet = qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS");
        // Both variables are put back before the comparisons, since a failing QCOMPARE leaves the
        // function at once.
        qputenv("XDG_RUNTIME_DIR", savedRuntime);
        qputenv("DBUS_SESSION_BUS_ADDRESS", savedAddress);
        QCOMPARE(result, expected);
        // qgetenv gives an empty value for both an unset and an empty variable, so whether it is
        // set is checked apart.
        QCOMPARE(isSet, !expected.isEmpty());
    }
};

TAVREL_TEST_MAIN(TestNoSessionBus, QCoreApplication)
#include "tst_NoSessionBus.moc"
