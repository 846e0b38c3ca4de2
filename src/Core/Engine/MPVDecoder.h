#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QDeadlineTimer>
#include <QThread>

#include <mpv/client.h>
#include <mpv/render.h>
#include <mpv/render_gl.h>

#include <qcoro/qcorotask.h>

#include "Core/Engine/MPVError.h"
#include "Core/Engine/WaitSet.h"
#include "Core/Model/MediaInfo.h"
#include "Features/Track/MediaTrack.h"

class HDRManager;
class TrackManager;
class MPVEventPump;

// One libmpv client handle and, once the video layer asks for it, one OpenGL
// render context. Lives on the GUI thread; libmpv's events are drained on the
// "mpv events" thread and their effects republished here.
class MPVDecoder : public QObject
{
    Q_OBJECT

public:
    using GetProcAddress = void* (*)(void* ctx, const char* name);

    explicit MPVDecoder(QObject* parent = nullptr);

    // Options set after the player's own ones by every decoder created from now on.
    // Headless tests use it for "vo=null", "ao=null".
    using OptionList = QList<QPair<QByteArray, QByteArray>>;
    static void setOptionOverrides(const OptionList& options);
    ~MPVDecoder() override;

    mpv_handle* mpv() const { return m_mpv; }
    mpv_render_context* renderContext() const { return m_renderContext.load(); }

    // State that events keep up to date (written on the GUI thread only).
    bool isPlaying() const { return m_isPlaying; }
    double currentTime() const { return m_currentTime; }
    double duration() const { return m_duration; }
    double audioDelay() const { return m_audioDelay; }
    void setAudioDelay(double seconds)
    {
        if (seconds == m_audioDelay)
            return;
        m_audioDelay = seconds;
        Q_EMIT audioDelayChanged();
    }

    // Write-through fields: storing sends the matching mpv property.
    float volume() const { return m_volume; }
    void setVolume(float volume);
    float rate() const { return m_rate; }
    void setRate(float rate);
    bool isMuted() const { return m_isMuted; }
    void setMuted(bool muted);

    QPointer<HDRManager> hdrManager;
    QPointer<TrackManager> trackManager;
    std::function<void()> onPlaybackDidEnd;
    // A file that had loaded could not be played on (its audio or video
    // output failed, its data broke off): mpv's text of the error.
    std::function<void(const QString& reason)> onPlaybackFailed;

    // Called on a thread of libmpv's whenever mpv has a frame or needs a redraw.
    void setOnRenderUpdate(std::function<void()> callback);

    // Runs on the thread that owns the current OpenGL context, with it current.
    // The display handles let "hwdec=auto" reach VA-API; either may be null.
    void initRenderContext(GetProcAddress getProcAddress, void* x11Display = nullptr, void* waylandDisplay = nullptr);
    // A render context that draws into memory on the CPU (mpv's software
    // renderer), for where OpenGL itself is rasterized on the CPU: there
    // scaling and converting the frame on the CPU costs a fraction of running
    // mpv's shaders. Runs on the thread that renders.
    void initSoftwareRenderContext();
    // Frees the render context; on the same thread, with the same context current.
    void freeRenderContext();
    // Forgets the render context without freeing it, for when its OpenGL
    // context can no longer be made current: freeing it anywhere else would
    // touch GL objects of no current context. libmpv wants the render context
    // freed before the handle is destroyed, so shutdown then leaves the handle
    // too; both go with the process. Any thread.
    void abandonRenderContext();
    // Teardown calls this to have the render context freed on its own thread
    // before the handle is destroyed; without one it is freed on the calling
    // thread. A releaser that could not free it leaves it abandoned.
    void setRenderContextReleaser(std::function<void()> releaser);

    // Commands (each does nothing without a handle unless said otherwise).
    // The path as the file system's bytes. Throws MPVError.
    QCoro::Task<> load(QByteArray nativePath);
    QCoro::Task<> seek(double time);
    // Sends the command asynchronously and resumes once with mpv's reply: 0 on
    // success, an mpv error code otherwise (also when no reply comes in time
    // or the decoder shuts down).
    QCoro::Task<int> commandWithReply(QByteArrayList args);
    void scrub(double time);
    void seekRelativeFast(double offset);
    bool takeScreenshot(const QString& path);
    void stepForward();
    void stepBackward();
    // The path as the file system's bytes; resumes with mpv's reply, 0 when
    // mpv read the file and added its tracks.
    QCoro::Task<int> addSubtitle(QByteArray nativePath, bool select);
    void removeSubtitle(qint64 id);

    // Property writes; each is sent without waiting for mpv's core.
    void setMPVFlag(const char* name, bool value);
    void setMPVDouble(const char* name, double value);
    void setMPVInt64(const char* name, qint64 value);
    void setMPVString(const char* name, const QString& value);

    // The clockwise rotation (0...359) and the video filter chain (mpv's "vf"
    // syntax, empty for none) the picture is shown with. mpv's renderers
    // rotate by themselves, except the software one of libmpv 0.35: it crops
    // the unrotated frame with the rotated rectangle and aborts. With that
    // renderer, quarter turns become a transpose at the head of the chain
    // together with the file's own turn, and "video-rotate" stays "no"
    // (frames are then rotated before anything reads them, screenshots
    // included). Any thread.
    void setVideoRotation(int degrees);
    void setVideoFilters(const QString& chain);
    // The turn the file's video track asks for (its display matrix), which
    // mpv's renderers add to "video-rotate" by themselves. Any thread.
    void setStreamRotation(int degrees);
    // The "vf" value for a chain shown with a rotation that filters apply.
    static QString rotatedFilterChain(int degrees, const QString& chain);

    QList<MediaTrack> getTrackList() const;
    std::optional<MediaInfo> getMediaInfo() const;

    // Ends the event thread, stops playback and lets the video output close,
    // frees the render context and destroys the handle; once. Returns when done.
    void shutdown();
    // Begins the same shutdown and returns at once: from here on the decoder
    // has no handle, and the handle is closed on a thread of its own ("mpv
    // teardown") while the caller takes the rest of the application down.
    // The render context's releaser runs on that thread. GUI thread.
    void beginShutdown();
    // A shutdown began: every wait for mpv fails from here on, and a wait it
    // ended is no failure to tell.
    bool isShuttingDown() const { return m_isShuttingDown; }
    // Blocks until a shutdown that began is over; returns at once when none
    // began. Whatever the releaser needs must live until then.
    void waitForShutdown();
    // The same wait, given up when the deadline passes: false when mpv's
    // core is still closing then (it can be busy for many seconds, reading a
    // large subtitle). The teardown then goes on, and whatever the releaser
    // needs must still live; only the end of the process may stop it.
    bool waitForShutdown(QDeadlineTimer deadline);

    // How long load() waits for mpv to open or reject a file; a load that
    // gives up stops mpv's opening of it.
    static constexpr std::chrono::milliseconds kLoadTimeout{20000};
    void setLoadTimeout(std::chrono::milliseconds timeout) { m_loadTimeout = timeout; }
    // How long commandWithReply() waits for mpv's reply.
    static constexpr std::chrono::milliseconds kReplyTimeout{10000};
    // How long shutdown waits for the video output to close.
    static constexpr std::chrono::milliseconds kVideoOutputCloseTimeout{1000};
    // How long shutdown waits for the asynchronous commands still running.
    static constexpr std::chrono::milliseconds kCommandDrainTimeout{10000};

Q_SIGNALS:
    // The render context exists: files can be loaded and shown (sent from the
    // thread that created it).
    void renderContextReady();
    void audioDelayChanged();

private:
    friend class MPVEventPump;

    void createRenderContext(mpv_render_param* params);

    struct PropertyValue
    {
        QByteArray name;
        mpv_format format = MPV_FORMAT_NONE;
        bool hasData = false;
        int flag = 0;
        double number = 0;
        int64_t integer = 0;
        std::optional<QString> text;
    };
    struct LoadOutcome
    {
        int error = 0;
        QString text;
    };

    void setupMPV();
    // The teardown's part that needs neither the GUI thread nor the events:
    // on the "mpv teardown" thread.
    void closeHandle(mpv_handle* handle);
    void closeVideoOutput(mpv_handle* handle);
    void awaitCommandReplies(mpv_handle* handle);
    // mpv_wait_event() for the teardown, which counts the replies it takes.
    const mpv_event* waitEvent(mpv_handle* handle, std::chrono::steady_clock::time_point deadline);
    void checkError(int status) const;
    void setProperty(const char* name, mpv_format format, void* value);
    int command(const QByteArrayList& args) const;
    void commandAsync(const QByteArrayList& args);
    // A seek sent without waiting, whose reply is counted.
    void sendSeek(const QByteArrayList& args);
    bool seekInFlight() const;

    // Event effects, on the GUI thread. What an effect needs to read of mpv
    // is read by the events thread, which can wait for it: right after a file
    // loads, mpv's core opens the decoders and the audio output, and answers
    // reads only when that is done.
    void handleStartFile(int64_t entryId);
    void handleCommandReply(uint64_t replyId, int error);
    void handleFileLoaded(const QList<MediaTrack>& tracks, std::optional<int64_t> aid, std::optional<int64_t> sid);
    void handleEndFile(int reason, int error, int64_t entryId);
    void handlePropertyChange(const PropertyValue& value);
    void updateTracks(const QList<MediaTrack>& tracks);
    void settleLoad(int64_t entryId, LoadOutcome outcome);

    // The position held within 0...duration (above 0 only while the duration is unknown).
    double heldWithinFile(double time) const;

    std::optional<QString> readString(const char* name) const;
    std::optional<int64_t> readInt64(const char* name) const;
    std::optional<double> readDouble(const char* name) const;
    std::optional<bool> readFlag(const char* name) const;

    static void wakeup(void* ctx);
    static void renderUpdate(void* ctx);

    mpv_handle* m_mpv = nullptr;
    std::atomic<mpv_render_context*> m_renderContext{nullptr};
    bool m_isPlaying = false;
    double m_currentTime = 0;
    double m_duration = 0;
    double m_audioDelay = 0;
    float m_volume = 1.0f;
    float m_rate = 1.0f;
    bool m_isMuted = false;
    bool m_isShuttingDown = false;
    std::chrono::milliseconds m_loadTimeout = kLoadTimeout;
    std::atomic<bool> m_renderContextAbandoned{false};

    // Writes the rotation, the chain or both; both synchronously where the
    // render context is still to be made, so that mpv has them before it draws.
    enum class Writes { Rotation, Filters, BothAndWait };
    void applyRotationAndFilters(Writes writes);
    std::mutex m_videoFiltersMutex;
    int m_videoRotation = 0;
    int m_streamRotation = 0;
    QString m_videoFilters;
    bool m_filtersRotate = false;
    // Asynchronous commands sent whose reply has not been read yet.
    std::atomic<int> m_commandsInFlight{0};

    std::mutex m_renderUpdateMutex;
    std::shared_ptr<std::function<void()>> m_onRenderUpdate;
    std::function<void()> m_renderContextReleaser;

    QThread m_eventThread;
    std::unique_ptr<QThread> m_teardownThread;
    MPVEventPump* m_pump = nullptr; // lives on m_eventThread, deleted when it finishes

    int64_t m_startedEntry = -1; // playlist entry of the last START_FILE
    int64_t m_loadedEntry = -1;  // playlist entry of the last FILE_LOADED
    uint64_t m_lastReplyId = 0;
    std::map<uint64_t, int> m_replies; // replies of commands still awaited
    std::set<uint64_t> m_seekReplies;  // seeks sent without waiting, not yet taken by mpv
    int m_exactSeeksInFlight = 0;
    WaitSet m_replyWaits;              // by reply id
    WaitSet m_loadWaits;               // by playlist entry
    std::optional<int64_t> m_pendingEntry; // the entry the newest load() waits for
    std::optional<int64_t> m_timesFromEntry; // times and ends are ignored until this entry starts
    std::map<int64_t, LoadOutcome> m_settledLoads;
};

// Drains libmpv's event queue on the "mpv events" thread and posts each
// effect to the decoder on the GUI thread.
class MPVEventPump : public QObject
{
    Q_OBJECT
public:
    MPVEventPump(mpv_handle* mpv, MPVDecoder* decoder) : m_mpv(mpv), m_decoder(decoder) {}

    void requestDrain();
    void readEvents();

private:
    void handleEvent(const mpv_event& event);
    void post(std::function<void(MPVDecoder*)> effect);

    mpv_handle* m_mpv;
    MPVDecoder* m_decoder;
    std::atomic<bool> m_drainQueued{false};
};
