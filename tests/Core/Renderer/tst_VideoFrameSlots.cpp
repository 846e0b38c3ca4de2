#include <memory>

#include <QFile>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>
#include <QtTest>

#include <qcoro/qcorotask.h>

#include "Core/Engine/MPVDecoder.h"
#include "Core/Engine/MPVNames.h"
#include "Core/Engine/PlaybackEngine.h"
#include "Core/Renderer/MPVVideoLayer.h"
#include "Core/Renderer/ShareContext.h"
#include "Core/Renderer/VideoFrameSlots.h"
#include "TestBars.h"

using namespace testsupport;

// The rule that keeps a frame's texture from being drawn into while a scene
// graph may still sample it, with real OpenGL contexts of the share group.
class TestVideoFrameSlots : public QObject
{
    Q_OBJECT

private:
    // Two contexts of the application's share group on this thread: one
    // stands for a window's render thread, one for the layer's GL thread.
    QOffscreenSurface surface;
    QOpenGLContext viewContext;
    QOpenGLContext layerContext;

    void makeCurrent(QOpenGLContext& context) { QVERIFY(context.makeCurrent(&surface)); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(ShareContext::ensure());
        surface.setFormat(QOpenGLContext::globalShareContext()->format());
        surface.create();
        for (QOpenGLContext* context : {&viewContext, &layerContext}) {
            context->setShareContext(QOpenGLContext::globalShareContext());
            context->setFormat(surface.format());
            QVERIFY(context->create());
        }
    }

    void neitherTheNewestNorAHeldFrameIsDrawnInto()
    {
        VideoFrameSlots pool;
        makeCurrent(layerContext);
        const int first = pool.takeFreeSlot();
        pool.publish(first, 11, QSize(64, 36));
        // The newest frame is never the one drawn next.
        QVERIFY(pool.takeFreeSlot() != first);

        makeCurrent(viewContext);
        const auto held = pool.acquireNewerThan(0);
        QVERIFY(held);
        QCOMPARE(held->slot, first);
        QCOMPARE(held->texture, 11u);
        QVERIFY(!pool.acquireNewerThan(held->serial)); // nothing newer yet

        makeCurrent(layerContext);
        const int second = pool.takeFreeSlot();
        QVERIFY(second != first);
        pool.publish(second, 12, QSize(64, 36));
        // Newer frames come and go; the held one stays untouched.
        for (int i = 0; i < 3; ++i) {
            const int next = pool.takeFreeSlot();
            QVERIFY(next != first);
            pool.publish(next, 20 + i, QSize(64, 36));
        }

        makeCurrent(viewContext);
        pool.release(*held);
        QCOMPARE(pool.heldCount(), 0);
        makeCurrent(layerContext);
        QCOMPARE(pool.takeFreeSlot(), first);
    }

    void eachViewHoldsItsOwnFrameAndTheSlotsGrowForIt()
    {
        VideoFrameSlots pool;
        makeCurrent(viewContext);
        std::vector<VideoFrameSlots::Frame> held;
        // Every view holds a different frame, as windows synchronised at different moments do.
        for (int view = 0; view < VideoFrameSlots::kMaximumCount; ++view) {
            makeCurrent(layerContext);
            const int slot = pool.takeFreeSlot();
            QVERIFY2(slot >= 0, "no slot although one is free");
            pool.publish(slot, 100 + view, QSize(32, 18));
            makeCurrent(viewContext);
            const auto frame = pool.acquireNewerThan(held.empty() ? 0 : held.back().serial);
            QVERIFY(frame);
            for (const auto& other : held)
                QVERIFY(other.slot != frame->slot);
            held.push_back(*frame);
        }
        QCOMPARE(pool.heldCount(), VideoFrameSlots::kMaximumCount);
        makeCurrent(layerContext);
        // Every slot is shown somewhere: nothing may be drawn now.
        QCOMPARE(pool.takeFreeSlot(), -1);

        makeCurrent(viewContext);
        pool.release(held.front());
        makeCurrent(layerContext);
        QCOMPARE(pool.takeFreeSlot(), held.front().slot);
        makeCurrent(viewContext);
        for (size_t i = 1; i < held.size(); ++i)
            pool.release(held[i]);
        QCOMPARE(pool.heldCount(), 0);
    }

    void aReleasedSlotIsDrawnIntoOnlyAfterTheViewersWorkWithItFinished()
    {
        VideoFrameSlots pool;
        makeCurrent(layerContext);
        const int slot = pool.takeFreeSlot();
        QOpenGLFramebufferObject source(QSize(512, 512), QOpenGLFramebufferObject::NoAttachment, GL_TEXTURE_2D,
                                        GL_RGBA8);
        pool.publish(slot, source.texture(), source.size());
        layerContext.functions()->glFinish();
        makeCurrent(viewContext);
        const auto frame = pool.acquireNewerThan(0);
        QVERIFY(frame);
        QCOMPARE(frame->slot, slot);
        makeCurrent(layerContext);
        pool.publish(pool.takeFreeSlot(), 1, QSize(1, 1)); // a newer frame: the first is only held

        // The view samples the texture at length, as a large window would,
        // and lets the frame go while that work is still queued.
        makeCurrent(viewContext);
        auto* gl = viewContext.extraFunctions();
        QOpenGLFramebufferObject target(QSize(4096, 4096), QOpenGLFramebufferObject::NoAttachment, GL_TEXTURE_2D,
                                        GL_RGBA8);
        GLuint read = 0;
        gl->glGenFramebuffers(1, &read);
        gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, read);
        gl->glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, frame->texture, 0);
        gl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target.handle());
        for (int i = 0; i < 3; ++i)
            gl->glBlitFramebuffer(0, 0, 512, 512, 0, 0, 4096, 4096, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        const GLsync sampled = gl->glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        pool.release(*frame);

        // The layer gets the slot back only once that work is over.
        makeCurrent(layerContext);
        QCOMPARE(pool.takeFreeSlot(), slot);
        makeCurrent(viewContext);
        QCOMPARE(gl->glClientWaitSync(sampled, 0, 0), GLenum(GL_ALREADY_SIGNALED));
        gl->glDeleteSync(sampled);
        gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        gl->glDeleteFramebuffers(1, &read);
    }

    void thePlayingLayerLeavesAFrameAViewHoldsAlone()
    {
        PlaybackEngine engine;
        auto layer = std::make_unique<MPVVideoLayer>(engine.decoder());
        layer->setTargetSize(QSize(320, 180));
        MPVDecoder* decoder = engine.decoder();
        QCoro::waitFor(decoder->load(QFile::encodeName(fixture(QStringLiteral("video.mp4")))));
        decoder->setMPVFlag(mpvnames::kPause, false);
        const std::shared_ptr<VideoFrameSlots> frames = layer->frames();
        makeCurrent(viewContext);
        QVERIFY(waitUntil([&] { return layer->frameCount() > 2; }, 10000));

        // The newest frame once there is one, now held.
        auto takeNewerThan = [&](quint64 serial) {
            std::optional<VideoFrameSlots::Frame> frame;
            waitUntil([&] { return (frame = frames->acquireNewerThan(serial)).has_value(); }, 5000);
            return frame;
        };

        const auto held = takeNewerThan(0);
        QVERIFY(held);
        // Another view takes each newer frame as it comes and lets it go.
        quint64 serial = held->serial;
        for (int i = 0; i < 20; ++i) {
            const auto frame = takeNewerThan(serial);
            QVERIFY(frame);
            QVERIFY2(frame->texture != held->texture, "a frame was drawn into the texture a view shows");
            serial = frame->serial;
            frames->release(*frame);
        }

        frames->release(*held);
        bool reused = false;
        for (int i = 0; i < 20 && !reused; ++i) {
            const auto frame = takeNewerThan(serial);
            QVERIFY(frame);
            reused = frame->texture == held->texture;
            serial = frame->serial;
            frames->release(*frame);
        }
        QVERIFY2(reused, "the released frame's texture was never drawn into again");
        viewContext.doneCurrent();
        layer.reset();
    }
};

TAVREL_GUI_TEST_MAIN(TestVideoFrameSlots)
#include "tst_VideoFrameSlots.moc"
