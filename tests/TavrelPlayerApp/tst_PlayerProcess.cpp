#include <QCoreApplication>
#include <QFile>
#include <QtTest>

#include "support/ChildProcess.h"
#include "support/TestSupport.h"

using namespace testsupport;

// The real player as the desktop starts it: a process of its own, given the
// bytes of its arguments.
class TestPlayerProcess : public QObject
{
    Q_OBJECT

    static bool holdsOpen(const ChildProcess& player, const QByteArray& path)
    {
        return player.openFiles().contains(path);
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
};

TAVREL_TEST_MAIN(TestPlayerProcess, QCoreApplication)
#include "tst_PlayerProcess.moc"
