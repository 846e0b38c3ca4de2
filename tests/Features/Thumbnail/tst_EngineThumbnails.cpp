/*
 * Loads fixture files into a real PlaybackEngine and checks when a load moves the engine's
 * ThumbnailGenerator to another video and when it leaves it alone. Each test waits for a load to
 * end, then reads the player state and the generator's URL. The frames arrive later from
 * background decodes, so the cached keys are polled with a time limit.
 */
#include <QCoreApplication>
#include <QtTest>

#include "Core/Engine/PlaybackEngine.h"
#include "support/HeadlessMPV.h"
#include "support/TestSupport.h"

using testsupport::fixture;
using testsupport::waitUntil;

class TestEngineThumbnails : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs this once before the first test, so the headless setup is in place before an
    // engine is built.
    void initTestCase() { testsupport::useHeadlessMPV(); }

    // Each loaded video gets previews of its own; a still image leaves the
    // previous video's previews in place.
    void loadedVideosSetUpTheirPreviews()
    {
        PlaybackEngine engine;
        ThumbnailGenerator* thumbnails = engine.thumbnails();
        QVERIFY(thumbnails->videoURL().isEmpty());

        const QUrl video = QUrl::fromLocalFile(fixture("video.mp4"));
        testsupport::waitFor(engine.load(video));
        QCOMPARE(engine.state(), PlayerState::playing());
        QCOMPARE(thumbnails->videoURL(), video);
        QCOMPARE(thumbnails->bucketSize(), 2.0);
        // Five keys of 2 s cover a length above 8 s and up to 10 s: the buckets start at 0, 2, 4,
        // 6 and 8 s.
        QVERIFY(waitUntil([&] { return thumbnails->cachedKeys() == QList<qint64>{0, 1, 2, 3, 4}; }, 10000));

        testsupport::waitFor(engine.load(QUrl::fromLocalFile(fixture("image.png"))));
        QCOMPARE(engine.state(), PlayerState::viewingImage());
        QCOMPARE(thumbnails->videoURL(), video);
        QCOMPARE(thumbnails->cachedKeys().size(), 5);

        const QUrl blue = QUrl::fromLocalFile(fixture("blue.mp4"));
        testsupport::waitFor(engine.load(blue));
        QCOMPARE(thumbnails->videoURL(), blue);
        QVERIFY(waitUntil([&] { return thumbnails->cachedKeys() == QList<qint64>{0, 1}; }, 10000));
    }

    // A file the player cannot open sets nothing up.
    void failedLoadKeepsThePreviews()
    {
        PlaybackEngine engine;
        const QUrl video = QUrl::fromLocalFile(fixture("blue.mp4"));
        testsupport::waitFor(engine.load(video));
        testsupport::waitFor(engine.load(QUrl::fromLocalFile(fixture("garbage.mp4"))));
        QCOMPARE(engine.state().kind(), PlayerState::Kind::Error);
        QCOMPARE(engine.thumbnails()->videoURL(), video);
    }
};

TAVREL_TEST_MAIN(TestEngineThumbnails, QCoreApplication)
#include "tst_EngineThumbnails.moc"
