/*
 * Drives the settings window of a running application with simulated clicks and key presses, then
 * checks what it shows, what reaches the settings file and how the player responds. init() clears
 * the stored settings, launch() starts the application and focuses the settings window, and
 * cleanup() destroys the application again. Controls are found by object name in the item tree,
 * and a test has to open a tab before it can click what is on it. Values are read back through a
 * separate QSettings object, and recorded keys are sent with their scan codes, because bindings
 * depend on the physical key.
 */
#include <memory>

#include <QBitmap>
#include <QFile>
#include <QFontMetricsF>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

#include "Core/Engine/PlaybackEngine.h"
#include "Infrastructure/KeyBinding/KeyBindingManager.h"
#include "Platform/KeyCodes.h"
#include "Platform/UserDefaults.h"
#include "TavrelPlayerApp/TavrelPlayerApp.h"
#include "UI/Settings/KeyBindingListModel.h"
#include "support/TestSupport.h"
#include "../../Core/Renderer/TestBars.h"
#include "../../Infrastructure/KeyBinding/NativeKeyPress.h"

// Pulls the statically linked QML module into this test program; without it the linker may drop
// the module and its import would fail.
Q_IMPORT_QML_PLUGIN(TavrelPlayerPlugin)

using namespace testsupport;

namespace {

// Offset between the Linux input key codes and the scan codes the window system reports: K is 37 +
// 8 = 45.
constexpr quint32 kEvdev = 8;
constexpr quint32 kScanEscape = 1 + kEvdev;
constexpr quint32 kScanK = 37 + kEvdev;
constexpr quint32 kScanM = 50 + kEvdev;
constexpr quint32 kScanLeftShift = 42 + kEvdev;
constexpr quint32 kScanF5 = 63 + kEvdev;
constexpr quint32 kScanRight = 106 + kEvdev;
constexpr quint32 kScanSpace = 57 + kEvdev;

// init() removes these keys and the tests check that untouched ones stay absent. A setting missing
// from this list would carry its stored value from one test into the next.
const QStringList kSettingsKeys = {"resumePlayback", "autoPlayOnOpen", "preventSleep", "defaultVolume",
                                   "seekSmallStep", "seekLargeStep", "hardwareDecoding", "controlBarOpacity",
                                   "controlsAutoHideDelay", "osdDuration"};

// The settings file as another reader sees it now.
QVariant storedInFile(const QString& key)
{
    QSettings file(UserDefaults::standard().fileName(), QSettings::IniFormat);
    // An absent key gives an invalid QVariant, which is how the tests tell "never written" from a
    // stored value equal to the default.
    return file.value(key);
}

// The whole binding table is one JSON array under a single key. An absent or unreadable value
// comes back as an empty array.
QJsonArray storedBindings()
{
    QSettings file(UserDefaults::standard().fileName(), QSettings::IniFormat);
    return QJsonDocument::fromJson(file.value(KeyBindingManager::kStorageKey).toByteArray()).array();
}

// Sum of the red, green and blue differences, from 0 to 765; alpha is ignored. The window and
// group colours checked below, #1E1E1E and #2A2A2C, are 12 + 12 + 14 = 38 apart.
int distance(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// The pixels of an image brighter than its darkest by more than a margin:
// what a glyph drawn in a light colour on a dark ground inks.
QImage inkOf(const QImage& image)
{
    // The threshold follows the ground instead of being fixed: where the darkest pixel is #2A2A2C,
    // grey 42, a pixel counts as ink above 122.
    int darkest = 255;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            darkest = std::min(darkest, qGray(image.pixel(x, y)));
    }
    // One bit per pixel, index 1 for ink; unlikeness() reads the same index.
    QImage ink(image.size(), QImage::Format_Mono);
    ink.fill(0);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            ink.setPixel(x, y, qGray(image.pixel(x, y)) > darkest + 80 ? 1 : 0);
    }
    const QRect box = QRegion(QBitmap::fromImage(ink)).boundingRect();
    return box.isEmpty() ? QImage() : ink.copy(box);
}

// The share of inked pixels two glyphs do not have in common, laid over
// each other at their top-left corners.
double unlikeness(const QImage& a, const QImage& b)
{
    // The common size covers both images, and a place outside one of them counts as not inked
    // there, so a difference in size also makes glyphs unlike. With 10 pixels inked in either and
    // 4 of them in only one, the result is 0.4.
    const QSize size = a.size().expandedTo(b.size());
    int either = 0, differ = 0;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            // valid() has to come first: pixelIndex() outside the image prints a warning, and the
            // Hangul test fails on warnings.
            const bool inA = a.valid(x, y) && a.pixelIndex(x, y) == 1;
            const bool inB = b.valid(x, y) && b.pixelIndex(x, y) == 1;
            either += inA || inB;
            differ += inA != inB;
        }
    }
    // Two images without ink give 0, which counts as alike, so blank glyphs cannot pass a test for
    // difference.
    return either ? double(differ) / either : 0;
}

} // namespace

// A step of a test in a helper that checks: the test ends where the step failed.
#define STEP(call)                                                                                 \
    do {                                                                                           \
        call;                                                                                      \
        if (QTest::currentTestFailed())                                                            \
            return;                                                                                \
    } while (false)

// QVERIFY and QCOMPARE return only from the function they stand in. A helper that checks must
// therefore be called through STEP, or the test would carry on after the failure with a window or
// item that may not be there.
class TestSettingsWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<TavrelPlayerApp> app;

    // These accessors go through app, so they may be used only between launch() and the reset of
    // app.
    PlaybackEngine* engine() const { return app->delegate()->engine(); }
    QQuickWindow* settings() const { return app->settingsWindow(); }
    // The item so named in the window's item tree; items made by repeaters
    // and loaders have no object parent to find them by.
    static QQuickItem* findItem(QQuickItem* root, const QString& name)
    {
        // Depth first, and the first match wins, so a name must be unique in the window. Hidden
        // items are found as well, which is why click() checks visibility itself.
        if (root->objectName() == name)
            return root;
        for (QQuickItem* child : root->childItems()) {
            if (QQuickItem* found = findItem(child, name))
                return found;
        }
        return nullptr;
    }
    // Null when there is no such item; the tests rely on this to see that a recorder has gone.
    // Recorders come and go, so look them up again instead of keeping the pointer.
    QQuickItem* item(const QString& name) const { return findItem(settings()->contentItem(), name); }
    KeyBindingListModel* bindingsModel() const { return settings()->findChild<KeyBindingListModel*>(); }

    // Values a test wants the application to find at start must be stored before this call. The
    // files are handed to the application as if given at its start.
    void launch(const QList<QByteArray>& files = {})
    {
        app = std::make_unique<TavrelPlayerApp>();
        QVERIFY(app->start(files));
        QVERIFY(QTest::qWaitForWindowExposed(app->playerWindow()));
        // The function is called by name and the result is not looked at; if it did not run, the
        // wait for the window below fails.
        QMetaObject::invokeMethod(settings(), "showSettings");
        QVERIFY(QTest::qWaitForWindowExposed(settings()));
        settings()->requestActivate();
        // Key presses and active focus inside the window need it to be the focus window, so
        // nothing is sent before this holds.
        QVERIFY(waitUntil([&] { return QGuiApplication::focusWindow() == settings(); }));
    }

    void click(QQuickItem* target)
    {
        QVERIFY(target);
        QVERIFY(target->isVisible());
        // The click goes to the window at the item's centre, not to the item itself. A button
        // scrolled out of view or covered by another would not receive it.
        const QPoint at = target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
        QTest::mouseClick(settings(), Qt::LeftButton, Qt::NoModifier, at);
    }

    void openTab(const QString& title)
    {
        // The title is part of the object name, spaces included: settingsTab_Key Bindings. The
        // check afterwards proves that the click reached the tab.
        STEP(click(item("settingsTab_" + title)));
        QVERIFY(item("settingsTab_" + title)->property("checked").toBool());
    }

    QString valueText(const QString& key) const
    {
        // A missing label gives an empty string, so the comparison in the test fails instead of
        // the program crashing.
        QQuickItem* text = item("valueText_" + key);
        return text ? text->property("text").toString() : QString();
    }

    QString shownKey(const QString& action) const
    {
        QQuickItem* button = item("keyButton_" + action);
        // Empty stands for a button that is missing or hidden, as on a tab that is not chosen.
        // After a recording, a text here again means that the row is back to showing its key.
        if (!button || !button->isVisible())
            return QString();
        return button->property("contentItem").value<QQuickItem*>()->property("text").toString();
    }

    void startRecording(const QString& action)
    {
        STEP(openTab("Key Bindings"));
        QQuickItem* button = item("keyButton_" + action);
        QVERIFY(button);
        // The list scrolls; bring the row into view first.
        auto* form = item("keyBindingSettings");
        // Mapping to the content item gives a position that does not depend on how far the list is
        // scrolled. The row ends up 100 below the top of the view: at 250 the list scrolls to 150,
        // while a row at 60 would give -40 and is held at 0.
        const QPointF inForm = button->mapToItem(form->property("contentItem").value<QQuickItem*>(), QPointF(0, 0));
        form->setProperty("contentY", std::max(0.0, inForm.y() - 100));
        // Lets pending work from the scroll finish before click() works out where the button is.
        QCoreApplication::processEvents();
        STEP(click(button));
        // A key sent before the recorder has the focus would go elsewhere. The item is looked up
        // on every try because it may not exist until the click has been handled.
        QVERIFY(waitUntil([&] {
            QQuickItem* recorder = item("recorder_" + action);
            return recorder && recorder->hasActiveFocus();
        }));
    }

    // The focus stays with the player afterwards; a test that then wants to type into the settings
    // window has to activate it again.
    void pressInPlayer(quint32 scan, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QQuickWindow* player = app->playerWindow();
        // The settings window is the player's transient: the player counts as
        // active while the settings window has the focus.
        player->requestActivate();
        QVERIFY(waitUntil([&] { return QGuiApplication::focusWindow() == player; }));
        nativePress(player, scan, key, modifiers);
    }

private Q_SLOTS:
    // Runs before every test and every data row, while no application exists, so that launch()
    // meets an empty store and the defaults apply.
    void init()
    {
        for (const QString& key : kSettingsKeys)
            UserDefaults::standard().remove(key);
        UserDefaults::standard().remove(QLatin1String(KeyBindingManager::kStorageKey));
    }
    // Qt Test calls this after a failed test too, so the next init() never clears the store under
    // a running application.
    void cleanup() { app.reset(); }

    void freshProfileShowsDefaultsAndWritesNothing()
    {
        STEP(launch());
        QCOMPARE(settings()->size(), QSize(500, 450));
        // Equal minimum and maximum sizes are what keep the window from being resized.
        QCOMPARE(settings()->minimumSize(), QSize(500, 450));
        QCOMPARE(settings()->maximumSize(), QSize(500, 450));
        QCOMPARE(item("settingsView")->property("tabs").toList().size(), 4);
        STEP(openTab("General"));
        for (const char* key : {"resumePlayback", "autoPlayOnOpen", "preventSleep"})
            QVERIFY(item(QStringLiteral("toggle_") + key)->property("checked").toBool());
        STEP(openTab("Playback"));
        QVERIFY(item("toggle_hardwareDecoding")->property("checked").toBool());
        QCOMPARE(valueText("defaultVolume"), "100%");
        QCOMPARE(valueText("seekSmallStep"), "5s");
        QCOMPARE(valueText("seekLargeStep"), "30s");
        STEP(openTab("Appearance"));
        QCOMPARE(valueText("controlBarOpacity"), "80%");
        QCOMPARE(valueText("controlsAutoHideDelay"), "3.0s");
        QCOMPARE(valueText("osdDuration"), "1.5s");
        STEP(openTab("Key Bindings"));
        QCOMPARE(shownKey("togglePlayPause"), "Space");
        settings()->close();
        QVERIFY(waitUntil([&] { return !settings()->isVisible(); }));
        // The application is destroyed before the file is read, so that anything written on
        // closing the window or on shutdown is caught as well.
        app.reset();

        QFile file(UserDefaults::standard().fileName());
        // A file that does not exist reads as empty and passes: nothing was written.
        const QByteArray text = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        for (const QString& key : kSettingsKeys) {
            QVERIFY2(!storedInFile(key).isValid(), qPrintable(key));
            // Searching the raw text also finds a key written under a section, which the lookup by
            // its bare name would miss.
            QVERIFY2(!text.contains(key.toLatin1() + '='), qPrintable(key));
        }
    }

    void withoutAnEngineThreeTabs()
    {
        STEP(launch());
        // Uses the QML engine of the running window. The component and the view are destroyed at
        // the end of the test, before cleanup() takes that engine away.
        QQmlComponent component(qmlEngine(settings()));
        // Placed beside the module's own files, which see each other.
        component.setData("import TavrelPlayer\nSettingsView {}",
                          QUrl(QStringLiteral("qrc:/qt/qml/TavrelPlayer/WithoutEngine.qml")));
        std::unique_ptr<QObject> view(component.create());
        QVERIFY2(view, qPrintable(component.errorString()));
        // This view is not part of the settings window, so findItem() has to start from its own
        // root; item() would search the real window.
        auto* root = qobject_cast<QQuickItem*>(view.get());
        QStringList titles;
        for (const QVariant& tab : view->property("tabs").toList())
            titles << tab.toMap().value("title").toString();
        QCOMPARE(titles, QStringList({"General", "Playback", "Appearance"}));
        QVERIFY(findItem(root, "settingsTab_Appearance"));
        QVERIFY(!findItem(root, "settingsTab_Key Bindings"));
        QVERIFY(!findItem(root, "keyBindingSettings"));
        // The real window, which has an engine, keeps its fourth tab.
        QCOMPARE(item("settingsView")->property("tabs").toList().size(), 4);
    }

    void storedValueOutsideTheRangeShowsAsStored()
    {
        // 50 is beyond the slider's range. Stored before launch(), it must be shown unclamped, and
        // opening the tab must not write a clamped value back.
        UserDefaults::standard().setDouble("seekSmallStep", 50);
        UserDefaults::standard().setDouble("controlBarOpacity", 0.57);
        STEP(launch());
        STEP(openTab("Playback"));
        QCOMPARE(valueText("seekSmallStep"), "50s");
        STEP(openTab("Appearance"));
        QCOMPARE(valueText("controlBarOpacity"), "56%");
        QCOMPARE(storedInFile("seekSmallStep").toDouble(), 50.0);
    }

    void eachControlIsStoredAtOnce_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("presses"); // 0: a click on the toggle; else arrow presses, negative to the left
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("text");
        // The toggles are on by default, so one click turns them off. The last two columns are not
        // read for these rows.
        QTest::newRow("resume") << "General" << "resumePlayback" << 0 << 0.0 << QString();
        QTest::newRow("auto-play") << "General" << "autoPlayOnOpen" << 0 << 0.0 << QString();
        QTest::newRow("prevent sleep") << "General" << "preventSleep" << 0 << 0.0 << QString();
        QTest::newRow("hardware decoding") << "Playback" << "hardwareDecoding" << 0 << 0.0 << QString();
        // Arrow presses start from the default: 1.0 less three steps of 0.1 is 0.7. Likewise the
        // small step goes from 5 to 10 in five presses of 1.
        QTest::newRow("volume") << "Playback" << "defaultVolume" << -3 << 0.7 << "70%";
        QTest::newRow("small step") << "Playback" << "seekSmallStep" << 5 << 10.0 << "10s";
        // Nine presses down from 5 would reach -4; the slider stops at 1.
        QTest::newRow("small step at its bottom") << "Playback" << "seekSmallStep" << -9 << 1.0 << "1s";
        QTest::newRow("large step") << "Playback" << "seekLargeStep" << -3 << 15.0 << "15s";
        // Thirty presses of 5 up from 30 would reach 180; the slider stops at 120.
        QTest::newRow("large step at its top") << "Playback" << "seekLargeStep" << 30 << 120.0 << "120s";
        QTest::newRow("opacity") << "Appearance" << "controlBarOpacity" << 1 << 0.9 << "90%";
        QTest::newRow("auto-hide delay") << "Appearance" << "controlsAutoHideDelay" << 3 << 4.5 << "4.5s";
        QTest::newRow("display duration") << "Appearance" << "osdDuration" << -2 << 0.5 << "0.5s";
    }
    void eachControlIsStoredAtOnce()
    {
        QFETCH(QString, tab);
        QFETCH(QString, key);
        QFETCH(int, presses);
        QFETCH(double, stored);
        QFETCH(QString, text);
        STEP(launch());
        STEP(openTab(tab));
        if (presses == 0) {
            QQuickItem* toggle = item("toggle_" + key);
            STEP(click(toggle));
            QVERIFY(!toggle->property("checked").toBool());
            QCOMPARE(storedInFile(key).toString(), "false");
            // A toggle has no value text and no arrow keys, so the slider checks below do not
            // apply.
            return;
        }
        QQuickItem* slider = item("slider_" + key);
        QVERIFY(slider);
        // Arrow keys go to the item with the focus, so the slider must have it before the first
        // press.
        slider->forceActiveFocus();
        for (int i = 0; i < std::abs(presses); ++i)
            QTest::keyClick(settings(), presses > 0 ? Qt::Key_Right : Qt::Key_Left);
        // Every key but the one changed stays absent.
        for (const QString& other : kSettingsKeys) {
            if (other != key)
                QVERIFY2(!storedInFile(other).isValid(), qPrintable(other));
        }
        // Compared with a tolerance because steps of 0.1 add up inexactly: 1.0 less three of them
        // is not quite 0.7. An absent key reads as 0, which no slider row expects.
        QVERIFY2(qAbs(storedInFile(key).toDouble() - stored) < 1e-9, qPrintable(storedInFile(key).toString()));
        QCOMPARE(valueText(key), text);
    }

    void smallStepOfTenSeeksTenWithoutARestart()
    {
        STEP(launch({QFile::encodeName(fixture("long.mp4"))}));
        QVERIFY(waitUntil([&] { return engine()->state() == PlayerState::playing(); }, 10000));
        // Playback has to stand still, or the exact comparisons of the time below would drift.
        engine()->pause();
        QVERIFY(waitUntil([&] { return engine()->state() == PlayerState::paused(); }));
        STEP(openTab("Playback"));
        QQuickItem* slider = item("slider_seekSmallStep");
        slider->forceActiveFocus();
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(settings(), Qt::Key_Right);
        QCOMPARE(storedInFile("seekSmallStep").toDouble(), 10.0);

        waitFor(engine()->seek(3));
        QCOMPARE(engine()->currentTime(), 3.0);
        STEP(pressInPlayer(kScanRight, Qt::Key_Right));
        // Waits for any change, not for 13, so that a wrong step, say 5, fails at the comparison
        // with the time actually reached. The expected 13 is 3 plus the new step of 10.
        QVERIFY(waitUntil([&] { return engine()->currentTime() != 3.0; }, 10000));
        QCOMPARE(engine()->currentTime(), 13.0);
    }

    void recordingCtrlKBindsPlayPause()
    {
        STEP(launch({QFile::encodeName(fixture("video.mp4"))}));
        QVERIFY(waitUntil([&] { return engine()->state() == PlayerState::playing(); }, 10000));
        STEP(startRecording("togglePlayPause"));
        QCOMPARE(item("recorder_togglePlayPause")->width(), 120.0);
        QCOMPARE(item("recorder_togglePlayPause")->height(), 24.0);
        nativePress(settings(), kScanK, Qt::Key_K, Qt::ControlModifier);
        QVERIFY(waitUntil([&] { return !shownKey("togglePlayPause").isEmpty(); }));
        QCOMPARE(shownKey("togglePlayPause"), "Ctrl+K");
        QVERIFY(!item("recorder_togglePlayPause"));
        // Play/pause is first in the table, and recording replaces its entry in place. 1048576 is
        // 0x100000, the flag the Ctrl rows of recorderTakesEachKey expect.
        QCOMPARE(storedBindings().at(0).toObject(),
                 QJsonObject({{"action", "togglePlayPause"}, {"keyCode", 40}, {"modifiers", 1048576}}));
        // The recorded key went nowhere else: playback went on.
        QCOMPARE(engine()->state(), PlayerState::playing());

        // The old key comes first: if Space were still bound, playback would pause here.
        STEP(pressInPlayer(kScanSpace, Qt::Key_Space));
        QCOMPARE(engine()->state(), PlayerState::playing());
        // Pressed twice to see the new key both pause and resume.
        STEP(pressInPlayer(kScanK, Qt::Key_K, Qt::ControlModifier));
        QCOMPARE(engine()->state(), PlayerState::paused());
        STEP(pressInPlayer(kScanK, Qt::Key_K, Qt::ControlModifier));
        QCOMPARE(engine()->state(), PlayerState::playing());
    }

    void recorderTakesEachKey_data()
    {
        // scanCode is the physical key and key the symbol the layout gives it. The expected
        // keyCode must follow the first alone, as the last two rows show: the K position gives 40
        // whether the layout makes it a T or a Cyrillic letter.
        QTest::addColumn<quint32>("scanCode");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<quint32>("nativeModifiers");
        QTest::addColumn<int>("keyCode");
        QTest::addColumn<qint64>("flags");
        QTest::addColumn<QString>("shown");
        QTest::newRow("right arrow") << kScanRight << int(Qt::Key_Right) << 0 << 0u << 124 << qint64(0) << "→";
        QTest::newRow("shift right arrow") << kScanRight << int(Qt::Key_Right) << int(Qt::ShiftModifier) << 0u << 124
                                           << qint64(0x20000) << "Shift+→";
        // Escape is a key like the others here and does not cancel the recording.
        QTest::newRow("escape is recorded") << kScanEscape << int(Qt::Key_Escape) << 0 << 0u << 53 << qint64(0) << "Esc";
        // Caps Lock is kept in the flags but does not show.
        QTest::newRow("caps lock M") << kScanM << int(Qt::Key_M) << 0 << KeyCodes::kNativeLockMask << 46
                                     << qint64(0x10000) << "M";
        QTest::newRow("F5 without the function flag") << kScanF5 << int(Qt::Key_F5) << 0 << 0u << 96 << qint64(0)
                                                      << "Key96";
        // The physical K key under other layouts: the same key code.
        QTest::newRow("dvorak ctrl K position") << kScanK << int(Qt::Key_T) << int(Qt::ControlModifier) << 0u << 40
                                                << qint64(0x100000) << "Ctrl+K";
        QTest::newRow("russian ctrl K position") << kScanK << 0x041B << int(Qt::ControlModifier) << 0u << 40
                                                 << qint64(0x100000) << "Ctrl+K";
    }
    void recorderTakesEachKey()
    {
        QFETCH(quint32, scanCode);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(quint32, nativeModifiers);
        QFETCH(int, keyCode);
        QFETCH(qint64, flags);
        QFETCH(QString, shown);
        STEP(launch());
        STEP(startRecording("toggleMute"));
        // A modifier pressed alone records nothing.
        nativePress(settings(), kScanLeftShift, Qt::Key_Shift, Qt::ShiftModifier);
        // Shift alone must leave the recorder open, waiting for the key it is to go with.
        QVERIFY(item("recorder_toggleMute"));
        nativePress(settings(), scanCode, key, Qt::KeyboardModifiers(modifiers), nativeModifiers);
        QVERIFY(waitUntil([&] { return !item("recorder_toggleMute"); }));
        QJsonObject mute;
        // Looks the entry up by action, so its place in the table does not matter. If it is
        // missing, the object stays empty and its keyCode of 0 matches no row.
        for (const QJsonValue& b : storedBindings()) {
            if (b.toObject().value("action") == "toggleMute")
                mute = b.toObject();
        }
        QCOMPARE(mute.value("keyCode").toInt(), keyCode);
        // JSON numbers are doubles; the flags are small enough to come back exactly.
        QCOMPARE(qint64(mute.value("modifiers").toDouble()), flags);
        QCOMPARE(shownKey("toggleMute"), shown);
        // Matters most for the Escape row: the key must not have closed the window.
        QVERIFY(settings()->isVisible());
    }

    void clickingAnotherRowMovesTheRecorder()
    {
        STEP(launch());
        STEP(startRecording("togglePlayPause"));
        // Starting on a second row ends the first recording without a key, so play/pause must keep
        // Space and the next press must go to mute alone.
        STEP(startRecording("toggleMute"));
        QVERIFY(!item("recorder_togglePlayPause"));
        QCOMPARE(shownKey("togglePlayPause"), "Space");
        nativePress(settings(), kScanK, Qt::Key_K, Qt::ControlModifier);
        QVERIFY(waitUntil([&] { return shownKey("toggleMute") == "Ctrl+K"; }));
        QCOMPARE(shownKey("togglePlayPause"), "Space");
    }

    void resetRestoresTableAndStore()
    {
        STEP(launch());
        STEP(startRecording("togglePlayPause"));
        nativePress(settings(), kScanK, Qt::Key_K, Qt::ControlModifier);
        QVERIFY(waitUntil([&] { return shownKey("togglePlayPause") == "Ctrl+K"; }));
        // A recording under way survives the reset and applies to the reset table.
        STEP(startRecording("toggleMute"));
        QQuickItem* reset = item("resetKeyBindings");
        auto* form = item("keyBindingSettings");
        // Scrolls to the very end of the form, where the reset button can be clicked.
        form->setProperty("contentY", form->property("contentHeight").toDouble() - form->height());
        QCoreApplication::processEvents();
        STEP(click(reset));
        QCOMPARE(shownKey("togglePlayPause"), "Space");
        // The stored array is written out again as compact JSON so that it can be compared byte
        // for byte with the encoded defaults.
        QCOMPARE(QJsonDocument(storedBindings()).toJson(QJsonDocument::Compact),
                 *encodeKeyBindings(KeyBinding::defaultBindings()));
        QVERIFY(item("recorder_toggleMute"));
        nativePress(settings(), kScanK, Qt::Key_K, Qt::ControlModifier);
        QVERIFY(waitUntil([&] { return shownKey("toggleMute") == "Ctrl+K"; }));
        // Checks the engine's own table too. Had the recording been applied to the table from
        // before the reset, play/pause would be back at Ctrl+K here.
        QCOMPARE(engine()->keyBindings()->bindings().first().displayString(), "Space");
    }

    // An action name in Hangul is drawn in Hangul glyphs: two syllables that
    // look unlike each other, not twice the box of a glyph the face lacks.
    void hangulActionNameIsDrawnInItsGlyphs()
    {
        STEP(launch());
        // The pattern matches any warning with text. It is set after launch(), so warnings during
        // the start do not count.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        STEP(openTab("Key Bindings"));
        QQuickItem* name = item("actionName_togglePiP");
        QVERIFY(name);
        const QString text = name->property("text").toString();
        // Letters at 0 to 2, a space at 3 and the two syllables at 4 and 5; the glyph indexes
        // below rely on these places.
        QCOMPARE(text, QStringLiteral(u"PiP \uC804\uD658"));
        auto* form = item("keyBindingSettings");
        const QPointF inForm = name->mapToItem(form->property("contentItem").value<QQuickItem*>(), QPointF(0, 0));
        form->setProperty("contentY", std::max(0.0, inForm.y() - 100));
        QTest::qWait(100);
        const QImage image = settings()->grabWindow();

        const QFontMetricsF metrics(name->property("font").value<QFont>());
        const QPointF origin = name->mapToScene(QPointF(0, 0));
        // Cuts out one character's cell, from the width of the text before it to the width
        // including it. Fractions are widened outward, and 1 is taken off because QRect includes
        // its bottom-right point: a cell from 130.4 to 143.2 covers pixels 130 to 143. This takes
        // one image pixel per scene unit.
        auto glyph = [&](int index) {
            const qreal left = origin.x() + metrics.horizontalAdvance(text.left(index));
            const qreal right = origin.x() + metrics.horizontalAdvance(text.left(index + 1));
            return inkOf(image.copy(QRect(QPoint(qFloor(left), qFloor(origin.y())),
                                          QPoint(qCeil(right) - 1, qCeil(origin.y() + name->height()) - 1))));
        };
        const QImage first = glyph(4);
        const QImage second = glyph(5);
        QVERIFY(!first.isNull() && !second.isNull());
        // Drawn at the size of the Latin letters beside them.
        const QImage latin = glyph(0);
        QVERIFY(first.height() >= latin.height() - 2);
        QVERIFY2(unlikeness(first, second) > 0.3, qPrintable(QString::number(unlikeness(first, second))));
    }

    void eachTabAtItsFixedSize_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("title");
        QTest::newRow("general") << 0 << "General";
        QTest::newRow("playback") << 1 << "Playback";
        QTest::newRow("appearance") << 2 << "Appearance";
        QTest::newRow("key bindings") << 3 << "Key Bindings";
    }
    void eachTabAtItsFixedSize()
    {
        QFETCH(int, tab);
        QFETCH(QString, title);
        STEP(launch());
        STEP(openTab(title));
        QTest::qWait(300); // the tab highlight settles
        const QImage image = settings()->grabWindow();
        QCOMPARE(image.size(), QSize(500, 450));
        // Kept in the temporary folder to look at by eye; a failed save does not fail the test.
        image.save(QDir::temp().filePath(QStringLiteral("settings-tab-%1.png").arg(tab)));
        const QColor window("#1E1E1E");
        const QColor group("#2A2A2C");
        const QColor accent("#0A84FF");
        // Window background along the edges and below the tab strip's buttons.
        for (QPoint p : {QPoint(3, 3), QPoint(496, 3), QPoint(3, 446), QPoint(496, 446), QPoint(10, 80)})
            QVERIFY2(distance(image.pixelColor(p), window) < 6, qPrintable(QString("%1,%2").arg(p.x()).arg(p.y())));
        // The four tab buttons, 96 wide, centred: accent only on the chosen one.
        for (int i = 0; i < 4; ++i) {
            // The strip starts at 58 because (500 - 4 × 96) / 2 = 58, so the last button ends at
            // 441. One pixel near the accent colour is enough; the limit of 60 allows for blended
            // edges and stays far from the window colour, 347 away.
            bool hasAccent = false;
            for (int y = 10; y < 60 && !hasAccent; ++y) {
                for (int x = 58 + 96 * i; x < 58 + 96 * (i + 1) && !hasAccent; ++x)
                    hasAccent = distance(image.pixelColor(x, y), accent) < 60;
            }
            QCOMPARE(hasAccent, i == tab);
        }
        // The first section's group starts inside the form margin, below its
        // header (the key bindings' first section has none).
        const int groupTop = tab == 3 ? 76 : 96;
        // Pairs of points on either side of the group's edges: its left edge must lie between x 15
        // and 24, its right edge between 476 and 485.
        QVERIFY2(distance(image.pixelColor(15, groupTop + 18), window) < 6, "left margin");
        QVERIFY2(distance(image.pixelColor(24, groupTop + 18), group) < 6, "group");
        QVERIFY2(distance(image.pixelColor(476, groupTop + 18), group) < 6, "group's right end");
        QVERIFY2(distance(image.pixelColor(485, groupTop + 18), window) < 6, "right margin");
        QVERIFY2(distance(image.pixelColor(250, groupTop - 4), window) < 6, "above the group");
    }
};

TAVREL_GUI_TEST_MAIN(TestSettingsWindow)
#include "tst_SettingsWindow.moc"
