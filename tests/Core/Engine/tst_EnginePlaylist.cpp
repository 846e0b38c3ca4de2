/*
 * Runs a headless PlaybackEngine through whole playlists, resumes and images, using links to
 * fixtures under chosen names. The playlist only picks a URL, which the test passes to load() for
 * the first entry; from there the engine moves on by itself at each end, and currentURLChanged
 * records the order. Playback history is stored in the database and outlives an engine, so the
 * resume cases work in directories of their own and use a second engine when a stored value has to
 * be read afresh.
 */
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QtTest>

#include "Core/Engine/MPVDecoder.h"
#include "Core/Engine/PlaybackEngine.h"
#include "Infrastructure/Persistence/DatabaseManager.h"
#include "support/HeadlessMPV.h"
#include "support/TestSupport.h"

using testsupport::fixture;
using testsupport::waitUntil;

namespace {

// The link's name decides sorting and file type, and its path identifies it in the history, while
// the content comes from the target. One fixture can thus stand for several episodes.
QString linkFixture(const QString& dir, const QString& name, const QString& target)
{
    const QString path = QDir(dir).filePath(name);
    QFile::link(fixture(target), path);
    return path;
}

} // namespace

class TestEnginePlaylist : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { testsupport::useHeadlessMPV(); }

    void aFolderPlaysThroughInTheFileManagersOrder()
    {
        // The names are chosen to tell orderings apart. Ignoring case and comparing numbers as
        // numbers gives Ep1, ep2, ep10, whereas plain text order would put ep10 before ep2. The
        // hidden file and the subtitle must not become entries.
        const QString dir = testsupport::scratchDir("season");
        linkFixture(dir, "ep10.mp4", "video1080.mp4");
        linkFixture(dir, "ep2.mp4", "video1080.mp4");
        linkFixture(dir, "Ep1.mkv", "multitrack.mkv");
        linkFixture(dir, ".hidden.mp4", "video1080.mp4");
        linkFixture(dir, "notes.srt", "subs.srt");

        PlaybackEngine engine;
        QList<QString> played;
        // Connected before the first load, so that the first file is recorded too.
        connect(&engine, &PlaybackEngine::currentURLChanged, this,
                [&] { played << engine.currentURL().fileName(); });
        engine.playlist()->addFolder(QUrl::fromLocalFile(dir));
        const auto first = engine.playlist()->play(0);
        QVERIFY(first);
        testsupport::waitFor(engine.load(*first));
        // The test loads only the first entry, so the end is reached only if the engine advances
        // by itself through the other two.
        QVERIFY(waitUntil([&] { return engine.isAtEnd(); }, 30000));
        QCOMPARE(played, (QList<QString>{"Ep1.mkv", "ep2.mp4", "ep10.mp4"}));
        QCOMPARE(engine.state(), PlayerState::paused());
        // Every entry that played knows its duration now.
        const QVariantList items = engine.playlist()->property("items").toList();
        QCOMPARE(items.size(), 3);
        for (const QVariant& item : items)
            QVERIFY(item.toMap().value("duration").toDouble() > 1.0);
    }

    void nextAndPreviousStopAtTheEnds()
    {
        PlaybackEngine engine;
        engine.playlist()->add(QUrl::fromLocalFile(fixture("video.mp4")));
        engine.playlist()->add(QUrl::fromLocalFile(fixture("multitrack.mkv")));
        testsupport::waitFor(engine.load(*engine.playlist()->play(0)));
        // At the first entry there is nothing to go back to, yet the returned future still
        // completes and the current file stays. playNext() on the last entry behaves the same way.
        testsupport::waitFor(engine.playPrevious());
        QCOMPARE(engine.currentURL().fileName(), QStringLiteral("video.mp4"));
        testsupport::waitFor(engine.playNext());
        QCOMPARE(engine.currentURL().fileName(), QStringLiteral("multitrack.mkv"));
        testsupport::waitFor(engine.playNext());
        QCOMPARE(engine.currentURL().fileName(), QStringLiteral("multitrack.mkv"));
        QCOMPARE(engine.state(), PlayerState::playing());
    }

    void aFileLeftMidwayResumesThere_data()
    {
        QTest::addColumn<double>("leftAt");
        // 0.0 stands for no resume position, because the test turns an empty optional into 0 with
        // value_or.
        QTest::addColumn<double>("resumedAt");
        QTest::newRow("midway") << 12.0 << 12.0;
        QTest::newRow("within 5 s of the start") << 4.0 << 0.0;
        QTest::newRow("within 5 s of the end") << 26.0 << 0.0;
    }
    void aFileLeftMidwayResumesThere()
    {
        QFETCH(double, leftAt);
        QFETCH(double, resumedAt);
        // A file of its own per row: the history outlives the engine.
        const QString dir = testsupport::scratchDir("resume");
        const QUrl video = QUrl::fromLocalFile(linkFixture(dir, QString::fromLatin1(QTest::currentDataTag()) + ".mp4", "long.mp4"));
        PlaybackEngine engine;
        testsupport::waitFor(engine.load(video));
        // Without the pause, playback would run on from leftAt and the recorded position would no
        // longer match it exactly.
        engine.pause();
        testsupport::waitFor(engine.seek(leftAt));
        // Leaving the file for another one is what records its position in the history.
        testsupport::waitFor(engine.load(QUrl::fromLocalFile(fixture("multitrack.mkv"))));
        QCOMPARE(engine.history()->resumePosition(video).value_or(0.0), resumedAt);

        testsupport::waitFor(engine.load(video));
        QCOMPARE(engine.state(), PlayerState::playing());
        if (resumedAt > 0) {
            // Playback continues after the resume, so the time may already be past the stored
            // position.
            QVERIFY(engine.currentTime() >= resumedAt);
            // The text is fixed for 12 s. A further data row that resumes elsewhere would need its
            // own text here.
            QCOMPARE(engine.osd()->currentMessage(), std::optional(OSDMessage::text("Resumed at 00:12")));
        } else {
            QVERIFY(!engine.osd()->messageOrEmpty().text().startsWith(QLatin1String("Resumed")));
        }
    }

    void aFolderOfVeryShortClipsPlaysThrough()
    {
        // Each clip can reach its end before its own load has finished.
        for (int launch = 0; launch < 3; ++launch) {
            const QString dir = testsupport::scratchDir("short");
            for (int i = 1; i <= 4; ++i)
                linkFixture(dir, QStringLiteral("clip%1.mp4").arg(i), "short.mp4");
            PlaybackEngine engine;
            QList<QString> played;
            connect(&engine, &PlaybackEngine::currentURLChanged, this,
                    [&] { played << engine.currentURL().fileName(); });
            engine.playlist()->addFolder(QUrl::fromLocalFile(dir));
            testsupport::waitFor(engine.load(*engine.playlist()->play(0)));
            QVERIFY(waitUntil([&] { return engine.isAtEnd(); }, 10000));
            // A lost end would stall the playlist and time out above; an end handled twice would
            // skip a clip and show up here.
            QCOMPARE(played, (QList<QString>{"clip1.mp4", "clip2.mp4", "clip3.mp4", "clip4.mp4"}));
            QCOMPARE(engine.state(), PlayerState::paused());
        }
    }

    void anEndReportedWhileLoadingIsHandledOnceLoaded()
    {
        // The decoder passes on only the loading file's own end; the engine
        // must not drop it because the load has not finished yet. At the
        // normal pace the first file does not end by itself during the test.
        testsupport::useHeadlessRealtimeMPV();
        PlaybackEngine engine;
        // Switched back as soon as the engine is constructed, so a check that fails below and
        // returns early does not leave the realtime mode on for later tests.
        testsupport::useHeadlessMPV();
        engine.playlist()->add(QUrl::fromLocalFile(fixture("long.mp4")));
        engine.playlist()->add(QUrl::fromLocalFile(fixture("video.mp4")));
        // Deliberately not waited for: the end below has to arrive while the state is still
        // loading.
        auto loading = engine.load(*engine.playlist()->play(0));
        QCOMPARE(engine.state(), PlayerState::loading());
        // Called directly, in place of the decoder reporting an end. The engine has to remember
        // it, finish loading long.mp4 and then advance to video.mp4.
        engine.decoder()->onPlaybackDidEnd();
        QVERIFY(waitUntil([&] { return engine.currentURL().fileName() == QLatin1String("video.mp4"); }));
        QVERIFY(waitUntil([&] { return engine.state() == PlayerState::playing(); }));
        QCOMPARE(engine.playlist()->currentIndex(), std::optional(1));
    }

    void aStoredPositionOutsideTheFileIsNotResumed_data()
    {
        QTest::addColumn<double>("stored");
        // 1e308 is finite, so a check for infinity alone would let it through; it has to be
        // compared with the file's length.
        QTest::newRow("huge") << 1e308;
        QTest::newRow("past the end") << 45.0;
        QTest::newRow("within 5 s of the end") << 27.0;
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity();
        QTest::newRow("negative") << -20.0;
    }
    void aStoredPositionOutsideTheFileIsNotResumed()
    {
        QFETCH(double, stored);
        const QString dir = testsupport::scratchDir("corrupt");
        const QUrl video = QUrl::fromLocalFile(linkFixture(dir, "film.mp4", "long.mp4"));
        {
            // The first engine creates a genuine history row and is destroyed before the row is
            // altered, so the second one has to take the altered value from the database.
            PlaybackEngine engine;
            testsupport::waitFor(engine.load(video));
            engine.pause();
            testsupport::waitFor(engine.seek(12.0));
            testsupport::waitFor(engine.load(QUrl::fromLocalFile(fixture("multitrack.mkv"))));
            // Makes sure there is a row to alter. Without one, the UPDATE would change nothing and
            // the test would pass without checking anything.
            QCOMPARE(engine.history()->resumePosition(video), std::optional(12.0));
        }
        // Without a WHERE clause this changes every history row, which is harmless here because
        // only this video's row is read afterwards.
        DatabaseManager::shared().db().execute(QStringLiteral("UPDATE playback_history SET last_position = ?"),
                                               {SQLiteValue::real(stored)});

        PlaybackEngine engine;
        testsupport::waitFor(engine.load(video));
        QCOMPARE(engine.state(), PlayerState::playing());
        // Playback has started from the beginning and may have moved on a little, hence a limit
        // instead of 0.
        QVERIFY2(engine.currentTime() < 5.0, qPrintable(QString::number(engine.currentTime())));
        QVERIFY(!engine.osd()->messageOrEmpty().text().startsWith(QLatin1String("Resumed")));
    }

    void anImageIsShownWithoutTheDecoder()
    {
        PlaybackEngine engine;
        // A video is playing first, so the test can show that its duration, time and media info do
        // not linger behind the image.
        testsupport::waitFor(engine.load(QUrl::fromLocalFile(fixture("video.mp4"))));
        testsupport::waitFor(engine.load(QUrl::fromLocalFile(fixture("image.png"))));
        QCOMPARE(engine.state(), PlayerState::viewingImage());
        QCOMPARE(engine.duration(), 0.0);
        QCOMPARE(engine.currentTime(), 0.0);
        QCOMPARE(engine.displayedImage().size(), QSize(320, 240));
        QCOMPARE(engine.mediaTitle(), QStringLiteral("image"));
        QVERIFY(!engine.mediaInfo());
        // Transport does nothing while an image is shown; mpv plays on behind it.
        engine.pause();
        QCOMPARE(engine.state(), PlayerState::viewingImage());
        // The pause did not reach the decoder either, which would otherwise have stopped the video
        // behind the image.
        QVERIFY(engine.decoder()->isPlaying());
    }

    void anUnreadableImageEndsInTheErrorState()
    {
        // The .png name sends this content down the image path, so the failure carries the image
        // message. The load's future completes even so, and the failure is reported through the
        // state.
        const QString path = QDir(testsupport::scratchDir("img")).filePath("broken.png");
        QFile::copy(fixture("garbage.mp4"), path);
        PlaybackEngine engine;
        testsupport::waitFor(engine.load(QUrl::fromLocalFile(path)));
        QCOMPARE(engine.state(), PlayerState::error(QStringLiteral("Failed to load image")));
    }
};

TAVREL_TEST_MAIN(TestEnginePlaylist, QCoreApplication)
#include "tst_EnginePlaylist.moc"
