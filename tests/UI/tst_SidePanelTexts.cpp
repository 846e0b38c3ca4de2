/*
 * Checks the static functions of SidePanelModel and ShortcutGuideModel against exact expected
 * strings, lists and numbers, so a change in rounding, separators or row order shows up here. Qt
 * Test runs the private slots itself and pairs a slot with its _data twin by name: the twin fills
 * a table, and the test slot then runs once per row, with QFETCH reading the columns by name. The
 * slots share no state, so they can run alone or in any order.
 */
#include <QtTest>

#include "UI/Player/ShortcutGuideModel.h"
#include "UI/Sidebar/SidePanelModel.h"

// The texts the side panel's tabs and the shortcut guide compose.
class TestSidePanelTexts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void bitrate_data()
    {
        // Column types must match the streamed values exactly, hence the explicit qint64 casts, as
        // a bare int would trip an assertion. Plain literals may fill a QString column because Qt
        // Test converts them.
        QTest::addColumn<qint64>("input");
        QTest::addColumn<QString>("text");
        QTest::newRow("1") << qint64(1) << "0 kbps";
        // Exact halves go to the even neighbour: 500 is 0.5 and gives 0, 1500 is 1.5 and gives 2,
        // 2500 is 2.5 and also gives 2.
        QTest::newRow("half a kilobit rounds to even") << qint64(500) << "0 kbps";
        QTest::newRow("1500") << qint64(1500) << "2 kbps";
        QTest::newRow("2500") << qint64(2500) << "2 kbps";
        QTest::newRow("128000") << qint64(128000) << "128 kbps";
        // The unit is chosen from the raw number before rounding, so 999.999 prints as 1000 kbps
        // instead of moving up to 1.0 Mbps.
        QTest::newRow("999999 stays in kbps") << qint64(999999) << "1000 kbps";
        QTest::newRow("1000000") << qint64(1000000) << "1.0 Mbps";
        QTest::newRow("1050000") << qint64(1050000) << "1.1 Mbps";
    }
    void bitrate()
    {
        QFETCH(qint64, input);
        QFETCH(QString, text);
        QCOMPARE(SidePanelModel::formatBitrate(input), text);
    }

    void channelsAndSampleRates_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint64>("input");
        QTest::addColumn<QString>("text");
        QTest::newRow("mono") << "ch" << qint64(1) << "Mono";
        QTest::newRow("stereo") << "ch" << qint64(2) << "Stereo";
        QTest::newRow("5.1") << "ch" << qint64(6) << "5.1";
        QTest::newRow("7.1") << "ch" << qint64(8) << "7.1";
        // Counts without a name of their own fall back to the number plus "ch", and that includes
        // zero and negative input.
        QTest::newRow("3") << "ch" << qint64(3) << "3ch";
        QTest::newRow("0") << "ch" << qint64(0) << "0ch";
        QTest::newRow("negative") << "ch" << qint64(-2) << "-2ch";
        QTest::newRow("48000") << "hz" << qint64(48000) << "48 kHz";
        QTest::newRow("44100") << "hz" << qint64(44100) << "44.1 kHz";
        QTest::newRow("22050") << "hz" << qint64(22050) << "22.1 kHz";
        QTest::newRow("11025") << "hz" << qint64(11025) << "11.0 kHz";
        // Zero is a whole number of kilohertz and so has no decimal, like 48000. The next row,
        // 999, is not whole, so it keeps its decimal even though 0.999 rounds to 1.0.
        QTest::newRow("0 Hz") << "hz" << qint64(0) << "0 kHz";
        QTest::newRow("999") << "hz" << qint64(999) << "1.0 kHz";
    }
    void channelsAndSampleRates()
    {
        QFETCH(QString, kind);
        QFETCH(qint64, input);
        QFETCH(QString, text);
        // Any kind other than "ch" is sent to formatSampleRate, so a mistyped kind in the table
        // would test the wrong function.
        QCOMPARE(kind == "ch" ? SidePanelModel::formatChannels(input) : SidePanelModel::formatSampleRate(input), text);
    }

    void byteCounts_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "Zero KB";
        QTest::newRow("one") << qint64(1) << "1 byte";
        QTest::newRow("999") << qint64(999) << "999 bytes";
        // Units step by 1000, not 1024. The expected decimals grow with the unit: none for KB, one
        // for MB, two for GB.
        QTest::newRow("decimal kilobytes") << qint64(1000) << "1 KB";
        QTest::newRow("megabytes") << qint64(1234567) << "1.2 MB";
        QTest::newRow("gigabytes") << qint64(2500000000) << "2.50 GB";
    }
    void byteCounts()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(SidePanelModel::formatByteCount(bytes), text);
    }

    void adjustmentTexts()
    {
        QCOMPARE(SidePanelModel::audioDelayLabel(0), "0.00s");
        QCOMPARE(SidePanelModel::audioDelayLabel(0.25), "+0.25s");
        QCOMPARE(SidePanelModel::audioDelayLabel(-0.5), "-0.50s");
        // The sign comes from the value before rounding, so 0.001 keeps its plus although the
        // digits read 0.00, while an exact 0 has no sign.
        QCOMPARE(SidePanelModel::audioDelayLabel(0.001), "+0.00s");
        QCOMPARE(SidePanelModel::filterValueText(0, 0), "0.00");
        QCOMPARE(SidePanelModel::filterValueText(1, 1), "1.0");
        QCOMPARE(SidePanelModel::filterValueText(48, 48), "48.0");
        // 0.125 is exact in binary and thus a true tie at two decimals; it goes to the even digit,
        // 0.12 and not 0.13.
        QCOMPARE(SidePanelModel::filterValueText(0.125, 0), "0.12");
        // -90 steps 0 -> 270 -> 180 -> 90 -> 0; +90 the other way round.
        QCOMPARE(SidePanelModel::rotationStep(0, -90), 270);
        QCOMPARE(SidePanelModel::rotationStep(90, -90), 0);
        // A full turn has to come back as 0, since 270 + 90 = 360 is not one of the four steps.
        QCOMPARE(SidePanelModel::rotationStep(270, 90), 0);
        QCOMPARE(SidePanelModel::rotationStep(180, 90), 270);
    }

    void trackDetails_data()
    {
        QTest::addColumn<QVariantMap>("track");
        QTest::addColumn<QString>("detail");
        QTest::newRow("codec and default") << QVariantMap{{"codec", "aac"}, {"isDefault", true}} << "aac \u00B7 default";
        // A null codec counts as absent, so the dot separator appears only when there are two
        // parts to join.
        QTest::newRow("default alone") << QVariantMap{{"codec", QVariant()}, {"isDefault", true}} << "default";
        QTest::newRow("codec alone") << QVariantMap{{"codec", "subrip"}, {"isDefault", false}} << "subrip";
        QTest::newRow("neither") << QVariantMap{{"codec", QVariant()}, {"isDefault", false}} << "";
    }
    void trackDetails()
    {
        QFETCH(QVariantMap, track);
        QFETCH(QString, detail);
        QCOMPARE(SidePanelModel::trackDetail(track), detail);
    }

    void durations()
    {
        QCOMPARE(SidePanelModel::formatDuration(3600.0), "1:00:00");
        QCOMPARE(SidePanelModel::formatDuration(0.0), "");
        QCOMPARE(SidePanelModel::formatDuration(-3.0), "");
        // NaN fails every ordered comparison, so a test for "zero or less" alone would not catch
        // it.
        QCOMPARE(SidePanelModel::formatDuration(qQNaN()), "");
        QCOMPARE(SidePanelModel::formatDuration(QVariant()), "");
    }

    // Absent values leave their rows out; present ones keep the card's order.
    void mediaFacts()
    {
        QVERIFY(SidePanelModel::facts(std::nullopt).isEmpty());

        MediaInfo audioOnly;
        audioOnly.filename = "a.m4a";
        audioOnly.container = "mov,mp4,m4a";
        audioOnly.audioCodec = "aac";
        audioOnly.audioChannels = 2;
        // A bitrate of 0 means unknown and gives no row, which leaves two audio rows, with the
        // channels second.
        audioOnly.audioBitrate = 0;
        QVariantMap f = SidePanelModel::facts(audioOnly);
        QCOMPARE(f.value("format").toString(), "MOV,MP4,M4A");
        QVERIFY(!f.contains("size"));
        QVERIFY(!f.contains("video"));
        QVERIFY(!f.contains("created"));
        const QVariantList audio = f.value("audio").toList();
        QCOMPARE(audio.size(), 2);
        QCOMPARE(audio[1].toMap().value("value").toString(), "Stereo");

        MediaInfo video;
        video.videoCodec = "h264";
        video.width = 1920;
        // 24000 / 1001 is 23.97602..., shown with three decimals as 23.976.
        video.fps = 24000.0 / 1001.0;
        video.videoBitrate = 1050000;
        video.pixelFormat = "yuv420p";
        f = SidePanelModel::facts(video);
        const QVariantList rows = f.value("video").toList();
        QStringList labels, values;
        for (const QVariant& r : rows) {
            labels << r.toMap().value("label").toString();
            values << r.toMap().value("value").toString();
        }
        // A width without a height gives no resolution row.
        QCOMPARE(labels, (QStringList{"Codec", "FPS", "Bitrate", "Pixel Fmt"}));
        QCOMPARE(values, (QStringList{"h264", "23.976", "1.1 Mbps", "yuv420p"}));
        // With both sides known the resolution row appears at index 1, pushing FPS down by one.
        video.height = 1080;
        QCOMPARE(SidePanelModel::facts(video).value("video").toList()[1].toMap().value("value").toString(),
                 QString("1920\u00D71080"));
    }

    void dates()
    {
        // en_US in UTC: the medium date and the short time.
        const QDateTime t(QDate(2024, 3, 5), QTime(14, 7), Qt::UTC);
        const QString text = SidePanelModel::formatDate(t);
        QVERIFY2(text.startsWith("Mar 5, 2024, "), qPrintable(text));
        // Hour and marker are checked apart because the space between them depends on the locale
        // data, which may use a narrow no-break space.
        QVERIFY2(text.contains("2:07") && text.endsWith("PM"), qPrintable(text));
    }

    void keyCaps_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("caps");
        QTest::newRow("one") << "Space" << QStringList{"Space"};
        QTest::newRow("two") << "\u21E7\u2190  \u21E7\u2192" << QStringList{"\u21E7\u2190", "\u21E7\u2192"};
        QTest::newRow("empty") << "" << QStringList{""};
        // Text with nothing but spaces comes back whole as one cap, and empty text gives one empty
        // cap, so neither yields an empty list.
        QTest::newRow("only spaces") << "   " << QStringList{"   "};
        // Two spaces separate caps; the single ones at the ends are dropped.
        QTest::newRow("spaces around") << " A  B " << QStringList{"A", "B"};
    }
    void keyCaps()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, caps);
        QCOMPARE(ShortcutGuideModel::parseKeys(text), caps);
    }

    void keyFrames_data()
    {
        QTest::addColumn<QList<double>>("widestCaps");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QList<double>>("frames");
        // A column is as wide as its widest cap plus 8, but at least 90. Here 82 + 8 lands exactly
        // on that minimum; in the next row 117 gives 125 and 89 gives 97.
        QTest::newRow("all fit") << QList<double>{40, 60, 82} << 2 << QList<double>{90, 90};
        QTest::newRow("one wide cap, its column") << QList<double>{117, 40, 50, 89} << 2 << QList<double>{125, 97};
        QTest::newRow("one column takes all") << QList<double>{50, 117, 30} << 1 << QList<double>{125};
        // The second column holds no category and keeps the minimum of 90.
        QTest::newRow("more columns than categories") << QList<double>{100} << 2 << QList<double>{108, 90};
        QTest::newRow("no column") << QList<double>{100} << 0 << QList<double>{};
    }
    void keyFrames()
    {
        QFETCH(QList<double>, widestCaps);
        QFETCH(int, columns);
        QFETCH(QList<double>, frames);
        QCOMPARE(ShortcutGuideModel::keyFrameWidths(widestCaps, columns), frames);
    }

    void guideTable()
    {
        const QVariantList categories = ShortcutGuideModel::categories();
        QCOMPARE(categories.size(), 8);
        int rows = 0;
        for (const QVariant& c : categories)
            rows += c.toMap().value("items").toList().size();
        // The totals and the indexes below pin the table's order, so adding or moving a shortcut
        // means updating them here.
        QCOMPARE(rows, 32);
        const QVariantList playback = categories[0].toMap().value("items").toList();
        QCOMPARE(playback[2].toMap().value("keys").toStringList(), (QStringList{"Shift+\u2190", "Shift+\u2192"}));
        const QVariantList sync = categories[7].toMap().value("items").toList();
        QCOMPARE(sync[1].toMap().value("keys").toStringList(), QStringList{"Super+["});
        // The label uses the minus sign U+2212, which does not compare equal to a hyphen.
        QCOMPARE(sync[1].toMap().value("label").toString(), QString("Delay \u22120.1s"));
        QCOMPARE(categories[2].toMap().value("items").toList()[2].toMap().value("keys").toStringList(),
                 QStringList{"Ctrl+O"});
        // 560 is the first width that gets two columns.
        QCOMPARE(ShortcutGuideModel::columnCount(559), 1);
        QCOMPARE(ShortcutGuideModel::columnCount(560), 2);
    }
};

QTEST_GUILESS_MAIN(TestSidePanelTexts)
#include "tst_SidePanelTexts.moc"
