/*
 * Checks a playback history that is held twice, as a list in memory and as rows in an SQLite table
 * behind the shared DatabaseManager. Each test gets an empty database from init, loads the history
 * and then records positions through the manager. Some tests also write or delete rows directly,
 * to bring about states where the two sides differ. The list keeps the order in which files were
 * first recorded, while recentRecords sorts by the time of the last play; several checks rest on
 * that difference.
 */
#include <cmath>
#include <limits>

#include <QCoreApplication>
#include <QSet>
#include <QSignalSpy>
#include <QtTest>

#include "Features/Playlist/PlaybackHistoryManager.h"
#include "Infrastructure/Persistence/DatabaseEncoding.h"
#include "Infrastructure/Persistence/DatabaseManager.h"
#include "support/TestSupport.h"

namespace {

// The space in the name is changed by URL encoding, so a row has to be looked up by urlString and
// not by the plain path.
QUrl video(int i)
{
    return QUrl::fromLocalFile(QStringLiteral("/videos/clip %1.mp4").arg(i));
}

} // namespace

class TestPlaybackHistoryManager : public QObject
{
    Q_OBJECT

    int m_counter = 0;

    // Fetched on each call instead of being kept, because init resets the shared manager and sets
    // it up again.
    SQLiteDatabase& db() { return DatabaseManager::shared().db(); }

    // The query asks for no order, so callers use only the count or compare the rows as a set.
    QList<SQLiteRow> rows() { return db().query(QStringLiteral("SELECT * FROM playback_history")); }

    // Goes past the manager straight to the table, and tells a missing row (nullopt) from one with
    // odd content.
    std::optional<SQLiteRow> rowFor(const QUrl& url)
    {
        const auto r = db().query(QStringLiteral("SELECT * FROM playback_history WHERE video_url = ?"),
                                  {SQLiteValue::text(DatabaseEncoding::urlString(url))});
        if (r.isEmpty())
            return std::nullopt;
        return r.first();
    }

    // Writes a row without the manager's knowledge, with the duration fixed at 100. The statement
    // names no columns, so the values must follow the order of the table. Title, position and date
    // are passed as SQLiteValue, so that a test can store a value of the wrong kind.
    void insertRow(const QString& id, const QString& url, const SQLiteValue& title, const SQLiteValue& position,
                   const SQLiteValue& playedAt)
    {
        db().execute(QStringLiteral("INSERT INTO playback_history VALUES (?, ?, ?, ?, 100, ?)"),
                     {SQLiteValue::text(id), SQLiteValue::text(url), title, position, playedAt});
    }

    static QStringList urls(const QList<PlaybackRecord>& records)
    {
        QStringList out;
        for (const auto& r : records)
            out << r.videoURL.fileName();
        return out;
    }

private Q_SLOTS:
    // The database manager is shared by all tests, so the previous database is let go before the
    // next is set up. The counter gives each test, and each data row, a folder of its own and with
    // it an empty table.
    void init()
    {
        DatabaseManager::shared().reset();
        DatabaseManager::shared().setup(testsupport::scratchDir(QStringLiteral("h-%1").arg(++m_counter))
                                        + QStringLiteral("/TavrelPlayer/tavrelplayer.db"));
        QVERIFY(db().isOpen());
    }

    // The rows fit a margin of more than 5 seconds at both ends: 95 of 100 leaves exactly 5 and is
    // not recorded, 94.9 leaves 5.1 and is. With a duration of 10, position 5.5 leaves only 4.5.
    // NaN in either number is not recorded.
    void recordsOnlyPositionsAwayFromBothEnds_data()
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::addColumn<double>("position");
        QTest::addColumn<double>("duration");
        QTest::addColumn<bool>("recorded");
        QTest::newRow("exactly 5 s") << 5.0 << 100.0 << false;
        QTest::newRow("just over 5 s") << 5.01 << 100.0 << true;
        QTest::newRow("94.9 of 100") << 94.9 << 100.0 << true;
        QTest::newRow("95 of 100") << 95.0 << 100.0 << false;
        QTest::newRow("duration 0") << 6.0 << 0.0 << false;
        QTest::newRow("duration 10") << 5.5 << 10.0 << false;
        QTest::newRow("position NaN") << nan << 100.0 << false;
        QTest::newRow("duration NaN") << 50.0 << nan << false;
    }
    void recordsOnlyPositionsAwayFromBothEnds()
    {
        QFETCH(double, position);
        QFETCH(double, duration);
        QFETCH(bool, recorded);
        PlaybackHistoryManager h;
        h.loadHistory();
        h.recordPosition(video(1), QStringLiteral("Clip"), position, duration);
        // The list, the table and the resume position must agree, also when nothing was recorded.
        QCOMPARE(h.history().size(), recorded ? 1 : 0);
        QCOMPARE(rows().size(), recorded ? 1 : 0);
        QCOMPARE(h.resumePosition(video(1)).has_value(), recorded);
        if (recorded) {
            const SQLiteRow row = *rowFor(video(1));
            QCOMPARE(row.value("last_position"), SQLiteValue::real(position));
            QCOMPARE(row.value("title"), SQLiteValue::text(QStringLiteral("Clip")));
            QCOMPARE(row.value("id"), SQLiteValue::text(DatabaseEncoding::uuidString(h.history()[0].id)));
            QVERIFY(row.value("id").textValue()->size() == 36);
            // The id is stored as 36 characters in upper case. Text comparison in SQLite is
            // case-sensitive by default, so the spelling has to stay the same.
            QCOMPARE(*row.value("id").textValue(), row.value("id").textValue()->toUpper());
        }
    }

    void updatingKeepsPlaceAndTitleAndTopsTheRecentList()
    {
        PlaybackHistoryManager h;
        h.loadHistory();
        for (int i = 1; i <= 3; ++i)
            h.recordPosition(video(i), QStringLiteral("Clip %1").arg(i), 10.0 * i, 100);
        // A file recorded for the first time goes to the front of the list.
        QCOMPARE(urls(h.history()), (QStringList{"clip 3.mp4", "clip 2.mp4", "clip 1.mp4"}));

        QSignalSpy changed(&h, &PlaybackHistoryManager::historyChanged);
        // The file is known already, so position and duration are taken over, while the new title
        // is ignored and the record stays last in the list.
        h.recordPosition(video(1), QStringLiteral("Renamed"), 42, 120);
        QVERIFY(changed.count() >= 1);
        QCOMPARE(urls(h.history()), (QStringList{"clip 3.mp4", "clip 2.mp4", "clip 1.mp4"}));
        const PlaybackRecord& r = h.history().last();
        QCOMPARE(r.title, QStringLiteral("Clip 1"));
        QCOMPARE(r.lastPosition, 42.0);
        QCOMPARE(r.duration, 120.0);
        QCOMPARE(h.resumePosition(video(1)), std::optional<double>(42.0));
        // Sorted by the last play, clip 1 now comes first, although the list above still has it at
        // the end.
        QCOMPARE(urls(h.recentRecords(10)), (QStringList{"clip 1.mp4", "clip 3.mp4", "clip 2.mp4"}));

        const SQLiteRow row = *rowFor(video(1));
        QCOMPARE(row.value("last_position"), SQLiteValue::real(42.0));
        QCOMPARE(row.value("duration"), SQLiteValue::real(120.0));
        QCOMPARE(row.value("title"), SQLiteValue::text(QStringLiteral("Clip 1")));
        // The time in the table must be the one in memory to the last digit, since the order after
        // the next load depends on it.
        QCOMPARE(row.value("last_played_at"), SQLiteValue::real(r.lastPlayedAt));
        QCOMPARE(rows().size(), 3);
    }

    // The update of a file the table has lost must still land in the table.
    void updateOfAFileMissingFromTheTableWritesItsRow()
    {
        PlaybackHistoryManager h;
        h.loadHistory();
        h.recordPosition(video(1), QStringLiteral("Clip"), 10, 100);
        db().execute(QStringLiteral("DELETE FROM playback_history"));
        // Memory still knows the file, so this is an update for the manager, but an UPDATE in the
        // emptied table would match no row. The row has to be written anew, under the id that the
        // record in memory already has.
        h.recordPosition(video(1), QStringLiteral("Clip"), 20, 100);
        const auto row = rowFor(video(1));
        QVERIFY(row);
        QCOMPARE(row->value("last_position"), SQLiteValue::real(20.0));
        QCOMPARE(row->value("id"), SQLiteValue::text(DatabaseEncoding::uuidString(h.history()[0].id)));
    }

    // A new record for a URL whose row is in the table but not in memory takes that row over.
    void newRecordReplacesAnUnloadedRowOfTheSameFile()
    {
        PlaybackHistoryManager h;
        h.loadHistory();
        // Inserted after the load, so the manager has no record of this file and will treat the
        // next position as a new one.
        insertRow(QStringLiteral("6F1B1A1A-0000-4000-8000-000000000000"), DatabaseEncoding::urlString(video(1)),
                  SQLiteValue::text("Old"), SQLiteValue::real(3), SQLiteValue::real(1));
        h.recordPosition(video(1), QStringLiteral("New"), 30, 100);
        QCOMPARE(rows().size(), 1);
        const SQLiteRow row = *rowFor(video(1));
        QCOMPARE(row.value("title"), SQLiteValue::text(QStringLiteral("New")));
        // The old row's id is gone too. If it stayed, later work on the table by the record's id
        // would miss the row.
        QCOMPARE(row.value("id"), SQLiteValue::text(DatabaseEncoding::uuidString(h.history()[0].id)));
    }

    // Memory and table drop the same record: the one played longest ago.
    void the51stFileDropsTheOldestPlayedFromMemoryAndTable()
    {
        PlaybackHistoryManager h;
        h.loadHistory();
        for (int i = 1; i <= 50; ++i)
            h.recordPosition(video(i), QStringLiteral("Clip"), 10, 100);
        QCOMPARE(h.history().size(), 50);
        // The first file, at the end of the list, is played again just now.
        h.recordPosition(video(1), QStringLiteral("Clip"), 20, 100);
        // The record is still last in the list although it was played most recently. Dropping by
        // place in the list would now remove the wrong file.
        QCOMPARE(h.history().last().videoURL, video(1));

        h.recordPosition(video(51), QStringLiteral("Clip"), 10, 100);
        QCOMPARE(h.history().size(), 50);
        QCOMPARE(h.history().first().videoURL, video(51));
        // Clip 1 was just played again, which makes clip 2 the one played longest ago, so clip 2
        // goes.
        QVERIFY(h.resumePosition(video(1)));
        QVERIFY(!h.resumePosition(video(2)));

        // Sets, because the list and the table may give the records in different orders and only
        // the ids have to match.
        QSet<QString> memory, table;
        for (const auto& r : h.history())
            memory << DatabaseEncoding::uuidString(r.id);
        for (const auto& row : rows())
            table << *row.value("id").textValue();
        QCOMPARE(table, memory);

        // The next launch sees the same 50, newest first.
        PlaybackHistoryManager next;
        next.loadHistory();
        QCOMPARE(next.history().size(), 50);
        // A load sorts by the last play, so the new list starts with clips 51, 1 and 50. That
        // matches recentRecords of the first manager, not the order of its list.
        QCOMPARE(urls(next.history()), urls(h.recentRecords(50)));
    }

    void loadMapsRowsNewestFirstAndSkipsMalformedOnes()
    {
        // Padding the number to two digits completes a valid UUID of 36 characters.
        const auto id = [](int i) { return QStringLiteral("A0000000-0000-4000-8000-0000000000%1").arg(i, 2, 10, QLatin1Char('0')); };
        const auto url = [](int i) { return DatabaseEncoding::urlString(video(i)); };
        insertRow(id(1), url(1), SQLiteValue::text("one"), SQLiteValue::real(7.5), SQLiteValue::real(100));
        // The text cannot be turned into a number, yet the row is kept and its position reads 0.
        // Only the position is treated so leniently.
        insertRow(id(2), url(2), SQLiteValue::text("two"), SQLiteValue::text("x"), SQLiteValue::real(300));
        insertRow(id(3), url(3), SQLiteValue::text("three"), SQLiteValue::real(1), SQLiteValue::real(200));
        // Column affinities turn numbers into REAL and TEXT, so only other kinds fail to map.
        insertRow(id(4), url(4), SQLiteValue::text("text date"), SQLiteValue::real(1), SQLiteValue::text("yesterday"));
        // This row and the two after it are dated later than the good ones, so they would stand at
        // the front of the list if they were let in.
        insertRow(QStringLiteral("not-a-uuid"), url(5), SQLiteValue::text("bad id"), SQLiteValue::real(1), SQLiteValue::real(500));
        // A blob is not converted by the column, so this title is not text and the row is skipped.
        insertRow(id(6), url(6), SQLiteValue::blob("six"), SQLiteValue::real(1), SQLiteValue::real(600));
        insertRow(id(7), QString(), SQLiteValue::text("empty url"), SQLiteValue::real(1), SQLiteValue::real(700));

        PlaybackHistoryManager h;
        QSignalSpy changed(&h, &PlaybackHistoryManager::historyChanged);
        h.loadHistory();
        // The whole load notifies once, not once for each row.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(urls(h.history()), (QStringList{"clip 2.mp4", "clip 3.mp4", "clip 1.mp4"}));
        QCOMPARE(h.history()[0].lastPosition, 0.0); // a text position reads 0
        QCOMPARE(h.history()[2].lastPosition, 7.5);
        QCOMPARE(h.history()[2].title, QStringLiteral("one"));
        // Times are counted in seconds from the start of 2001 in UTC, so the stored 100 is 1
        // minute and 40 seconds past midnight.
        QCOMPARE(h.history()[2].lastPlayedDate(), QDateTime(QDate(2001, 1, 1), QTime(0, 1, 40), Qt::UTC));
    }

    // The rows are dated 1 to 55, so the newest 50 are clips 6 to 55. Clip 3 has a row in the
    // table but no resume position, because the manager did not load it.
    void loadTakesTheNewest50()
    {
        for (int i = 1; i <= 55; ++i)
            insertRow(QStringLiteral("A0000000-0000-4000-8000-0000000000%1").arg(i, 2, 10, QLatin1Char('0')),
                      DatabaseEncoding::urlString(video(i)), SQLiteValue::text("t"), SQLiteValue::real(10),
                      SQLiteValue::real(i));
        PlaybackHistoryManager h;
        h.loadHistory();
        QCOMPARE(h.history().size(), 50);
        QCOMPARE(h.history().first().videoURL, video(55));
        QCOMPARE(h.history().last().videoURL, video(6));
        QVERIFY(!h.resumePosition(video(3)));
    }

    void recentRecordsLimits()
    {
        PlaybackHistoryManager h;
        h.loadHistory();
        for (int i = 1; i <= 3; ++i)
            h.recordPosition(video(i), QStringLiteral("t"), 10, 100);
        QVERIFY(h.recentRecords(0).isEmpty());
        QCOMPARE(urls(h.recentRecords(2)), (QStringList{"clip 3.mp4", "clip 2.mp4"}));
        // Asking for more than there are gives the three that exist.
        QCOMPARE(h.recentRecords(100).size(), 3);
    }

    void unopenedDatabaseLeavesTheHistoryInMemoryOnly()
    {
        // Undoes the setup from init, so the manager below works without an open database.
        DatabaseManager::shared().reset();
        testsupport::LogCapture log;
        PlaybackHistoryManager h;
        h.loadHistory();
        h.recordPosition(video(1), QStringLiteral("t"), 10, 100);
        QCOMPARE(h.history().size(), 1);
        QCOMPARE(h.resumePosition(video(1)), std::optional<double>(10.0));
        // Working without a database is a silent case: neither the load nor the recording may
        // write to the log.
        QCOMPARE(log.lines(), std::vector<std::string>{});
    }
};

TAVREL_TEST_MAIN(TestPlaybackHistoryManager, QCoreApplication)
#include "tst_PlaybackHistoryManager.moc"
