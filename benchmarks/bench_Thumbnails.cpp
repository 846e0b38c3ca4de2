// Times seek-bar previews of the 1080p fixture: from the request until the
// frame is in the cache (cold), and the answer for a cached bucket (warm),
// next to ffmpegthumbnailer -s 160 and ffmpeg -ss T -i f -frames:v 1 started
// once per frame.
// Usage: bench_Thumbnails [frames=20]

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include "Features/Thumbnail/ThumbnailGenerator.h"

namespace {

constexpr const char* kFile = TAVREL_FIXTURES_DIR "/video1080.mp4";
constexpr double kDuration = 2.0;

// Nearest-rank percentile of milliseconds.
double percentile(std::vector<double> v, double q)
{
    if (v.empty())
        return NAN;
    std::sort(v.begin(), v.end());
    const auto rank = static_cast<size_t>(std::ceil(q * static_cast<double>(v.size())));
    return v[std::clamp<size_t>(rank, 1, v.size()) - 1];
}

void printRow(const char* name, const std::vector<double>& ms)
{
    if (ms.empty()) {
        std::printf("%-44s %10s %10s\n", name, "n/a", "n/a");
        return;
    }
    std::printf("%-44s %10.3f %10.3f\n", name, percentile(ms, 0.5), percentile(ms, 0.95));
}

// The times asked for, spread over the video.
std::vector<double> sampleTimes(int frames)
{
    std::vector<double> times;
    for (int i = 0; i < frames; ++i)
        times.push_back(0.05 + (kDuration - 0.1) * i / std::max(1, frames - 1));
    return times;
}

// From thumbnail(at:) on an empty cache until the decoded frame is stored.
double coldRequest(ThumbnailGenerator& generator, const QUrl& url, double time)
{
    generator.setup(url, 0);
    QEventLoop loop;
    const auto connection = QObject::connect(&generator, &ThumbnailGenerator::cacheChanged, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    generator.thumbnail(time);
    loop.exec();
    const double ms = clock.nsecsElapsed() / 1e6;
    QObject::disconnect(connection);
    return generator.isCached(*ThumbnailGenerator::bucketKey(time, generator.bucketSize())) ? ms : NAN;
}

// One process start per frame; milliseconds of wall time, or none when the
// program is missing or fails.
std::vector<double> perFrameProcess(const QString& program, const std::vector<double>& times,
                                    const std::function<QStringList(double)>& arguments)
{
    std::vector<double> ms;
    if (QStandardPaths::findExecutable(program).isEmpty())
        return ms;
    for (size_t i = 0; i <= times.size(); ++i) {
        // The first run only warms the caches, as the decoder's first run does.
        const double time = times[i == 0 ? 0 : i - 1];
        QProcess process;
        QElapsedTimer clock;
        clock.start();
        process.start(program, arguments(time));
        if (!process.waitForFinished(30000) || process.exitCode() != 0)
            return {};
        if (i > 0)
            ms.push_back(clock.nsecsElapsed() / 1e6);
    }
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const std::vector<double> times = sampleTimes(frames);
    const QUrl url = QUrl::fromLocalFile(QString::fromUtf8(kFile));
    QTemporaryDir scratch;

    ThumbnailGenerator generator;
    coldRequest(generator, url, times.front());
    std::vector<double> cold;
    for (const double t : times)
        cold.push_back(coldRequest(generator, url, t));
    cold.erase(std::remove_if(cold.begin(), cold.end(), [](double v) { return std::isnan(v); }), cold.end());

    // Warm: two cached buckets asked in turn, so every answer is a cache
    // look-up; then the same bucket again, answered from the last image.
    generator.setup(url, 0);
    for (const double t : {0.5, 2.5}) {
        QEventLoop loop;
        QObject::connect(&generator, &ThumbnailGenerator::cacheChanged, &loop, &QEventLoop::quit);
        generator.thumbnail(t);
        loop.exec();
        generator.disconnect(&loop);
    }
    std::vector<double> warm;
    std::vector<double> same;
    for (int i = 0; i < 2000 && generator.isCached(0) && generator.isCached(1); ++i) {
        QElapsedTimer clock;
        clock.start();
        generator.thumbnail(i % 2 == 0 ? 0.5 : 2.5);
        warm.push_back(clock.nsecsElapsed() / 1e6);
    }
    for (int i = 0; i < 2000 && generator.isCached(0); ++i) {
        QElapsedTimer clock;
        clock.start();
        generator.thumbnail(0.5 + (i % 10) * 0.1);
        same.push_back(clock.nsecsElapsed() / 1e6);
    }

    const QString out = scratch.filePath(QStringLiteral("frame.png"));
    const auto thumbnailer = perFrameProcess(QStringLiteral("ffmpegthumbnailer"), times, [&](double t) {
        const int percent = std::clamp(static_cast<int>(t / kDuration * 100), 0, 99);
        return QStringList{"-i", kFile, "-o", out, "-s", "160", "-t", QString::number(percent) + "%"};
    });
    const auto ffmpeg = perFrameProcess(QStringLiteral("ffmpeg"), times, [&](double t) {
        return QStringList{"-v", "error", "-nostdin", "-y", "-ss", QString::number(t, 'f', 3), "-i", kFile,
                           "-frames:v", "1", out};
    });

    std::printf("thumbnails of %s, %d frames, milliseconds\n", kFile, frames);
    std::printf("%-44s %10s %10s\n", "", "p50", "p95");
    printRow("generator, cold (request to cached frame)", cold);
    printRow("generator, warm (cache look-up)", warm);
    printRow("generator, warm (same bucket again)", same);
    printRow("ffmpegthumbnailer -s 160, per frame", thumbnailer);
    printRow("ffmpeg -ss T -i f -frames:v 1, per frame", ffmpeg);
    if (!thumbnailer.empty() && !cold.empty()) {
        const double goal = percentile(thumbnailer, 0.5) / 5;
        std::printf("goal: cold p95 %.3f <= %.3f (a fifth of ffmpegthumbnailer's median): %s\n",
                    percentile(cold, 0.95), goal, percentile(cold, 0.95) <= goal ? "met" : "missed");
    }
    if (!warm.empty())
        std::printf("goal: warm p95 %.4f well under 1 ms: %s\n", percentile(warm, 0.95),
                    percentile(warm, 0.95) < 0.1 ? "met" : "missed");
    return 0;
}
