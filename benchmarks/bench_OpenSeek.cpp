// Times opening a file and exact seeks through the engine, next to the same
// operations on a bare libmpv handle with the decoding options that matter
// (hwdec, sub-auto, hr-seek, keep-open), headless (no video
// or audio output), so the difference is what the player adds.
// Usage: bench_OpenSeek [runs=10]

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QUrl>

#include <mpv/client.h>

#include "Core/Engine/MPVDecoder.h"
#include "Core/Engine/PlaybackEngine.h"

namespace {

constexpr const char* kFile = TAVREL_FIXTURES_DIR "/video1080.mp4";
const double kSeekTargets[] = {1.5, 0.3, 1.9, 0.9, 0.1};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void run(QCoro::Task<> task)
{
    QEventLoop loop;
    bool done = false;
    auto wrapper = [](QCoro::Task<> t, bool& flag, QEventLoop& l) -> QCoro::Task<> {
        co_await t;
        flag = true;
        l.quit();
    }(std::move(task), done, loop);
    if (!done)
        loop.exec();
}

// The bare handle: loadfile and wait for FILE_LOADED; seek and wait for the
// playback restart that ends it.
struct Bare
{
    mpv_handle* h = mpv_create();
    Bare()
    {
        for (auto [k, v] : {std::pair{"vo", "null"}, {"ao", "null"}, {"config", "no"}, {"idle", "yes"},
                            {"keep-open", "yes"}, {"hr-seek", "yes"}, {"hwdec", "auto"}, {"sub-auto", "fuzzy"}})
            mpv_set_option_string(h, k, v);
        mpv_initialize(h);
    }
    ~Bare() { mpv_destroy(h); }
    void waitFor(mpv_event_id id)
    {
        while (mpv_wait_event(h, 5)->event_id != id) {
        }
    }
    double open()
    {
        QElapsedTimer t;
        t.start();
        const char* args[] = {"loadfile", kFile, nullptr};
        mpv_command(h, args);
        waitFor(MPV_EVENT_FILE_LOADED);
        return t.nsecsElapsed() / 1e6;
    }
    double seek(double to)
    {
        const std::string target = std::to_string(to);
        QElapsedTimer t;
        t.start();
        const char* args[] = {"seek", target.c_str(), "absolute", "exact", nullptr};
        mpv_command(h, args);
        waitFor(MPV_EVENT_PLAYBACK_RESTART);
        return t.nsecsElapsed() / 1e6;
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    if (!QFile::exists(QString::fromUtf8(kFile)))
        QProcess::execute(QStringLiteral(TAVREL_FIXTURE_SCRIPT), {QStringLiteral(TAVREL_FIXTURES_DIR)});

    MPVDecoder::setOptionOverrides({{"vo", "null"}, {"ao", "null"}});
    std::vector<double> engineOpen, engineSeek, decoderOpen, bareOpen, bareSeek;
    {
        MPVDecoder decoder;
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer t;
            t.start();
            run(decoder.load(QByteArray(kFile)));
            decoderOpen.push_back(t.nsecsElapsed() / 1e6);
        }
    }
    {
        PlaybackEngine engine;
        const QUrl url = QUrl::fromLocalFile(QString::fromUtf8(kFile));
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer t;
            t.start();
            run(engine.load(url));
            engineOpen.push_back(t.nsecsElapsed() / 1e6);
            engine.pause();
            for (double to : kSeekTargets) {
                t.restart();
                run(engine.seek(to));
                engineSeek.push_back(t.nsecsElapsed() / 1e6);
            }
        }
    }
    {
        Bare bare;
        for (int i = 0; i < runs; ++i) {
            bareOpen.push_back(bare.open());
            for (double to : kSeekTargets)
                bareSeek.push_back(bare.seek(to));
        }
    }
    std::printf("video1080.mp4, headless, %d runs (median ms)\n", runs);
    std::printf("  open:  engine to playing %7.1f   decoder to loaded %7.1f   bare libmpv to FILE_LOADED %7.1f\n",
                median(engineOpen), median(decoderOpen), median(bareOpen));
    std::printf("  exact seek:  engine until mpv took it %7.1f   bare libmpv until the frame is there %7.1f\n",
                median(engineSeek), median(bareSeek));
    return 0;
}
