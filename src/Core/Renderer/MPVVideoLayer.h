#pragma once

#include <array>
#include <cstdlib>
#include <atomic>
#include <memory>
#include <mutex>

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QThread>

#include <mpv/render.h>

#include "Core/Renderer/VideoFrameSlots.h"

class MPVDecoder;
class QOffscreenSurface;
class QOpenGLContext;
class QOpenGLFramebufferObject;

// Draws mpv's video into textures on a thread of its own ("mpv GL") with an
// OpenGL context of its own that shares with the application's global share
// context, and publishes each finished texture for a view to show. Rendering
// never waits for the GUI thread or the scene graph, so synchronous mpv
// commands cannot deadlock against Qt's render loop, decoding goes on while
// no window shows the video, and the view can move between windows without
// mpv's render context being recreated.
//
// The application makes one layer for its decoder at start-up and keeps it
// until it quits; views attach to it and go without touching mpv's render
// context, which lives as long as the layer or until the decoder shuts down.
//
// Created and destroyed on the GUI thread; update() and the frame accessors
// are safe from any thread.
class MPVVideoLayer : public QObject
{
    Q_OBJECT

public:
    // How mpv draws its frames: with OpenGL into framebuffers, or on the CPU
    // into memory that is then uploaded into the textures the views show.
    // Automatically, the CPU draws where OpenGL is rasterized on the CPU as
    // well: converting and scaling a frame there costs a fraction of running
    // mpv's shaders. (That renderer gets rotation as a video filter; see
    // MPVDecoder::setVideoRotation.)
    enum class Route { Automatic, OpenGL, Software };
    // The route of layers made from now on (tests draw both ways).
    static void setRoute(Route route);

    // Whether the constructor returns with mpv's render context made, or
    // while the GL thread is still loading the OpenGL driver (which takes
    // a tenth of a second and more with a CPU rasterizer) and the caller
    // finishes the start with `finishStart()`.
    enum class Start { Wait, InBackground };

    // Starts the GL thread, which creates the OpenGL contexts; with
    // Start::Wait it also creates mpv's render context before returning, so
    // that a file can be loaded right after.
    explicit MPVVideoLayer(MPVDecoder* decoder, QObject* parent = nullptr, Start start = Start::Wait);
    // Waits for the GL thread's contexts and creates mpv's render context.
    // GUI thread; once is enough, later calls return at once.
    void finishStart();
    ~MPVVideoLayer() override;

    // The layer that draws this decoder's video, when one exists. GUI thread.
    static MPVVideoLayer* forDecoder(const MPVDecoder* decoder);

    // Whether mpv's render context exists and is drawn by this layer.
    bool hasRenderContext() const { return m_hasRenderContext.load(); }
    // Whether OpenGL is rasterized on the CPU (llvmpipe and its kin): such
    // drivers present a frame as soon as it is drawn, never waiting for the
    // display's refresh.
    bool rastersInSoftware() const { return m_rastersInSoftware.load(); }
    // Whether mpv draws on the CPU (the software route).
    bool rendersInSoftware() const { return m_rendersInSoftware.load(); }

    // Queues one pass on the GL thread. A pass always lets mpv update its
    // render state; it draws when mpv has a frame or when forced.
    void update(bool force);

    // The size in pixels that frames are rendered at; a change forces a redraw.
    void setTargetSize(const QSize& pixels);
    QSize targetSize() const;

    // The finished frames, for the views' render threads to hold while they
    // show them; they outlive the layer while a view still holds one.
    std::shared_ptr<VideoFrameSlots> frames() const { return m_frames; }
    // How many frames have been published so far.
    quint64 frameCount() const { return m_frameCount.load(); }

    // Frees mpv's render context on the GL thread with the context current,
    // blocking until done. The decoder calls it before destroying its handle.
    // When the context cannot be made current there, the render context is
    // left to the end of the process instead (see MPVDecoder::abandonRenderContext).
    // The last frame stays with the views.
    void releaseRenderContext();

Q_SIGNALS:
    // Emitted on the GL thread after a frame was published.
    void frameReady();

private:
    struct UpdateGate;

    void createContextsOnGLThread();
    void initializeOnGLThread(void* x11Display, void* waylandDisplay);
    void renderPass();
    // Draws a frame into `slot`'s texture; its texture id, or 0.
    unsigned int renderWithOpenGL(int slot, const QSize& size);
    unsigned int renderInSoftware(int slot, const QSize& size);
    void releaseOnGLThread();
    void deleteTextures();

    QPointer<MPVDecoder> m_decoder;
    bool m_started = false; // GUI thread
    QThread m_thread;
    QObject* m_glContextObject = nullptr; // lives on m_thread, runs the queued work
    std::unique_ptr<QOffscreenSurface> m_surface;
    std::unique_ptr<QOpenGLContext> m_context; // created, current and destroyed on m_thread
    mpv_render_context* m_renderContext = nullptr; // GL thread only
    std::atomic<bool> m_hasRenderContext{false};
    std::atomic<bool> m_rastersInSoftware{false};
    std::atomic<bool> m_rendersInSoftware{false};
    std::atomic<bool> m_forceDraw{false};
    std::atomic<bool> m_passQueued{false};
    std::shared_ptr<UpdateGate> m_updateGate;

    const std::shared_ptr<VideoFrameSlots> m_frames = std::make_shared<VideoFrameSlots>();
    // The framebuffers of the slots, GL thread only.
    std::array<std::unique_ptr<QOpenGLFramebufferObject>, VideoFrameSlots::kMaximumCount> m_framebuffers;
    // The software route's textures and the memory mpv draws into, GL thread only.
    struct UploadedTexture
    {
        unsigned int id = 0;
        QSize size;
    };
    std::array<UploadedTexture, VideoFrameSlots::kMaximumCount> m_textures;
    struct FreeDeleter
    {
        void operator()(void* p) const { std::free(p); }
    };
    std::unique_ptr<unsigned char, FreeDeleter> m_pixels;
    size_t m_pixelBytes = 0;
    std::atomic<quint64> m_frameCount{0};

    mutable std::mutex m_mutex; // guards what follows
    QSize m_targetSize;
};
