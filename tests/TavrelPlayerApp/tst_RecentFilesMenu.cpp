/*
 * Checks the recent files menu against a real playback engine, without a window. The tests write
 * records into the engine's history, build the menu on that engine and read its rows as maps of
 * title, URL and enabled flag. Choosing a row goes back through the menu into the engine, whose
 * state then tells whether the file loaded.
 */
#include <QCoreApplication>
#include <QDir>
#include <QtTest>

#include "Core/Engine/PlaybackEngine.h"
#include "TavrelPlayerApp/RecentFilesMenu.h"
#include "support/HeadlessMPV.h"
#include "support/TestSupport.h"

class TestRecentFilesMenu : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Has to run before the first engine is created, which is why it is done once for the whole
    // class.
    void initTestCase() { testsupport::useHeadlessMPV(); }

    void menuRows_data()
    {
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("rows");
        QTest::newRow("no history") << 0 << 1;
        QTest::newRow("three") << 3 << 3;
        // The menu stops at ten rows, while an empty history still gives one.
        QTest::newRow("twelve") << 12 << 10;
    }
    void menuRows()
    {
        QFETCH(int, records);
        QFETCH(int, rows);
        PlaybackEngine engine;
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        for (int i = 0; i < records; ++i) {
            // The row's tag is part of the path, so records of different data rows never share a
            // URL.
            const QUrl url = QUrl::fromLocalFile(QStringLiteral("/videos/%1/movie %2.mkv").arg(tag).arg(i));
            engine.history()->recordPosition(url, QStringLiteral("Movie %1").arg(i), 60.0, 600.0);
            QTest::qWait(2); // distinct play times
        }
        RecentFilesMenu menu(&engine);
        const QVariantList entries = menu.entries();
        QCOMPARE(entries.size(), rows);
        if (records == 0) {
            QCOMPARE(entries[0].toMap()["title"].toString(), QStringLiteral("No Recent Files"));
            // The placeholder can't be chosen and carries no URL to load.
            QVERIFY(!entries[0].toMap()["enabled"].toBool());
            QVERIFY(!entries[0].toMap()["url"].toUrl().isValid());
            return;
        }
        // Newest first.
        QCOMPARE(entries[0].toMap()["title"].toString(), QStringLiteral("Movie %1").arg(records - 1));
        // With twelve records and ten rows the list runs from Movie 11 down to Movie 2, so the two
        // oldest are the ones dropped.
        QCOMPARE(entries[rows - 1].toMap()["title"].toString(), QStringLiteral("Movie %1").arg(records - rows));
        for (const QVariant& e : entries)
            QVERIFY(e.toMap()["enabled"].toBool());
    }

    void choosingAnEntryLoadsItWithoutTouchingThePlaylist()
    {
        PlaybackEngine engine;
        // A different file from the one chosen below, so an entry added or a list replaced by a
        // longer one would show in the count.
        engine.playlist()->add(QUrl::fromLocalFile(testsupport::fixture("video1080.mp4")));
        const QUrl video = QUrl::fromLocalFile(testsupport::fixture("video.mp4"));
        engine.history()->recordPosition(video, QStringLiteral("video"), 0, 10);
        RecentFilesMenu menu(&engine);
        menu.open(video);
        QVERIFY(testsupport::waitUntil([&] { return engine.state() == PlayerState::playing(); }));
        QCOMPARE(engine.currentURL(), video);
        QCOMPARE(engine.playlist()->count(), 1);

        // A moved file ends in the error state.
        menu.open(QUrl::fromLocalFile(QDir(testsupport::scratchDir("moved")).filePath("away.mp4")));
        QVERIFY(testsupport::waitUntil([&] { return engine.state().kind() == PlayerState::Kind::Error; }));
        QCOMPARE(engine.state().message(), QStringLiteral("mpv command failed: loading failed"));
    }
};

TAVREL_TEST_MAIN(TestRecentFilesMenu, QCoreApplication)
#include "tst_RecentFilesMenu.moc"
