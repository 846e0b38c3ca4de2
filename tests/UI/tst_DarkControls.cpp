#include <memory>

#include <QFile>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

#include "Core/Engine/MPVDecoder.h"
#include "Core/Engine/PlaybackEngine.h"
#include "Features/Filter/FilterManager.h"
#include "Platform/UserDefaults.h"
#include "TavrelPlayerApp/TavrelPlayerApp.h"
#include "UI/Player/PlayerViewModel.h"
#include "support/TestSupport.h"
#include "../Core/Renderer/TestBars.h"

Q_IMPORT_QML_PLUGIN(TavrelPlayerPlugin)

using namespace testsupport;

namespace {

void collect(QQuickItem* item, const QString& name, QList<QQuickItem*>& out)
{
    if (!item || !item->isVisible())
        return;
    if (item->objectName() == name)
        out << item;
    for (QQuickItem* child : item->childItems())
        collect(child, name, out);
}

// The first visible item so named under root, delegates and loaded items included.
QQuickItem* find(QQuickItem* root, const QString& name)
{
    QList<QQuickItem*> out;
    collect(root, name, out);
    return out.isEmpty() ? nullptr : out.first();
}

// One of the pieces a control is drawn with: its indicator, handle or background.
QQuickItem* part(QQuickItem* control, const char* piece)
{
    return control ? control->property(piece).value<QQuickItem*>() : nullptr;
}

QPoint centre(QQuickItem* i)
{
    return i->mapToScene(QPointF(i->width() / 2, i->height() / 2)).toPoint();
}

// What the three kinds of colour these controls use look like on screen.
bool isBlue(QColor c)
{
    return c.blue() > 180 && c.blue() - c.red() > 120 && c.blue() - c.green() > 40;
}
bool isWhite(QColor c)
{
    return c.red() > 225 && c.green() > 225 && c.blue() > 225;
}
// Dark and neutral: a dim track or box over a dark background, never the
// light face of a default control.
bool isDim(QColor c)
{
    return c.red() < 110 && c.green() < 110 && c.blue() < 110 && std::abs(c.red() - c.blue()) < 20;
}

QString describe(QColor c)
{
    return QStringLiteral("rgb(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

} // namespace

#define QVERIFY_COLOUR(test, colour) QVERIFY2(test(colour), qPrintable(#test ": " + describe(colour)))

// Checkboxes, sliders and switches drawn in the dark look in the filters tab
// and the settings window.
class TestDarkControls : public QObject
{
    Q_OBJECT

    std::unique_ptr<TavrelPlayerApp> app;

    PlaybackEngine* engine() const { return app->delegate()->engine(); }
    QQuickWindow* player() const { return app->playerWindow(); }
    QQuickWindow* settings() const { return app->settingsWindow(); }

    static QImage grab(QQuickWindow* window)
    {
        // Two frames, so that the last change has been drawn.
        QTest::qWait(50);
        return window->grabWindow();
    }

    // The colour drawn at a point of an item, in item coordinates.
    static QColor at(const QImage& image, QQuickItem* item, QPointF point)
    {
        return image.pixelColor(item->mapToScene(point).toPoint());
    }

    // Of a slider: the track left of the knob, the knob, the track right of it.
    struct SliderLook {
        QColor filled, knob, empty;
    };
    static SliderLook lookOf(const QImage& image, QQuickItem* slider)
    {
        QQuickItem* knob = part(slider, "handle");
        QQuickItem* track = part(slider, "background");
        const qreal y = track->mapToItem(slider, QPointF(0, track->height() / 2)).y();
        return {at(image, slider, QPointF(knob->x() - 6, y)), at(image, knob, QPointF(knob->width() / 2, knob->height() / 2)),
                at(image, slider, QPointF(knob->x() + knob->width() + 6, y))};
    }

private Q_SLOTS:
    // No sound device here: mpv's null output keeps the audio track decoded.
    void initTestCase() { MPVDecoder::setOptionOverrides({{"ao", "null"}}); }
    void init()
    {
        for (const char* key : {"resumePlayback", "defaultVolume", "seekSmallStep"})
            UserDefaults::standard().remove(QLatin1String(key));
    }
    void cleanup() { app.reset(); }

    void filtersTabControlsAreDark()
    {
        app = std::make_unique<TavrelPlayerApp>();
        QVERIFY(app->start({QFile::encodeName(fixture("video.mp4"))}));
        QVERIFY(QTest::qWaitForWindowExposed(player()));
        QVERIFY(waitUntil([&] { return engine()->state() == PlayerState::playing(); }, 10000));
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        player()->findChild<PlayerViewModel*>()->setSidebarTab(PlayerViewModel::Filters);
        QQuickItem* root = player()->contentItem();
        QVERIFY(waitUntil([&] {
            QQuickItem* slot = find(root, "sidePanelSlot");
            return slot && slot->width() == 280 && find(root, "filterRow0");
        }));
        QQuickItem* row = find(root, "filterRow0");
        QQuickItem* toggle = find(row, "filterToggle");
        QQuickItem* box = part(toggle, "indicator");
        QVERIFY(box);
        QCOMPARE(box->width(), 14.0);

        // Unticked: a dark box, edge to edge.
        QImage image = grab(player());
        QVERIFY_COLOUR(isDim, at(image, box, QPointF(box->width() / 2, box->height() / 2)));
        QVERIFY_COLOUR(isDim, at(image, box, QPointF(box->width() / 2, 2)));

        // Brightness at 0 of -1...1: blue up to the white knob in the middle, dim after it.
        QQuickItem* slider = find(row, "filterSlider");
        SliderLook look = lookOf(image, slider);
        QVERIFY_COLOUR(isBlue, look.filled);
        QVERIFY_COLOUR(isWhite, look.knob);
        QVERIFY_COLOUR(isDim, look.empty);
        const QQuickItem* knob = part(slider, "handle");
        QVERIFY(qAbs(knob->x() + knob->width() / 2 - slider->width() / 2) < 1);

        // A click ticks it: blue, with a white tick across it.
        QTest::mouseClick(player(), Qt::LeftButton, {}, centre(box));
        QVERIFY(waitUntil([&] { return engine()->filters()->filters()[0].isEnabled; }));
        image = grab(player());
        QVERIFY_COLOUR(isBlue, at(image, box, QPointF(box->width() / 2, 1.5)));
        QVERIFY_COLOUR(isBlue, at(image, box, QPointF(box->width() - 2, box->height() - 2)));
        bool ticked = false;
        for (int y = 0; y < int(box->height()); ++y)
            ticked = ticked || isWhite(at(image, box, QPointF(box->width() * 0.43, y + 0.5)));
        QVERIFY(ticked);

        // The audio delay slider at 0 of -5...5 looks the same.
        look = lookOf(image, find(root, "audioDelaySlider"));
        QVERIFY_COLOUR(isBlue, look.filled);
        QVERIFY_COLOUR(isWhite, look.knob);
        QVERIFY_COLOUR(isDim, look.empty);
    }

    void settingsSwitchesAndSlidersAreDark()
    {
        UserDefaults::standard().setDouble("seekSmallStep", 10);
        app = std::make_unique<TavrelPlayerApp>();
        QVERIFY(app->start());
        QVERIFY(QTest::qWaitForWindowExposed(player()));
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        QMetaObject::invokeMethod(player(), "showSettings");
        QVERIFY(QTest::qWaitForWindowExposed(settings()));
        QQuickItem* root = settings()->contentItem();

        // On: a blue capsule, its white knob at the trailing end.
        QQuickItem* toggle = find(root, "toggle_resumePlayback");
        QVERIFY(toggle);
        QQuickItem* track = part(toggle, "indicator");
        QVERIFY(track && !track->childItems().isEmpty());
        QQuickItem* knob = track->childItems().constFirst();
        const auto knobCentre = [&] { return knob->x() + knob->width() / 2; };
        QVERIFY(waitUntil([&] { return knobCentre() > track->width() * 0.7; }));
        QTest::qWait(300); // the end of its slide
        QImage image = grab(settings());
        QVERIFY_COLOUR(isBlue, at(image, track, QPointF(track->height() / 2, track->height() / 2)));
        QVERIFY_COLOUR(isWhite, at(image, knob, QPointF(knob->width() / 2, knob->height() / 2)));

        // A click turns it off: dim, the knob at the leading end.
        QTest::mouseClick(settings(), Qt::LeftButton, {}, centre(toggle));
        QVERIFY(waitUntil([&] { return !UserDefaults::standard().boolValue(QStringLiteral("resumePlayback")); }));
        QVERIFY(waitUntil([&] { return knobCentre() < track->width() * 0.3; }));
        QTest::qWait(300); // the end of the knob's slide and the fill's fade
        image = grab(settings());
        QVERIFY_COLOUR(isDim, at(image, track, QPointF(track->width() - track->height() / 2, track->height() / 2)));
        QVERIFY_COLOUR(isWhite, at(image, knob, QPointF(knob->width() / 2, knob->height() / 2)));

        // The small step at 10 of 1...30: blue to the knob, dim after it.
        QTest::mouseClick(settings(), Qt::LeftButton, {}, centre(find(root, "settingsTab_Playback")));
        QQuickItem* slider = nullptr;
        QVERIFY(waitUntil([&] { return (slider = find(root, "slider_seekSmallStep")) != nullptr; }));
        image = grab(settings());
        const SliderLook look = lookOf(image, slider);
        QVERIFY_COLOUR(isBlue, look.filled);
        QVERIFY_COLOUR(isWhite, look.knob);
        QVERIFY_COLOUR(isDim, look.empty);
        QQuickItem* small = part(slider, "handle");
        const qreal expected = (10.0 - 1.0) / 29.0 * (slider->width() - small->width());
        QVERIFY(qAbs(small->x() - expected) < 1);
    }
};

TAVREL_GUI_TEST_MAIN(TestDarkControls)
#include "tst_DarkControls.moc"
