#include "Features/Thumbnail/ThumbnailGenerator.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotimer.h>

#include "Core/Model/Assign.h"
#include "Features/Thumbnail/FrameExtractor.h"
#include "Platform/NativePath.h"

ThumbnailGenerator::ThumbnailGenerator(QObject* parent) : QObject(parent) {}

ThumbnailGenerator::~ThumbnailGenerator()
{
    // A walk left running would go on decoding for nobody, and quitting
    // would wait for the decodes in flight (the thread pools finish their
    // work before the process ends): they end now instead.
    cancelPregeneration();
    interruptDecodes();
}

// --- pure helpers ---

std::optional<qint64> ThumbnailGenerator::bucketKey(double time, double bucketSize)
{
    const double quotient = std::trunc(time / bucketSize);
    // 2^63 itself is out of range; every double below it converts exactly.
    constexpr double limit = 9223372036854775808.0;
    if (!std::isfinite(quotient) || quotient >= limit || quotient < -limit)
        return std::nullopt;
    return static_cast<qint64>(quotient);
}

double ThumbnailGenerator::bucketSizeFor(double duration)
{
    if (!(duration > 0))
        return kDefaultBucketSize;
    if (duration < 300)
        return 2;
    if (duration < 1800)
        return 5;
    if (duration < 7200)
        return 8;
    return 12;
}

std::vector<double> ThumbnailGenerator::pregenerationTimes(double duration, double bucketSize)
{
    std::vector<double> times;
    if (!(duration > 0) || !(bucketSize > 0))
        return times;
    // Each time from its index, so that the walk ends for any duration.
    for (qsizetype i = 0; i < kMaxPregeneratedFrames; ++i) {
        const double t = static_cast<double>(i) * bucketSize;
        if (!(t < duration))
            break;
        times.push_back(t);
    }
    return times;
}

namespace {

// The background walk decodes on a thread of its own. Each decode leaves its
// working memory (the probed packets, the decoder's frames: about 8 MB for a
// 1080p file) free but kept in the malloc arena of the thread that ran it; a
// walk spread over the threads of the shared pool, which it uses in turn,
// would keep that much on every one of them.
// It runs at the idle priority (SCHED_IDLE on Linux): its decodes take only
// CPU time that nothing else wants, so playing never waits for them.
struct PregenerationPool : QThreadPool
{
    PregenerationPool()
    {
        setMaxThreadCount(1);
        setThreadPriority(QThread::IdlePriority);
    }
};

QThreadPool* pregenerationPool()
{
    // Ends after the application, waiting for a decode still running.
    static PregenerationPool pool;
    return &pool;
}

} // namespace

QFuture<QImage> ThumbnailGenerator::generateThumbnail(const QByteArray& path, double time, QThreadPool* pool,
                                                      DecodeInterrupt interrupt)
{
    return QtConcurrent::run(pool ? pool : QThreadPool::globalInstance(), [path, time, interrupt]() -> QImage {
        // A path with a NUL byte would name a different file to the C library.
        if (path.isEmpty() || path.contains('\0'))
            return QImage();
        const auto interrupted = [](void* flag) -> int {
            return flag && static_cast<const std::atomic<bool>*>(flag)->load(std::memory_order_relaxed) ? 1 : 0;
        };
        const tavrel_frame frame
            = tavrel_extract_frame_interruptible(path.constData(), kMaxWidth, time, interrupted, interrupt.get());
        if (!frame.data)
            return QImage();
        if (frame.width < 1 || frame.height < 1) {
            std::free(frame.data);
            return QImage();
        }
        // The image takes the decoder's buffer and frees it with its last copy.
        QImage image(frame.data, frame.width, frame.height, static_cast<qsizetype>(frame.width) * 4,
                     QImage::Format_RGBA8888_Premultiplied, [](void* data) { std::free(data); }, frame.data);
        if (image.isNull())
            std::free(frame.data);
        return image;
    });
}

// --- fields ---

QList<qint64> ThumbnailGenerator::cachedKeys() const
{
    QList<qint64> keys = m_cache.keys();
    std::sort(keys.begin(), keys.end());
    return keys;
}

bool ThumbnailGenerator::isPregenerating() const
{
    return m_pregenTask && !m_pregenTask->cancelled && !m_pregenTask->finished;
}

void ThumbnailGenerator::insertIntoCache(qint64 key, const QImage& image)
{
    m_cache.insert(key, image);
    Q_EMIT cacheChanged();
}

void ThumbnailGenerator::setLastImage(const QImage& image)
{
    if (assignIfChanged(m_lastImage, image))
        Q_EMIT lastImageChanged();
}

void ThumbnailGenerator::setLastDisplayedKey(qint64 key)
{
    if (assignIfChanged(m_lastDisplayedKey, key))
        Q_EMIT lastDisplayedKeyChanged();
}

void ThumbnailGenerator::setBucketSize(double size)
{
    if (assignIfChanged(m_bucketSize, size))
        Q_EMIT bucketSizeChanged();
}

void ThumbnailGenerator::setVideoURL(const QUrl& url)
{
    if (assignIfChanged(m_videoURL, url))
        Q_EMIT videoURLChanged();
}

// --- operations ---

void ThumbnailGenerator::setup(const QUrl& url, double duration)
{
    cancelPregeneration();
    interruptDecodes();
    ++m_generation;

    m_cache.clear();
    Q_EMIT cacheChanged();
    m_pendingKeys.clear();
    Q_EMIT pendingKeysChanged();
    setLastImage(QImage());
    setLastDisplayedKey(-1);
    setVideoURL(url);

    if (!(duration > 0)) {
        setBucketSize(kDefaultBucketSize);
        return;
    }
    setBucketSize(bucketSizeFor(duration));
    startPregeneration(url, duration);
}

QImage ThumbnailGenerator::thumbnail(double time)
{
    const std::optional<qint64> key = bucketKey(time, m_bucketSize);
    if (!key)
        return QImage();
    if (*key == m_lastDisplayedKey)
        return m_lastImage;

    if (const auto it = m_cache.constFind(*key); it != m_cache.constEnd()) {
        setLastDisplayedKey(*key);
        setLastImage(it.value());
        return m_lastImage;
    }

    // Neighbours, nearest first and later before earlier; keys at the ends
    // of the 64-bit range have neighbours on one side only.
    for (const qint64 offset : {1, -1, 2, -2}) {
        qint64 neighbour = 0;
        if (__builtin_add_overflow(*key, offset, &neighbour))
            continue;
        if (const auto it = m_cache.constFind(neighbour); it != m_cache.constEnd()) {
            setLastDisplayedKey(*key);
            setLastImage(it.value());
            break;
        }
    }

    if (!m_pendingKeys.contains(*key) && !m_videoURL.isEmpty()) {
        m_pendingKeys.insert(*key);
        Q_EMIT pendingKeysChanged();
        // The decode uses the time asked for, not the start of its bucket.
        decodeOnDemand(QPointer<ThumbnailGenerator>(this), NativePath::fromUrl(m_videoURL), time, *key, m_generation,
                       m_interrupt);
    }
    return m_lastImage;
}

QCoro::Task<> ThumbnailGenerator::decodeOnDemand(QPointer<ThumbnailGenerator> self, QByteArray path, double time,
                                                 qint64 key, quint64 generation, DecodeInterrupt interrupt)
{
    const QImage image = co_await generateThumbnail(path, time, nullptr, std::move(interrupt));
    // A decode that outlived its video belongs to neither cache nor pending set.
    if (!self || self->m_generation != generation)
        co_return;
    if (!image.isNull()) {
        self->insertIntoCache(key, image);
        if (self->m_lastDisplayedKey == key)
            self->setLastImage(image);
    }
    // A failed decode is not remembered: the next request tries again.
    self->m_pendingKeys.remove(key);
    Q_EMIT self->pendingKeysChanged();
}

void ThumbnailGenerator::cancelPregeneration()
{
    if (m_pregenTask)
        m_pregenTask->cancelled = true;
}

void ThumbnailGenerator::interruptDecodes()
{
    m_interrupt->store(true, std::memory_order_relaxed);
    m_interrupt = std::make_shared<std::atomic<bool>>(false);
}

void ThumbnailGenerator::startPregeneration(const QUrl& url, double duration)
{
    cancelPregeneration();
    std::vector<double> times = pregenerationTimes(duration, m_bucketSize);
    m_pregenTask = std::make_shared<Pregeneration>();
    pregenerate(QPointer<ThumbnailGenerator>(this), m_pregenTask, std::move(times), m_bucketSize, NativePath::fromUrl(url), m_generation,
                m_interrupt);
}

QCoro::Task<> ThumbnailGenerator::pregenerate(QPointer<ThumbnailGenerator> self, std::shared_ptr<Pregeneration> task,
                                              std::vector<double> times, double bucketSize, QByteArray path,
                                              quint64 generation, DecodeInterrupt interrupt)
{
    for (const double time : times) {
        if (task->cancelled)
            co_return;
        // Every listed time is finite and below the cap, so it has a key.
        const qint64 key = bucketKey(time, bucketSize).value_or(0);
        if (self && self->m_cache.contains(key))
            continue;

        const QImage image = co_await generateThumbnail(path, time, pregenerationPool(), interrupt);
        if (task->cancelled)
            co_return;
        if (!image.isNull() && self && self->m_generation == generation)
            self->insertIntoCache(key, image);

        co_await QCoro::sleepFor(std::chrono::milliseconds(kPregenerationPauseMs));
    }
    task->finished = true;
}
