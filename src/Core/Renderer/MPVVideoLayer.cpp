#include "Core/Renderer/MPVVideoLayer.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFunctions>

#include <mpv/render_gl.h>

#include "Core/Engine/MPVDecoder.h"
#include "Core/Renderer/ShareContext.h"
#include "Platform/Log.h"
#include "Platform/WindowSystem.h"

#ifndef GL_TEXTURE_SWIZZLE_A
#define GL_TEXTURE_SWIZZLE_A 0x8E45
#endif

namespace {

constexpr const char* kTag = "MPVVideoLayer";

// mpv must consume every frame to keep its clock going, also while no view
// has told us a size yet.
constexpr QSize kFallbackSize{2, 2};

void* getProcAddress(void*, const char* name)
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context || !name)
        return nullptr;
    return reinterpret_cast<void*>(context->getProcAddress(QByteArray(name)));
}

// Mesa's CPU rasterizers name themselves in the renderer string.
bool isSoftwareRenderer(const QByteArray& renderer)
{
    for (const char* name : {"llvmpipe", "softpipe", "swrast", "SWR", "Software Rasterizer"}) {
        if (renderer.contains(name))
            return true;
    }
    return false;
}

MPVVideoLayer::Route& routeOfNewLayers()
{
    static MPVVideoLayer::Route route = MPVVideoLayer::Route::Automatic;
    return route;
}

// mpv's software renderer is fastest with lines and memory aligned to 64 bytes.
constexpr size_t kPixelAlignment = 64;

size_t alignedStride(int width)
{
    return (size_t(width) * 4 + kPixelAlignment - 1) / kPixelAlignment * kPixelAlignment;
}

// Every layer that exists, for views to find the one of their decoder. GUI thread.
QList<MPVVideoLayer*>& layers()
{
    static QList<MPVVideoLayer*> list;
    return list;
}

} // namespace

// The render-update callback runs on a thread of libmpv's and may still be
// on its way while the layer goes away; the gate lets it find out.
struct MPVVideoLayer::UpdateGate
{
    std::mutex mutex;
    MPVVideoLayer* layer = nullptr;
};

void MPVVideoLayer::setRoute(Route route)
{
    routeOfNewLayers() = route;
}

MPVVideoLayer::MPVVideoLayer(MPVDecoder* decoder, QObject* parent, Start start)
    : QObject(parent), m_decoder(decoder), m_updateGate(std::make_shared<UpdateGate>())
{
    m_updateGate->layer = this;
    m_thread.setObjectName(QStringLiteral("mpv GL"));
    m_glContextObject = new QObject;
    m_glContextObject->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_glContextObject, &QObject::deleteLater);
    m_thread.start(QThread::HighPriority);

    if (!decoder || !decoder->mpv()) {
        Log::line(kTag, "no mpv handle to render");
        m_started = true;
        return;
    }
    if (decoder->renderContext()) {
        Log::line(kTag, "the decoder already has a render context");
        m_started = true;
        return;
    }
    // The first OpenGL context of the process loads the driver: on the GL
    // thread, while the GUI thread goes on with the views.
    QMetaObject::invokeMethod(m_glContextObject, [this] { createContextsOnGLThread(); }, Qt::QueuedConnection);
    if (start == Start::Wait)
        finishStart();
}

void MPVVideoLayer::finishStart()
{
    if (m_started)
        return;
    m_started = true;
    // Queued work runs in order: this waits for the contexts.
    QMetaObject::invokeMethod(m_glContextObject, [] {}, Qt::BlockingQueuedConnection);
    // No context, or the decoder went while the driver loaded.
    if (!m_context || !m_decoder)
        return;
    // An offscreen surface belongs to the GUI thread.
    m_surface = std::make_unique<QOffscreenSurface>();
    m_surface->setFormat(m_context->format());
    m_surface->create();
    const WindowSystem::NativeDisplays displays = WindowSystem::nativeDisplays();
    QMetaObject::invokeMethod(
        m_glContextObject, [this, displays] { initializeOnGLThread(displays.x11, displays.wayland); },
        Qt::BlockingQueuedConnection);
    if (!m_hasRenderContext.load())
        return;

    layers().append(this);
    m_decoder->setRenderContextReleaser([this] { releaseRenderContext(); });
    std::weak_ptr<UpdateGate> gate = m_updateGate;
    m_decoder->setOnRenderUpdate([gate] {
        if (auto g = gate.lock()) {
            std::lock_guard lock(g->mutex);
            if (g->layer)
                g->layer->update(false);
        }
    });
}

MPVVideoLayer::~MPVVideoLayer()
{
    // A shutdown of the decoder under way still has this layer draw until
    // mpv's video output is closed, and then free the render context.
    if (m_decoder)
        m_decoder->waitForShutdown();
    layers().removeOne(this);
    {
        std::lock_guard lock(m_updateGate->mutex);
        m_updateGate->layer = nullptr;
    }
    const bool owned = m_hasRenderContext.load();
    releaseRenderContext();
    if (m_decoder && owned) {
        m_decoder->setOnRenderUpdate(nullptr);
        m_decoder->setRenderContextReleaser(nullptr);
    }
    // Views that still hold a frame keep it; no newer one is handed out.
    m_frames->withdraw();
    QMetaObject::invokeMethod(
        m_glContextObject,
        [this] {
            if (m_context && m_surface && m_context->makeCurrent(m_surface.get())) {
                for (auto& framebuffer : m_framebuffers)
                    framebuffer.reset();
                deleteTextures();
                m_context->doneCurrent();
            } else {
                // Deleting them would call OpenGL without a current context.
                for (auto& framebuffer : m_framebuffers)
                    (void)framebuffer.release();
            }
            m_context.reset();
        },
        Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
    m_surface.reset();
}

MPVVideoLayer* MPVVideoLayer::forDecoder(const MPVDecoder* decoder)
{
    if (!decoder)
        return nullptr;
    for (MPVVideoLayer* layer : std::as_const(layers())) {
        if (layer->m_decoder.data() == decoder)
            return layer;
    }
    return nullptr;
}

void MPVVideoLayer::createContextsOnGLThread()
{
    ShareContext::ensure();
    QOpenGLContext* share = QOpenGLContext::globalShareContext();
    m_context = std::make_unique<QOpenGLContext>();
    m_context->setFormat(share ? share->format() : QSurfaceFormat::defaultFormat());
    m_context->setShareContext(share);
    if (!m_context->create()) {
        Log::line(kTag, "could not create an OpenGL context");
        m_context.reset();
    }
}

void MPVVideoLayer::initializeOnGLThread(void* x11Display, void* waylandDisplay)
{
    if (!m_context->makeCurrent(m_surface.get())) {
        Log::line(kTag, "could not make the OpenGL context current");
        return;
    }
    const auto* renderer = reinterpret_cast<const char*>(m_context->functions()->glGetString(GL_RENDERER));
    m_rastersInSoftware.store(renderer && isSoftwareRenderer(QByteArray(renderer)));
    const Route route = routeOfNewLayers();
    const bool software = route == Route::Software || (route == Route::Automatic && m_rastersInSoftware.load());
    MPVDecoder* decoder = m_decoder.data();
    if (software)
        decoder->initSoftwareRenderContext();
    else
        decoder->initRenderContext(&getProcAddress, x11Display, waylandDisplay);
    m_rendersInSoftware.store(software && decoder->renderContext());
    Log::line(kTag, software ? "mpv draws on the CPU" : "mpv draws with OpenGL");
    m_renderContext = decoder->renderContext();
    m_hasRenderContext.store(m_renderContext != nullptr);
}

void MPVVideoLayer::update(bool force)
{
    if (force)
        m_forceDraw.store(true);
    // One queued pass serves every request made before it starts.
    if (!m_passQueued.exchange(true))
        QMetaObject::invokeMethod(m_glContextObject, [this] { renderPass(); }, Qt::QueuedConnection);
}

void MPVVideoLayer::setTargetSize(const QSize& pixels)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_targetSize == pixels)
            return;
        m_targetSize = pixels;
    }
    update(true);
}

QSize MPVVideoLayer::targetSize() const
{
    std::lock_guard lock(m_mutex);
    return m_targetSize;
}

void MPVVideoLayer::renderPass()
{
    m_passQueued.store(false);
    if (!m_renderContext || !m_context || !m_context->makeCurrent(m_surface.get()))
        return;
    // mpv's advanced control wants this after every update callback; it also
    // runs work mpv queued for this thread (screenshots among it).
    const uint64_t flags = mpv_render_context_update(m_renderContext);
    const bool frameDue = (flags & MPV_RENDER_UPDATE_FRAME) != 0;
    if (!frameDue && !m_forceDraw.load())
        return;
    m_forceDraw.store(false);

    const QSize size = [this] {
        std::lock_guard lock(m_mutex);
        return m_targetSize.isEmpty() ? kFallbackSize : m_targetSize;
    }();
    // A slot that no view shows any more, once their sampling is over.
    const int index = m_frames->takeFreeSlot();
    if (index < 0)
        return;
    const unsigned int texture = m_rendersInSoftware.load() ? renderInSoftware(index, size) : renderWithOpenGL(index, size);
    if (!texture)
        return;
    m_frames->publish(index, texture, size);
    mpv_render_context_report_swap(m_renderContext);
    m_frameCount.fetch_add(1);
    Q_EMIT frameReady();
}

unsigned int MPVVideoLayer::renderWithOpenGL(int slot, const QSize& size)
{
    std::unique_ptr<QOpenGLFramebufferObject>& framebuffer = m_framebuffers[size_t(slot)];
    if (!framebuffer || framebuffer->size() != size) {
        framebuffer = std::make_unique<QOpenGLFramebufferObject>(size, QOpenGLFramebufferObject::NoAttachment,
                                                                 GL_TEXTURE_2D, GL_RGBA8);
    }

    // Not flipped: the scene graph's OpenGL backend samples a texture with
    // OpenGL's origin at the bottom, as mpv draws into a framebuffer object.
    mpv_opengl_fbo target{static_cast<int>(framebuffer->handle()), size.width(), size.height(), 0};
    int flipY = 0;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_OPENGL_FBO, &target},
        {MPV_RENDER_PARAM_FLIP_Y, &flipY},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    mpv_render_context_render(m_renderContext, params);
    return framebuffer->texture();
}

unsigned int MPVVideoLayer::renderInSoftware(int slot, const QSize& size)
{
    const size_t stride = alignedStride(size.width());
    const size_t bytes = stride * size_t(size.height());
    if (!m_pixels || m_pixelBytes != bytes) {
        m_pixels.reset(static_cast<unsigned char*>(std::aligned_alloc(kPixelAlignment, bytes)));
        m_pixelBytes = m_pixels ? bytes : 0;
        if (!m_pixels)
            return 0;
    }
    int surfaceSize[2] = {size.width(), size.height()};
    size_t surfaceStride = stride;
    static char pixelFormat[] = "rgb0";
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_SW_SIZE, surfaceSize},
        {MPV_RENDER_PARAM_SW_FORMAT, pixelFormat},
        {MPV_RENDER_PARAM_SW_STRIDE, &surfaceStride},
        {MPV_RENDER_PARAM_SW_POINTER, m_pixels.get()},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    if (mpv_render_context_render(m_renderContext, params) < 0)
        return 0;

    // Rows from the top, as the scene graph samples a texture uploaded from
    // memory; the fourth byte of each pixel is undefined, so alpha reads 1.
    QOpenGLExtraFunctions* gl = m_context->extraFunctions();
    UploadedTexture& texture = m_textures[size_t(slot)];
    if (!texture.id) {
        gl->glGenTextures(1, &texture.id);
        gl->glBindTexture(GL_TEXTURE_2D, texture.id);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
    } else {
        gl->glBindTexture(GL_TEXTURE_2D, texture.id);
    }
    gl->glPixelStorei(GL_UNPACK_ROW_LENGTH, int(stride / 4));
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    if (texture.size != size) {
        gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.width(), size.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         m_pixels.get());
        texture.size = size;
    } else {
        gl->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, size.width(), size.height(), GL_RGBA, GL_UNSIGNED_BYTE,
                            m_pixels.get());
    }
    gl->glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gl->glBindTexture(GL_TEXTURE_2D, 0);
    return texture.id;
}

void MPVVideoLayer::deleteTextures()
{
    QOpenGLFunctions* gl = m_context->functions();
    for (UploadedTexture& texture : m_textures) {
        if (texture.id)
            gl->glDeleteTextures(1, &texture.id);
        texture = {};
    }
}

void MPVVideoLayer::releaseRenderContext()
{
    if (!m_thread.isRunning())
        return;
    if (QThread::currentThread() == &m_thread) {
        releaseOnGLThread();
        return;
    }
    QMetaObject::invokeMethod(m_glContextObject, [this] { releaseOnGLThread(); }, Qt::BlockingQueuedConnection);
}

void MPVVideoLayer::releaseOnGLThread()
{
    if (!m_renderContext)
        return;
    MPVDecoder* decoder = m_decoder.data();
    if (!m_context || !m_context->makeCurrent(m_surface.get())) {
        // Freeing it here or on any other thread would touch GL objects of no
        // current context: it is left to the end of the process.
        Log::line(kTag, "could not make the OpenGL context current to free the render context");
        if (decoder)
            decoder->abandonRenderContext();
    } else if (decoder) {
        // The decoder is alive: it calls us from its own shutdown, or we are
        // destroyed while it exists (the GUI thread waits for this either way).
        decoder->freeRenderContext();
    }
    m_renderContext = nullptr;
    m_hasRenderContext.store(false);
}
