#include "Core/Renderer/VideoFrameSlots.h"

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>

namespace {

// Longer than any window takes to draw a frame; only a fence that never
// signals (its context lost) waits this long, and the slot is drawn into then.
constexpr GLuint64 kFenceTimeoutNs = 1'000'000'000;

// The current context's functions when it has fences, else null.
QOpenGLExtraFunctions* fenceFunctions()
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context)
        return nullptr;
    const QSurfaceFormat format = context->format();
    const bool fences = context->isOpenGLES() ? format.majorVersion() >= 3
                                              : format.version() >= qMakePair(3, 2) || context->hasExtension("GL_ARB_sync");
    return fences ? context->extraFunctions() : nullptr;
}

} // namespace

VideoFrameSlots::~VideoFrameSlots()
{
    // Fences belong to the share group: any of its contexts may delete them.
    QOpenGLExtraFunctions* gl = fenceFunctions();
    if (!gl)
        return; // at exit without a context; they go with the process
    for (Slot& slot : m_slots) {
        for (void* fence : slot.releaseFences)
            gl->glDeleteSync(static_cast<GLsync>(fence));
    }
}

int VideoFrameSlots::takeFreeSlot()
{
    int index = -1;
    std::vector<void*> fences;
    {
        std::lock_guard lock(m_mutex);
        for (int i = 0; i < int(m_slots.size()); ++i) {
            if (i != m_published && m_slots[size_t(i)].viewers == 0) {
                index = i;
                break;
            }
        }
        if (index < 0 && int(m_slots.size()) < kMaximumCount) {
            m_slots.emplace_back();
            index = int(m_slots.size()) - 1;
        }
        if (index < 0)
            return -1;
        fences.swap(m_slots[size_t(index)].releaseFences);
    }
    if (fences.empty())
        return index;
    if (QOpenGLExtraFunctions* gl = fenceFunctions()) {
        for (void* fence : fences) {
            gl->glClientWaitSync(static_cast<GLsync>(fence), 0, kFenceTimeoutNs);
            gl->glDeleteSync(static_cast<GLsync>(fence));
        }
    }
    return index;
}

void VideoFrameSlots::publish(int slot, unsigned int texture, const QSize& size)
{
    if (QOpenGLExtraFunctions* gl = fenceFunctions()) {
        const GLsync drawn = gl->glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        gl->glClientWaitSync(drawn, GL_SYNC_FLUSH_COMMANDS_BIT, kFenceTimeoutNs);
        gl->glDeleteSync(drawn);
    } else if (QOpenGLContext* context = QOpenGLContext::currentContext()) {
        context->functions()->glFinish();
    }
    std::lock_guard lock(m_mutex);
    m_published = slot;
    m_newest = Frame{texture, size, m_newest.serial + 1, slot};
}

void VideoFrameSlots::withdraw()
{
    std::lock_guard lock(m_mutex);
    m_published = -1;
}

std::optional<VideoFrameSlots::Frame> VideoFrameSlots::acquireNewerThan(quint64 shownSerial)
{
    std::lock_guard lock(m_mutex);
    if (m_published < 0 || m_newest.serial == shownSerial)
        return std::nullopt;
    ++m_slots[size_t(m_published)].viewers;
    return m_newest;
}

void VideoFrameSlots::release(const Frame& frame)
{
    void* fence = nullptr;
    if (QOpenGLExtraFunctions* gl = fenceFunctions()) {
        fence = gl->glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        // Another context waits for it: it must reach the GPU without that context's help.
        gl->glFlush();
    } else if (QOpenGLContext* context = QOpenGLContext::currentContext()) {
        context->functions()->glFinish(); // no fences: wait for the sampling here
    }
    std::lock_guard lock(m_mutex);
    if (frame.slot < 0 || frame.slot >= int(m_slots.size()) || m_slots[size_t(frame.slot)].viewers == 0) {
        if (fence)
            fenceFunctions()->glDeleteSync(static_cast<GLsync>(fence));
        return;
    }
    Slot& slot = m_slots[size_t(frame.slot)];
    --slot.viewers;
    if (fence)
        slot.releaseFences.push_back(fence);
}

int VideoFrameSlots::heldCount() const
{
    std::lock_guard lock(m_mutex);
    int held = 0;
    for (const Slot& slot : m_slots)
        held += slot.viewers;
    return held;
}
