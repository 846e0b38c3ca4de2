#include <chrono>
#include <cmath>
#include <future>
#include <limits>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QtConcurrent/QtConcurrentRun>
#include <QtTest>

extern "C" {
#include <libavformat/avformat.h>
}

#include "FrameImages.h"
#include "support/TestSupport.h"

using frameimages::extract;
using frameimages::near;
using frameimages::playerFrame;
using frameimages::timeStampDifference;
using testsupport::fixture;

namespace {

// The names of the files opened in one folder while it lives.
class OpenWatch
{
public:
    explicit OpenWatch(const QString& dir)
    {
        m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_fd >= 0)
            inotify_add_watch(m_fd, QFile::encodeName(dir).constData(), IN_OPEN);
    }
    ~OpenWatch()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool isValid() const { return m_fd >= 0; }

    QStringList opened()
    {
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0)
                    m_names.append(QFile::decodeName(event->name));
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        m_names.removeDuplicates();
        m_names.sort();
        return m_names;
    }

private:
    int m_fd = -1;
    QStringList m_names;
};

// A TCP port on the loopback that only listens.
class Listener
{
public:
    Listener()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(m_fd, 4) != 0
            || ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
    }
    ~Listener()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int port() const { return m_port; }
    bool hasConnection() const
    {
        pollfd p{m_fd, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0;
    }

private:
    int m_fd = -1;
    int m_port = 0;
};

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray playlistNaming(const QByteArray& segment)
{
    return "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:10\n#EXT-X-MEDIA-SEQUENCE:0\n#EXTINF:10.0,\n" + segment
        + "\n#EXT-X-ENDLIST\n";
}

// The number a frame of the keyframes-far fixtures shows: bit i in the i-th
// block of 40 pixels from the left, white for 1. -1 when the image is not
// such a frame or a block is neither black nor white.
int frameNumber(const QImage& frame)
{
    if (frame.size() != QSize(320, 48))
        return -1;
    int number = 0;
    for (int bit = 0; bit < 8; ++bit) {
        const int gray = qGray(frame.pixel(40 * bit + 20, 24));
        if (gray > 64 && gray < 192)
            return -1;
        number |= (gray >= 192 ? 1 : 0) << bit;
    }
    return number;
}

QByteArray dashManifestNaming(const QByteArray& file)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\" type=\"static\" mediaPresentationDuration=\"PT10S\""
           " minBufferTime=\"PT1S\" profiles=\"urn:mpeg:dash:profile:isoff-on-demand:2011\">\n"
           " <Period>\n  <AdaptationSet mimeType=\"video/mp4\">\n"
           "   <Representation id=\"1\" bandwidth=\"100000\" width=\"640\" height=\"360\" codecs=\"avc1.64001e\">\n"
           "    <BaseURL>"
        + file + "</BaseURL>\n   </Representation>\n  </AdaptationSet>\n </Period>\n</MPD>\n";
}

QByteArray concatListNaming(const QByteArray& file)
{
    return "ffconcat version 1.0\nfile " + file + "\n";
}

// The six bars of testsrc2, left to right.
const QColor kBars[] = {Qt::red, Qt::green, Qt::yellow, Qt::blue, Qt::magenta, Qt::cyan};

} // namespace

class TestFrameExtractor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // testsrc2 prints the time of each frame. At the time of a key frame (one
    // a second) the extractor gives that frame, and the player shows it.
    void framesMatchThePlayersFrames_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<double>("keyFrameTime");
        for (const char* file : {"video.mp4", "video.ts", "late-start.ts"}) {
            QTest::addRow("%s at 3 s", file) << QString::fromLatin1(file) << 3.0;
            QTest::addRow("%s at 7 s", file) << QString::fromLatin1(file) << 7.0;
        }
    }
    void framesMatchThePlayersFrames()
    {
        QFETCH(QString, file);
        QFETCH(double, keyFrameTime);
        const QString path = fixture(file);

        const QImage frame = extract(path, 0, keyFrameTime);
        const QImage shown = playerFrame(path, keyFrameTime);
        const QImage earlier = playerFrame(path, keyFrameTime - 1.0);
        QVERIFY(!frame.isNull());
        QVERIFY(!shown.isNull());
        QCOMPARE(frame.size(), QSize(640, 360));
        QCOMPARE(shown.size(), frame.size());

        QVERIFY2(timeStampDifference(frame, shown) < 0.002, qPrintable(QString::number(timeStampDifference(frame, shown))));
        // One second earlier changes a few digits: about 1 % of the box.
        QVERIFY(timeStampDifference(frame, earlier) > 0.005);
    }

    // The frame at a time is the key frame at or before it, wherever the
    // key frames (5 s apart) lie: between two, just before one, on one,
    // after the last one, past the end; before the start it is the first.
    // MPEG-TS has no index to seek in; MP4 and Matroska have one.
    void theFrameAtATimeIsTheKeyFrameAtOrBeforeIt_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<int>("number");
        for (const char* file : {"keyframes-far.mp4", "keyframes-far.ts", "keyframes-far.mkv"}) {
            const auto row = [&](const char* what, double seconds, int number) {
                QTest::addRow("%s %s", file, what) << QString::fromLatin1(file) << seconds << number;
            };
            row("at the start", 0, 0);
            row("before the start", -5, 0);
            row("between the first two key frames", 2.35, 0);
            row("just before a key frame", 4.95, 0);
            row("on a key frame", 5.0, 50);
            row("after the second key frame", 7.05, 50);
            row("after the last key frame", 10.75, 100);
            row("on the last frame", 11.9, 100);
            row("past the end", 30, 100);
        }
    }
    void theFrameAtATimeIsTheKeyFrameAtOrBeforeIt()
    {
        QFETCH(QString, file);
        QFETCH(double, seconds);
        QFETCH(int, number);
        QCOMPARE(frameNumber(extract(fixture(file), 0, seconds)), number);
    }

    // Every container the player plays gives its frames, the right ones.
    void everyContainerThePlayerPlaysGivesItsFrames_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("keyFrameEvery");
        for (const char* file : {"keyframes-far.mp4", "keyframes-far.mov", "keyframes-far.mkv", "keyframes-far.webm",
                                 "keyframes-far.avi", "keyframes-far.ts", "keyframes-far.flv", "keyframes-far.wmv",
                                 "keyframes-far.mpg"})
            QTest::newRow(file) << QString::fromLatin1(file) << 50;
        QTest::newRow("keyframes-far.ogv") << QStringLiteral("keyframes-far.ogv") << 4;
    }
    void everyContainerThePlayerPlaysGivesItsFrames()
    {
        QFETCH(QString, file);
        QFETCH(int, keyFrameEvery);
        const QString path = fixture(file);
        for (const auto& [seconds, shown] : {std::pair{0.0, 0}, {3.45, 34}, {7.05, 70}, {11.95, 119}}) {
            const QImage frame = extract(path, 240, seconds);
            QVERIFY2(!frame.isNull(), qPrintable(QStringLiteral("no frame at %1 s").arg(seconds)));
            // Wider than 240: scaled down, so read the number at full size.
            QCOMPARE(frame.size(), QSize(240, 36));
            QCOMPARE(frameNumber(extract(path, 0, seconds)), shown / keyFrameEvery * keyFrameEvery);
        }
    }

    void outputSizes_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("maxWidth");
        QTest::addColumn<QSize>("size");
        QTest::newRow("1920x1080 to 240") << "video1080.mp4" << 240 << QSize(240, 136);
        QTest::newRow("1920x800 to 240") << "frame-1920x800.mkv" << 240 << QSize(240, 100);
        QTest::newRow("352x240 to 240") << "frame-352x240.mkv" << 240 << QSize(240, 164);
        QTest::newRow("exactly as wide, odd height") << "frame-240x135.mkv" << 240 << QSize(240, 135);
        QTest::newRow("narrower, odd height") << "frame-239x135.mkv" << 240 << QSize(239, 135);
        QTest::newRow("no cap") << "video.mp4" << 0 << QSize(640, 360);
        QTest::newRow("negative cap") << "video.mp4" << -5 << QSize(640, 360);
        QTest::newRow("cap of its own width") << "video.mp4" << 640 << QSize(640, 360);
    }
    void outputSizes()
    {
        QFETCH(QString, file);
        QFETCH(int, maxWidth);
        QFETCH(QSize, size);
        const QImage frame = extract(fixture(file), maxWidth, 0.5);
        QCOMPARE(frame.size(), size);
        // Packed RGBA rows: with any padding or another byte order the bars
        // would not stand where testsrc2 draws them. Moving shapes cross
        // some rows, so half the rows of each bar's middle must show its colour.
        for (int bar = 0; bar < 6; ++bar) {
            const int x = frame.width() * (2 * bar + 1) / 12;
            int matching = 0;
            for (int percent = 40; percent < 100; percent += 5)
                matching += near(frame.pixelColor(x, frame.height() * percent / 100), kBars[bar]) ? 1 : 0;
            QVERIFY2(matching >= 6, qPrintable(QStringLiteral("bar %1: %2 of 12 rows").arg(bar).arg(matching)));
        }
        const int y = frame.height() / 2;
        QCOMPARE(frame.pixelColor(0, y).alpha(), 255);
    }

    void noFrameFromWhatIsNoVideo_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<double>("seconds");
        QTest::newRow("random bytes") << fixture("garbage.mp4") << 1.0;
        QTest::newRow("truncated") << fixture("truncated.mp4") << 1.0;
        QTest::newRow("zero length") << fixture("empty.mp4") << 0.0;
        QTest::newRow("sound only") << fixture("audio-only.m4a") << 0.0;
        QTest::newRow("missing file") << fixture("no-such-file.mp4") << 0.0;
        QTest::newRow("a folder") << QFileInfo(fixture("video.mp4")).absolutePath() << 0.0;
        QTest::newRow("not a number") << fixture("video.mp4") << std::nan("");
        QTest::newRow("infinite") << fixture("video.mp4") << std::numeric_limits<double>::infinity();
        QTest::newRow("beyond 64-bit microseconds") << fixture("video.mp4") << 1e300;
    }
    void noFrameFromWhatIsNoVideo()
    {
        QFETCH(QString, path);
        QFETCH(double, seconds);
        const QByteArray bytes = path.toUtf8();
        const tavrel_frame frame = tavrel_extract_frame(bytes.constData(), 240, seconds);
        QVERIFY(!frame.data);
        QCOMPARE(frame.width, 0);
        QCOMPARE(frame.height, 0);
    }

    // Times before the start and past the end still give a frame: the seek
    // lands on the first or the last key frame, or fails and decoding starts
    // from the beginning.
    void framesForTimesOutsideTheVideo_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<double>("seconds");
        QTest::newRow("before the start") << "video.mp4" << -100.0;
        QTest::newRow("far past the end") << "video.mp4" << 1e6;
        QTest::newRow("past the end of one picture") << "frame-352x240.mkv" << 50.0;
    }
    void framesForTimesOutsideTheVideo()
    {
        QFETCH(QString, file);
        QFETCH(double, seconds);
        QVERIFY(!extract(fixture(file), 240, seconds).isNull());
    }

    // Its decoder holds pictures back for reordering, so the first one comes
    // only when the decoder is drained at the end of the input.
    void drainingGivesTheFirstFrameOfAShortStream()
    {
        const QImage frame = extract(fixture("two-frames.mp4"), 0, 0);
        QCOMPARE(frame.size(), QSize(320, 180));
        QVERIFY(near(frame.pixelColor(320 * 3 / 12, 81), Qt::green));
    }

    // What a plain FFmpeg does with the crafted file, to show the danger is
    // real: it reads the segment the "movie" names.
    void plainFFmpegFollowsAPlaylistNamedLikeAMovie()
    {
        const QString dir = testsupport::scratchDir(QStringLiteral("plain"));
        QFile::remove(dir + "/segment.ts");
        QVERIFY(QFile::copy(fixture("video.ts"), dir + "/segment.ts"));
        writeFile(dir + "/movie.mp4", playlistNaming("segment.ts"));
        OpenWatch watch(dir);
        QVERIFY(watch.isValid());
        AVFormatContext* fmt = nullptr;
        const QByteArray path = QFile::encodeName(dir + "/movie.mp4");
        if (avformat_open_input(&fmt, path.constData(), nullptr, nullptr) >= 0)
            avformat_close_input(&fmt);
        QVERIFY(watch.opened().contains(QStringLiteral("segment.ts")));
    }

    void playlistNamedLikeAMovieOpensNothingElse_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a segment file") << "file";
        QTest::newRow("a FIFO") << "fifo";
        QTest::newRow("a loopback address") << "http";
        QTest::newRow("a file URL") << "file-url";
    }
    void playlistNamedLikeAMovieOpensNothingElse()
    {
        QFETCH(QString, kind);
        const QString dir = testsupport::scratchDir(QStringLiteral("playlist-") + kind);
        const QString segment = dir + "/segment.ts";
        QFile::remove(segment);
        Listener listener;
        QByteArray entry = "segment.ts";
        if (kind == "fifo") {
            QCOMPARE(::mkfifo(QFile::encodeName(segment).constData(), 0600), 0);
        } else {
            QVERIFY(QFile::copy(fixture("video.ts"), segment));
            if (kind == "http")
                entry = "http://127.0.0.1:" + QByteArray::number(listener.port()) + "/segment.ts";
            else if (kind == "file-url")
                entry = "file://" + QFile::encodeName(segment);
        }
        writeFile(dir + "/movie.mp4", playlistNaming(entry));

        OpenWatch watch(dir);
        QVERIFY(watch.isValid());
        const QByteArray path = QFile::encodeName(dir + "/movie.mp4");
        auto done = std::async(std::launch::async, [path] { return tavrel_extract_frame(path.constData(), 240, 0); });
        if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            // The extractor hangs in opening the FIFO: give it a writer, then fail.
            const int fd = ::open(QFile::encodeName(segment).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
            done.wait();
            QFAIL("the extractor opened the FIFO the playlist names");
        }
        const tavrel_frame frame = done.get();
        std::free(frame.data);
        QVERIFY(!frame.data);
        QCOMPARE(watch.opened(), QStringList{QStringLiteral("movie.mp4")});
        QVERIFY(!listener.hasConnection());
    }

    // Files that name other files, saved under a movie's name: an HLS
    // playlist, a static DASH manifest with the media's address, a concat
    // list. A plain FFmpeg reads the file each one names (so each is a real
    // one); the extractor reads nothing but the file it was given.
    void manifestsNamedLikeAMovieOpenNothingElse_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("named");
        QTest::newRow("HLS") << "hls" << "video.ts";
        QTest::newRow("DASH") << "dash" << "video.mp4";
        QTest::newRow("concat") << "concat" << "video.ts";
    }
    void manifestsNamedLikeAMovieOpenNothingElse()
    {
        QFETCH(QString, kind);
        QFETCH(QString, named);
        const QString dir = testsupport::scratchDir(QStringLiteral("manifest-") + kind);
        const QString media = QStringLiteral("media.") + QFileInfo(named).suffix();
        QFile::remove(dir + '/' + media);
        QVERIFY(QFile::copy(fixture(named), dir + '/' + media));
        const QByteArray entry = QFile::encodeName(media);
        writeFile(dir + "/movie.mp4", kind == "hls"    ? playlistNaming(entry)
                                      : kind == "dash" ? dashManifestNaming(entry)
                                                       : concatListNaming(entry));
        const QByteArray path = QFile::encodeName(dir + "/movie.mp4");
        {
            OpenWatch watch(dir);
            QVERIFY(watch.isValid());
            AVFormatContext* fmt = nullptr;
            if (avformat_open_input(&fmt, path.constData(), nullptr, nullptr) >= 0) {
                avformat_find_stream_info(fmt, nullptr);
                avformat_close_input(&fmt);
            }
            QVERIFY(watch.opened().contains(media));
        }
        OpenWatch watch(dir);
        QVERIFY(watch.isValid());
        const tavrel_frame frame = tavrel_extract_frame(path.constData(), 240, 0);
        std::free(frame.data);
        QVERIFY(!frame.data);
        QCOMPARE(watch.opened(), QStringList{QStringLiteral("movie.mp4")});
    }

    // A FIFO or a device is no movie: the extractor gives no frame at once
    // instead of waiting for a writer or reading without end.
    void whatIsNoRegularFileGivesNoFrameAtOnce_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("device") << "device";
    }
    void whatIsNoRegularFileGivesNoFrameAtOnce()
    {
        QFETCH(QString, kind);
        QByteArray path;
        if (kind == "fifo") {
            path = QFile::encodeName(testsupport::scratchDir(QStringLiteral("fifo")) + "/movie.mp4");
            ::unlink(path.constData());
            QCOMPARE(::mkfifo(path.constData(), 0600), 0);
        } else {
            path = "/dev/zero";
        }
        auto done = std::async(std::launch::async, [path] { return tavrel_extract_frame(path.constData(), 240, 0); });
        if (done.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            // Blocked in opening the FIFO: give it a writer, then fail.
            const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
            done.wait();
            QFAIL("the extractor waited on what it opened");
        }
        const tavrel_frame frame = done.get();
        std::free(frame.data);
        QVERIFY(!frame.data);
    }

    // An interrupted decode ends with no frame, at whatever point it was
    // interrupted: before opening, while probing, part-way through decoding.
    void anInterruptedDecodeGivesNoFrame_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("MPEG-TS") << "keyframes-far.ts";
        QTest::newRow("MP4") << "keyframes-far.mp4";
    }
    void anInterruptedDecodeGivesNoFrame()
    {
        QFETCH(QString, file);
        struct Countdown
        {
            int left;
            int asked = 0;
        };
        const auto interrupted = [](void* opaque) -> int {
            auto* c = static_cast<Countdown*>(opaque);
            ++c->asked;
            return c->left-- <= 0 ? 1 : 0;
        };
        const QByteArray path = QFile::encodeName(fixture(file));

        // Never interrupted, it gives the frame; count how often it asks.
        Countdown never{std::numeric_limits<int>::max()};
        const tavrel_frame whole = tavrel_extract_frame_interruptible(path.constData(), 240, 9.0, interrupted, &never);
        QVERIFY(whole.data);
        std::free(whole.data);
        QVERIFY2(never.asked >= 8, qPrintable(QString::number(never.asked)));

        for (const int after : {0, 1, never.asked / 4, never.asked / 2, never.asked - 1}) {
            Countdown countdown{after};
            const tavrel_frame frame = tavrel_extract_frame_interruptible(path.constData(), 240, 9.0, interrupted, &countdown);
            std::free(frame.data);
            QVERIFY2(!frame.data, qPrintable(QStringLiteral("interrupted after %1 of %2").arg(after).arg(never.asked)));
        }
    }

    // Calls on several threads share nothing: each gives what it gives alone.
    void concurrentCallsGiveTheirOwnFrames()
    {
        const QString path = fixture("video.mp4");
        QList<QImage> alone;
        for (int second = 0; second < 8; ++second)
            alone.append(extract(path, 240, second + 0.5));
        QList<QFuture<QImage>> running;
        for (int second = 0; second < 8; ++second)
            running.append(QtConcurrent::run([path, second] { return extract(path, 240, second + 0.5); }));
        for (int second = 0; second < 8; ++second) {
            const QImage together = running[second].result();
            QVERIFY(!together.isNull());
            QCOMPARE(together, alone[second]);
            if (second > 0)
                QVERIFY(together != alone[second - 1]);
        }
    }
};

TAVREL_TEST_MAIN(TestFrameExtractor, QCoreApplication)
#include "tst_FrameExtractor.moc"
