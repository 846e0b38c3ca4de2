/*
 * Tests ThumbnailGenerator from its time arithmetic up to its background decodes. A time falls
 * into a bucket; a request answers from the cache or a nearby bucket and starts a decode if its
 * own bucket is missing, while a setup with a positive duration also walks the buckets unasked.
 * Results reach the generator through the event loop, so nothing changes between two plain calls
 * and the tests wait before reading the cache. Most set up with duration 0, which turns the walk
 * off and leaves only the decodes they ask for. Images are checked against direct extractions from
 * the same file.
 */
#include <cmath>
#include <limits>
#include <optional>

#include <sched.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThreadPool>
#include <QtTest>

#include "FrameImages.h"
#include "Features/Thumbnail/ThumbnailGenerator.h"
#include "support/TestSupport.h"

using frameimages::extract;
using frameimages::near;
using testsupport::fixture;
using testsupport::waitUntil;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

QUrl fixtureUrl(const QString& name)
{
    return QUrl::fromLocalFile(fixture(name));
}

// Every preview of blue.mp4 is this colour; testsrc2 has none of it in the middle.
bool isBlue(const QImage& image)
{
    // A null image has no pixel to read, so it is ruled out first and counts as not blue.
    return !image.isNull() && near(image.pixelColor(image.width() / 2, image.height() / 2), QColor(0x20, 0x40, 0xc0), 24);
}

// Lets every decode on the thread pool end and its result reach the generator.
void settleDecodes()
{
    // Waiting for the pool blocks this thread without delivering events, so the results of the
    // ended decodes are still queued afterwards. Several rounds follow because handling one event
    // may post another.
    QThreadPool::globalInstance()->waitForDone();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Fills the cache of a generator set up for video.mp4 without a duration
// with the buckets given, each decoded on demand.
bool fillBuckets(ThumbnailGenerator& generator, const QList<qint64>& keys)
{
    // Without a duration the buckets are 2 s wide, so half a second past the start lies inside the
    // bucket: key 3 asks for 6.5 s, and 6.5 / 2 truncates to 3.
    for (const qint64 key : keys)
        generator.thumbnail(double(key) * 2 + 0.5);
    // A failed decode also ends its pending state, so the keys are compared as well. The
    // comparison goes element by element: pass the keys in ascending order.
    return waitUntil([&] { return !generator.hasPending(); }, 10000) && generator.cachedKeys() == keys;
}

// How many threads of this process are in the idle scheduling class.
int idleThreads()
{
    int count = 0;
    // Linux lists one folder per thread here, named by its thread id.
    const QStringList tasks = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& task : tasks) {
        QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(task));
        // A thread may end between the listing and this open; its file is then gone and it no
        // longer counts.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // After the name in parentheses, from the state (field 3) on; the policy is field 41.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        // The list begins at field 3, so field 41 is at index 41 - 3 = 38. A shorter line is
        // skipped instead of read past its end.
        if (fields.size() > 38 && fields[38].trimmed().toInt() == SCHED_IDLE)
            ++count;
    }
    return count;
}

} // namespace

// The tests that need a generator build their own on the stack, so the cache, the pending buckets
// and the hover state start out empty. The global thread pool is shared by them all.
class TestThumbnailGenerator : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls this after each test function and each data row. Without it, decodes left
    // running by one test would take up pool threads and processor time during the next.
    void cleanup() { settleDecodes(); }

    void bucketSizes_data()
    {
        QTest::addColumn<double>("duration");
        QTest::addColumn<double>("bucketSize");
        // Durations that are no positive number get the smallest size. Each limit belongs to the
        // larger size: 299.9 s still has 2 s buckets, 300 s has 5 s ones.
        QTest::newRow("negative") << -1.0 << 2.0;
        QTest::newRow("zero") << 0.0 << 2.0;
        QTest::newRow("not a number") << kNaN << 2.0;
        QTest::newRow("10 s") << 10.0 << 2.0;
        QTest::newRow("just under 300 s") << 299.9 << 2.0;
        QTest::newRow("300 s") << 300.0 << 5.0;
        QTest::newRow("just under 1800 s") << 1799.9 << 5.0;
        QTest::newRow("1800 s") << 1800.0 << 8.0;
        QTest::newRow("just under 7200 s") << 7199.9 << 8.0;
        QTest::newRow("7200 s") << 7200.0 << 12.0;
        QTest::newRow("infinite") << kInfinity << 12.0;
    }
    void bucketSizes()
    {
        QFETCH(double, duration);
        QFETCH(double, bucketSize);
        QCOMPARE(ThumbnailGenerator::bucketSizeFor(duration), bucketSize);
        ThumbnailGenerator generator;
        // The first setup starts a walk, so the rows without a usable duration also show that the
        // second setup ends it, even for the same file.
        generator.setup(fixtureUrl("no-such-file.mp4"), 10.0);
        generator.setup(fixtureUrl("no-such-file.mp4"), duration);
        QCOMPARE(generator.bucketSize(), bucketSize);
        // A comparison with NaN is false, so that row expects no walk, while the infinite duration
        // expects one.
        QCOMPARE(generator.isPregenerating(), duration > 0);
    }

    void bucketKeys_data()
    {
        QTest::addColumn<double>("time");
        QTest::addColumn<double>("bucketSize");
        QTest::addColumn<std::optional<qint64>>("key");
        QTest::newRow("start") << 0.0 << 2.0 << std::optional<qint64>(0);
        QTest::newRow("end of the first bucket") << 1.999 << 2.0 << std::optional<qint64>(0);
        QTest::newRow("3.9 s") << 3.9 << 2.0 << std::optional<qint64>(1);
        // Truncation goes towards zero, not down: -0.25 becomes 0, so times just before the start
        // share the first bucket, and -1.25 becomes -1.
        QTest::newRow("-0.5 s truncates to 0") << -0.5 << 2.0 << std::optional<qint64>(0);
        QTest::newRow("-2.5 s") << -2.5 << 2.0 << std::optional<qint64>(-1);
        QTest::newRow("12 s buckets") << 7300.0 << 12.0 << std::optional<qint64>(608);
        // This is 2^63 - 1024, the largest double below 2^63. Doubling changes only the exponent,
        // so dividing by the bucket size of 2 gives back the exact key.
        QTest::newRow("largest key") << 9223372036854774784.0 * 2 << 2.0 << std::optional<qint64>(9223372036854774784);
        // Converting a double outside the range of qint64 is undefined in C++, so such a time must
        // be turned away before the cast. The range is lopsided: -2^63 fits, 2^63 does not.
        QTest::newRow("2^63 is out of range") << 9223372036854775808.0 * 2 << 2.0 << std::optional<qint64>();
        QTest::newRow("-2^63 is in range") << -9223372036854775808.0 * 2 << 2.0
                                           << std::optional<qint64>(std::numeric_limits<qint64>::min());
        QTest::newRow("huge") << 1e300 << 2.0 << std::optional<qint64>();
        QTest::newRow("not a number") << kNaN << 2.0 << std::optional<qint64>();
        QTest::newRow("infinite") << kInfinity << 2.0 << std::optional<qint64>();
        QTest::newRow("minus infinite") << -kInfinity << 2.0 << std::optional<qint64>();
    }
    void bucketKeys()
    {
        QFETCH(double, time);
        QFETCH(double, bucketSize);
        QFETCH(std::optional<qint64>, key);
        QCOMPARE(ThumbnailGenerator::bucketKey(time, bucketSize), key);
    }

    void pregenerationTimes_data()
    {
        QTest::addColumn<double>("duration");
        QTest::addColumn<double>("bucketSize");
        QTest::addColumn<int>("count");
        // The count is the duration divided by the bucket size, rounded up: 10 / 2 = 5, 2.001 / 2
        // gives 2, and 299.9 / 2 = 149.95 gives 150.
        QTest::newRow("10 s") << 10.0 << 2.0 << 5;
        QTest::newRow("shorter than a bucket") << 1.0 << 2.0 << 1;
        QTest::newRow("exactly one bucket") << 2.0 << 2.0 << 1;
        QTest::newRow("just over one bucket") << 2.001 << 2.0 << 2;
        QTest::newRow("just under 300 s") << 299.9 << 2.0 << 150;
        QTest::newRow("just under 7200 s") << 7199.9 << 8.0 << 900;
        QTest::newRow("zero") << 0.0 << 2.0 << 0;
        QTest::newRow("negative") << -5.0 << 2.0 << 0;
        QTest::newRow("not a number") << kNaN << 2.0 << 0;
        // 50000 / 12 would be 4167 times. The cap also keeps the list finite for an infinite
        // duration.
        QTest::newRow("a long recording is capped") << 50000.0 << 12.0 << 1000;
        QTest::newRow("absurdly long") << 1e300 << 12.0 << 1000;
        QTest::newRow("infinite") << kInfinity << 12.0 << 1000;
    }
    void pregenerationTimes()
    {
        QFETCH(double, duration);
        QFETCH(double, bucketSize);
        QFETCH(int, count);
        const std::vector<double> times = ThumbnailGenerator::pregenerationTimes(duration, bucketSize);
        // A failed QCOMPARE leaves the function, so the loop below cannot index past a list that
        // came out too short.
        QCOMPARE(int(times.size()), count);
        for (int i = 0; i < count; ++i)
            QCOMPARE(times[size_t(i)], i * bucketSize);
    }

    void noPreviewBeforeAnySetup()
    {
        ThumbnailGenerator generator;
        QVERIFY(generator.thumbnail(1.0).isNull());
        QVERIFY(!generator.hasPending());
        // -1 is the value before a request has been answered with an image.
        QCOMPARE(generator.lastDisplayedKey(), -1);
    }

    // Nothing cached: the first request starts one decode and answers none,
    // as does a second one for the same bucket in the same turn. The frame
    // then lands in the cache, and the next request answers it.
    void firstRequestDecodesOnce_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<double>("time");
        QTest::addColumn<QSize>("size");
        // 640x360 scaled to 240 wide would be 135 high; the expected height is the even 136.
        // 1920x800 comes to exactly 100.
        QTest::newRow("640x360") << "video.mp4" << 5.0 << QSize(240, 136);
        QTest::newRow("1920x1080") << "video1080.mp4" << 1.0 << QSize(240, 136);
        QTest::newRow("1920x800") << "frame-1920x800.mkv" << 0.0 << QSize(240, 100);
    }
    void firstRequestDecodesOnce()
    {
        QFETCH(QString, file);
        QFETCH(double, time);
        QFETCH(QSize, size);
        ThumbnailGenerator generator;
        generator.setup(fixtureUrl(file), 0);
        QVERIFY(!generator.isPregenerating());
        QSignalSpy pending(&generator, &ThumbnailGenerator::pendingKeysChanged);
        QSignalSpy cache(&generator, &ThumbnailGenerator::cacheChanged);

        // The rows use small finite times, so the key exists and may be dereferenced. 5.0 s gives
        // bucket 2, and 5.9 s below still does, since 5.9 / 2 = 2.95.
        const qint64 key = *ThumbnailGenerator::bucketKey(time, 2.0);
        QVERIFY(generator.thumbnail(time).isNull());
        QVERIFY(generator.isPending(key));
        QVERIFY(generator.thumbnail(time + 0.9).isNull());
        // The event loop has not run between the two requests, so the first decode cannot have
        // been reported as done; the second request found its bucket pending.
        QCOMPARE(pending.count(), 1);

        QVERIFY(waitUntil([&] { return !generator.isPending(key); }));
        QCOMPARE(cache.count(), 1);
        QCOMPARE(generator.cachedKeys(), QList<qint64>{key});
        // No neighbour answered, so the finished decode does not become the
        // last image until it is asked for.
        QVERIFY(generator.lastImage().isNull());
        const QImage image = generator.thumbnail(time);
        QCOMPARE(generator.lastDisplayedKey(), key);
        QCOMPARE(image.size(), size);
        // QImage equality also compares the pixel format, hence the conversion. The reference is
        // taken at the time asked for, not at the bucket's start: bucket 2 starts at 4 s but holds
        // the frame for 5 s.
        QCOMPARE(image.convertToFormat(QImage::Format_RGBA8888), extract(fixture(file), 240, time));
        // One signal for the bucket becoming pending and one for it ending; the answer from the
        // cache adds none.
        QCOMPARE(pending.count(), 2);
    }

    void neighbours_data()
    {
        QTest::addColumn<QList<qint64>>("cached");
        QTest::addColumn<qint64>("asked");
        QTest::addColumn<std::optional<qint64>>("answered");
        // The rows fix the search order: one later, one earlier, two later, two earlier. With 0
        // and 3 cached, a request for 1 misses 2 and takes 0. With only 4 cached, it is three away
        // and gets nothing.
        QTest::newRow("one later before one earlier") << QList<qint64>{0, 2} << qint64(1) << std::optional<qint64>(2);
        QTest::newRow("one earlier") << QList<qint64>{0} << qint64(1) << std::optional<qint64>(0);
        QTest::newRow("one earlier before two later") << QList<qint64>{0, 3} << qint64(1) << std::optional<qint64>(0);
        QTest::newRow("two later") << QList<qint64>{3} << qint64(1) << std::optional<qint64>(3);
        QTest::newRow("two later before two earlier") << QList<qint64>{0, 4} << qint64(2) << std::optional<qint64>(4);
        QTest::newRow("two earlier") << QList<qint64>{0} << qint64(2) << std::optional<qint64>(0);
        QTest::newRow("none within two") << QList<qint64>{4} << qint64(1) << std::optional<qint64>();
    }
    void neighbours()
    {
        QFETCH(QList<qint64>, cached);
        QFETCH(qint64, asked);
        QFETCH(std::optional<qint64>, answered);
        ThumbnailGenerator generator;
        generator.setup(fixtureUrl("video.mp4"), 0);
        QVERIFY(fillBuckets(generator, cached));

        const QImage answer = generator.thumbnail(double(asked) * 2 + 0.5);
        QVERIFY(generator.isPending(asked));
        if (!answered) {
            QVERIFY(answer.isNull());
            // The buckets were filled by requests made while the cache was empty, so none of them
            // was answered and the key is still at its initial value.
            QCOMPARE(generator.lastDisplayedKey(), -1);
            return;
        }
        QCOMPARE(answer, generator.cachedImage(*answered));
        // The key recorded is the bucket asked for, although the picture shown belongs to its
        // neighbour.
        QCOMPARE(generator.lastDisplayedKey(), asked);

        // Asked again before its own frame is in: the same neighbour, no new decode.
        QSignalSpy pending(&generator, &ThumbnailGenerator::pendingKeysChanged);
        // One second later is still the same bucket: for bucket 1 the times are 2.5 s and 3.5 s,
        // and both truncate to 1.
        QCOMPARE(generator.thumbnail(double(asked) * 2 + 1.5), generator.cachedImage(*answered));
        QCOMPARE(pending.count(), 0);

        // Its own frame replaces the neighbour's once decoded.
        QSignalSpy last(&generator, &ThumbnailGenerator::lastImageChanged);
        // The spy was set up after both requests, so the one signal it counts comes from the
        // finished decode alone; no further request is made.
        QVERIFY(waitUntil([&] { return !generator.isPending(asked); }));
        QCOMPARE(last.count(), 1);
        QCOMPARE(generator.lastImage(), generator.cachedImage(asked));
        // Guards the check above: if both buckets held equal pictures, a replacement that never
        // happened would pass unnoticed.
        QVERIFY(generator.lastImage() != generator.cachedImage(*answered));
    }

    // A neighbour's answer stays the last image when a later request finds
    // nothing near, so a distant part of the video may show.
    void lastImageStaysWhenNothingIsNear()
    {
        ThumbnailGenerator generator;
        generator.setup(fixtureUrl("video.mp4"), 0);
        QVERIFY(fillBuckets(generator, {0}));
        const QImage first = generator.thumbnail(1.0);
        QVERIFY(!first.isNull());
        // 9.0 s is bucket 4, four away from the only cached one. The answer is the last image
        // instead of none, and the displayed key stays at 0, but the decode for bucket 4 still
        // starts.
        QCOMPARE(generator.thumbnail(9.0), first);
        QCOMPARE(generator.lastDisplayedKey(), 0);
        QVERIFY(generator.isPending(4));
    }

    void failedDecodeIsTriedAgain()
    {
        ThumbnailGenerator generator;
        generator.setup(fixtureUrl("garbage.mp4"), 0);
        QSignalSpy pending(&generator, &ThumbnailGenerator::pendingKeysChanged);
        QVERIFY(generator.thumbnail(1.0).isNull());
        QVERIFY(generator.isPending(0));
        QVERIFY(waitUntil([&] { return !generator.hasPending(); }));
        // A failure leaves no entry behind, so the next request finds the bucket neither cached
        // nor pending and starts over.
        QVERIFY(generator.cachedKeys().isEmpty());
        QVERIFY(generator.thumbnail(1.0).isNull());
        QVERIFY(generator.isPending(0));
        // The first request, its failed end and the second request each change the pending set
        // once.
        QCOMPARE(pending.count(), 3);
    }

    void timesWithoutABucketChangeNothing_data()
    {
        QTest::addColumn<double>("time");
        QTest::newRow("not a number") << kNaN;
        QTest::newRow("infinite") << kInfinity;
        QTest::newRow("minus infinite") << -kInfinity;
        QTest::newRow("beyond the key range") << 1e300;
    }
    void timesWithoutABucketChangeNothing()
    {
        QFETCH(double, time);
        ThumbnailGenerator generator;
        generator.setup(fixtureUrl("video.mp4"), 0);
        QVERIFY(fillBuckets(generator, {0}));
        const QImage shown = generator.thumbnail(1.0);
        QVERIFY(!shown.isNull());

        QSignalSpy pending(&generator, &ThumbnailGenerator::pendingKeysChanged);
        QSignalSpy last(&generator, &ThumbnailGenerator::lastImageChanged);
        // Unlike a valid time with nothing near, which is answered with the last image, a time
        // without a key gets a null image.
        QVERIFY(generator.thumbnail(time).isNull());
        QCOMPARE(generator.lastDisplayedKey(), 0);
        QCOMPARE(generator.lastImage(), shown);
        QVERIFY(!generator.hasPending());
        QCOMPARE(pending.count(), 0);
        QCOMPARE(last.count(), 0);
    }

    // A 10 s video: the frames at 0, 2, 4, 6 and 8 s, one after another,
    // each followed by its pause.
    void pregenerationWalksEveryBucketWithItsPause()
    {
        ThumbnailGenerator generator;
        QList<qint64> insertedAt;
        QElapsedTimer clock;
        // Connected before setup() so that no insertion is missed. The clock is not running yet,
        // so times recorded during setup() mean nothing.
        connect(&generator, &ThumbnailGenerator::cacheChanged, this, [&] { insertedAt.append(clock.elapsed()); });
        generator.setup(fixtureUrl("video.mp4"), 10.0);
        // Drops whatever setup() itself signalled. The walk's frames are delivered by the event
        // loop, which first runs in the wait below, so none of them is lost here.
        insertedAt.clear();
        clock.start();
        QVERIFY(generator.isPregenerating());
        QVERIFY(waitUntil([&] { return !generator.isPregenerating(); }, 10000));

        QCOMPARE(generator.cachedKeys(), (QList<qint64>{0, 1, 2, 3, 4}));
        // The walk decodes at the start of each bucket, so key 3 is compared with the frame at 6
        // s.
        for (qint64 key = 0; key < 5; ++key)
            QCOMPARE(generator.cachedImage(key).convertToFormat(QImage::Format_RGBA8888),
                     extract(fixture("video.mp4"), 240, double(key) * 2));
        QCOMPARE(insertedAt.size(), 5);
        // A gap holds one pause and the next decode. Only a lower bound is checked, because a busy
        // machine can stretch the gap.
        for (int i = 1; i < insertedAt.size(); ++i)
            QVERIFY2(insertedAt[i] - insertedAt[i - 1] >= 90, qPrintable(QString::number(insertedAt[i] - insertedAt[i - 1])));
        // The walk leaves the hover state alone.
        QCOMPARE(generator.lastDisplayedKey(), -1);
        QVERIFY(generator.lastImage().isNull());
    }

    // The walk decodes at the idle priority, the decodes asked for by a hover do not.
    void pregenerationDecodesAtIdlePriority()
    {
        ThumbnailGenerator generator;
        // 30 s in 2 s buckets makes fifteen decodes, so the walk still has most of its work ahead
        // once two frames are in.
        generator.setup(fixtureUrl("long.mp4"), 30.0);
        QVERIFY(waitUntil([&] { return generator.cachedKeys().size() >= 2; }, 10000));
        QCOMPARE(idleThreads(), 1);
        // Decodes on demand, beside the walk, run on threads of normal priority.
        for (const double t : {9.0, 15.0, 21.0, 27.0})
            generator.thumbnail(t);
        QVERIFY(waitUntil([&] { return !generator.hasPending(); }, 10000));
        // Still one: had a decode on demand lowered the priority of its thread and left it so, a
        // pool thread kept for reuse would be counted here too.
        QCOMPARE(idleThreads(), 1);
    }

    void pregenerationSkipsABucketFilledOnDemand()
    {
        // 30 s: fifteen buckets; the walk reaches bucket 10 after ten pauses.
        ThumbnailGenerator generator;
        generator.setup(fixtureUrl("long.mp4"), 30.0);
        QSignalSpy cache(&generator, &ThumbnailGenerator::cacheChanged);
        // 20.5 / 2 = 10.25, so this asks for bucket 10.
        generator.thumbnail(20.5);
        QVERIFY(waitUntil([&] { return generator.isCached(10); }));
        // The walk fills buckets 0 to 9 before it comes to 10. Fewer than ten cached keys
        // therefore prove that bucket 10 came from the request and not from the walk.
        QVERIFY(generator.cachedKeys().size() < 10);
        // Copies of a QImage share this key, while a newly decoded image gets another one even if
        // its pixels are equal. It thus reveals a bucket that was decoded again and overwritten.
        const qint64 onDemand = generator.cachedImage(10).cacheKey();
        QVERIFY(waitUntil([&] { return !generator.isPregenerating(); }, 20000));
        QCOMPARE(generator.cachedKeys().size(), 15);
        QCOMPARE(generator.cachedImage(10).cacheKey(), onDemand);
        // Fifteen buckets, fifteen insertions: filling bucket 10 twice would make it sixteen.
        QCOMPARE(cache.count(), 15);
    }

    // The second video's walk replaces the first: the first stores nothing more.
    void secondSetupStopsTheFirstWalk()
    {
        ThumbnailGenerator generator;
        generator.setup(fixtureUrl("video.mp4"), 10.0);
        // Waiting for the first frame makes sure that the walk is under way when the second setup
        // replaces it.
        QVERIFY(waitUntil([&] { return generator.isCached(0); }));
        generator.setup(fixtureUrl("blue.mp4"), 4.0);
        QVERIFY(generator.cachedKeys().isEmpty());
        QVERIFY(generator.isPregenerating());
        QVERIFY(waitUntil([&] { return !generator.isPregenerating(); }, 10000));
        // Gives late results of the first video their chance to arrive before the cache is judged.
        settleDecodes();
        QCOMPARE(generator.cachedKeys(), (QList<qint64>{0, 1}));
        // Both videos have buckets 0 and 1, so the keys alone cannot tell whose frames these are;
        // the colour can.
        for (const qint64 key : generator.cachedKeys())
            QVERIFY(isBlue(generator.cachedImage(key)));
    }

    // Decodes of the first video still run when the second is set up; they
    // end after the switch and must neither land in its cache nor clear the
    // pending bucket that the second video is decoding.
    void setupDuringDecodesKeepsNothingOfThePreviousVideo()
    {
        ThumbnailGenerator generator;
        generator.setup(fixtureUrl("video.mp4"), 0);
        for (const double time : {1.0, 3.0, 5.0, 7.0, 9.0})
            generator.thumbnail(time);
        // No events have run since the requests, so even a decode that has already ended has not
        // been delivered. The switch below therefore happens with all five results outstanding.
        QCOMPARE(generator.cachedKeys().size(), 0);
        QVERIFY(generator.isPending(0) && generator.isPending(4));

        generator.setup(fixtureUrl("blue.mp4"), 0);
        QVERIFY(!generator.hasPending());
        // The flags stay set once raised, so a wrong state that is corrected before the final
        // checks is still caught. A QVERIFY inside the lambdas would only leave the lambda, not
        // the test.
        bool foreignFrame = false;
        bool lostPending = false;
        connect(&generator, &ThumbnailGenerator::cacheChanged, this, [&] {
            for (const qint64 key : generator.cachedKeys())
                foreignFrame = foreignFrame || !isBlue(generator.cachedImage(key));
        });
        connect(&generator, &ThumbnailGenerator::pendingKeysChanged, this, [&] {
            // Bucket 0 may stop being pending only once its frame is cached. This also fixes an
            // order in the generator: the frame has to be stored before the change of the pending
            // set is announced.
            lostPending = lostPending || (!generator.isPending(0) && !generator.isCached(0));
        });
        // The same time, and so the same bucket 0, as a decode of the first video that is still
        // outstanding: a late result matched by its key alone would be taken for this one.
        QVERIFY(generator.thumbnail(1.0).isNull());
        QVERIFY(generator.isPending(0));

        QVERIFY(waitUntil([&] { return !generator.hasPending(); }, 10000));
        // The pending set covers the second video only, so it may be empty while results of the
        // first are still on their way.
        settleDecodes();
        QVERIFY(!foreignFrame);
        QVERIFY(!lostPending);
        QCOMPARE(generator.cachedKeys(), QList<qint64>{0});
        QVERIFY(isBlue(generator.thumbnail(1.0)));
    }

    // A decode given an interrupt that is set ends with no image; while it
    // is not set, the same decode gives its image.
    void anInterruptedDecodeGivesNoImage()
    {
        const QByteArray path = QFile::encodeName(fixture("video.mp4"));
        // The flag is atomic because the decode may read it on another thread, and shared so that
        // it lives as long as either side holds it.
        auto interrupt = std::make_shared<std::atomic<bool>>(false);
        QVERIFY(!ThumbnailGenerator::generateThumbnail(path, 1.0, nullptr, interrupt).result().isNull());
        // Set before the second decode starts, so the outcome does not depend on how fast the
        // decode runs.
        interrupt->store(true);
        QVERIFY(ThumbnailGenerator::generateThumbnail(path, 1.0, nullptr, interrupt).result().isNull());
    }

    // Several buckets asked in one turn decode side by side, each into its own bucket.
    void severalRequestsInOneTurn()
    {
        ThumbnailGenerator generator;
        generator.setup(fixtureUrl("video.mp4"), 0);
        for (const double time : {0.5, 2.5, 4.5, 6.5, 8.5})
            generator.thumbnail(time);
        QVERIFY(waitUntil([&] { return !generator.hasPending(); }, 10000));
        QCOMPARE(generator.cachedKeys(), (QList<qint64>{0, 1, 2, 3, 4}));
        // Each image is compared with the frame for its own time, so results that landed in each
        // other's buckets would show.
        for (qint64 key = 0; key < 5; ++key)
            QCOMPARE(generator.cachedImage(key).convertToFormat(QImage::Format_RGBA8888),
                     extract(fixture("video.mp4"), 240, double(key) * 2 + 0.5));
    }
};

// The class is declared in a .cpp file, so the code moc generates for its Q_OBJECT has to be
// included below, after the class definition.
TAVREL_TEST_MAIN(TestThumbnailGenerator, QCoreApplication)
#include "tst_ThumbnailGenerator.moc"
