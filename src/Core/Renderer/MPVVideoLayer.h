#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QThread>

#include <mpv/render.h>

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
    // A finished frame: a texture of the shared context and its pixel size.
    struct Frame
    {
        unsigned int texture = 0;
        QSize size;
        quint64 serial = 0;
    };

    // Starts the GL thread and creates mpv's render context there before
    // returning, so that a file can be loaded right after.
    explicit MPVVideoLayer(MPVDecoder* decoder, QObject* parent = nullptr);
    ~MPVVideoLayer() override;

    // The layer that draws this decoder's video, when one exists. GUI thread.
    static MPVVideoLayer* forDecoder(const MPVDecoder* decoder);

    // Whether mpv's render context exists and is drawn by this layer.
    bool hasRenderContext() const { return m_hasRenderContext.load(); }

    // Queues one pass on the GL thread. A pass always lets mpv update its
    // render state; it draws when mpv has a frame or when forced.
    void update(bool force);

    // The size in pixels that frames are rendered at; a change forces a redraw.
    void setTargetSize(const QSize& pixels);
    QSize targetSize() const;

    // The newest published frame, now marked as shown so that it is not
    // drawn into again until a newer one is taken. Render thread of the view.
    std::optional<Frame> takeFrame();
    // How many frames have been published so far.
    quint64 frameCount() const { return m_frameCount.load(); }

    // Frees mpv's render context on the GL thread with the context current,
    // blocking until done. The decoder calls it before destroying its handle.
    void releaseRenderContext();

Q_SIGNALS:
    // Emitted on the GL thread after a frame was published.
    void frameReady();

private:
    struct Slot
    {
        std::unique_ptr<QOpenGLFramebufferObject> fbo;
    };
    struct UpdateGate;

    void initializeOnGLThread(void* x11Display, void* waylandDisplay);
    void renderPass();
    void releaseOnGLThread();
    int freeSlotIndex() const;

    QPointer<MPVDecoder> m_decoder;
    QThread m_thread;
    QObject* m_glContextObject = nullptr; // lives on m_thread, runs the queued work
    std::unique_ptr<QOffscreenSurface> m_surface;
    std::unique_ptr<QOpenGLContext> m_context; // created, current and destroyed on m_thread
    mpv_render_context* m_renderContext = nullptr; // GL thread only
    std::atomic<bool> m_hasRenderContext{false};
    std::atomic<bool> m_forceDraw{false};
    std::shared_ptr<UpdateGate> m_updateGate;

    mutable std::mutex m_mutex; // guards what follows
    QSize m_targetSize;
    std::array<Slot, 3> m_slots;
    std::array<QSize, 3> m_slotSizes;
    std::array<unsigned int, 3> m_slotTextures{};
    int m_publishedSlot = -1;
    int m_shownSlot = -1;
    quint64 m_serial = 0;
    std::atomic<quint64> m_frameCount{0};
};
