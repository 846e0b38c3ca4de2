#include <QCoreApplication>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QtConcurrent>
#include <QtTest>

#include "Platform/NativePath.h"
#include "Platform/SingleInstance.h"
#include "support/TestSupport.h"

class TestSingleInstance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void argumentsBecomeLocalFileURLs()
    {
        const QList<QUrl> urls = SingleInstance::urlsFromArguments(
            {"clip.mp4", "../up/other file.mkv", "/abs/a'b\nc.mp4", "-leading-dash.mp4",
             "file:///media/x%20y.mkv", "http://example.invalid/v.mp4", "", "dir/", "./caf\xe9.mkv",
             "/abs/\xff\xfe/./x.mp4", "file:///media/%FF%41.mkv", "FILE:///media/raw \xfe.mkv"},
            "/home/u/videos");
        const QList<QUrl> expected{
            QUrl::fromLocalFile("/home/u/videos/clip.mp4"),
            QUrl::fromLocalFile("/home/u/up/other file.mkv"),
            QUrl::fromLocalFile("/abs/a'b\nc.mp4"),
            QUrl::fromLocalFile("/home/u/videos/-leading-dash.mp4"),
            QUrl::fromLocalFile("/media/x y.mkv"),
            QUrl::fromLocalFile("/home/u/videos/dir"),
            NativePath::toUrl("/home/u/videos/caf\xe9.mkv"),
            NativePath::toUrl("/abs/\xff\xfe/x.mp4"),
            NativePath::toUrl("/media/\xff" "A.mkv"),
            NativePath::toUrl("/media/raw \xfe.mkv"),
        };
        QCOMPARE(urls, expected);
        QCOMPARE(NativePath::fromUrl(urls.at(6)), QByteArray("/home/u/videos/caf\xe9.mkv"));
    }

    void aWorkingFolderThatIsNotUTF8IsKept()
    {
        const QList<QUrl> urls = SingleInstance::urlsFromArguments({"a.mkv", "../b.mkv"}, "/m/\xe9t\xe9");
        QCOMPARE(NativePath::fromUrl(urls.value(0)), QByteArray("/m/\xe9t\xe9/a.mkv"));
        QCOMPARE(NativePath::fromUrl(urls.value(1)), QByteArray("/m/b.mkv"));
    }

    void aSecondStartHandsItsFilesToTheRunningOne()
    {
        SingleInstance primary;
        QVERIFY(primary.listen());
        QSignalSpy requests(&primary, &SingleInstance::openRequested);

        SingleInstance second;
        QVERIFY(!second.listen());

        // The bytes of each path arrive as they were sent.
        const QList<QUrl> urls{QUrl::fromLocalFile("/v/one\nline.mkv"), NativePath::toUrl("/v/\xff\xfe two.mp4"),
                               QUrl::fromLocalFile(QString::fromUtf8("/v/caf\xc3\xa9.mp4"))};
        auto forwarded = QtConcurrent::run([urls] { return SingleInstance::forwardToRunningInstance(urls); });
        QVERIFY(testsupport::waitUntil([&] { return forwarded.isFinished(); }, 5000));
        QVERIFY(forwarded.result());
        QCOMPARE(requests.count(), 1);
        const QList<QUrl> received = requests.at(0).at(0).value<QList<QUrl>>();
        QCOMPARE(received, urls);
        QCOMPARE(NativePath::fromUrl(received.value(1)), QByteArray("/v/\xff\xfe two.mp4"));
    }

    void aLeftoverSocketOfADeadPlayerIsReplaced()
    {
        QFile stale(SingleInstance::socketPath());
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.close();
        SingleInstance primary;
        QVERIFY(primary.listen());
        auto forwarded = QtConcurrent::run([] { return SingleInstance::forwardToRunningInstance({}); });
        QVERIFY(testsupport::waitUntil([&] { return forwarded.isFinished(); }, 5000));
        QVERIFY(forwarded.result());
    }

    void malformedRequestsAreDropped()
    {
        SingleInstance primary;
        QVERIFY(primary.listen());
        QSignalSpy requests(&primary, &SingleInstance::openRequested);
        // Junk, a length beyond the limit, and a request whose count of paths
        // claims far more than it holds.
        const QByteArray junks[] = {QByteArray("\0\0\0\x08garbage!", 12), QByteArray("\xff\xff\xff\xff", 4),
                                    QByteArray("\0\0\0\x08TPV2\xff\xff\xff\xff", 12),
                                    QByteArray("\0\0\0\x0cTPV2\0\0\0\x01\x7f\xff\xff\xff", 16)};
        for (const QByteArray& junk : junks) {
            QLocalSocket socket;
            socket.connectToServer(SingleInstance::socketPath());
            QVERIFY(socket.waitForConnected(1000));
            socket.write(junk);
            socket.flush();
            QTest::qWait(100);
        }
        QCOMPARE(requests.count(), 0);
        // The player still takes a well-formed request afterwards.
        auto forwarded = QtConcurrent::run([] { return SingleInstance::forwardToRunningInstance({QUrl::fromLocalFile("/x.mp4")}); });
        QVERIFY(testsupport::waitUntil([&] { return forwarded.isFinished(); }, 5000));
        QVERIFY(forwarded.result());
        QCOMPARE(requests.count(), 1);
    }

    void claimListensWhenNoPlayerAnswers_data()
    {
        QTest::addColumn<bool>("leftoverFile");
        QTest::newRow("no socket file") << false;
        QTest::newRow("a dead player's socket file") << true;
    }

    void claimListensWhenNoPlayerAnswers()
    {
        QFETCH(bool, leftoverFile);
        if (leftoverFile) {
            QFile stale(SingleInstance::socketPath());
            QVERIFY(stale.open(QIODevice::WriteOnly));
        }
        SingleInstance primary;
        QCOMPARE(primary.claim({QUrl::fromLocalFile("/x.mp4")}), SingleInstance::Claim::Listening);
        QSignalSpy requests(&primary, &SingleInstance::openRequested);
        auto forwarded = QtConcurrent::run([] { return SingleInstance::forwardToRunningInstance({}); });
        QVERIFY(testsupport::waitUntil([&] { return forwarded.isFinished(); }, 5000));
        QVERIFY(forwarded.result());
        QCOMPARE(requests.count(), 1);

        primary.close();
        QVERIFY(!QFile::exists(SingleInstance::socketPath()));
    }

    void aRelativeRuntimeFolderIsIgnored()
    {
        // An existing private folder, named relative to the working folder.
        QTemporaryDir work;
        QVERIFY(QDir(work.path()).mkpath("relative/runtime"));
        QVERIFY(QFile::setPermissions(work.filePath("relative/runtime"),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        const QString savedFolder = QDir::currentPath();
        const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
        QVERIFY(QDir::setCurrent(work.path()));
        qputenv("XDG_RUNTIME_DIR", "relative/runtime");
        const QString path = SingleInstance::socketPath();
        qputenv("XDG_RUNTIME_DIR", saved);
        QDir::setCurrent(savedFolder);
        QVERIFY2(QDir::isAbsolutePath(path), qPrintable(path));
        QCOMPARE(QFileInfo(path).dir().absolutePath(), QDir::tempPath());
    }

    void claimHandsTheURLsToTheListeningPlayer()
    {
        SingleInstance primary;
        QCOMPARE(primary.claim({}), SingleInstance::Claim::Listening);
        QSignalSpy requests(&primary, &SingleInstance::openRequested);
        const QList<QUrl> urls{NativePath::toUrl("/v/\xe9.mkv")};
        auto claimed = QtConcurrent::run([urls] { return SingleInstance().claim(urls); });
        QVERIFY(testsupport::waitUntil([&] { return claimed.isFinished(); }, 5000));
        QCOMPARE(claimed.result(), SingleInstance::Claim::HandedOver);
        QCOMPARE(requests.count(), 1);
        QCOMPARE(requests.at(0).at(0).value<QList<QUrl>>(), urls);
    }

    // A player that quits while a request is on its way: the start tries
    // again and becomes the player itself.
    void aPlayerLeavingMidRequestLeavesTheSocketToTheNextStart()
    {
        QLocalServer leaving;
        QVERIFY(leaving.listen(SingleInstance::socketPath()));
        connect(&leaving, &QLocalServer::newConnection, this, [&] {
            delete leaving.nextPendingConnection();
            leaving.close();
        });
        auto claimed = QtConcurrent::run([] {
            SingleInstance start;
            const SingleInstance::Claim claim = start.claim({QUrl::fromLocalFile("/x.mp4")});
            // Still listening afterwards: a third start hands over to it.
            return std::pair(claim, claim == SingleInstance::Claim::Listening
                                        && QFile::exists(SingleInstance::socketPath()));
        });
        QVERIFY(testsupport::waitUntil([&] { return claimed.isFinished(); }, 10000));
        QCOMPARE(claimed.result().first, SingleInstance::Claim::Listening);
        QVERIFY(claimed.result().second);
    }

    void noRunningPlayerMeansNoForwarding()
    {
        QVERIFY(!SingleInstance::forwardToRunningInstance({QUrl::fromLocalFile("/x.mp4")}, 200));
    }
};

TAVREL_TEST_MAIN(TestSingleInstance, QCoreApplication)
#include "tst_SingleInstance.moc"
