/*
 * Checks that player states and on-screen messages compare by kind and content, that values turn
 * into the expected icon and text, and that OSDManager replaces, cuts and hides messages. Qt Test
 * runs the slots in order of declaration; a slot ending in _data fills a table, and the slot it is
 * named after then runs once per row, fetching the columns by name. A test that needs an
 * OSDManager makes its own, so no message passes from one test or row to the next.
 */
#include <cmath>
#include <limits>

#include <QCoreApplication>
#include <QtTest>

#include "Core/Model/PlayerState.h"
#include "UI/Components/TimeLabel.h"
#include "UI/Player/OSDManager.h"
#include "support/TestSupport.h"

class TestPlayerState : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void volumeMessages_data()
    {
        QTest::addColumn<float>("level");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0f << "speaker.slash.fill" << "Volume: 0%";
        QTest::newRow("half") << 0.5f << "speaker.wave.2.fill" << "Volume: 50%";
        QTest::newRow("full") << 1.0f << "speaker.wave.2.fill" << "Volume: 100%";
        // The percentage is cut, not rounded: 0.29999995 times 100 is about 29.999995, which gives
        // 29 where rounding would give 30.
        QTest::newRow("just below 30%") << 0.29999995f << "speaker.wave.2.fill" << "Volume: 29%";
        // The product has to be rounded to float before the cut. The float nearest 0.95 is about
        // 0.94999999, so a product kept in double, about 94.999999, would be cut to 94; in float
        // it becomes 95.
        QTest::newRow("0.95 in single precision") << 0.95f << "speaker.wave.2.fill" << "Volume: 95%";
        QTest::newRow("above one") << 2.5f << "speaker.wave.2.fill" << "Volume: 250%";
        // NaN reads as 0% but keeps the sound waves: it does not equal zero, and only the zero row
        // gets the slashed icon.
        QTest::newRow("NaN") << std::numeric_limits<float>::quiet_NaN() << "speaker.wave.2.fill" << "Volume: 0%";
        // A level beyond the range of a signed 64-bit integer is held at that type's largest
        // value, since converting it directly would be undefined in C++.
        QTest::newRow("huge") << std::numeric_limits<float>::infinity() << "speaker.wave.2.fill"
                              << "Volume: 9223372036854775807%";
    }
    void volumeMessages()
    {
        QFETCH(float, level);
        QFETCH(QString, icon);
        QFETCH(QString, text);
        const OSDMessage m = OSDMessage::volume(level);
        QCOMPARE(m.icon(), icon);
        QCOMPARE(m.text(), text);
    }

    void rateMessages_data()
    {
        QTest::addColumn<float>("rate");
        QTest::addColumn<QString>("text");
        QTest::newRow("1") << 1.0f << "1x";
        QTest::newRow("0.25") << 0.25f << "0.25x";
        QTest::newRow("1.5") << 1.5f << "1.5x";
        QTest::newRow("4") << 4.0f << "4x";
        // The texts in this table fit two significant digits without trailing zeros. 1.25 is exact
        // in binary, so it is a true tie and goes to the even digit, 1.2, while 0.25 and 0.75 keep
        // both decimals.
        QTest::newRow("1.25 rounds the tie to even") << 1.25f << "1.2x";
        QTest::newRow("0.75") << 0.75f << "0.75x";
    }
    void rateMessages()
    {
        QFETCH(float, rate);
        QFETCH(QString, text);
        const OSDMessage m = OSDMessage::playbackRate(rate);
        QCOMPARE(m.icon(), QStringLiteral("gauge.with.needle"));
        QCOMPARE(m.text(), text);
    }

    void otherMessages()
    {
        QCOMPARE(OSDMessage::muted(true).icon(), QStringLiteral("speaker.slash.fill"));
        QCOMPARE(OSDMessage::muted(true).text(), QStringLiteral("Muted"));
        QCOMPARE(OSDMessage::muted(false).icon(), QStringLiteral("speaker.wave.2.fill"));
        QCOMPARE(OSDMessage::muted(false).text(), QStringLiteral("Unmuted"));
        // Position and duration are formatted separately: 65 s has no hour part and 3600 s has
        // one, so the two halves differ in shape.
        QCOMPARE(OSDMessage::seek(65, 3600).text(), QStringLiteral("01:05 / 1:00:00"));
        QCOMPARE(OSDMessage::seek(10, 3600).icon(), QStringLiteral("arrow.right"));
        QCOMPARE(OSDMessage::text(QString()).icon(), QStringLiteral("info.circle"));
        QCOMPARE(OSDMessage::text(QString()).text(), QString());
        QCOMPARE(OSDMessage::paused().icon(), QStringLiteral("pause.fill"));
        QCOMPARE(OSDMessage::paused().text(), QStringLiteral("Paused"));
        QCOMPARE(OSDMessage::playing().icon(), QStringLiteral("play.fill"));
        QCOMPARE(OSDMessage::playing().text(), QStringLiteral("Playing"));
    }

    void equality()
    {
        QVERIFY(PlayerState::error("a") != PlayerState::error("b"));
        QVERIFY(PlayerState::error("a") == PlayerState::error("a"));
        // The kind counts even when the error text is empty, so an error without a description is
        // never taken for idle.
        QVERIFY(PlayerState::error(QString()) != PlayerState::idle());
        QVERIFY(PlayerState::paused() != PlayerState::playing());
        QVERIFY(PlayerState::paused().isPlayingOrPaused());
        QVERIFY(!PlayerState::loading().isPlayingOrPaused());
        QVERIFY(OSDMessage::seek(1, 2) == OSDMessage::seek(1, 2));
        QVERIFY(OSDMessage::seek(1, 2) != OSDMessage::seek(1, 3));
        // Both messages carry the same number, 0.5, so only their kind can tell them apart.
        QVERIFY(OSDMessage::volume(0.5f) != OSDMessage::playbackRate(0.5f));
        QVERIFY(OSDMessage::text("x") != OSDMessage::text("y"));
        QVERIFY(OSDMessage::paused() != OSDMessage::playing());
    }

    void formatTimeTable_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "00:00";
        // Rounding to the nearest second would show 01:00 here, a time not yet reached.
        QTest::newRow("fraction cut off") << 59.999 << "00:59";
        QTest::newRow("minute") << 65.0 << "01:05";
        QTest::newRow("just below an hour") << 3599.9 << "59:59";
        QTest::newRow("an hour") << 3600.0 << "1:00:00";
        QTest::newRow("hours") << 3723.0 << "1:02:03";
        // Hours are neither padded nor wrapped at a day: 360000 / 3600 is 100.
        QTest::newRow("many hours") << 360000.0 << "100:00:00";
        // Negative, NaN and infinite times share the text of zero, so a position or duration that
        // is not usable still gives a valid label.
        QTest::newRow("negative") << -5.0 << "00:00";
        QTest::newRow("NaN") << std::nan("") << "00:00";
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << "00:00";
    }
    void formatTimeTable()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(formatTime(seconds), text);
    }

    void newMessageReplacesCurrentAndOnlyNewestDurationCounts()
    {
        OSDManager osd;
        osd.show(OSDMessage::paused(), 0.05);
        osd.show(OSDMessage::text("later"), 0.4);
        QCOMPARE(osd.currentMessage(), std::optional(OSDMessage::text("later")));
        // Durations are in seconds and this wait in milliseconds: 150 ms lies after the first
        // message's 50 ms and before the second's 400 ms, so a timer left over from the first
        // would have hidden the second by now.
        QTest::qWait(150);
        QVERIFY(osd.hasMessage()); // the first message's short duration no longer counts
        QVERIFY(testsupport::waitUntil([&] { return !osd.hasMessage(); }, 2000));
    }

    void aLongTextIsCutBeforeItIsShown_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        const QString ellipsis(QChar(0x2026));
        // The limit is 500 UTF-16 units including the ellipsis, so 499 letters remain; the next
        // row, exactly 500 long, passes unchanged.
        QTest::newRow("a million characters") << QString(1000000, QLatin1Char('w'))
                                              << QString(499, QLatin1Char('w')) + ellipsis;
        QTest::newRow("five hundred") << QString(500, QLatin1Char('w')) << QString(500, QLatin1Char('w'));
        // A character of two UTF-16 units on the border goes whole.
        const QString pair = QString::fromUtf8("\xF0\x9F\x8E\xAC");
        // The text has 498 + 2 + 4 = 504 units. Keeping 499 would leave half of the pair before
        // the ellipsis, so the cut moves back to 498 and the result is 499 units long.
        QTest::newRow("a pair across the border") << QString(498, QLatin1Char('w')) + pair + QStringLiteral("tail")
                                                  << QString(498, QLatin1Char('w')) + ellipsis;
    }
    void aLongTextIsCutBeforeItIsShown()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        OSDManager osd;
        osd.show(OSDMessage::text(text), 1.5);
        QCOMPARE(osd.messageOrEmpty().kind(), OSDMessage::Kind::Text);
        QCOMPARE(osd.messageOrEmpty().text(), shown);
    }
};

// The moc include that follows is needed because the Q_OBJECT class is defined in a .cpp file; its
// meta-object code must be compiled together with it.
TAVREL_TEST_MAIN(TestPlayerState, QCoreApplication)
#include "tst_PlayerState.moc"
