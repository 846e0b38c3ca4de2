// Times opening a file and exact seeks while paused through the engine, next
// to the same operations on a bare libmpv handle with the decoding options
// that matter (hwdec, sub-auto, hr-seek, keep-open), headless (no video or
// audio output), so the difference is what the player adds.
//
// Both sides are timed to the same end point: mpv has decoded the frame the
// operation asked for (its playback restart, seen by a client of its own on
// a thread of its own), and for the engine its call has returned as well.
// The two alternate, operation by operation, in one process, in private
// folders. The last line, for scripts:
//   open_ms ENGINE BARE seek_ms ENGINE BARE
// Usage: bench_OpenSeek [runs=10]

#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QUrl>

#include <mpv/client.h>

#include "Core/Engine/MPVDecoder.h"
#include "Core/Engine/PlaybackEngine.h"
#include "PrivateFolders.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kFile = TAVREL_FIXTURES_DIR "/video1080.mp4";
const double kSeekTargets[] = {1.5, 0.3, 1.9, 0.9, 0.1};
constexpr auto kEventTimeout = std::chrono::seconds(10);

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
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

// Notes the time of every playback restart of one mpv core, from a client
// handle drained on its own thread, so that the moment mpv has the frame is
// taken the same way whoever sent the command.
class RestartWatch
{
public:
    explicit RestartWatch(mpv_handle* client) : m_client(client), m_thread([this] { drain(); }) {}

    ~RestartWatch()
    {
        m_stop = true;
        mpv_wakeup(m_client);
        m_thread.join();
        mpv_destroy(m_client);
    }

    mpv_handle* client() const { return m_client; }

    uint64_t count()
    {
        std::lock_guard lock(m_mutex);
        return m_count;
    }

    // The time of the first restart after the count `seen`, or nothing on a timeout.
    std::optional<Clock::time_point> waitBeyond(uint64_t seen)
    {
        std::unique_lock lock(m_mutex);
        if (!m_changed.wait_for(lock, kEventTimeout, [&] { return m_count > seen; }))
            return std::nullopt;
        return m_times[seen];
    }

    // Waits until mpv reports the pause flag set.
    bool waitPaused()
    {
        const auto deadline = Clock::now() + kEventTimeout;
        while (Clock::now() < deadline) {
            int paused = 0;
            if (mpv_get_property(m_client, "pause", MPV_FORMAT_FLAG, &paused) >= 0 && paused)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

private:
    void drain()
    {
        while (!m_stop) {
            const mpv_event* event = mpv_wait_event(m_client, -1);
            if (event->event_id == MPV_EVENT_SHUTDOWN)
                break;
            if (event->event_id != MPV_EVENT_PLAYBACK_RESTART)
                continue;
            const Clock::time_point now = Clock::now();
            {
                std::lock_guard lock(m_mutex);
                m_times.push_back(now);
                ++m_count;
            }
            m_changed.notify_all();
        }
    }

    mpv_handle* m_client;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    uint64_t m_count = 0;
    std::vector<Clock::time_point> m_times;
    std::thread m_thread;
};

// Runs `start` and returns the milliseconds until both it has returned and
// the watched core has restarted playback once more.
template <typename Start>
std::optional<double> timeToFrame(RestartWatch& watch, Start start)
{
    const uint64_t seen = watch.count();
    const Clock::time_point begin = Clock::now();
    start();
    const Clock::time_point returned = Clock::now();
    const std::optional<Clock::time_point> restarted = watch.waitBeyond(seen);
    if (!restarted)
        return std::nullopt;
    return msBetween(begin, std::max(returned, *restarted));
}

mpv_handle* makeBareHandle()
{
    mpv_handle* h = mpv_create();
    if (!h)
        return nullptr;
    for (auto [k, v] : {std::pair{"vo", "null"}, {"ao", "null"}, {"config", "no"}, {"idle", "yes"},
                        {"keep-open", "yes"}, {"hr-seek", "yes"}, {"hwdec", "auto"}, {"sub-auto", "fuzzy"}})
        mpv_set_option_string(h, k, v);
    if (mpv_initialize(h) < 0) {
        mpv_destroy(h);
        return nullptr;
    }
    return h;
}

struct Figures
{
    std::vector<double> open, seek;
    int failures = 0;

    void add(std::vector<double>& into, std::optional<double> ms)
    {
        if (ms)
            into.push_back(*ms);
        else
            ++failures;
    }
};

} // namespace

int main(int argc, char** argv)
{
    PrivateFolders folders;
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    if (!QFile::exists(QString::fromUtf8(kFile)))
        QProcess::execute(QStringLiteral(TAVREL_FIXTURE_SCRIPT), {QStringLiteral(TAVREL_FIXTURES_DIR)});

    MPVDecoder::setOptionOverrides({{"vo", "null"}, {"ao", "null"}});
    PlaybackEngine engine;
    mpv_handle* bareHandle = makeBareHandle();
    if (!engine.decoder()->mpv() || !bareHandle) {
        std::puts("cannot create the mpv handles");
        return 1;
    }
    RestartWatch ours(mpv_create_client(engine.decoder()->mpv(), "bench"));
    RestartWatch bare(bareHandle);
    const QUrl url = QUrl::fromLocalFile(QString::fromUtf8(kFile));

    Figures engineFigures, bareFigures;
    for (int i = 0; i < runs; ++i) {
        engineFigures.add(engineFigures.open, timeToFrame(ours, [&] { run(engine.load(url)); }));
        engine.pause();
        bareFigures.add(bareFigures.open, timeToFrame(bare, [&] {
            const char* args[] = {"loadfile", kFile, nullptr};
            mpv_command(bare.client(), args);
        }));
        mpv_set_property_string(bare.client(), "pause", "yes");
        if (!ours.waitPaused() || !bare.waitPaused()) {
            std::puts("mpv did not pause");
            return 1;
        }
        for (double to : kSeekTargets) {
            engineFigures.add(engineFigures.seek, timeToFrame(ours, [&] { run(engine.seek(to)); }));
            bareFigures.add(bareFigures.seek, timeToFrame(bare, [&] {
                const std::string target = std::to_string(to);
                const char* args[] = {"seek", target.c_str(), "absolute", "exact", nullptr};
                mpv_command(bare.client(), args);
            }));
        }
    }

    const double openRatio = median(engineFigures.open) / std::max(1e-9, median(bareFigures.open));
    const double seekRatio = median(engineFigures.seek) / std::max(1e-9, median(bareFigures.seek));
    std::printf("video1080.mp4, headless, %d runs alternating engine and bare libmpv (median ms)\n", runs);
    std::printf("  open to first frame decoded:         engine %7.1f   bare %7.1f   ratio %.2f\n",
                median(engineFigures.open), median(bareFigures.open), openRatio);
    std::printf("  exact seek, paused, to frame decoded: engine %7.1f   bare %7.1f   ratio %.2f\n",
                median(engineFigures.seek), median(bareFigures.seek), seekRatio);
    if (engineFigures.failures + bareFigures.failures > 0) {
        std::printf("  %d engine and %d bare operations never restarted playback\n", engineFigures.failures,
                    bareFigures.failures);
        return 1;
    }
    std::printf("open_ms %.2f %.2f seek_ms %.2f %.2f\n", median(engineFigures.open), median(bareFigures.open),
                median(engineFigures.seek), median(bareFigures.seek));
    return 0;
}
