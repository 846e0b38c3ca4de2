#include <csignal>
#include <memory>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QtTest>

#include "support/ChildProcess.h"
#include "support/TestSupport.h"

using namespace testsupport;

namespace {

// A playing player quits within a second; the sanitizers slow it down.
#ifdef TAVREL_SANITIZE_BUILD
constexpr qint64 kQuitWithinMs = 3000;
#else
constexpr qint64 kQuitWithinMs = 1000;
#endif
// A player whose mpv is busy waits a second for it before it ends without it.
constexpr qint64 kBusyQuitWithinMs = kQuitWithinMs + 1000;

// Sets environment variables (or removes them, for a null value) while it
// lives; the children started meanwhile inherit them.
class EnvironmentChange
{
public:
    EnvironmentChange(std::initializer_list<std::pair<const char*, QByteArray>> changes)
    {
        for (const auto& [name, value] : changes) {
            m_saved.push_back({name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt});
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    }
    ~EnvironmentChange()
    {
        for (const auto& [name, value] : m_saved) {
            if (value)
                qputenv(name, *value);
            else
                qunsetenv(name);
        }
    }

private:
    std::vector<std::pair<const char*, std::optional<QByteArray>>> m_saved;
};

// The processes other than this one whose environment holds the entry:
// what a process given it started, and what those started in turn.
QList<pid_t> processesWithEnvironmentEntry(const QByteArray& entry)
{
    QList<pid_t> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : entries) {
        bool isNumber = false;
        const pid_t pid = name.toInt(&isNumber);
        if (!isNumber || pid == ::getpid())
            continue;
        QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
        if (!environ.open(QIODevice::ReadOnly))
            continue;
        if (environ.readAll().split('\0').contains(entry))
            found << pid;
    }
    return found;
}

QByteArray commandLine(pid_t pid)
{
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    return file.open(QIODevice::ReadOnly) ? file.readAll().replace('\0', ' ').trimmed() : QByteArray();
}

} // namespace

// The real player as the desktop starts it: a process of its own, given the
// bytes of its arguments.
class TestPlayerProcess : public QObject
{
    Q_OBJECT

    static bool holdsOpen(const ChildProcess& player, const QByteArray& path)
    {
        return player.openFiles().contains(path);
    }

    static int running(std::vector<std::unique_ptr<ChildProcess>>& processes)
    {
        int count = 0;
        for (auto& process : processes)
            count += process->isRunning() ? 1 : 0;
        return count;
    }

private Q_SLOTS:
    void aNameThatIsNotUTF8OpensFromTheCommandLine()
    {
        const QByteArray path = copyOfFixture(QStringLiteral("video.mp4"), "clip \xff\xfe caf\xe9.mp4");
        ChildProcess player;
        QVERIFY(player.start(TAVREL_APP_PATH, {path}));
        QVERIFY2(waitUntil([&] { return holdsOpen(player, path) || !player.isRunning(); }, 15000),
                 player.output().constData());
        QVERIFY2(holdsOpen(player, path), player.output().constData());
    }

    void terminationSignalsQuitTheNormalWay_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGHUP") << SIGHUP;
    }

    void terminationSignalsQuitTheNormalWay()
    {
        QFETCH(int, signal);
        const QByteArray path = QFile::encodeName(fixture(QStringLiteral("video.mp4")));
        const QString socket = qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/tavrelplayer.socket");
        ChildProcess player;
        QVERIFY(player.start(TAVREL_APP_PATH, {path}));
        QVERIFY2(waitUntil([&] { return holdsOpen(player, path) || !player.isRunning(); }, 15000),
                 player.output().constData());
        QVERIFY(QFile::exists(socket));
        // Playing, and its event loop turning: it answers a later start.
        ChildProcess later;
        QVERIFY(later.start(TAVREL_APP_PATH, {}));
        QVERIFY(later.waitForExit(30000));
        QCOMPARE(later.exitCode(), 0);

        QElapsedTimer clock;
        clock.start();
        player.sendSignal(signal);
        QVERIFY(player.waitForExit(10000));
        const qint64 elapsed = clock.elapsed();
        QVERIFY2(player.exitedNormally(), qPrintable(QStringLiteral("ended by signal %1").arg(player.terminatingSignal())));
        QCOMPARE(player.exitCode(), 0);
        QVERIFY2(elapsed < kQuitWithinMs, qPrintable(QStringLiteral("took %1 ms").arg(elapsed)));
        QVERIFY(!QFile::exists(socket));
    }

    // A large subtitle beside the video, which mpv's core reads for many
    // seconds as it opens the file: a termination signal meanwhile still ends
    // the player at once and normally, and a later start becomes the player.
    void quittingWhileMPVReadsALargeSubtitleEndsTheProcessAtOnce()
    {
        const QByteArray video = copyOfFixture(QStringLiteral("long.mp4"), "busy.mp4");
        const QString generated = largeSubtitle(2000000);
        QVERIFY(!generated.isEmpty());
        const QByteArray subtitle = video.chopped(4) + ".srt";
        ::unlink(subtitle.constData());
        QVERIFY(QFile::rename(generated, QFile::decodeName(subtitle)));
        const QString socket = qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/tavrelplayer.socket");

        ChildProcess player;
        QVERIFY(player.start(TAVREL_APP_PATH, {video}));
        QVERIFY2(waitUntil([&] { return holdsOpen(player, subtitle) || !player.isRunning(); }, 15000),
                 player.output().constData());
        QVERIFY(QFile::exists(socket));

        QElapsedTimer clock;
        clock.start();
        player.sendSignal(SIGTERM);
        QVERIFY2(player.waitForExit(30000), player.output().constData());
        const qint64 elapsed = clock.elapsed();
        QVERIFY2(player.exitedNormally(), qPrintable(QStringLiteral("ended by signal %1").arg(player.terminatingSignal())));
        QCOMPARE(player.exitCode(), 0);
        QVERIFY2(elapsed < kBusyQuitWithinMs, qPrintable(QStringLiteral("took %1 ms").arg(elapsed)));
        QVERIFY(!QFile::exists(socket));

        // The next start plays the file itself.
        const QByteArray other = QFile::encodeName(fixture(QStringLiteral("video.mp4")));
        ChildProcess next;
        QVERIFY(next.start(TAVREL_APP_PATH, {other}));
        QVERIFY2(waitUntil([&] { return holdsOpen(next, other) || !next.isRunning(); }, 15000),
                 next.output().constData());
        next.sendSignal(SIGTERM);
        QVERIFY(next.waitForExit(10000));
        QCOMPARE(next.exitCode(), 0);
    }

    // Without a session bus (no address, nothing in the runtime folder) the
    // player starts none of its own: when it has played a file and quit,
    // nothing it started is left running (libdbus would fork dbus-launch,
    // which leaves a dbus-daemon behind).
    void withoutASessionBusNothingItStartsOutlivesIt()
    {
        const QString runtime = testsupport::scratchDir(QStringLiteral("empty-runtime"));
        QVERIFY(QDir(runtime).isEmpty());
        QCOMPARE(::chmod(QFile::encodeName(runtime).constData(), 0700), 0);
        const QByteArray mark = "TAVREL_TEST_MARK=" + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
        const qsizetype equals = mark.indexOf('=');
        const QByteArray markName = mark.left(equals);
        EnvironmentChange environment{{"DBUS_SESSION_BUS_ADDRESS", QByteArray()},
                                      {"XDG_RUNTIME_DIR", QFile::encodeName(runtime)},
                                      {markName.constData(), mark.mid(equals + 1)}};

        const QByteArray path = QFile::encodeName(fixture(QStringLiteral("video.mp4")));
        ChildProcess player;
        QVERIFY(player.start(TAVREL_APP_PATH, {path}));
        QVERIFY2(waitUntil([&] { return holdsOpen(player, path) || !player.isRunning(); }, 15000),
                 player.output().constData());
        // Long enough for the audio output and the window's accessibility to
        // have looked for a bus.
        QTest::qWait(1000);
        player.sendSignal(SIGTERM);
        QVERIFY(player.waitForExit(10000));
        QCOMPARE(player.exitCode(), 0);

        const QList<pid_t> left = processesWithEnvironmentEntry(mark);
        QStringList described;
        for (const pid_t pid : left) {
            described << QStringLiteral("%1: %2").arg(pid).arg(QString::fromLocal8Bit(commandLine(pid)));
            ::kill(pid, SIGTERM);
        }
        QVERIFY2(left.isEmpty(), qPrintable(described.join(QStringLiteral("; "))));
    }

    // A FIFO handed over as a video, which a writer fills with a movie and
    // closes: the player plays what came through it, and nothing of it may
    // then wait for another writer (the previews open the file again), so a
    // termination signal still ends it at once and normally.
    void aFIFOHandedOverDoesNotHoldUpQuitting_data()
    {
        QTest::addColumn<bool>("handedToARunningPlayer");
        QTest::newRow("on the command line") << false;
        QTest::newRow("handed to the running player") << true;
    }
    void aFIFOHandedOverDoesNotHoldUpQuitting()
    {
        QFETCH(bool, handedToARunningPlayer);
        const QByteArray fifo = QFile::encodeName(testsupport::scratchDir(QStringLiteral("fifo"))) + "/movie"
                                + QByteArray::number(handedToARunningPlayer) + ".mp4";
        ::unlink(fifo.constData());
        QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);

        const QByteArray video = QFile::encodeName(fixture(QStringLiteral("video.mp4")));
        ChildProcess player;
        QVERIFY(player.start(TAVREL_APP_PATH, {handedToARunningPlayer ? video : fifo}));
        if (handedToARunningPlayer) {
            QVERIFY2(waitUntil([&] { return holdsOpen(player, video) || !player.isRunning(); }, 15000),
                     player.output().constData());
            ChildProcess later;
            QVERIFY(later.start(TAVREL_APP_PATH, {fifo}));
            QVERIFY2(later.waitForExit(30000), later.output().constData());
            QCOMPARE(later.exitCode(), 0);
        }
        ChildProcess writer;
        QVERIFY(writer.start("/bin/sh", {"-c", "exec cat \"$0\" > \"$1\"", video, fifo}));
        QVERIFY2(writer.waitForExit(15000), player.output().constData());
        QCOMPARE(writer.exitCode(), 0);
        // Time for the load to finish and the previews to start.
        QTest::qWait(2000);
        QVERIFY2(player.isRunning(), player.output().constData());

        QElapsedTimer clock;
        clock.start();
        player.sendSignal(SIGTERM);
        const bool ended = player.waitForExit(10000);
        const qint64 elapsed = clock.elapsed();
        if (!ended) {
            // Give whatever waits on the FIFO a writer, so that it lets go.
            const int fd = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        }
        QVERIFY2(ended, player.output().constData());
        QVERIFY2(player.exitedNormally(), qPrintable(QStringLiteral("ended by signal %1").arg(player.terminatingSignal())));
        QCOMPARE(player.exitCode(), 0);
        QVERIFY2(elapsed < kQuitWithinMs, qPrintable(QStringLiteral("took %1 ms").arg(elapsed)));
    }

    // Starts without files, so that the hand-overs load nothing.
    void startsAtTheSameMomentLeaveOnePlayer_data()
    {
        QTest::addColumn<int>("starts");
        QTest::newRow("two") << 2;
        QTest::newRow("three") << 3;
        QTest::newRow("five") << 5;
    }

    void startsAtTheSameMomentLeaveOnePlayer()
    {
        QFETCH(int, starts);
        std::vector<std::unique_ptr<ChildProcess>> processes;
        for (int i = 0; i < starts; ++i) {
            processes.push_back(std::make_unique<ChildProcess>());
            QVERIFY(processes.back()->start(TAVREL_APP_PATH, {}));
        }
        QVERIFY(waitUntil([&] { return running(processes) <= 1; }, 40000));
        QCOMPARE(running(processes), 1);
        ChildProcess* player = nullptr;
        for (auto& process : processes) {
            if (process->isRunning()) {
                player = process.get();
                continue;
            }
            QVERIFY2(process->exitedNormally(), process->output().constData());
            QCOMPARE(process->exitCode(), 0);
        }
        // The one left is the player: a later start hands its file to it.
        const QByteArray path = QFile::encodeName(fixture(QStringLiteral("video.mp4")));
        ChildProcess later;
        QVERIFY(later.start(TAVREL_APP_PATH, {path}));
        QVERIFY2(later.waitForExit(30000), later.output().constData());
        QCOMPARE(later.exitCode(), 0);
        QVERIFY2(waitUntil([&] { return holdsOpen(*player, path); }, 10000), player->output().constData());
        QVERIFY(player->isRunning());
    }
};

TAVREL_TEST_MAIN(TestPlayerProcess, QCoreApplication)
#include "tst_PlayerProcess.moc"
