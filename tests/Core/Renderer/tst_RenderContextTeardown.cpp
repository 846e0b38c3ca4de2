#include <QFile>
#include <QtTest>

#include <qcoro/qcorotask.h>

#include "Core/Engine/MPVDecoder.h"
#include "Core/Engine/MPVNames.h"
#include "Core/Engine/PlaybackEngine.h"
#include "Core/Renderer/MPVVideoLayer.h"
#include "TestBars.h"

using namespace testsupport;

// A render context that its own GL thread cannot free at shutdown (its
// OpenGL context cannot be made current) is never freed on another thread:
// it is left, with the mpv core, to the end of the process. The releaser
// below stands in for that GL thread, whose failure cannot be caused here.
// Each case leaves a core running: this test has a process of its own.
class TestRenderContextTeardown : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aRenderContextItsThreadCannotFreeIsLeftWithTheCore_data()
    {
        QTest::addColumn<bool>("abandonedThere");
        QTest::newRow("the thread gives it up") << true;
        QTest::newRow("the thread does nothing") << false;
    }

    void aRenderContextItsThreadCannotFreeIsLeftWithTheCore()
    {
        QFETCH(bool, abandonedThere);
        PlaybackEngine engine;
        MPVVideoLayer layer(engine.decoder());
        MPVDecoder* decoder = engine.decoder();
        QVERIFY(decoder->renderContext());
        QCoro::waitFor(decoder->load(QFile::encodeName(fixture(QStringLiteral("video.mp4")))));
        decoder->setMPVFlag(mpvnames::kPause, false);
        QVERIFY(waitUntil([&] { return layer.frameCount() > 3; }, 10000));

        // Sees the core go down without keeping it up.
        mpv_handle* observer = mpv_create_weak_client(decoder->mpv(), "observer");
        QVERIFY(observer);
        int releases = 0;
        decoder->setRenderContextReleaser([&] {
            ++releases;
            if (abandonedThere)
                decoder->abandonRenderContext();
        });
        decoder->shutdown();
        QCOMPARE(releases, 1);
        QVERIFY(decoder->renderContext() == nullptr);
        QVERIFY(decoder->mpv() == nullptr);

        bool coreShutDown = false;
        QDeadlineTimer deadline(500);
        while (!coreShutDown && !deadline.hasExpired()) {
            const mpv_event* event = mpv_wait_event(observer, 0.05);
            coreShutDown = event->event_id == MPV_EVENT_SHUTDOWN;
        }
        QVERIFY2(!coreShutDown, "the handle was destroyed after the render context was freed on the wrong thread");
        int64_t pid = 0;
        QVERIFY(mpv_get_property(observer, "pid", MPV_FORMAT_INT64, &pid) >= 0);
        mpv_destroy(observer);
    }
};

TAVREL_GUI_TEST_MAIN(TestRenderContextTeardown)
#include "tst_RenderContextTeardown.moc"
