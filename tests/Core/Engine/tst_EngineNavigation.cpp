/*
 * Drives real engines on a headless mpv through relative seeks, bookmark jumps, bookmark
 * thumbnails and frame steps. Each test makes its own engine, but bookmarks live in a shared
 * database, so tests that count or look up bookmarks first remove those of their files. A
 * thumbnail takes several stages: addBookmark stores the bookmark at once, a queued task has mpv
 * save the frame to a private folder, and a pool thread turns it into a small JPEG, after which
 * the file goes. Tests halt or cut off these stages and check that the folder ends up empty.
 */
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThreadPool>
#include <QtTest>

#include "Core/Engine/MPVDecoder.h"
#include "Core/Engine/MPVNames.h"
#include "Core/Engine/PlaybackEngine.h"
#include "Infrastructure/Persistence/DatabaseEncoding.h"
#include "Infrastructure/Persistence/DatabaseManager.h"
#include "Platform/StandardFolders.h"
#include "support/EngineSupport.h"
#include "support/HeadlessMPV.h"
#include "support/MPVReadBack.h"
#include "support/TestSupport.h"

using testsupport::fixture;
using testsupport::loadPausedWithAFrame;
using testsupport::mpvShowsFrameAt;
using testsupport::waitUntil;

namespace {

QUrl media(const char* name)
{
    return QUrl::fromLocalFile(fixture(QString::fromLatin1(name)));
}

// Asks mpv directly, because the engine's own position jumps ahead of it on a seek. Without a time
// to report, the result stays -1, which is not close to a position the tests wait for.
double mpvTime(PlaybackEngine& e)
{
    double v = -1;
    mpv_get_property(e.decoder()->mpv(), mpvnames::kTimePos, MPV_FORMAT_DOUBLE, &v);
    return v;
}

bool mpvPaused(PlaybackEngine& e)
{
    // Pause changes sent earlier must have taken effect before the flag is read, or the answer
    // would be the old one. If the read fails, v stays -1 and counts as not paused.
    mpvreadback::afterWrites(e.decoder()->mpv());
    int v = -1;
    mpv_get_property(e.decoder()->mpv(), mpvnames::kPause, MPV_FORMAT_FLAG, &v);
    return v == 1;
}

OSDMessage text(const char* message)
{
    return OSDMessage::text(QString::fromUtf8(message));
}

// Returns a copy, looked up afresh on each call, so a polling test sees the thumbnail once it
// arrives. Callers dereference the result directly and so must pass the id of a bookmark they know
// to exist.
std::optional<Bookmark> bookmarkWithId(PlaybackEngine& engine, const QUuid& id)
{
    for (const Bookmark& b : engine.bookmarks()->bookmarks()) {
        if (b.id == id)
            return b;
    }
    return std::nullopt;
}

// Reads the table rather than the manager's list, to show what was really saved. The tests expect
// nullopt for a bookmark without a thumbnail, not an empty byte array.
std::optional<QByteArray> storedThumbnail(const QUuid& id)
{
    const auto rows = DatabaseManager::shared().db().query(
        QStringLiteral("SELECT thumbnail_data FROM bookmarks WHERE id = ?"),
        {SQLiteValue::text(DatabaseEncoding::uuidString(id))});
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first().value(QStringLiteral("thumbnail_data")).blobValue();
}

QStringList privateFolderEntries()
{
    // Hidden and system entries are included, so that a leftover with a dot name counts as well.
    return QDir(StandardFolders::privateTemporary()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Holds the only thread of the shared pool, so that work queued there waits
// until release().
class PoolHold
{
public:
    // With the pool limited to one thread and that thread blocked on the gate, tasks started later
    // can only queue up. The pool must be idle at this point, or the blocking task would itself
    // have to wait.
    PoolHold()
    {
        m_previousMax = QThreadPool::globalInstance()->maxThreadCount();
        QThreadPool::globalInstance()->setMaxThreadCount(1);
        QThreadPool::globalInstance()->start([this] { m_gate.acquire(); });
    }
    ~PoolHold()
    {
        // The order matters: waitForDone would block forever on a closed gate, and the task uses
        // m_gate, so it must have ended before the members are destroyed. The thread limit is
        // restored last.
        release();
        QThreadPool::globalInstance()->waitForDone();
        QThreadPool::globalInstance()->setMaxThreadCount(m_previousMax);
    }
    void release()
    {
        // A test may release early and the destructor releases again; the flag keeps the semaphore
        // from being raised twice.
        if (!m_released)
            m_gate.release();
        m_released = true;
    }

private:
    QSemaphore m_gate;
    int m_previousMax = 1;
    bool m_released = false;
};

} // namespace

class TestEngineNavigation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { testsupport::useHeadlessRealtimeMPV(); }

    // --- relative seek ---

    void relativeSeeksAreHeldWithinTheFile_data()
    {
        // The target is start plus offset, held between 0 and the duration: 4 - 10 gives 0, 4 + 3
        // gives 7, and 8 + 10 lies past the end and gives the duration.
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("offset");
        QTest::addColumn<double>("expected"); // a negative value: the duration
        QTest::newRow("back past the start") << 4.0 << -10.0 << 0.0;
        QTest::newRow("forward") << 4.0 << 3.0 << 7.0;
        QTest::newRow("forward past the end") << 8.0 << 10.0 << -1.0;
    }
    void relativeSeeksAreHeldWithinTheFile()
    {
        QFETCH(double, from);
        QFETCH(double, offset);
        QFETCH(double, expected);
        PlaybackEngine engine;
        testsupport::waitFor(engine.load(media("video.mp4")));
        engine.pause();
        testsupport::waitFor(engine.seek(from));
        // Set by hand so that the check below shows the relative seek clearing it, even in the row
        // that lands on the end.
        engine.setAtEnd(true);
        // The exact duration is known only once the file is loaded, so the table can only mark it.
        if (expected < 0)
            expected = engine.duration();

        testsupport::waitFor(engine.seekRelative(offset));
        // The position jumps at once, before mpv reports.
        QCOMPARE(engine.currentTime(), expected);
        QVERIFY(!engine.isAtEnd());
        QCOMPARE(engine.osd()->currentMessage(), std::optional(OSDMessage::seek(expected, engine.duration())));
        QCOMPARE(engine.state(), PlayerState::paused());
        // Only targets before the end are also awaited in mpv; the margin of half a second allows
        // for where the seek lands.
        if (expected < engine.duration())
            QVERIFY(waitUntil([&] { return qAbs(mpvTime(engine) - expected) < 0.5; }));
    }

    void positionsAfterRelativeSeeksStayWithinTheFile()
    {
        // mpv's first report after a relative seek is the raw target (before
        // the start, past the end); neither the position shown nor a bookmark
        // or loop point taken from it may lie outside the file.
        const QUrl video = media("blue.mp4");
        PlaybackEngine engine;
        engine.bookmarks()->removeAllBookmarks(video);
        testsupport::waitFor(engine.load(video));
        QCOMPARE(engine.state(), PlayerState::playing());
        const double duration = engine.duration();
        // The seeks of 30 seconds below rely on the file being much shorter, so that each one
        // overshoots an end.
        QVERIFY(duration > 3.5 && duration < 4.5);
        QList<double> outside;
        auto check = [&](double t) {
            // Written as a negation so that NaN, which fails both comparisons, counts as outside
            // too.
            if (!(t >= 0 && t <= duration))
                outside << t;
        };
        // Positions are checked both when the engine announces them and by polling the decoder
        // below, so a bad value that lasts only briefly has two chances to be caught.
        connect(&engine, &PlaybackEngine::currentTimeChanged, this, [&] { check(engine.currentTime()); });
        for (int round = 0; round < 60; ++round) {
            // A seek past the end can stop playback, and the next round should again start from a
            // playing file.
            if (engine.state() != PlayerState::playing())
                engine.play();
            // Even rounds aim before the start, odd rounds past the end.
            testsupport::waitFor(engine.seekRelative(round % 2 ? 30 : -30));
            for (int tick = 0; tick < 5; ++tick) {
                QElapsedTimer turn;
                turn.start();
                // Gives mpv's reports at least 8 milliseconds to come in, looking at the position
                // after each short run of the event loop rather than once at the end.
                while (turn.elapsed() < 8) {
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
                    check(engine.decoder()->currentTime());
                }
                // All three commands take the current position, so each stores whatever stray
                // value is present at this moment. Many of the bookmarks are refused as too close
                // to an earlier one, which does no harm here.
                engine.addBookmark();
                engine.setLoopPointA();
                engine.setLoopPointB();
                if (const auto a = engine.abLoop()->pointA())
                    check(*a);
                if (const auto b = engine.abLoop()->pointB())
                    check(*b);
                // Cleared so that the next tick sets both points anew from the position it finds.
                engine.abLoop()->clearLoop();
            }
        }
        for (const Bookmark& b : engine.bookmarks()->bookmarks(video))
            check(b.time);
        // Without a single bookmark the loop above would have checked nothing.
        QVERIFY(!engine.bookmarks()->bookmarks(video).isEmpty());
        // The message names the first stray position; value(0) also works on an empty list, where
        // first() would not.
        QVERIFY2(outside.isEmpty(), qPrintable(QString::number(outside.value(0))));
    }

    void positionCommandsDoNothingWithoutPlayableMedia_data()
    {
        // An empty address means that nothing is loaded at all.
        QTest::addColumn<QUrl>("loaded");
        QTest::newRow("idle") << QUrl();
        QTest::newRow("an image") << media("image.png");
    }
    void positionCommandsDoNothingWithoutPlayableMedia()
    {
        QFETCH(QUrl, loaded);
        PlaybackEngine engine;
        if (!loaded.isEmpty())
            testsupport::waitFor(engine.load(loaded));
        // The state is compared with what it was, not with a fixed one, since the two rows differ;
        // a frame step must not turn either into paused.
        const PlayerState before = engine.state();
        QSignalSpy shown(engine.osd(), &OSDManager::messageShown);

        testsupport::waitFor(engine.seekRelative(10));
        engine.stepForward();
        engine.stepBackward();
        QCOMPARE(engine.currentTime(), 0.0);
        QCOMPARE(engine.state(), before);
        QVERIFY(!engine.needsFrameRefresh());
        QCOMPARE(shown.count(), 0);
    }

    // --- bookmark navigation ---

    void bookmarkJumpsSkipTheMarginAndOtherFiles_data()
    {
        // A bookmark counts only if it is more than half a second away in the direction of the
        // jump. From 19.4 the next one must lie beyond 19.9, so 20 is taken; from 19.6 it must lie
        // beyond 20.1, so 20 is skipped for 30.
        QTest::addColumn<double>("position");
        QTest::addColumn<bool>("next");
        QTest::addColumn<double>("target"); // negative: no jump
        QTest::addColumn<QString>("message");
        QTest::newRow("19.4 next") << 19.4 << true << 20.0 << QStringLiteral("▸ twenty");
        QTest::newRow("19.6 next: 20 is within the margin") << 19.6 << true << 30.0 << QStringLiteral("▸ thirty");
        QTest::newRow("20.0 next") << 20.0 << true << 30.0 << QStringLiteral("▸ thirty");
        QTest::newRow("20.0 previous") << 20.0 << false << 10.0 << QStringLiteral("◂ ten");
        QTest::newRow("10.4 previous: nothing") << 10.4 << false << -1.0 << QString();
        QTest::newRow("10.6 previous") << 10.6 << false << 10.0 << QStringLiteral("◂ ten");
        QTest::newRow("12 next passes the other file's 15") << 12.0 << true << 20.0 << QStringLiteral("▸ twenty");
        QTest::newRow("27 previous passes the other file's 25") << 27.0 << false << 20.0 << QStringLiteral("◂ twenty");
        QTest::newRow("29.6 next: nothing") << 29.6 << true << -1.0 << QString();
    }
    void bookmarkJumpsSkipTheMarginAndOtherFiles()
    {
        QFETCH(double, position);
        QFETCH(bool, next);
        QFETCH(double, target);
        QFETCH(QString, message);
        const QUrl video = media("long.mp4");
        const QUrl other = media("video.mp4");
        PlaybackEngine engine;
        BookmarkManager& bookmarks = *engine.bookmarks();
        bookmarks.removeAllBookmarks(video);
        bookmarks.removeAllBookmarks(other);
        // The bookmarks are added out of order and mixed with those of another file, so that
        // neither the order of adding nor the full list would lead to the right target.
        QVERIFY(bookmarks.addBookmark(video, 30.0, "thirty"));
        QVERIFY(bookmarks.addBookmark(other, 15.0, "other fifteen"));
        QVERIFY(bookmarks.addBookmark(video, 10.0, "ten"));
        QVERIFY(bookmarks.addBookmark(other, 25.0, "other twenty-five"));
        QVERIFY(bookmarks.addBookmark(video, 20.0, "twenty"));

        testsupport::waitFor(engine.load(video));
        engine.pause();
        testsupport::waitFor(engine.seek(position));
        // The spy is made after loading and seeking, so that it counts only messages from the
        // jump.
        QSignalSpy shown(engine.osd(), &OSDManager::messageShown);

        testsupport::waitFor(next ? engine.seekToNextBookmark() : engine.seekToPreviousBookmark());
        // With no bookmark in that direction the command leaves the position alone and stays
        // silent.
        if (target < 0) {
            QCOMPARE(engine.currentTime(), position);
            QCOMPARE(shown.count(), 0);
            return;
        }
        QCOMPARE(engine.currentTime(), target);
        QCOMPARE(engine.osd()->currentMessage(), std::optional(OSDMessage::text(message)));
        QVERIFY(waitUntil([&] { return qAbs(mpvTime(engine) - target) < 0.1; }));
    }

    // Among bookmarks with equal times, a jump forward takes the first in the manager's list and a
    // jump backward the last. With "later" listed before "earlier", that gives "later" going
    // forward and "earlier" going back.
    void bookmarksAtTheSameTimeKeepTheManagersOrder()
    {
        const QUrl video = media("long.mp4");
        PlaybackEngine engine;
        engine.bookmarks()->removeAllBookmarks(video);
        // The manager refuses two bookmarks this close, so they come from the
        // table, which it reads newest first.
        const double now = DatabaseEncoding::now();
        for (const auto& [name, createdAt] : {std::pair{"earlier", now - 10}, std::pair{"later", now - 5}}) {
            DatabaseManager::shared().db().execute(
                QStringLiteral("INSERT INTO bookmarks VALUES (?, ?, 15.0, ?, ?, NULL)"),
                {SQLiteValue::text(DatabaseEncoding::uuidString(QUuid::createUuid())),
                 SQLiteValue::text(DatabaseEncoding::urlString(video)), SQLiteValue::text(QString::fromLatin1(name)),
                 SQLiteValue::real(createdAt)});
        }
        // The rows were written behind the manager's back, so it has to read the table again
        // before it knows them.
        engine.bookmarks()->loadBookmarks();
        const QList<Bookmark> listed = engine.bookmarks()->bookmarks(video);
        QCOMPARE(listed.size(), 2);
        QCOMPARE(listed.first().name, QStringLiteral("later"));

        testsupport::waitFor(engine.load(video));
        engine.pause();
        testsupport::waitFor(engine.seek(10.0));
        testsupport::waitFor(engine.seekToNextBookmark());
        QCOMPARE(engine.osd()->currentMessage(), std::optional(text("▸ later")));
        testsupport::waitFor(engine.seek(20.0));
        testsupport::waitFor(engine.seekToPreviousBookmark());
        QCOMPARE(engine.osd()->currentMessage(), std::optional(text("◂ earlier")));
        QCOMPARE(engine.currentTime(), 15.0);
    }

    // With no file loaded there is nothing to look up or attach a bookmark to, so all three
    // commands return without a message.
    void bookmarkJumpsNeedAFile()
    {
        PlaybackEngine engine;
        QSignalSpy shown(engine.osd(), &OSDManager::messageShown);
        testsupport::waitFor(engine.seekToNextBookmark());
        testsupport::waitFor(engine.seekToPreviousBookmark());
        engine.addBookmark(QStringLiteral("nowhere"));
        QCOMPARE(shown.count(), 0);
    }

    // The first two rows use the same broken file but look at different moments: after the load
    // has failed, and while it is still under way.
    void bookmarksNeedAFilePlayingOrPaused_data()
    {
        QTest::addColumn<QUrl>("next");
        QTest::addColumn<bool>("waitForTheLoad");
        QTest::newRow("after a load that failed") << media("garbage.mp4") << true;
        QTest::newRow("while the next file loads") << media("garbage.mp4") << false;
        QTest::newRow("while an image is shown") << media("image.png") << true;
    }
    void bookmarksNeedAFilePlayingOrPaused()
    {
        QFETCH(QUrl, next);
        QFETCH(bool, waitForTheLoad);
        const QUrl played = media("video.mp4");
        PlaybackEngine engine;
        engine.bookmarks()->removeAllBookmarks(played);
        engine.bookmarks()->removeAllBookmarks(next);
        // A file played to 3 seconds comes first, so that there is an old position and an old file
        // a bookmark could wrongly be taken from.
        QVERIFY(loadPausedWithAFrame(engine, played));
        testsupport::waitFor(engine.seek(3));
        const qsizetype before = engine.bookmarks()->bookmarks().size();

        // Not waited for right away, since one row needs the engine in the middle of loading.
        auto load = engine.load(next);
        if (waitForTheLoad)
            testsupport::waitFor(std::move(load));
        QVERIFY(!engine.state().isPlayingOrPaused());
        QSignalSpy shown(engine.osd(), &OSDManager::messageShown);
        engine.addBookmark(QStringLiteral("left over"));
        // Neither the new file nor the one before it gets a bookmark at the
        // old position, and nothing claims one was added.
        QCOMPARE(engine.bookmarks()->bookmarks().size(), before);
        QVERIFY(engine.bookmarks()->bookmarks(next).isEmpty());
        QCOMPARE(shown.count(), 0);
        // The pending load is allowed to finish and queued work gets a turn before the folder is
        // checked; a capture started by mistake would otherwise go unseen.
        QVERIFY(waitUntil([&] { return !(engine.state() == PlayerState::loading()); }));
        QCoreApplication::processEvents();
        QVERIFY(privateFolderEntries().isEmpty());
    }

    // --- bookmark capture ---

    void aBookmarkGetsASmallJpegOfTheFrame()
    {
        const QUrl video = media("video1080.mp4");
        PlaybackEngine engine;
        engine.bookmarks()->removeAllBookmarks(video);
        QVERIFY(loadPausedWithAFrame(engine, video));
        // Taken before the call, as the bookmark must carry the position at which it was
        // requested.
        const double at = engine.currentTime();

        engine.addBookmark(QStringLiteral("Intro"));
        QCOMPARE(engine.osd()->currentMessage(), std::optional(text("Bookmark added")));
        const QList<Bookmark> added = engine.bookmarks()->bookmarks(video);
        QCOMPARE(added.size(), 1);
        QCOMPARE(added.first().name, QStringLiteral("Intro"));
        QCOMPARE(added.first().time, at);
        // The bookmark is listed before its picture exists; the thumbnail is filled in later, and
        // is found by id.
        QVERIFY(!added.first().hasThumbnail());
        const QUuid id = added.first().id;

        QVERIFY(waitUntil([&] { return bookmarkWithId(engine, id)->hasThumbnail(); }));
        const auto stored = storedThumbnail(id);
        QVERIFY(stored);
        // The manager's copy and the saved one must be the same bytes, or the picture would change
        // after a restart.
        QCOMPARE(*stored, *bookmarkWithId(engine, id)->thumbnailData);
        // FF D8 are the two bytes a JPEG starts with, so this checks the stored format itself
        // before decoding.
        QVERIFY(stored->startsWith("\xFF\xD8"));
        const QImage thumbnail = QImage::fromData(*stored, "JPEG");
        // The 1920 by 1080 frame is scaled down by 12 on both sides, which keeps its shape.
        QCOMPARE(thumbnail.size(), QSize(160, 90));
        QVERIFY(privateFolderEntries().isEmpty());

        // A second bookmark within the margin is refused and captures nothing.
        QSignalSpy changes(engine.bookmarks(), &BookmarkManager::bookmarksChanged);
        engine.addBookmark();
        QCOMPARE(engine.osd()->currentMessage(), std::optional(text("Bookmark already exists")));
        QCOMPARE(engine.bookmarks()->bookmarks(video).size(), 1);
        QCoreApplication::processEvents();
        QCOMPARE(changes.count(), 0);
    }

    void theFrameWaitsInThePrivateFolderAndIsRemovedAfterEncoding()
    {
        const QUrl video = media("video1080.mp4");
        PlaybackEngine engine;
        engine.bookmarks()->removeAllBookmarks(video);
        QVERIFY(loadPausedWithAFrame(engine, video));
        // Made after the engine, so it is destroyed first and the pool runs again before the
        // engine goes. Loading is already complete and is not held up by it.
        PoolHold hold;
        engine.addBookmark();
        const QUuid id = engine.bookmarks()->bookmarks(video).first().id;
        // The capture runs after the call returns; then the encoder waits for the pool.
        QVERIFY(privateFolderEntries().isEmpty());
        QVERIFY(waitUntil([&] { return privateFolderEntries().size() == 1; }));
        const QString frame = privateFolderEntries().first();
        // The name is a fixed prefix followed by a UUID in upper case without braces, so captures
        // in progress at the same time do not share a file.
        QVERIFY2(QRegularExpression(QStringLiteral("^tavrel_bm_[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\.jpg$"))
                     .match(frame).hasMatch(), qPrintable(frame));
        // The waiting file still has the full size of the video; scaling happens only in the
        // encoder, off the main thread. The reader takes the size without decoding the picture.
        QCOMPARE(QImageReader(QDir(StandardFolders::privateTemporary()).filePath(frame)).size(), QSize(1920, 1080));

        hold.release();
        QVERIFY(waitUntil([&] { return bookmarkWithId(engine, id)->hasThumbnail(); }));
        QVERIFY(privateFolderEntries().isEmpty());
    }

    void bookmarksAddedTogetherEachGetTheirThumbnail()
    {
        const QUrl video = media("video1080.mp4");
        PlaybackEngine engine;
        engine.bookmarks()->removeAllBookmarks(video);
        QVERIFY(loadPausedWithAFrame(engine, video));
        // The event loop does not run between the calls, so all three captures are pending
        // together. The times are more than the margin apart, or the later bookmarks would be
        // refused.
        for (double t : {0.0, 1.5, 3.0}) {
            engine.setCurrentTime(t);
            engine.addBookmark(QString::number(t));
        }
        const QList<Bookmark> added = engine.bookmarks()->bookmarks(video);
        QCOMPARE(added.size(), 3);
        QVERIFY(waitUntil([&] {
            for (const Bookmark& b : added) {
                if (!bookmarkWithId(engine, b.id)->hasThumbnail())
                    return false;
            }
            return true;
        }));
        // Reads each row by its own id: a result stored under the wrong bookmark would leave
        // another one empty.
        for (const Bookmark& b : added)
            QCOMPARE(QImage::fromData(*storedThumbnail(b.id)).size(), QSize(160, 90));
        QVERIFY(privateFolderEntries().isEmpty());
    }

    void aFailedCaptureKeepsNoThumbnailAndNoFile()
    {
        // A sound file plays without a picture: mpv has no frame to save.
        const QUrl sound = media("audio.m4a");
        PlaybackEngine engine;
        engine.bookmarks()->removeAllBookmarks(sound);
        testsupport::waitFor(engine.load(sound));
        engine.pause();
        // Capturing starts before the bookmark is added, so the failure message cannot be missed.
        // That message is the only sign that the attempt is over, since neither the bookmark nor
        // the folder changes.
        testsupport::LogCapture log;
        engine.addBookmark();
        QCOMPARE(engine.osd()->currentMessage(), std::optional(text("Bookmark added")));
        QVERIFY(waitUntil([&] { return log.contains("[PlaybackEngine] bookmark thumbnail failed: mpv could not save the frame"); }));
        const QList<Bookmark> added = engine.bookmarks()->bookmarks(sound);
        QCOMPARE(added.size(), 1);
        QVERIFY(!added.first().hasThumbnail());
        QCOMPARE(storedThumbnail(added.first().id), std::optional<QByteArray>());
        QVERIFY(privateFolderEntries().isEmpty());
        // No further message: the user was told "Bookmark added".
        QCOMPARE(engine.osd()->currentMessage(), std::optional(text("Bookmark added")));
    }

    // The frame is already on disk and its encoding waits in the pool when the engine is
    // destroyed. The encoder must then still remove the file, and its result must not reach the
    // database.
    void anEngineGoneDuringTheCaptureStoresNothingAndLeavesNoFile()
    {
        const QUrl video = media("video1080.mp4");
        QUuid id;
        {
            auto engine = std::make_unique<PlaybackEngine>();
            engine->bookmarks()->removeAllBookmarks(video);
            QVERIFY(loadPausedWithAFrame(*engine, video));
            // Declared after the engine pointer and released only after the reset, so the encoder
            // cannot get ahead of the engine's end.
            PoolHold hold;
            engine->addBookmark();
            id = engine->bookmarks()->bookmarks(video).first().id;
            QVERIFY(waitUntil([&] { return privateFolderEntries().size() == 1; }));
            engine.reset();
            hold.release();
        }
        QVERIFY(waitUntil([&] { return privateFolderEntries().isEmpty(); }));
        // A result handed back to the main thread would be delivered here; only after that does an
        // empty thumbnail column prove something.
        QCoreApplication::processEvents();
        QCOMPARE(storedThumbnail(id), std::optional<QByteArray>());
    }

    // Differs from the test before in its timing: the engine goes before the event loop has run,
    // so the capture is still queued and must never begin.
    void aBookmarkQueuedForAnEngineThatIsGoneCapturesNothing()
    {
        const QUrl video = media("video1080.mp4");
        auto engine = std::make_unique<PlaybackEngine>();
        engine->bookmarks()->removeAllBookmarks(video);
        QVERIFY(loadPausedWithAFrame(*engine, video));
        testsupport::LogCapture log;
        engine->addBookmark();
        const QUuid id = engine->bookmarks()->bookmarks(video).first().id;
        engine.reset();
        // Leftover work could sit in the event loop, in the pool, or in the loop again as a result
        // from the pool, so all three are run dry in that order.
        QCoreApplication::processEvents();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QCOMPARE(storedThumbnail(id), std::optional<QByteArray>());
        QVERIFY(privateFolderEntries().isEmpty());
        // Dropping the capture is not a failure, so it must not be logged as one.
        QVERIFY(log.lines().empty());
    }

    // --- frame steps ---

    void frameStepsMoveByOneFrame()
    {
        PlaybackEngine engine;
        testsupport::waitFor(engine.load(media("video.mp4")));
        engine.pause();
        testsupport::waitFor(engine.seek(2.0));
        // The engine's position is at 2.0 as soon as the seek is made, but mpv steps from the
        // frame it actually shows, so that frame has to be there first.
        QVERIFY(waitUntil([&] { return mpvShowsFrameAt(engine, 2.0); }));
        // Cleared before each step so that the flag seen afterwards comes from that step and not
        // from the seek.
        engine.setNeedsFrameRefresh(false);

        engine.stepForward();
        QCOMPARE(engine.osd()->currentMessage(), std::optional(text("Frame →")));
        QVERIFY(engine.needsFrameRefresh());
        // At 30 frames per second one step leads from 2.0 to about 2.0333. The tolerance of a
        // millisecond is far smaller than a frame, so a step of none or two would not pass.
        QVERIFY(waitUntil([&] { return qAbs(mpvTime(engine) - (2.0 + 1.0 / 30)) < 0.001; }));
        // mpv steps forward by playing one frame and pausing again, so the step back waits until
        // that pause is in place.
        QVERIFY(waitUntil([&] { return mpvPaused(engine); }));

        engine.setNeedsFrameRefresh(false);
        engine.stepBackward();
        QCOMPARE(engine.osd()->currentMessage(), std::optional(text("← Frame")));
        QVERIFY(engine.needsFrameRefresh());
        QVERIFY(waitUntil([&] { return qAbs(mpvTime(engine) - 2.0) < 0.001; }));
        QCOMPARE(engine.state(), PlayerState::paused());
    }

    void aFrameStepWhilePlayingPausesFirst()
    {
        PlaybackEngine engine;
        testsupport::waitFor(engine.load(media("video.mp4")));
        // Waits until the picture is really moving; a step right after loading would not show that
        // running playback gets paused.
        QVERIFY(waitUntil([&] { return mpvTime(engine) > 0.3; }));
        engine.stepForward();
        QCOMPARE(engine.state(), PlayerState::paused());
        QCOMPARE(engine.osd()->currentMessage(), std::optional(text("Frame →")));
        QVERIFY(engine.needsFrameRefresh());
        // The engine's state changes at once, but mpv follows on its own time and is therefore
        // polled.
        QVERIFY(waitUntil([&] { return mpvPaused(engine); }));
    }
};

TAVREL_TEST_MAIN(TestEngineNavigation, QCoreApplication)
#include "tst_EngineNavigation.moc"
