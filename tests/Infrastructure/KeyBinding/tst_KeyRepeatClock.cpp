/*
 * Checks that the spacing of repeated seeks does not depend on the wall clock. One press of the
 * right arrow and several repeats go to a focused window, and seek messages on the engine's OSD
 * are counted as the sign of an accepted seek. Halfway through, the wall clock is set back an hour
 * by rewriting the offset file, and repeats must still be accepted at the same pace.
 */
#include <QDateTime>
#include <QFile>
#include <QGuiApplication>
#include <QRasterWindow>
#include <QtTest>

#include "Core/Engine/PlaybackEngine.h"
#include "Infrastructure/KeyBinding/KeyBindingManager.h"
#include "support/EngineSupport.h"
#include "support/HeadlessMPV.h"
#include "support/TestSupport.h"

#include "NativeKeyPress.h"

using testsupport::nativePress;

namespace {

constexpr quint32 kScanRight = 106 + 8;

// The process runs with a wall clock it can set: the offset in this file
// applies to every reading of the wall clock from then on; the monotonic
// clock stays real.
void setWallClockOffset(const char* offset)
{
    QFile file(qEnvironmentVariable("FAKETIME_TIMESTAMP_FILE"));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(offset);
    file.write("\n");
}

} // namespace

class TestKeyRepeatClock : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariable("FAKETIME_TIMESTAMP_FILE").isEmpty(), "runs under a settable wall clock");
        setWallClockOffset("+0");
        testsupport::useHeadlessRealtimeMPV();
    }

    void cleanupTestCase() { setWallClockOffset("+0"); }

    void aWallClockSetBackDoesNotHoldRepeatedSeeksBack()
    {
        PlaybackEngine engine;
        QVERIFY(testsupport::loadPausedWithAFrame(engine, QUrl::fromLocalFile(testsupport::fixture("long.mp4"))));
        QRasterWindow window;
        window.resize(200, 100);
        window.show();
        window.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        KeyBindingManager* keys = engine.keyBindings();
        keys->setEngine(&engine);
        keys->setMainWindow(&window, {});
        keys->start();

        int seeks = 0;
        connect(engine.osd(), &OSDManager::messageShown, this, [&] {
            if (engine.osd()->currentMessage() && engine.osd()->currentMessage()->kind() == OSDMessage::Kind::Seek)
                ++seeks;
        });
        auto repeatAfter = [&](int ms) {
            QTest::qWait(ms);
            nativePress(&window, kScanRight, Qt::Key_Right, Qt::NoModifier, 0, true);
        };

        nativePress(&window, kScanRight, Qt::Key_Right);
        repeatAfter(150);
        // One seek for the press and one for the repeat 150 ms later.
        QTRY_COMPARE(seeks, 2);

        const qint64 before = QDateTime::currentSecsSinceEpoch();
        setWallClockOffset("-1h");
        // An hour is 3600 s; asking for a drop of more than 3500 leaves room for the time between
        // the two readings, and proves the new offset is in force before more repeats are sent.
        QVERIFY(QDateTime::currentSecsSinceEpoch() < before - 3500);

        repeatAfter(150);
        QTRY_COMPARE(seeks, 3);
        repeatAfter(150);
        QTRY_COMPARE(seeks, 4);
        // The limit itself still holds.
        repeatAfter(0);
        // A refused repeat leaves nothing to wait for, so 100 ms are allowed for a late message
        // before the count is found still at 4.
        QTest::qWait(100);
        QCOMPARE(seeks, 4);
    }
};

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    testsupport::initTestProcess();
    TestKeyRepeatClock tc;
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_KeyRepeatClock.moc"
