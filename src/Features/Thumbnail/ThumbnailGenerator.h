#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUrl>

#include <qcoro/qcorotask.h>

class QThreadPool;

// The seek bar's preview images. The current video's timeline is cut into
// buckets of equal length; each bucket keeps at most one decoded frame. The
// cache fills in the background from the start of the video, one frame at a
// time, and the bucket under the pointer is decoded at once when it is
// missing, several such decodes running side by side on the thread pool.
// GUI thread only; only the decoding runs elsewhere.
class ThumbnailGenerator : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QImage lastImage READ lastImage NOTIFY lastImageChanged)
    Q_PROPERTY(double bucketSize READ bucketSize NOTIFY bucketSizeChanged)
    Q_PROPERTY(QUrl videoURL READ videoURL NOTIFY videoURLChanged)

public:
    static constexpr int kMaxWidth = 240;
    static constexpr double kDefaultBucketSize = 2.0;
    static constexpr int kPregenerationPauseMs = 100;
    // The background walk stops after this many frames (about 130 MB of
    // pixels at 240 x 136); later buckets are still decoded on demand.
    static constexpr qsizetype kMaxPregeneratedFrames = 1000;

    explicit ThumbnailGenerator(QObject* parent = nullptr);
    ~ThumbnailGenerator() override;

    // Starts serving the previews of another video: empties the cache, stops
    // the previous background walk and, for a positive duration, starts one
    // for this video.
    void setup(const QUrl& url, double duration);

    // The preview for a time in seconds: the bucket's own frame, else a
    // cached neighbour's, else the last answer; a null image when there is
    // none. Starts a decode of the bucket when it is neither cached nor
    // already being decoded. A time without a bucket (not finite, or beyond
    // the 64-bit range of keys) answers null and changes nothing.
    Q_INVOKABLE QImage thumbnail(double time);

    QImage lastImage() const { return m_lastImage; }
    double bucketSize() const { return m_bucketSize; }
    QUrl videoURL() const { return m_videoURL; }
    qint64 lastDisplayedKey() const { return m_lastDisplayedKey; }
    bool isCached(qint64 key) const { return m_cache.contains(key); }
    QImage cachedImage(qint64 key) const { return m_cache.value(key); }
    QList<qint64> cachedKeys() const;
    bool isPending(qint64 key) const { return m_pendingKeys.contains(key); }
    bool hasPending() const { return !m_pendingKeys.isEmpty(); }
    // Whether a background walk is under way: started, neither cancelled nor done.
    bool isPregenerating() const;

    // The bucket key of a time: the quotient truncated toward zero; none when
    // the quotient is not finite or lies beyond the 64-bit range.
    static std::optional<qint64> bucketKey(double time, double bucketSize);
    // The bucket length for a video of this duration.
    static double bucketSizeFor(double duration);
    // The times the background walk decodes: 0, then every bucket length
    // below the duration, at most kMaxPregeneratedFrames of them.
    static std::vector<double> pregenerationTimes(double duration, double bucketSize);
    // Set to end the decodes it was given at their next check, with no image.
    using DecodeInterrupt = std::shared_ptr<std::atomic<bool>>;

    // Decodes one preview of the file at a path on a thread of `pool` (the
    // shared pool when none); a null image when no frame can be had or the
    // interrupt is set.
    static QFuture<QImage> generateThumbnail(const QByteArray& path, double time, QThreadPool* pool = nullptr,
                                             DecodeInterrupt interrupt = {});

Q_SIGNALS:
    void cacheChanged();
    void pendingKeysChanged();
    void lastImageChanged();
    void lastDisplayedKeyChanged();
    void bucketSizeChanged();
    void videoURLChanged();

private:
    // The state of one walk, shared with its coroutine.
    struct Pregeneration
    {
        bool cancelled = false;
        bool finished = false;
    };

    // Ends the decodes in flight for the current video, which nobody will
    // use any more; later ones get a fresh interrupt.
    void interruptDecodes();
    void startPregeneration(const QUrl& url, double duration);
    void cancelPregeneration();
    void insertIntoCache(qint64 key, const QImage& image);
    void setLastImage(const QImage& image);
    void setLastDisplayedKey(qint64 key);
    void setBucketSize(double size);
    void setVideoURL(const QUrl& url);

    static QCoro::Task<> decodeOnDemand(QPointer<ThumbnailGenerator> self, QByteArray path, double time, qint64 key,
                                        quint64 generation, DecodeInterrupt interrupt);
    static QCoro::Task<> pregenerate(QPointer<ThumbnailGenerator> self, std::shared_ptr<Pregeneration> task,
                                     std::vector<double> times, double bucketSize, QByteArray path,
                                     quint64 generation, DecodeInterrupt interrupt);

    QHash<qint64, QImage> m_cache;
    QSet<qint64> m_pendingKeys;
    std::shared_ptr<Pregeneration> m_pregenTask;
    QImage m_lastImage;
    qint64 m_lastDisplayedKey = -1;
    double m_bucketSize = kDefaultBucketSize;
    QUrl m_videoURL;
    // Counts the setups, so that a decode started for an earlier video
    // stores nothing when it ends after the switch.
    quint64 m_generation = 0;
    // Shared with every decode of the current video.
    DecodeInterrupt m_interrupt = std::make_shared<std::atomic<bool>>(false);
};
