#include <cmath>
#include <memory>

#include <QElapsedTimer>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

#include "Core/Engine/MPVDecoder.h"
#include "Core/Engine/PlaybackEngine.h"
#include "TavrelPlayerApp/TavrelPlayerApp.h"
#include "UI/Player/PlayerViewModel.h"
#include "support/TestSupport.h"
#include "../Core/Renderer/TestBars.h"

Q_IMPORT_QML_PLUGIN(TavrelPlayerPlugin)

using namespace testsupport;

namespace {

QQuickItem* findItem(QQuickItem* in, const QString& name)
{
    for (QQuickItem* child : in->childItems()) {
        if (child->objectName() == name)
            return child;
        if (QQuickItem* found = findItem(child, name))
            return found;
    }
    return nullptr;
}

// The theme's ease-in-out, the cubic Bezier (0.42, 0, 0.58, 1), at a fraction of the time.
double easeInOut(double t)
{
    auto bezier = [](double u, double p1, double p2) {
        return 3 * (1 - u) * (1 - u) * u * p1 + 3 * (1 - u) * u * u * p2 + u * u * u;
    };
    double lo = 0, hi = 1;
    for (int i = 0; i < 50; ++i) {
        const double mid = (lo + hi) / 2;
        (bezier(mid, 0.42, 0.58) < t ? lo : hi) = mid;
    }
    return bezier((lo + hi) / 2, 0, 1);
}

} // namespace

// Animations take their stated time in the launched player, also on a
// display that does not pace frames (Xvfb with a CPU rasterizer, as here).
class TestAnimationTiming : public QObject
{
    Q_OBJECT

    std::unique_ptr<TavrelPlayerApp> app;

private Q_SLOTS:
    // No sound device here: mpv's null output keeps the audio track decoded.
    void initTestCase() { MPVDecoder::setOptionOverrides({{"ao", "null"}}); }
    void cleanup() { app.reset(); }

    // The side panel slides open over 0.25 s with an ease-in-out curve: about
    // half open half-way, and fully open no sooner than its duration.
    void sidePanelSlidesOpenForItsDuration()
    {
        app = std::make_unique<TavrelPlayerApp>();
        // Without a file, in a small window: frames come quickest so.
        QVERIFY(app->start());
        QQuickWindow* window = app->playerWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        window->resize(480, 270);
        QVERIFY(waitUntil([&] { return window->contentItem()->width() == 480; }));
        QQuickItem* slot = findItem(window->contentItem(), QStringLiteral("sidePanelSlot"));
        QVERIFY(slot);
        QCOMPARE(slot->width(), 0.0);
        auto* viewModel = window->findChild<PlayerViewModel*>();
        QVERIFY(viewModel);

        constexpr double kOpen = 280;
        // Once open and closed untimed: the tab's first build blocks the
        // event loop for a while, which the timed opening must not include.
        viewModel->setSidebarTab(PlayerViewModel::Filters);
        QVERIFY(waitUntil([&] { return slot->width() == kOpen; }));
        viewModel->setSidebarTab(PlayerViewModel::NoTab);
        QVERIFY(waitUntil([&] { return slot->width() == 0; }));

        QElapsedTimer clock;
        clock.start();
        viewModel->setSidebarTab(PlayerViewModel::Filters);
        QList<QPair<qint64, double>> samples;
        qint64 openAt = -1;
        while (openAt < 0 && clock.elapsed() < 3000) {
            QTest::qWait(4);
            const double width = slot->width();
            samples.append({clock.elapsed(), width});
            if (width >= kOpen)
                openAt = samples.last().first;
        }
        QString trace;
        for (const auto& [ms, width] : std::as_const(samples))
            trace += QStringLiteral(" %1ms:%2").arg(ms).arg(width, 0, 'f', 0);
        // The slide starts with the event loop's first animation tick after
        // the change: the last sample still closed is its earliest start.
        qint64 start = 0;
        for (const auto& [ms, width] : std::as_const(samples)) {
            if (width > 0)
                break;
            start = ms;
        }
        qInfo("slide:%s", qPrintable(trace));
        QVERIFY2(openAt >= 0 && openAt - start >= 225,
                 qPrintable(QStringLiteral("open %1 ms after its start:").arg(openAt - start) + trace));

        // Each width on the way is the curve's at its time, give or take an
        // animation step (a 16 ms tick moves it by up to 27 px here).
        int onTheWay = 0;
        for (const auto& [ms, width] : std::as_const(samples)) {
            if (ms <= start)
                continue;
            if (ms - start > 240)
                break;
            const double expected = kOpen * easeInOut((ms - start) / 250.0);
            QVERIFY2(std::abs(width - expected) <= 0.2 * kOpen,
                     qPrintable(QStringLiteral("%1 wide %2 ms after its start, %3 expected:")
                                    .arg(width).arg(ms - start).arg(expected) + trace));
            onTheWay += width > 0.15 * kOpen && width < 0.85 * kOpen ? 1 : 0;
        }
        QVERIFY2(onTheWay >= 2, qPrintable(trace));
    }
};

TAVREL_GUI_TEST_MAIN(TestAnimationTiming)
#include "tst_AnimationTiming.moc"
