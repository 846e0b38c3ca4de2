/*
 * Checks the ways a file reaches the player: launch arguments, requests made before start-up, a
 * second process, the recent menu's history and bursts of requests. The application runs inside
 * the test process, so the tests read its engine, playlist and windows directly; only the second
 * start is a real child process. Loading is asynchronous, so a test hands over a file and then
 * polls the engine's state together with its current URL. Both are needed, since the state alone
 * could still belong to the file that played before.
 */
#include <memory>

#include <QDir>
#include <QFile>
#include <QMetaObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

#include "Core/Engine/MPVDecoder.h"
#include "Core/Engine/PlaybackEngine.h"
#include "Core/Renderer/MPVVideoLayer.h"
#include "Platform/NativePath.h"
#include "TavrelPlayerApp/TavrelPlayerApp.h"
#include "support/ChildProcess.h"
#include "support/TestSupport.h"
#include "../Core/Renderer/TestBars.h"

Q_IMPORT_QML_PLUGIN(TavrelPlayerPlugin)

using namespace testsupport;

namespace {

// Compares the last path component only, which is enough where the files of a test differ by name.
bool isPlaying(PlaybackEngine* engine, const QString& fileName)
{
    return engine->state() == PlayerState::playing() && engine->currentURL().fileName() == fileName;
}

// Compares the whole path as bytes, because a name that is not valid UTF-8 may not survive a
// conversion to QString.
bool isPlayingPath(PlaybackEngine* engine, const QByteArray& path)
{
    return engine->state() == PlayerState::playing() && NativePath::fromUrl(engine->currentURL()) == path;
}

// For "/tmp/a/b.mkv" this gives "/tmp/a" without the trailing slash, and nameOf() gives "b.mkv".
// Both expect a path that contains a slash.
QByteArray folderOf(const QByteArray& path)
{
    return path.left(path.lastIndexOf('/'));
}

QByteArray nameOf(const QByteArray& path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

} // namespace

class TestOpeningFiles : public QObject
{
    Q_OBJECT

    std::unique_ptr<TavrelPlayerApp> app;
    // Needs a live app: tests create it before their first call, and cleanup() ends its validity.
    PlaybackEngine* engine() const { return app->delegate()->engine(); }

private Q_SLOTS:
    void cleanup() { app.reset(); }

    void fileArgumentsPlayAtLaunch_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("UTF-8") << QByteArray("clip \xc3\xa9t\xc3\xa9.mp4");
        // The bytes ff and fe never occur in UTF-8, and e9 would have to be followed by
        // continuation bytes, not by a dot.
        QTest::newRow("not UTF-8") << QByteArray("clip \xff\xfe caf\xe9.mp4");
    }

    void fileArgumentsPlayAtLaunch()
    {
        QFETCH(QByteArray, name);
        const QByteArray path = copyOfFixture(QStringLiteral("video.mp4"), name);
        app = std::make_unique<TavrelPlayerApp>();
        QVERIFY(app->start({path}));
        QVERIFY(waitUntil([&] { return isPlayingPath(engine(), path); }, 10000));
    }

    // The views are laid out at the window's size as the launch ends, before
    // the window's first frame: mpv draws its first picture at the size it
    // is shown at, not at a placeholder size that a later frame replaces.
    void theVideoIsDrawnAtTheWindowsSizeFromTheFirstFrame()
    {
        app = std::make_unique<TavrelPlayerApp>();
        QVERIFY(app->start({QFile::encodeName(fixture("video.mp4"))}));
        QQuickWindow* window = app->playerWindow();
        const MPVVideoLayer* layer = app->delegate()->videoLayer();
        QVERIFY(window && layer);
        // The window's size is in device-independent pixels and the layer's in physical ones: a
        // window of 800 x 450 at a ratio of 2 needs a target of 1600 x 900. There is no wait
        // before the comparison, as one would let a later frame correct a wrong size.
        QCOMPARE(layer->targetSize(), window->size() * window->effectiveDevicePixelRatio());
    }

    void aFolderArgumentPlaysAsAPlaylist()
    {
        const QString dir = scratchDir("folder arg");
        // The higher number is linked first, and plain text order would also put "part 10" before
        // "part 9". Only an order that compares the numbers starts with part 9.
        QFile::link(fixture("video1080.mp4"), dir + "/part 10.mp4");
        QFile::link(fixture("video.mp4"), dir + "/part 9.mp4");
        app = std::make_unique<TavrelPlayerApp>();
        QVERIFY(app->start({QFile::encodeName(dir) + "/"}));
        QVERIFY(waitUntil([&] { return isPlaying(engine(), "part 9.mp4"); }, 10000));
        QCOMPARE(engine()->playlist()->count(), 2);
    }

    void requestsBeforeTheVideoIsReadyWaitForIt()
    {
        app = std::make_unique<TavrelPlayerApp>();
        // Establishes the precondition: without a render context mpv has nowhere to draw, so the
        // request below arrives too early on purpose.
        QVERIFY(!engine()->decoder()->renderContext());
        app->delegate()->application({QUrl::fromLocalFile(fixture("multitrack.mkv"))});
        // The request must be held, not started or failed; start() then has no arguments of its
        // own, so what plays afterwards can only come from the held request.
        QCOMPARE(engine()->state(), PlayerState::idle());
        QVERIFY(app->start());
        QVERIFY(waitUntil([&] { return isPlaying(engine(), "multitrack.mkv"); }, 10000));
    }

    // The second start is given the bytes of the name, as a shell gives them.
    void aSecondStartHandsItsFileOverAndExits_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("asURL");
        QTest::newRow("UTF-8 path") << QByteArray("multitrack.mkv") << false;
        QTest::newRow("path not UTF-8") << QByteArray("multi \xff\xfe.mkv") << false;
        // The literal percent sign checks that it is escaped in the URL and not taken for the
        // start of an escape when the URL is turned back into bytes.
        QTest::newRow("file URL not UTF-8") << QByteArray("multi \xe9%.mkv") << true;
    }

    void aSecondStartHandsItsFileOverAndExits()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, asURL);
        const QByteArray path = copyOfFixture(QStringLiteral("multitrack.mkv"), name);
        app = std::make_unique<TavrelPlayerApp>();
        QVERIFY(app->start({QFile::encodeName(fixture("video.mp4"))}));
        QVERIFY(waitUntil([&] { return isPlaying(engine(), "video.mp4"); }, 10000));

        ChildProcess second;
        // The path rows pass a bare name, which means something only relative to the folder given
        // to start() below. The running player must therefore receive the full path, not the name
        // as typed.
        const QByteArray argument = asURL ? NativePath::toUrl(path).toEncoded() : nameOf(path);
        QVERIFY(second.start(TAVREL_APP_PATH, {argument}, folderOf(path)));
        QVERIFY2(second.waitForExit(15000), second.output().constData());
        QVERIFY2(second.exitedNormally(), second.output().constData());
        QCOMPARE(second.exitCode(), 0);
        // Asks the first player, in this process: the second one has already exited with code 0,
        // so the file must have been handed over.
        QVERIFY(waitUntil([&] { return isPlayingPath(engine(), path); }, 10000));
    }

    void aMissingPathEndsInTheErrorState()
    {
        app = std::make_unique<TavrelPlayerApp>();
        // The folder exists and only the file in it is missing, so the failure comes from loading
        // and is reported through the engine's state.
        QVERIFY(app->start({QFile::encodeName(scratchDir("none")) + "/missing.mkv"}));
        QVERIFY(waitUntil([&] { return engine()->state().kind() == PlayerState::Kind::Error; }, 10000));
        QCOMPARE(engine()->state().message(), QStringLiteral("mpv command failed: loading failed"));
    }

    void theRecentMenuIsRebuiltWhenItOpens()
    {
        app = std::make_unique<TavrelPlayerApp>();
        QVERIFY(app->start());
        auto* menu = app->playerWindow()->findChild<QObject*>(QStringLiteral("openRecentMenu"));
        QVERIFY(menu);
        QMetaObject::invokeMethod(menu, "rebuild");
        // With no history the menu still has one row, the placeholder; three records later the
        // count is 3, not 4, so the placeholder has to go.
        QCOMPARE(menu->property("count").toInt(), 1);

        for (int i = 0; i < 3; ++i) {
            // These paths need not exist: the menu lists what the history holds.
            engine()->history()->recordPosition(QUrl::fromLocalFile(QStringLiteral("/v/clip%1.mkv").arg(i)),
                                                QStringLiteral("Clip %1").arg(i), 100, 1000);
            // Keeps the recorded times apart, so that the records have a definite order.
            QTest::qWait(2);
        }
        QMetaObject::invokeMethod(menu, "rebuild");
        QCOMPARE(menu->property("count").toInt(), 3);
    }

    void tenHandOversInOneTurnLeaveTheLastFilePlaying()
    {
        app = std::make_unique<TavrelPlayerApp>();
        QVERIFY(app->start({QFile::encodeName(fixture("video.mp4"))}));
        QVERIFY(waitUntil([&] { return isPlaying(engine(), "video.mp4"); }, 10000));
        const QStringList names{"video.mp4", "multitrack.mkv", "long.mp4", "short.mp4", "video1080.mp4"};
        for (int round = 0; round < 10; ++round) {
            QString last;
            for (int i = 0; i < 10; ++i) {
                // Shifts the sequence by one in each round so that the last file varies: round 0
                // ends with names[9 % 5], video1080.mp4, and round 1 with names[10 % 5],
                // video.mp4. The event loop does not run between the ten requests.
                last = names[(round + i) % names.size()];
                app->delegate()->application({QUrl::fromLocalFile(fixture(last))});
            }
            QVERIFY2(waitUntil([&] { return engine()->currentURL().fileName() == last && engine()->state().isPlayingOrPaused(); },
                               10000),
                     qPrintable(last));
            // Gives a superseded load time to finish late; if one could still replace the last
            // file, the second comparison would catch it.
            QTest::qWait(50);
            QCOMPARE(engine()->currentURL().fileName(), last);
        }
    }
};

TAVREL_GUI_TEST_MAIN(TestOpeningFiles)
#include "tst_OpeningFiles.moc"
