/*
 * Checks how one running player takes over the files of later starts through a local socket. The
 * process plays both sides: a SingleInstance listens on the test's thread, while the later start's
 * call runs in QtConcurrent::run so that this thread stays free to answer. A QSignalSpy on
 * openRequested shows what arrived. Tests share the socket path, so their instances are local
 * variables that end with the test. The tests that change environment variables put them back
 * before checking the results.
 */
#include <sys/stat.h>
#include <unistd.h>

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
    // Twelve arguments give ten URLs: the http address and the empty string drop out, and the rest
    // keep their order. Relative names are joined to the folder given, so "../up/other file.mkv"
    // becomes /home/u/up/other file.mkv; file URLs are percent-decoded, "%FF%41" to the byte FF
    // and "A".
    void argumentsBecomeLocalFileURLs()
    {
        const QList<QUrl> urls = SingleInstance::urlsFromArguments(
            {"clip.mp4", "../up/other file.mkv", "/abs/a'b\nc.mp4", "-leading-dash.mp4",
             "file:///media/x%20y.mkv", "http://example.invalid/v.mp4", "", "dir/", "./caf\xe9.mkv",
             "/abs/\xff\xfe/./x.mp4", "file:///media/%FF%41.mkv", "FILE:///media/raw \xfe.mkv"},
            "/home/u/videos");
        // "\xff" and "A.mkv" are separate literals because A is a hex digit and would be read as
        // part of the escape.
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
        // The spy sees only signals sent after it is made, so it comes before the request.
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
        // A plain file at the socket path plays the dead player's socket: the path is taken but
        // nobody answers. listen() has to get it out of the way and succeed.
        QFile stale(SingleInstance::socketPath());
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.close();
        SingleInstance primary;
        QVERIFY(primary.listen());
        // An empty list is a valid request: a start without files still reaches the player.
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
        // The sizes given to QByteArray above keep the zero bytes, at which a plain C string would
        // end. Each piece has its own connection, so the bytes of one cannot be taken for the rest
        // of another.
        for (const QByteArray& junk : junks) {
            QLocalSocket socket;
            socket.connectToServer(SingleInstance::socketPath());
            QVERIFY(socket.waitForConnected(1000));
            socket.write(junk);
            socket.flush();
            // Lets primary read the bytes before the socket goes out of scope, and gives an
            // unwanted signal time to show up before the count is checked.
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

    void aRelativeRuntimeFolderGivesTheSocketAFolderOfTheUsersOwn()
    {
        // An existing private folder, named relative to the working folder.
        QTemporaryDir work;
        QVERIFY(QDir(work.path()).mkpath("relative/runtime"));
        // Owner-only rights make this folder fit in each respect but its relative name, so that
        // name is what has to send the socket elsewhere.
        QVERIFY(QFile::setPermissions(work.filePath("relative/runtime"),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        const QString temp = testsupport::scratchDir(QStringLiteral("shared-temp"));
        const QString savedFolder = QDir::currentPath();
        const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
        const QByteArray savedTemp = qgetenv("TMPDIR");
        QVERIFY(QDir::setCurrent(work.path()));
        qputenv("XDG_RUNTIME_DIR", "relative/runtime");
        qputenv("TMPDIR", QFile::encodeName(temp));
        // The path and the claim are taken while the changed environment is in force; their checks
        // wait until it is restored, because a failed check returns at once and would leave later
        // tests with the wrong folders.
        const QString path = SingleInstance::socketPath();
        SingleInstance player;
        const auto claim = player.claim({});
        qputenv("XDG_RUNTIME_DIR", saved);
        qputenv("TMPDIR", savedTemp);
        QDir::setCurrent(savedFolder);

        QVERIFY2(QDir::isAbsolutePath(path), qPrintable(path));
        const QString folder = QFileInfo(path).absolutePath();
        QVERIFY2(folder != QDir(temp).absolutePath(), qPrintable(folder));
        QCOMPARE(QFileInfo(folder).absolutePath(), QDir(temp).absolutePath());
        struct stat st {};
        // lstat does not follow links, so a link to a folder would fail the S_ISDIR check.
        QCOMPARE(::lstat(QFile::encodeName(folder).constData(), &st), 0);
        QVERIFY(S_ISDIR(st.st_mode));
        QCOMPARE(st.st_uid, ::geteuid());
        // The mask 07777 takes in the set-id and sticky bits, so the mode must be 0700 exactly.
        QCOMPARE(st.st_mode & 07777, mode_t(0700));
        QCOMPARE(claim, SingleInstance::Claim::Listening);
        QVERIFY(QFileInfo::exists(path));
        player.close();
    }

    void aFolderInTheWayThatIsNotTheUsersOwnTakesNoSocket_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("open to others") << "mode 0777";
        QTest::newRow("a link to a private folder") << "symlink";
        QTest::newRow("another user's") << "owner";
    }
    void aFolderInTheWayThatIsNotTheUsersOwnTakesNoSocket()
    {
        QFETCH(QString, kind);
        const QString temp = testsupport::scratchDir(QStringLiteral("taken-temp/") + QLatin1String(QTest::currentDataTag()));
        // The name must be the one SingleInstance builds from the user id, or nothing would be in
        // the way and the test would check an ordinary start.
        const QString taken = QDir(temp).filePath(QStringLiteral("tavrelplayer-%1").arg(::geteuid()));
        QDir(taken).removeRecursively();
        QFile::remove(taken);
        if (kind == QLatin1String("symlink")) {
            const QString target = testsupport::scratchDir(QStringLiteral("link-target"));
            // With a private target, the link itself is the only reason to refuse.
            QVERIFY(::chmod(QFile::encodeName(target).constData(), 0700) == 0);
            QVERIFY(QFile::link(target, taken));
        } else {
            QVERIFY(::mkdir(QFile::encodeName(taken).constData(), 0700) == 0);
            if (kind == QLatin1String("owner")) {
                if (::geteuid() != 0)
                    QSKIP("only root can give a folder to another user");
                QVERIFY(::chown(QFile::encodeName(taken).constData(), 65534, 65534) == 0);
            } else {
                // The umask cuts down the mode given to mkdir, so the open rights are set
                // separately.
                QVERIFY(::chmod(QFile::encodeName(taken).constData(), 0777) == 0);
            }
        }
        const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
        const QByteArray savedTemp = qgetenv("TMPDIR");
        // A relative folder is refused, which sends the player to the temporary folder with the
        // obstacle in it.
        qputenv("XDG_RUNTIME_DIR", "relative");
        qputenv("TMPDIR", QFile::encodeName(temp));
        const QString path = SingleInstance::socketPath();
        SingleInstance player;
        testsupport::LogCapture log;
        // Listening is the answer even without a socket: it means that this process is the player,
        // not that later starts can reach it.
        const auto claim = player.claim({});
        const bool forwarded = SingleInstance::forwardToRunningInstance({});
        qputenv("XDG_RUNTIME_DIR", saved);
        qputenv("TMPDIR", savedTemp);

        QCOMPARE(path, QString());
        // The player runs on its own; nothing was made in the folder in the way.
        QCOMPARE(claim, SingleInstance::Claim::Listening);
        QVERIFY(!forwarded);
        // QDir::System is what makes entryList include sockets; without it, one left here would go
        // unseen.
        QCOMPARE(QDir(taken).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList());
        QVERIFY(log.contains("[SingleInstance] no private runtime folder: this player takes no files from later starts"));
        QDir(taken).removeRecursively();
        QFile::remove(taken);
    }

    void claimHandsTheURLsToTheListeningPlayer()
    {
        SingleInstance primary;
        QCOMPARE(primary.claim({}), SingleInstance::Claim::Listening);
        QSignalSpy requests(&primary, &SingleInstance::openRequested);
        const QList<QUrl> urls{NativePath::toUrl("/v/\xe9.mkv")};
        // The second instance is made, used and destroyed on the worker thread, since a QObject
        // belongs to the thread that made it.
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
        // A bare server plays the quitting player: it accepts the connection, drops it without an
        // answer and stops listening. The first try of claim() then fails midway, and a further
        // one finds nobody and listens.
        connect(&leaving, &QLocalServer::newConnection, this, [&] {
            delete leaving.nextPendingConnection();
            leaving.close();
        });
        // The socket file is looked for inside the lambda, since start ends with it.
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
        // Runs on this thread, as there is no listener here that would have to answer.
        QVERIFY(!SingleInstance::forwardToRunningInstance({QUrl::fromLocalFile("/x.mp4")}, 200));
    }
};

TAVREL_TEST_MAIN(TestSingleInstance, QCoreApplication)
#include "tst_SingleInstance.moc"
