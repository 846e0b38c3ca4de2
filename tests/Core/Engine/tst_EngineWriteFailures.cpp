/*
 * Lets the database refuse writes in the middle of a run and checks that the engine reports it and
 * keeps playing. One bookmark is stored while writes work. A guard object then makes writes fail
 * for the length of an inner scope, and after that scope writing has to succeed again. Within the
 * scope, bookmarks, playback history and per-file settings each fail twice, while the captured log
 * may hold only one line for each store.
 */
#include <QCoreApplication>
#include <QFileInfo>
#include <QtTest>

#include "Core/Engine/PlaybackEngine.h"
#include "Infrastructure/Persistence/DatabaseEncoding.h"
#include "Infrastructure/Persistence/DatabaseManager.h"
#include "support/EngineSupport.h"
#include "support/HeadlessMPV.h"
#include "support/TestSupport.h"
#include "support/WritesRefused.h"

using testsupport::WritesRefused;

namespace {

QUrl media(const char* name)
{
    return QUrl::fromLocalFile(testsupport::fixture(QString::fromLatin1(name)));
}

// Counts rows in the table itself, so a bookmark that lives only in the engine's list is not
// mistaken for a stored one. If the count is no integer the result is -1, which matches no
// expected value.
qint64 storedBookmarks(const QUrl& url)
{
    return DatabaseManager::shared()
        .db()
        .query(QStringLiteral("SELECT count(*) AS n FROM bookmarks WHERE video_url = ?"),
               {SQLiteValue::text(DatabaseEncoding::urlString(url))})
        .value(0)
        .value(QStringLiteral("n"))
        .integerValue()
        .value_or(-1);
}

std::size_t linesStartingWith(const testsupport::LogCapture& log, const std::string& prefix)
{
    std::size_t n = 0;
    // rfind with start position 0 can match only at the beginning of the line. The comparison adds
    // 1 for a match and 0 otherwise.
    for (const auto& l : log.lines())
        n += l.rfind(prefix, 0) == 0;
    return n;
}

} // namespace

class TestEngineWriteFailures : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { testsupport::useHeadlessRealtimeMPV(); }

    void aDatabaseThatStopsTakingWritesIsToldAndPlaybackGoesOn_data()
    {
        // The enum travels through the data table as an int and is cast back where the guard is
        // built.
        QTest::addColumn<int>("way");
        QTest::newRow("read-only folder") << int(WritesRefused::Way::readOnlyFiles);
        QTest::newRow("full disk") << int(WritesRefused::Way::fullDisk);
    }
    void aDatabaseThatStopsTakingWritesIsToldAndPlaybackGoesOn()
    {
        QFETCH(int, way);
        const QUrl longFile = media("long.mp4");
        const QUrl other = media("video.mp4");
        PlaybackEngine engine;
        QVERIFY(DatabaseManager::shared().db().isOpen());
        // Both data rows use the same file. The first row ends with two stored bookmarks, so
        // without this removal the second would count 3 where 1 is expected.
        engine.bookmarks()->removeAllBookmarks(longFile);
        QVERIFY(testsupport::loadPausedWithAFrame(engine, longFile));
        // A bookmark made before the disk filled stays.
        engine.setCurrentTime(3.0);
        engine.addBookmark(QStringLiteral("kept"));
        QCOMPARE(engine.bookmarks()->bookmarks(longFile).size(), 1);

        testsupport::LogCapture log;
        {
            const QString folder = QFileInfo(DatabaseManager::defaultDatabasePath()).absolutePath();
            // The guard must live until the closing brace: the checks after the scope rely on its
            // end to make writes possible again.
            WritesRefused refused(WritesRefused::Way(way), folder);
            if (!refused.active())
                QSKIP("this process cannot make files immutable");

            // Both attempts must show the message on screen, yet together they may add only one
            // line to the log.
            for (double at : {10.0, 12.0}) {
                engine.setCurrentTime(at);
                engine.addBookmark(QStringLiteral("lost"));
                QCOMPARE(engine.osd()->messageOrEmpty().text(), QStringLiteral("Bookmark could not be saved"));
            }
            // The list shows what the table holds.
            QCOMPARE(engine.bookmarks()->bookmarks(longFile).size(), 1);
            QCOMPARE(storedBookmarks(longFile), 1);
            QCOMPARE(linesStartingWith(log, "[BookmarkManager] write failed: "), std::size_t(1));

            // Leaving a file writes its position and its settings; each fails
            // twice and is told once.
            for (double at : {20.0, 22.0}) {
                // The rotation gives the settings store something to write. The positions 20 and
                // 22 differ so that the resume check can tell the last one from the first.
                engine.setRotation(90);
                engine.setCurrentTime(at);
                // Loading another file is what makes the engine leave the long one. The load after
                // it returns to the long file for the next round.
                testsupport::waitFor(engine.load(other));
                QCOMPARE(engine.state(), PlayerState::playing());
                QVERIFY(testsupport::loadPausedWithAFrame(engine, longFile));
                QCOMPARE(engine.state(), PlayerState::paused());
            }
            QCOMPARE(linesStartingWith(log, "[PlaybackHistoryManager] write failed: "), std::size_t(1));
            QCOMPARE(linesStartingWith(log, "[PerFileSettingsStore] write failed: "), std::size_t(1));
            // This run still resumes where the file was left.
            QCOMPARE(engine.history()->resumePosition(longFile), std::optional<double>(22.0));
        }

        // Once the disk takes writes again, so do the stores.
        engine.setCurrentTime(14.0);
        engine.addBookmark(QStringLiteral("saved again"));
        QCOMPARE(engine.osd()->messageOrEmpty().text(), QStringLiteral("Bookmark added"));
        // One kept bookmark plus the new one gives 2. The two refused ones were not held back and
        // written late.
        QCOMPARE(storedBookmarks(longFile), 2);
        QCOMPARE(engine.bookmarks()->bookmarks(longFile).size(), 2);
    }
};

TAVREL_TEST_MAIN(TestEngineWriteFailures, QCoreApplication)
#include "tst_EngineWriteFailures.moc"
