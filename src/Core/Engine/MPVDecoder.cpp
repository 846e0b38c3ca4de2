#include "Core/Engine/MPVDecoder.h"

#include <chrono>
#include <cstring>
#include <tuple>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QFile>
#include <QMetaObject>

#include "Core/Engine/MPVNames.h"
#include "Features/HDR/HDRManager.h"
#include "Features/Track/TrackManager.h"
#include "Platform/CFormat.h"
#include "Platform/Log.h"

using namespace mpvnames;

namespace {

constexpr const char* kTag = "MPVDecoder";

// The argument vector of one command: NUL-terminated UTF-8 copies that live
// for the duration of the call.
class ArgVector
{
public:
    explicit ArgVector(const QByteArrayList& args)
    {
        m_storage.reserve(static_cast<size_t>(args.size()));
        for (const QByteArray& a : args)
            m_storage.push_back(a);
        for (QByteArray& s : m_storage)
            m_pointers.push_back(s.constData());
        m_pointers.push_back(nullptr);
    }
    const char** data() { return m_pointers.data(); }

private:
    std::vector<QByteArray> m_storage;
    std::vector<const char*> m_pointers;
};

struct OptionValue
{
    const char* name;
    const char* value;
    // What is set instead when this libmpv does not know the value.
    const char* fallback = nullptr;
};

constexpr OptionValue kOptions[] = {
    {kOptVo, "libmpv"},
    {kOptConfig, "no"},
    {kOptInputDefaultBindings, "no"},
    {kOptInputVoKeyboard, "no"},
    {kOptHwdec, "auto"},
    {kOptOsdLevel, "0"},
    {kOptKeepOpen, "yes"},
    {kOptYtdl, "no"},
    // mpv's scripts (its statistics overlay, console and conditional
    // profiles, and any in a scripts folder) answer keys and configuration
    // the player never gives mpv; without them no script threads start with
    // every handle.
    {kOptLoadScripts, "no"},
    {kOptLoadStatsOverlay, "no"},
    {kOptLoadOsdConsole, "no"},
    {kOptLoadAutoProfiles, "no"},
    {kOptIdle, "yes"},
    {kOptInputMediaKeys, "no"},
    {kOptToneMapping, "auto"},
    {kOptHdrComputePeak, "auto"},
    // Before 0.37 libmpv knows the hint only as yes or no; "no" is what it
    // then keeps, so it is set quietly instead of logging an error each start.
    {kOptTargetColorspaceHint, "auto", "no"},
    {kOptSubAuto, "fuzzy"},
    {kOptHrSeek, "yes"},
    {kOptHrSeekFramedrop, "yes"},
    // The software renderer scales as the OpenGL one does (bilinear), which
    // also costs the least.
    {kOptZimgScaler, "bilinear"},
    // A local file that is really a playlist of references must not make
    // libmpv open network addresses it names.
    {kOptAccessReferences, "no"},
    // mpv's own order of audio outputs, without SDL: SDL plays through the
    // same servers and devices, so where all of these failed it fails too,
    // and its attempt holds mpv's core for a tenth of a second on every file
    // (the first frame and every property read wait for it).
    {kOptAo, "pipewire,pulse,alsa,jack"},
};

struct ObservedProperty
{
    const char* name;
    mpv_format format;
};

constexpr ObservedProperty kObserved[] = {
    {kPause, MPV_FORMAT_FLAG},
    {kTimePos, MPV_FORMAT_DOUBLE},
    {kDuration, MPV_FORMAT_DOUBLE},
    {kEofReached, MPV_FORMAT_FLAG},
    {kVideoParamsPrimaries, MPV_FORMAT_STRING},
    {kVideoParamsGamma, MPV_FORMAT_STRING},
    {kTrackListCount, MPV_FORMAT_INT64},
    {kAid, MPV_FORMAT_INT64},
    {kSid, MPV_FORMAT_INT64},
};

QByteArray seekNumber(double seconds)
{
    return QByteArray::fromStdString(cformat("%.3f", seconds));
}

// File names are bytes on Linux: pass them to mpv exactly as the file system has them.
QByteArray pathArgument(const QString& path)
{
    return QFile::encodeName(path);
}

MPVDecoder::OptionList& optionOverrides()
{
    static MPVDecoder::OptionList list;
    return list;
}

} // namespace

MPVDecoder::MPVDecoder(QObject* parent) : QObject(parent)
{
    m_eventThread.setObjectName(QStringLiteral("mpv events"));
    setupMPV();
}

void MPVDecoder::setOptionOverrides(const OptionList& options)
{
    optionOverrides() = options;
}

MPVDecoder::~MPVDecoder()
{
    shutdown();
}

void MPVDecoder::setupMPV()
{
    mpv_handle* handle = mpv_create();
    if (!handle) {
        Log::line(kTag, "mpv_create() failed");
        return;
    }
    m_mpv = handle;

    for (const OptionValue& option : kOptions) {
        int status = mpv_set_option_string(handle, option.name, option.value);
        if (status == MPV_ERROR_OPTION_ERROR && option.fallback)
            status = mpv_set_option_string(handle, option.name, option.fallback);
        checkError(status);
    }
    for (const auto& [name, value] : optionOverrides())
        checkError(mpv_set_option_string(handle, name.constData(), value.constData()));
    checkError(mpv_initialize(handle));

    for (const ObservedProperty& p : kObserved)
        mpv_observe_property(handle, 0, p.name, p.format);

    m_pump = new MPVEventPump(handle, this);
    m_pump->moveToThread(&m_eventThread);
    connect(&m_eventThread, &QThread::finished, m_pump, &QObject::deleteLater);
    m_eventThread.start();
    mpv_set_wakeup_callback(handle, &MPVDecoder::wakeup, m_pump);
}

void MPVDecoder::checkError(int status) const
{
    if (status < 0)
        Log::line(kTag, std::string("mpv error: ") + mpv_error_string(status));
}

void MPVDecoder::wakeup(void* ctx)
{
    if (!ctx)
        return;
    static_cast<MPVEventPump*>(ctx)->requestDrain();
}

void MPVDecoder::renderUpdate(void* ctx)
{
    if (!ctx)
        return;
    auto* self = static_cast<MPVDecoder*>(ctx);
    std::shared_ptr<std::function<void()>> callback;
    {
        std::lock_guard lock(self->m_renderUpdateMutex);
        callback = self->m_onRenderUpdate;
    }
    if (callback && *callback)
        (*callback)();
}

void MPVDecoder::setOnRenderUpdate(std::function<void()> callback)
{
    auto shared = callback ? std::make_shared<std::function<void()>>(std::move(callback)) : nullptr;
    std::lock_guard lock(m_renderUpdateMutex);
    m_onRenderUpdate = std::move(shared);
}

void MPVDecoder::initRenderContext(GetProcAddress getProcAddress, void* x11Display, void* waylandDisplay)
{
    if (!m_mpv || m_renderContext.load())
        return;

    static char* const apiTypeOpenGL = strdup(MPV_RENDER_API_TYPE_OPENGL);
    mpv_opengl_init_params glInit{getProcAddress, nullptr};
    int advancedControl = 1;
    std::vector<mpv_render_param> params{
        {MPV_RENDER_PARAM_API_TYPE, apiTypeOpenGL},
        {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &glInit},
        {MPV_RENDER_PARAM_ADVANCED_CONTROL, &advancedControl},
    };
    if (x11Display)
        params.push_back({MPV_RENDER_PARAM_X11_DISPLAY, x11Display});
    if (waylandDisplay)
        params.push_back({MPV_RENDER_PARAM_WL_DISPLAY, waylandDisplay});
    params.push_back({MPV_RENDER_PARAM_INVALID, nullptr});
    createRenderContext(params.data());
}

void MPVDecoder::initSoftwareRenderContext()
{
    if (!m_mpv || m_renderContext.load())
        return;
    static char* const apiTypeSoftware = strdup(MPV_RENDER_API_TYPE_SW);
    int advancedControl = 1;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, apiTypeSoftware},
        {MPV_RENDER_PARAM_ADVANCED_CONTROL, &advancedControl},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    {
        std::lock_guard lock(m_videoFiltersMutex);
        m_filtersRotate = true;
    }
    applyRotationAndFilters(Writes::BothAndWait);
    createRenderContext(params);
    if (!m_renderContext.load()) {
        {
            std::lock_guard lock(m_videoFiltersMutex);
            m_filtersRotate = false;
        }
        applyRotationAndFilters(Writes::BothAndWait);
    }
}

void MPVDecoder::createRenderContext(mpv_render_param* params)
{
    mpv_render_context* context = nullptr;
    const int status = mpv_render_context_create(&context, m_mpv, params);
    if (status < 0) {
        Log::line(kTag, std::string("mpv_render_context_create failed: ") + mpv_error_string(status));
        return;
    }
    m_renderContext.store(context);
    Log::line(kTag, "Render context created successfully");
    mpv_render_context_set_update_callback(context, &MPVDecoder::renderUpdate, this);
    Q_EMIT renderContextReady();
}

void MPVDecoder::freeRenderContext()
{
    mpv_render_context* context = m_renderContext.exchange(nullptr);
    if (!context)
        return;
    mpv_render_context_set_update_callback(context, nullptr, nullptr);
    mpv_render_context_free(context);
}

void MPVDecoder::abandonRenderContext()
{
    mpv_render_context* context = m_renderContext.exchange(nullptr);
    if (!context)
        return;
    // No more update callbacks into this object; libmpv allows this from any thread.
    mpv_render_context_set_update_callback(context, nullptr, nullptr);
    m_renderContextAbandoned.store(true);
}

void MPVDecoder::setRenderContextReleaser(std::function<void()> releaser)
{
    m_renderContextReleaser = std::move(releaser);
}

void MPVDecoder::shutdown()
{
    beginShutdown();
    waitForShutdown();
}

void MPVDecoder::beginShutdown()
{
    if (m_isShuttingDown)
        return;
    m_isShuttingDown = true;
    // Whatever still waits for mpv fails now, so the waiting coroutines unwind
    // while everything they may touch still exists.
    m_loadWaits.cancelAll();
    m_replyWaits.cancelAll();
    if (m_mpv)
        mpv_set_wakeup_callback(m_mpv, nullptr, nullptr);
    m_eventThread.quit();
    m_eventThread.wait();
    m_pump = nullptr;
    mpv_handle* handle = std::exchange(m_mpv, nullptr);
    if (!handle)
        return;
    // Stopping the video output and destroying the core take tens of
    // milliseconds that the rest of the application's teardown need not wait for.
    m_teardownThread.reset(QThread::create([this, handle] { closeHandle(handle); }));
    m_teardownThread->setObjectName(QStringLiteral("mpv teardown"));
    m_teardownThread->start();
}

void MPVDecoder::waitForShutdown()
{
    waitForShutdown(QDeadlineTimer(QDeadlineTimer::Forever));
}

bool MPVDecoder::waitForShutdown(QDeadlineTimer deadline)
{
    if (!m_teardownThread)
        return true;
    if (!m_teardownThread->wait(deadline))
        return false;
    m_teardownThread.reset();
    return true;
}

void MPVDecoder::closeHandle(mpv_handle* handle)
{
    if (m_renderContext.load()) {
        closeVideoOutput(handle);
        if (m_renderContextReleaser)
            m_renderContextReleaser();
        else
            freeRenderContext();
        // Never freed on this thread when its own could not free it.
        abandonRenderContext();
    }
    if (m_renderContextAbandoned.load()) {
        Log::line(kTag, "the render context could not be freed: leaving mpv to the end of the process");
        return;
    }
    awaitCommandReplies(handle);
    mpv_destroy(handle);
}

// Lets the commands still running in mpv finish first: mpv_destroy() aborts
// them, and libmpv 0.35 can spin without end when that abort meets a
// "sub-add" still reading its file. Their replies are counted rather than
// awaited with mpv_wait_async_requests(): that call also waits while the core
// rereads an observed property, and libmpv wakes nobody when the value came
// back unchanged, so an idle player could wait there for ever.
void MPVDecoder::awaitCommandReplies(mpv_handle* handle)
{
    const auto deadline = std::chrono::steady_clock::now() + kCommandDrainTimeout;
    while (m_commandsInFlight.load() > 0) {
        if (!waitEvent(handle, deadline)) {
            Log::line(kTag, "commands still running at shutdown are aborted");
            return;
        }
    }
}

const mpv_event* MPVDecoder::waitEvent(mpv_handle* handle, std::chrono::steady_clock::time_point deadline)
{
    const double left = std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0)
        return nullptr;
    const mpv_event* event = mpv_wait_event(handle, left);
    if (event->event_id == MPV_EVENT_COMMAND_REPLY)
        m_commandsInFlight.fetch_sub(1);
    return event;
}

// Freeing the render context closes a video output that is still showing
// frames, and that output waits up to 200 ms for a frame nobody draws any
// more. So playback stops first, and the output closes while the layer still
// draws; mpv's event queue, no longer drained by the events thread, says when.
void MPVDecoder::closeVideoOutput(mpv_handle* handle)
{
    auto configured = [handle] {
        int value = 0;
        return mpv_get_property(handle, kVoConfigured, MPV_FORMAT_FLAG, &value) >= 0 && value != 0;
    };
    if (!configured())
        return;
    const char* stop[] = {kCmdStop, nullptr};
    if (mpv_command(handle, stop) < 0)
        return;
    const auto deadline = std::chrono::steady_clock::now() + kVideoOutputCloseTimeout;
    // mpv sends a video reconfiguration event once the output is gone.
    while (configured()) {
        if (!waitEvent(handle, deadline)) {
            Log::line(kTag, "the video output did not close in time");
            return;
        }
    }
}

// --- write-through fields and typed writes ---

void MPVDecoder::setVolume(float volume)
{
    m_volume = volume;
    const float percent = volume * 100.0f;
    setMPVDouble(kVolume, static_cast<double>(percent));
}

void MPVDecoder::setRate(float rate)
{
    m_rate = rate;
    setMPVDouble(kSpeed, static_cast<double>(rate));
}

void MPVDecoder::setMuted(bool muted)
{
    m_isMuted = muted;
    setMPVFlag(kMute, muted);
}

// Property writes are sent without waiting: mpv's core may be busy for
// seconds (reading a large subtitle file), and a key or click that writes a
// property must not hold the window up meanwhile. mpv copies the value and
// applies the writes in the order they were sent.
void MPVDecoder::setProperty(const char* name, mpv_format format, void* value)
{
    if (m_mpv)
        mpv_set_property_async(m_mpv, 0, name, format, value);
}

void MPVDecoder::setMPVFlag(const char* name, bool value)
{
    int flag = value ? 1 : 0;
    setProperty(name, MPV_FORMAT_FLAG, &flag);
}

void MPVDecoder::setMPVDouble(const char* name, double value)
{
    setProperty(name, MPV_FORMAT_DOUBLE, &value);
}

void MPVDecoder::setMPVInt64(const char* name, qint64 value)
{
    int64_t v = value;
    setProperty(name, MPV_FORMAT_INT64, &v);
}

void MPVDecoder::setMPVString(const char* name, const QString& value)
{
    const QByteArray utf8 = value.toUtf8();
    const char* text = utf8.constData();
    setProperty(name, MPV_FORMAT_STRING, &text);
}

void MPVDecoder::setVideoRotation(int degrees)
{
    {
        std::lock_guard lock(m_videoFiltersMutex);
        m_videoRotation = ((degrees % 360) + 360) % 360;
    }
    applyRotationAndFilters(Writes::Rotation);
}

void MPVDecoder::setStreamRotation(int degrees)
{
    bool rewrite = false;
    {
        std::lock_guard lock(m_videoFiltersMutex);
        rewrite = m_filtersRotate && m_streamRotation != degrees;
        m_streamRotation = degrees;
    }
    if (rewrite)
        applyRotationAndFilters(Writes::Filters);
}

void MPVDecoder::setVideoFilters(const QString& chain)
{
    {
        std::lock_guard lock(m_videoFiltersMutex);
        m_videoFilters = chain;
    }
    applyRotationAndFilters(Writes::Filters);
}

QString MPVDecoder::rotatedFilterChain(int degrees, const QString& chain)
{
    QString rotation;
    switch (((degrees % 360) + 360) % 360) {
    case 90: rotation = QStringLiteral("transpose=dir=clock"); break;
    case 180: rotation = QStringLiteral("hflip,vflip"); break;
    case 270: rotation = QStringLiteral("transpose=dir=cclock"); break;
    default: break; // mpv's renderers turn in quarter turns only
    }
    if (rotation.isEmpty() || chain.isEmpty())
        return rotation + chain;
    return rotation + QLatin1Char(',') + chain;
}

void MPVDecoder::applyRotationAndFilters(Writes writes)
{
    if (!m_mpv)
        return;
    std::lock_guard lock(m_videoFiltersMutex);
    const bool wait = writes == Writes::BothAndWait;
    // Where filters rotate, a new turn is a new chain; otherwise each write
    // touches only its own property.
    const bool rotation = writes != Writes::Filters;
    const bool filters = writes != Writes::Rotation || m_filtersRotate;
    const QByteArray rotate = m_filtersRotate ? QByteArrayLiteral("no") : QByteArray::number(m_videoRotation);
    const QByteArray vf = (m_filtersRotate ? rotatedFilterChain(m_streamRotation + m_videoRotation, m_videoFilters) : m_videoFilters).toUtf8();
    const char* rotateText = rotate.constData();
    const char* vfText = vf.constData();
    // Under the lock, so that writes from two threads reach mpv in the order
    // of the values they carry.
    for (const auto& [name, text, write] :
         {std::tuple{kVideoRotate, &rotateText, rotation}, std::tuple{kVf, &vfText, filters}}) {
        if (!write)
            continue;
        if (wait)
            mpv_set_property(m_mpv, name, MPV_FORMAT_STRING, text);
        else
            setProperty(name, MPV_FORMAT_STRING, text);
    }
}

// --- commands ---

int MPVDecoder::command(const QByteArrayList& args) const
{
    ArgVector argv(args);
    return mpv_command(m_mpv, argv.data());
}

void MPVDecoder::commandAsync(const QByteArrayList& args)
{
    ArgVector argv(args);
    if (mpv_command_async(m_mpv, 0, argv.data()) >= 0)
        m_commandsInFlight.fetch_add(1);
}

QCoro::Task<> MPVDecoder::load(QByteArray nativePath)
{
    if (!m_mpv || m_isShuttingDown)
        throw MPVError::notInitialized();

    // mpv accepts "loadfile" for any path and reports failures later through
    // its events, so wait for this entry to load or fail instead of guessing.
    m_duration = 0;
    m_currentTime = 0;
    const int status = command({kCmdLoadfile, nativePath});
    if (status < 0)
        throw MPVError::commandFailed(QString::fromUtf8(mpv_error_string(status)));

    // "loadfile" replaces the playlist with one entry; its id names this load.
    // An entry replaced before mpv started it reports nothing: settle it here.
    const int64_t entry = readInt64(kPlaylistFirstId).value_or(-1);
    if (m_pendingEntry && *m_pendingEntry != entry)
        settleLoad(*m_pendingEntry, {MPV_ERROR_LOADING_FAILED, QStringLiteral("loading was interrupted")});
    m_settledLoads.erase(-1);
    m_pendingEntry = entry;
    // Position, duration and end reports still queued for the file being
    // replaced must not be taken for this one.
    m_timesFromEntry = entry;

    if (m_settledLoads.find(entry) == m_settledLoads.end()) {
        QPointer<MPVDecoder> self(this);
        const WaitSet::Outcome waited = co_await m_loadWaits.wait(entry, m_loadTimeout);
        if (!self)
            co_return;
        if (waited == WaitSet::Outcome::Cancelled)
            throw MPVError::commandFailed(QStringLiteral("the player is shutting down"));
    }
    const auto found = m_settledLoads.find(entry);
    const bool newest = m_pendingEntry == entry;
    if (newest)
        m_pendingEntry.reset();
    if (found == m_settledLoads.end()) {
        // mpv is still opening the file and would play it once it opens,
        // behind the error this load reports: it is told to give it up.
        if (newest && m_mpv)
            commandAsync({kCmdStop});
        throw MPVError::commandFailed(QStringLiteral("timed out waiting for the file to open"));
    }
    const LoadOutcome outcome = found->second;
    m_settledLoads.erase(found);
    if (outcome.error < 0)
        throw MPVError::commandFailed(outcome.text);

    if (const auto d = readDouble(kDuration))
        m_duration = *d;
}

void MPVDecoder::settleLoad(int64_t entryId, LoadOutcome outcome)
{
    // Only an outcome some load waits for is kept; mpv's own entries (and a
    // second report for one entry) find nobody and are dropped.
    const bool unknownEntryWaits = m_pendingEntry == -1 && entryId != -1;
    if (!m_loadWaits.isWaiting(entryId) && !unknownEntryWaits && m_pendingEntry != entryId)
        return;
    if (m_settledLoads.count(entryId) == 0)
        m_settledLoads[entryId] = outcome;
    // A load whose entry id could not be read takes the next outcome.
    if (unknownEntryWaits && m_settledLoads.count(-1) == 0) {
        m_settledLoads[-1] = outcome;
        m_loadWaits.settle(-1);
    }
    while (m_settledLoads.size() > 16)
        m_settledLoads.erase(m_settledLoads.begin());
    m_loadWaits.settle(entryId);
}

QCoro::Task<int> MPVDecoder::commandWithReply(QByteArrayList args)
{
    if (!m_mpv || m_isShuttingDown)
        co_return MPV_ERROR_UNINITIALIZED;
    const uint64_t replyId = ++m_lastReplyId;
    ArgVector argv(args);
    const int sent = mpv_command_async(m_mpv, replyId, argv.data());
    if (sent < 0)
        co_return sent;
    m_commandsInFlight.fetch_add(1);
    QPointer<MPVDecoder> self(this);
    const WaitSet::Outcome waited = co_await m_replyWaits.wait(static_cast<int64_t>(replyId), kReplyTimeout);
    if (!self)
        co_return MPV_ERROR_UNINITIALIZED;
    const auto reply = m_replies.find(replyId);
    if (reply == m_replies.end())
        co_return waited == WaitSet::Outcome::Cancelled ? MPV_ERROR_UNINITIALIZED : MPV_ERROR_GENERIC;
    const int error = reply->second;
    m_replies.erase(reply);
    co_return error;
}

QCoro::Task<> MPVDecoder::seek(double time)
{
    if (!m_mpv)
        co_return;
    // Queued behind the drag's asynchronous seeks and awaited: a synchronous
    // command would run before them, and the last of them would win.
    QPointer<MPVDecoder> self(this);
    // (Built before the co_await: g++ 12 cannot keep a braced list in a coroutine's frame.)
    QByteArrayList args;
    args << kCmdSeek << seekNumber(time) << kArgAbsolute << kArgExact;
    ++m_exactSeeksInFlight;
    co_await commandWithReply(std::move(args));
    if (!self)
        co_return;
    --m_exactSeeksInFlight;
    m_currentTime = heldWithinFile(time);
}

void MPVDecoder::sendSeek(const QByteArrayList& args)
{
    const uint64_t replyId = ++m_lastReplyId;
    ArgVector argv(args);
    if (mpv_command_async(m_mpv, replyId, argv.data()) < 0)
        return;
    m_commandsInFlight.fetch_add(1);
    m_seekReplies.insert(replyId);
}

bool MPVDecoder::seekInFlight() const
{
    return !m_seekReplies.empty() || m_exactSeeksInFlight > 0;
}

double MPVDecoder::heldWithinFile(double time) const
{
    // Right after a seek mpv reports the target it was given, which may lie
    // before the start or past the end.
    if (!(time > 0))
        return 0;
    return m_duration > 0 && time > m_duration ? m_duration : time;
}

void MPVDecoder::handleCommandReply(uint64_t replyId, int error)
{
    if (m_seekReplies.erase(replyId) != 0)
        return;
    // Replies nobody waits for (a late one after a timeout, fire-and-forget
    // commands) are not kept.
    if (!m_replyWaits.isWaiting(static_cast<int64_t>(replyId)))
        return;
    m_replies[replyId] = error;
    m_replyWaits.settle(static_cast<int64_t>(replyId));
}

void MPVDecoder::scrub(double time)
{
    if (!m_mpv)
        return;
    sendSeek({kCmdSeek, seekNumber(time), kArgAbsolute, kArgExact});
    m_currentTime = heldWithinFile(time);
}

void MPVDecoder::seekRelativeFast(double offset)
{
    if (!m_mpv)
        return;
    sendSeek({kCmdSeek, seekNumber(offset), kArgRelative, kArgKeyframes});
    const double sum = m_currentTime + offset;
    double estimate = (sum < m_duration) ? sum : (sum > m_duration ? m_duration : sum);
    if (!(estimate >= 0))
        estimate = 0;
    m_currentTime = estimate;
}

bool MPVDecoder::takeScreenshot(const QString& path)
{
    if (!m_mpv)
        return false;
    return command({kCmdScreenshotToFile, pathArgument(path), kArgVideo}) >= 0;
}

void MPVDecoder::stepForward()
{
    if (m_mpv)
        commandAsync({kCmdFrameStep});
}

void MPVDecoder::stepBackward()
{
    if (m_mpv)
        commandAsync({kCmdFrameBackStep});
}

QCoro::Task<int> MPVDecoder::addSubtitle(QByteArray nativePath, bool select)
{
    QByteArrayList args;
    args << kCmdSubAdd << nativePath;
    if (select)
        args << kArgSelect;
    co_return co_await commandWithReply(std::move(args));
}

void MPVDecoder::removeSubtitle(qint64 id)
{
    if (m_mpv)
        commandAsync({kCmdSubRemove, QByteArray::number(id)});
}

// --- reads ---

std::optional<QString> MPVDecoder::readString(const char* name) const
{
    if (!m_mpv)
        return std::nullopt;
    char* text = mpv_get_property_string(m_mpv, name);
    if (!text)
        return std::nullopt;
    QString out = QString::fromUtf8(text);
    mpv_free(text);
    return out;
}

std::optional<int64_t> MPVDecoder::readInt64(const char* name) const
{
    int64_t value = 0;
    if (!m_mpv || mpv_get_property(m_mpv, name, MPV_FORMAT_INT64, &value) < 0)
        return std::nullopt;
    return value;
}

std::optional<double> MPVDecoder::readDouble(const char* name) const
{
    double value = 0;
    if (!m_mpv || mpv_get_property(m_mpv, name, MPV_FORMAT_DOUBLE, &value) < 0)
        return std::nullopt;
    return value;
}

std::optional<bool> MPVDecoder::readFlag(const char* name) const
{
    int value = 0;
    if (!m_mpv || mpv_get_property(m_mpv, name, MPV_FORMAT_FLAG, &value) < 0)
        return std::nullopt;
    return value != 0;
}

QList<MediaTrack> MPVDecoder::getTrackList() const
{
    QList<MediaTrack> tracks;
    const int64_t count = readInt64(kTrackListCount).value_or(0);
    for (int64_t i = 0; i < count; ++i) {
        const std::string prefix = std::string(kTrackListPrefix) + std::to_string(i);
        auto field = [&prefix](const char* leaf) { return prefix + leaf; };
        const auto typeText = readString(field("/type").c_str());
        if (!typeText)
            continue;
        const auto type = MediaTrack::typeFromRawValue(*typeText);
        if (!type)
            continue;
        MediaTrack t;
        t.type = *type;
        t.id = readInt64(field("/id").c_str()).value_or(0);
        t.isDefault = readFlag(field("/default").c_str()).value_or(false);
        t.isExternal = readFlag(field("/external").c_str()).value_or(false);
        t.title = readString(field("/title").c_str());
        t.lang = readString(field("/lang").c_str());
        t.codec = readString(field("/codec").c_str());
        tracks << t;
    }
    return tracks;
}

std::optional<MediaInfo> MPVDecoder::getMediaInfo() const
{
    if (!m_mpv)
        return std::nullopt;
    MediaInfo info;
    info.filename = readString(kFilename).value_or(QString());
    info.fileSize = readInt64(kFileSize);
    info.container = readString(kFileFormat);
    info.videoCodec = readString(kVideoCodec);
    // Right after loading, the decoded stream's parameters may not be known
    // yet; the demuxer's values of the selected tracks stand in for them.
    auto either = [](std::optional<int64_t> a, std::optional<int64_t> b) { return a ? a : b; };
    info.width = either(readInt64(kWidth), readInt64(kCurrentVideoDemuxWidth));
    info.height = either(readInt64(kHeight), readInt64(kCurrentVideoDemuxHeight));
    info.fps = readDouble(kContainerFps);
    info.videoBitrate = readInt64(kVideoBitrate);
    info.pixelFormat = readString(kVideoParamsPixelformat);
    info.audioCodec = readString(kAudioCodec);
    info.audioChannels = either(readInt64(kAudioParamsChannelCount), readInt64(kCurrentAudioDemuxChannelCount));
    info.audioSampleRate = either(readInt64(kAudioParamsSamplerate), readInt64(kCurrentAudioDemuxSamplerate));
    info.audioBitrate = readInt64(kAudioBitrate);
    return info;
}

// --- event effects on the GUI thread ---

void MPVDecoder::handleStartFile(int64_t entryId)
{
    m_startedEntry = entryId;
    if (m_timesFromEntry && (*m_timesFromEntry == entryId || *m_timesFromEntry == -1))
        m_timesFromEntry.reset();
}

void MPVDecoder::handleFileLoaded(const QList<MediaTrack>& tracks, std::optional<int64_t> aid,
                                  std::optional<int64_t> sid)
{
    m_loadedEntry = m_startedEntry;
    settleLoad(m_startedEntry, {});
    updateTracks(tracks);
    if (!m_mpv)
        return;
    if (aid && trackManager)
        trackManager->setCurrentAudioID(*aid);
    if (sid && trackManager)
        trackManager->setCurrentSubtitleID(*sid);
}

void MPVDecoder::handleEndFile(int reason, int error, int64_t entryId)
{
    m_isPlaying = false;
    if (reason == MPV_END_FILE_REASON_ERROR) {
        const int code = error < 0 ? error : MPV_ERROR_LOADING_FAILED;
        const QString text = QString::fromUtf8(mpv_error_string(code));
        // The load of this file was reported done: its waiter has gone, and
        // the failure is the playback's.
        if (entryId == m_loadedEntry && onPlaybackFailed)
            onPlaybackFailed(text);
        else
            settleLoad(entryId, {code, text});
    } else if (entryId != m_loadedEntry) {
        // Stopped before it ever loaded: a newer "loadfile" replaced it.
        settleLoad(entryId, {MPV_ERROR_LOADING_FAILED, QStringLiteral("loading was interrupted")});
    }
}

void MPVDecoder::updateTracks(const QList<MediaTrack>& tracks)
{
    if (trackManager)
        trackManager->updateTracks(tracks);
}

void MPVDecoder::handlePropertyChange(const PropertyValue& v)
{
    using Handler = void (*)(MPVDecoder*, const PropertyValue&);
    struct Route
    {
        const char* name;
        Handler handler;
    };
    static const Route routes[] = {
        {kPause, [](MPVDecoder* d, const PropertyValue& p) {
             if (p.format == MPV_FORMAT_FLAG && p.hasData)
                 d->m_isPlaying = p.flag == 0;
         }},
        {kTimePos, [](MPVDecoder* d, const PropertyValue& p) {
             // Until mpv has taken the seeks sent, it reports the position
             // it is leaving; the seek's own target stands meanwhile.
             if (p.format == MPV_FORMAT_DOUBLE && p.hasData && !d->m_timesFromEntry && !d->seekInFlight())
                 d->m_currentTime = d->heldWithinFile(p.number);
         }},
        {kDuration, [](MPVDecoder* d, const PropertyValue& p) {
             if (p.format == MPV_FORMAT_DOUBLE && p.hasData && !d->m_timesFromEntry)
                 d->m_duration = p.number;
         }},
        {kEofReached, [](MPVDecoder* d, const PropertyValue& p) {
             // The end of the file being replaced is not the new file's end.
             if (p.format == MPV_FORMAT_FLAG && p.hasData && p.flag != 0 && !d->m_timesFromEntry && d->onPlaybackDidEnd)
                 d->onPlaybackDidEnd();
         }},
        {kVideoParamsPrimaries, [](MPVDecoder* d, const PropertyValue& p) {
             if (d->hdrManager)
                 d->hdrManager->handlePropertyChange(QString::fromLatin1(p.name), p.text);
         }},
        {kVideoParamsGamma, [](MPVDecoder* d, const PropertyValue& p) {
             if (d->hdrManager)
                 d->hdrManager->handlePropertyChange(QString::fromLatin1(p.name), p.text);
         }},
        // mpv reports "no" (no track) in another format than an integer: id 0.
        {kAid, [](MPVDecoder* d, const PropertyValue& p) {
             if (d->trackManager)
                 d->trackManager->setCurrentAudioID(p.format == MPV_FORMAT_INT64 && p.hasData ? p.integer : 0);
         }},
        {kSid, [](MPVDecoder* d, const PropertyValue& p) {
             if (d->trackManager)
                 d->trackManager->setCurrentSubtitleID(p.format == MPV_FORMAT_INT64 && p.hasData ? p.integer : 0);
         }},
    };
    for (const Route& r : routes) {
        if (v.name == r.name) {
            r.handler(this, v);
            return;
        }
    }
}

// --- the event pump on the "mpv events" thread ---

void MPVEventPump::requestDrain()
{
    if (!m_drainQueued.exchange(true))
        QMetaObject::invokeMethod(this, &MPVEventPump::readEvents, Qt::QueuedConnection);
}

void MPVEventPump::readEvents()
{
    m_drainQueued.store(false);
    if (!m_mpv)
        return;
    while (true) {
        mpv_event* event = mpv_wait_event(m_mpv, 0.0);
        if (!event || event->event_id == MPV_EVENT_NONE)
            break;
        handleEvent(*event);
    }
}

void MPVEventPump::post(std::function<void(MPVDecoder*)> effect)
{
    // The decoder is the context object: a call posted to a decoder that is
    // gone is dropped.
    MPVDecoder* decoder = m_decoder;
    QMetaObject::invokeMethod(
        decoder, [decoder, effect = std::move(effect)] { effect(decoder); }, Qt::QueuedConnection);
}

void MPVEventPump::handleEvent(const mpv_event& event)
{
    switch (event.event_id) {
    case MPV_EVENT_START_FILE: {
        const auto* data = static_cast<const mpv_event_start_file*>(event.data);
        const int64_t entry = data ? data->playlist_entry_id : -1;
        post([entry](MPVDecoder* d) { d->handleStartFile(entry); });
        break;
    }
    case MPV_EVENT_END_FILE: {
        const auto* data = static_cast<const mpv_event_end_file*>(event.data);
        const int reason = data ? static_cast<int>(data->reason) : MPV_END_FILE_REASON_EOF;
        const int error = data ? data->error : 0;
        const int64_t entry = data ? data->playlist_entry_id : -1;
        post([reason, error, entry](MPVDecoder* d) { d->handleEndFile(reason, error, entry); });
        break;
    }
    case MPV_EVENT_COMMAND_REPLY:
        m_decoder->m_commandsInFlight.fetch_sub(1);
        if (event.reply_userdata != 0) {
            const uint64_t id = event.reply_userdata;
            const int error = event.error;
            post([id, error](MPVDecoder* d) { d->handleCommandReply(id, error); });
        }
        break;
    case MPV_EVENT_FILE_LOADED: {
        m_decoder->setStreamRotation(m_decoder->readInt64(kCurrentVideoDemuxRotation).value_or(0));
        QList<MediaTrack> tracks = m_decoder->getTrackList();
        const std::optional<int64_t> aid = m_decoder->readInt64(kAid);
        const std::optional<int64_t> sid = m_decoder->readInt64(kSid);
        post([tracks = std::move(tracks), aid, sid](MPVDecoder* d) { d->handleFileLoaded(tracks, aid, sid); });
        break;
    }
    case MPV_EVENT_PROPERTY_CHANGE: {
        const auto* prop = static_cast<const mpv_event_property*>(event.data);
        if (!prop || !prop->name)
            break;
        if (std::strcmp(prop->name, kTrackListCount) == 0) {
            post([tracks = m_decoder->getTrackList()](MPVDecoder* d) { d->updateTracks(tracks); });
            break;
        }
        // The event's memory is valid only until the next wait: copy now.
        MPVDecoder::PropertyValue v;
        v.name = QByteArray(prop->name);
        v.format = prop->format;
        v.hasData = prop->data != nullptr;
        if (v.hasData) {
            switch (prop->format) {
            case MPV_FORMAT_FLAG:
                v.flag = *static_cast<const int*>(prop->data);
                break;
            case MPV_FORMAT_DOUBLE:
                v.number = *static_cast<const double*>(prop->data);
                break;
            case MPV_FORMAT_INT64:
                v.integer = *static_cast<const int64_t*>(prop->data);
                break;
            case MPV_FORMAT_STRING: {
                const char* text = *static_cast<char* const*>(prop->data);
                if (text)
                    v.text = QString::fromUtf8(text);
                break;
            }
            default:
                break;
            }
        }
        post([v = std::move(v)](MPVDecoder* d) { d->handlePropertyChange(v); });
        break;
    }
    default:
        break;
    }
}
