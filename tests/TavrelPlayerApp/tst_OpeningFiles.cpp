#include <memory>

#include <QDir>
#include <QFile>
#include <QMetaObject>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

#include "Core/Engine/MPVDecoder.h"
#include "Core/Engine/PlaybackEngine.h"
#include "TavrelPlayerApp/TavrelPlayerApp.h"
#include "support/TestSupport.h"
#include "../Core/Renderer/TestBars.h"

Q_IMPORT_QML_PLUGIN(TavrelPlayerPlugin)

using namespace testsupport;

namespace {

bool isPlaying(PlaybackEngine* engine, const QString& fileName)
{
    return engine->state() == PlayerState::playing() && engine->currentURL().fileName() == fileName;
}

} // namespace

class TestOpeningFiles : public QObject
{
    Q_OBJECT

    std::unique_ptr<TavrelPlayerApp> app;
    PlaybackEngine* engine() const { return app->delegate()->engine(); }

private Q_SLOTS:
    void cleanup() { app.reset(); }

    void fileArgumentsPlayAtLaunch()
    {
        app = std::make_unique<TavrelPlayerApp>();
        QVERIFY(app->start({fixture("video.mp4")}));
        QVERIFY(waitUntil([&] { return isPlaying(engine(), "video.mp4"); }, 10000));
    }

    void aFolderArgumentPlaysAsAPlaylist()
    {
        const QString dir = scratchDir("folder arg");
        QFile::link(fixture("video1080.mp4"), dir + "/part 10.mp4");
        QFile::link(fixture("video.mp4"), dir + "/part 9.mp4");
        app = std::make_unique<TavrelPlayerApp>();
        QVERIFY(app->start({dir + "/"}));
        QVERIFY(waitUntil([&] { return isPlaying(engine(), "part 9.mp4"); }, 10000));
        QCOMPARE(engine()->playlist()->count(), 2);
    }

    void requestsBeforeTheVideoIsReadyWaitForIt()
    {
        app = std::make_unique<TavrelPlayerApp>();
        QVERIFY(!engine()->decoder()->renderContext());
        app->delegate()->application({QUrl::fromLocalFile(fixture("multitrack.mkv"))});
        QCOMPARE(engine()->state(), PlayerState::idle());
        QVERIFY(app->start());
        QVERIFY(waitUntil([&] { return isPlaying(engine(), "multitrack.mkv"); }, 10000));
    }

    void aSecondStartHandsItsFileOverAndExits()
    {
        app = std::make_unique<TavrelPlayerApp>();
        QVERIFY(app->start({fixture("video.mp4")}));
        QVERIFY(waitUntil([&] { return isPlaying(engine(), "video.mp4"); }, 10000));

        QProcess second;
        second.setProcessChannelMode(QProcess::ForwardedChannels);
        second.setWorkingDirectory(QFileInfo(fixture("multitrack.mkv")).absolutePath());
        second.start(QStringLiteral(TAVREL_APP_PATH), {QStringLiteral("multitrack.mkv")});
        QVERIFY(waitUntil([&] { return second.state() == QProcess::NotRunning; }, 15000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(waitUntil([&] { return isPlaying(engine(), "multitrack.mkv"); }, 10000));
    }

    void aMissingPathEndsInTheErrorState()
    {
        app = std::make_unique<TavrelPlayerApp>();
        QVERIFY(app->start({scratchDir("none") + "/missing.mkv"}));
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
        QCOMPARE(menu->property("count").toInt(), 1);

        for (int i = 0; i < 3; ++i) {
            engine()->history()->recordPosition(QUrl::fromLocalFile(QStringLiteral("/v/clip%1.mkv").arg(i)),
                                                QStringLiteral("Clip %1").arg(i), 100, 1000);
            QTest::qWait(2);
        }
        QMetaObject::invokeMethod(menu, "rebuild");
        QCOMPARE(menu->property("count").toInt(), 3);
    }

    void tenHandOversInOneTurnLeaveTheLastFilePlaying()
    {
        app = std::make_unique<TavrelPlayerApp>();
        QVERIFY(app->start({fixture("video.mp4")}));
        QVERIFY(waitUntil([&] { return isPlaying(engine(), "video.mp4"); }, 10000));
        const QStringList names{"video.mp4", "multitrack.mkv", "long.mp4", "short.mp4", "video1080.mp4"};
        for (int round = 0; round < 10; ++round) {
            QString last;
            for (int i = 0; i < 10; ++i) {
                last = names[(round + i) % names.size()];
                app->delegate()->application({QUrl::fromLocalFile(fixture(last))});
            }
            QVERIFY2(waitUntil([&] { return engine()->currentURL().fileName() == last && engine()->state().isPlayingOrPaused(); },
                               10000),
                     qPrintable(last));
            QTest::qWait(50);
            QCOMPARE(engine()->currentURL().fileName(), last);
        }
    }
};

TAVREL_GUI_TEST_MAIN(TestOpeningFiles)
#include "tst_OpeningFiles.moc"
