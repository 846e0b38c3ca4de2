/*
 * Tests a touch bar built by its manager on top of a real playback engine, with button, slider and
 * label worked from code. Making the bar starts a sync timer that copies the engine's state into
 * the controls, while a press or a slider move goes the other way and changes the engine. The
 * initial text "0:00 / 0:00" differs from the refreshed "00:00 / 00:00", and several tests use
 * that to tell whether a refresh has run. The headless mpv setup has to come before the first
 * engine, which initTestCase sees to.
 */
#include <QCoreApplication>
#include <QtTest>

#include "Core/Engine/PlaybackEngine.h"
#include "Infrastructure/SystemIntegration/TouchBarManager.h"
#include "support/HeadlessMPV.h"
#include "support/TestSupport.h"

using testsupport::fixture;
using testsupport::waitUntil;

namespace {

QUrl media(const char* name)
{
    return QUrl::fromLocalFile(fixture(QString::fromLatin1(name)));
}

// The bar as it would be shown: its three controls, made through the manager.
struct ShownBar
{
    std::shared_ptr<TouchBar> bar;
    // Stays null if the bar has no such item; the same goes for the two below, so the first test
    // checks all three.
    std::shared_ptr<TouchBarButton> button;
    std::shared_ptr<TouchBarSlider> slider;
    std::shared_ptr<TouchBarLabel> label;

    explicit ShownBar(TouchBarManager& manager) : bar(manager.makeTouchBar())
    {
        // get_if gives null for a view of another kind, so an item fills the one field that fits
        // it.
        for (const TouchBarItem& item : bar->items()) {
            if (auto* b = std::get_if<std::shared_ptr<TouchBarButton>>(&item.view))
                button = *b;
            if (auto* s = std::get_if<std::shared_ptr<TouchBarSlider>>(&item.view))
                slider = *s;
            if (auto* l = std::get_if<std::shared_ptr<TouchBarLabel>>(&item.view))
                label = *l;
        }
    }
};

// Lets at least one refresh of a running sync timer go by, for checks that
// something stays as it was.
void letARefreshPass()
{
    // The 150 ms on top of the interval allow for a timer that fires late.
    QTest::qWait(TouchBarManager::kSyncIntervalMs + 150);
}

bool showsAToggleMessage(PlaybackEngine& engine)
{
    // currentMessage() is an optional, and an empty one equals no message, so silence gives false.
    const auto& message = engine.osd()->currentMessage();
    return message == OSDMessage::playing() || message == OSDMessage::paused();
}

} // namespace

class TestTouchBarManager : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { testsupport::useHeadlessRealtimeMPV(); }

    void barHoldsTheThreeItemsInOrder()
    {
        PlaybackEngine engine;
        TouchBarManager manager(&engine);
        // The timer starts with the bar, not with the manager.
        QVERIFY(!manager.isSyncTimerRunning());
        ShownBar shown(manager);
        QVERIFY(manager.isSyncTimerRunning());
        QCOMPARE(shown.bar->delegate(), &manager);
        QCOMPARE(shown.bar->defaultItemIdentifiers(),
                 QStringList({QStringLiteral("com.tavrelplayer.touchbar.playpause"),
                              QStringLiteral("com.tavrelplayer.touchbar.seek"),
                              QStringLiteral("com.tavrelplayer.touchbar.time")}));
        const auto items = shown.bar->items();
        QCOMPARE(items.size(), size_t(3));
        QCOMPARE(items[0].identifier, QLatin1String(TouchBarManager::touchBarPlayPause));
        QCOMPARE(items[2].identifier, QLatin1String(TouchBarManager::touchBarTimeDisplay));

        QVERIFY(shown.button && shown.slider && shown.label);
        QCOMPARE(shown.button->imageName(), QLatin1String(TouchBarImage::play));
        QCOMPARE(shown.slider->value(), 0.0);
        QCOMPARE(shown.slider->minValue(), 0.0);
        QCOMPARE(shown.slider->maxValue(), 1.0);
        QCOMPARE(shown.slider->frame(), QRectF(0, 0, 300, 30));
        QCOMPARE(shown.label->text(), QStringLiteral("0:00 / 0:00"));
        QCOMPARE(shown.label->fontSize, 12.0);
        QVERIFY(shown.label->monospacedDigits && shown.label->centered && !shown.label->editable);

        QVERIFY(!manager.makeItem(*shown.bar, QStringLiteral("com.tavrelplayer.touchbar.other")));

        // Before a file is loaded the refresh writes the time form and leaves the slider.
        shown.slider->setValue(0.4);
        QVERIFY(waitUntil([&] { return shown.label->text() == QLatin1String("00:00 / 00:00"); }, 1500));
        QCOMPARE(shown.slider->value(), 0.4);
    }

    // "Running" and "ticking" are two things: the timer runs once a bar exists, yet ticks while a
    // file plays and rests before the load and during a pause.
    void buttonFollowsThePlaybackState()
    {
        PlaybackEngine engine;
        TouchBarManager manager(&engine);
        ShownBar shown(manager);
        // Nothing moves by itself before a file plays: the timer waits.
        QVERIFY(!manager.isSyncTimerTicking());
        testsupport::waitFor(engine.load(media("video.mp4")));
        QVERIFY(waitUntil([&] { return shown.button->imageName() == QLatin1String(TouchBarImage::pause); }, 700));
        QVERIFY(manager.isSyncTimerTicking());
        engine.pause();
        // The play image has to arrive although the pause stops the ticking.
        QVERIFY(waitUntil([&] { return shown.button->imageName() == QLatin1String(TouchBarImage::play); }, 700));
        QVERIFY(!manager.isSyncTimerTicking());
        testsupport::waitFor(engine.load(media("garbage.mp4")));
        QCOMPARE(engine.state().kind(), PlayerState::Kind::Error);
        letARefreshPass();
        QCOMPARE(shown.button->imageName(), QLatin1String(TouchBarImage::play));
    }

    // The fraction is the position over 30 s, so 7.5 gives 0.25. The label cuts seconds down and
    // does not round: 29.9 shows as 00:29.
    void sliderAndLabelShowThePosition_data()
    {
        QTest::addColumn<double>("position");
        QTest::addColumn<double>("fraction");
        QTest::addColumn<QString>("text");
        QTest::newRow("start") << 0.0 << 0.0 << QStringLiteral("00:00 / 00:30");
        QTest::newRow("a quarter") << 7.5 << 0.25 << QStringLiteral("00:07 / 00:30");
        QTest::newRow("near the end") << 29.9 << 29.9 / 30.0 << QStringLiteral("00:29 / 00:30");
    }
    void sliderAndLabelShowThePosition()
    {
        QFETCH(double, position);
        QFETCH(double, fraction);
        QFETCH(QString, text);
        PlaybackEngine engine;
        TouchBarManager manager(&engine);
        ShownBar shown(manager);
        testsupport::waitFor(engine.load(media("long.mp4")));
        // Paused, so the position stands still while it is compared.
        engine.pause();
        testsupport::waitFor(engine.seek(position));
        QVERIFY(qAbs(engine.duration() - 30.0) < 0.1);
        // The label shows that the refresh after the seek has run, so the slider can be read at
        // once.
        QVERIFY(waitUntil([&] { return shown.label->text() == text; }, 1500));
        // The engine's own duration is the exact measure, as the file may be slightly off 30 s.
        // The check against the table allows 0.002, about 0.06 s of the film.
        QCOMPARE(shown.slider->value(), position / engine.duration());
        QVERIFY(qAbs(shown.slider->value() - fraction) < 0.002);
    }

    void tapTogglesPlayAndPause()
    {
        PlaybackEngine engine;
        TouchBarManager manager(&engine);
        ShownBar shown(manager);
        shown.button->press(); // idle: nothing
        QCOMPARE(engine.state(), PlayerState::idle());
        QVERIFY(!showsAToggleMessage(engine));

        testsupport::waitFor(engine.load(media("video.mp4")));
        // State and message are read straight after the press: the toggle does its work before
        // press() returns.
        shown.button->press();
        QCOMPARE(engine.state(), PlayerState::paused());
        QCOMPARE(engine.osd()->currentMessage(), std::optional(OSDMessage::paused()));
        shown.button->press();
        QCOMPARE(engine.state(), PlayerState::playing());
        QCOMPARE(engine.osd()->currentMessage(), std::optional(OSDMessage::playing()));
        // The playing message goes after 0.8 s.
        QVERIFY(waitUntil([&] { return !engine.osd()->currentMessage(); }, 1200));
    }

    // The slider's value is a share of the duration, so 0.5 asks for about 15 s of the 30 s file.
    // The seek is put off until the event loop runs, which is why the time has not reached the
    // middle right after moveTo() and does so during waitUntil().
    void movingTheSliderSeeksAfterTheActionReturns()
    {
        PlaybackEngine engine;
        TouchBarManager manager(&engine);
        ShownBar shown(manager);
        testsupport::waitFor(engine.load(media("long.mp4")));
        engine.pause();
        shown.slider->moveTo(0.5);
        QVERIFY(engine.currentTime() != engine.duration() * 0.5);
        QVERIFY(waitUntil([&] { return engine.currentTime() == engine.duration() * 0.5; }));
        QCOMPARE(engine.state(), PlayerState::paused());
    }

    void stoppedTimerRefreshesNothing()
    {
        PlaybackEngine engine;
        TouchBarManager manager(&engine);
        manager.stopSyncTimer(); // none yet
        QVERIFY(!manager.isSyncTimerRunning());
        ShownBar shown(manager);
        manager.stopSyncTimer();
        QVERIFY(!manager.isSyncTimerRunning());
        letARefreshPass();
        QCOMPARE(shown.label->text(), QStringLiteral("0:00 / 0:00"));

        // A new bar starts it again and its new controls are the ones refreshed.
        ShownBar again(manager);
        QVERIFY(manager.isSyncTimerRunning());
        QVERIFY(waitUntil([&] { return again.label->text() == QLatin1String("00:00 / 00:00"); }, 1500));
        // The first bar's controls are still alive here but no longer refreshed: the manager
        // writes to those of the latest bar.
        QCOMPARE(shown.label->text(), QStringLiteral("0:00 / 0:00"));
    }

    // The manager and the controls outlive the engine, so they must notice that it is gone and not
    // use it. The refresh wait also gives a put-off seek from the slider its chance to run.
    void withoutTheEngineNothingHappens()
    {
        auto engine = std::make_unique<PlaybackEngine>();
        TouchBarManager manager(engine.get());
        ShownBar shown(manager);
        engine.reset();
        shown.button->press();
        shown.slider->moveTo(0.7);
        letARefreshPass();
        QCOMPARE(shown.label->text(), QStringLiteral("0:00 / 0:00"));
        QCOMPARE(shown.button->imageName(), QLatin1String(TouchBarImage::play));
    }
};

TAVREL_TEST_MAIN(TestTouchBarManager, QCoreApplication)
#include "tst_TouchBarManager.moc"
