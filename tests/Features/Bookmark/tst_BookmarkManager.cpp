/*
 * Drives BookmarkManager against a real SQLite database and compares the result of each step in
 * three places: what the call returns, the manager's list in memory, and the rows read back with
 * plain SQL. The tests start from an empty table, because init() opens a new database before each
 * run, and they call loadBookmarks() before anything else on a manager. Some put rows or triggers
 * into the table behind the manager's back, to see how it copes when list and table differ or when
 * a write is refused.
 */
#include <limits>

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QImageWriter>
#include <QSignalSpy>
#include <QtTest>

#include "Features/Bookmark/BookmarkManager.h"
#include "Infrastructure/Persistence/DatabaseEncoding.h"
#include "Infrastructure/Persistence/DatabaseManager.h"
#include "support/TestSupport.h"

namespace {

// The space in the path is there to show the URL encoding: the table holds it as %20. Nothing here
// creates the files, only their URLs are used.
const QUrl kFileA = QUrl::fromLocalFile(QStringLiteral("/videos/a film.mp4"));
const QUrl kFileB = QUrl::fromLocalFile(QStringLiteral("/videos/b.mkv"));

// A real picture rather than arbitrary bytes, so that a test can decode what comes back from the
// table.
QByteArray jpeg()
{
    QImage image(32, 18, QImage::Format_RGB32);
    image.fill(QColor(10, 132, 255));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(70);
    writer.write(image);
    return bytes;
}

} // namespace

class TestBookmarkManager : public QObject
{
    Q_OBJECT

    int m_counter = 0;

    // Asked for anew on each call, so that no helper keeps a reference across the reset() in
    // init().
    SQLiteDatabase& db() { return DatabaseManager::shared().db(); }

    // Empty when no row has this id, which is how the tests prove a deletion. Callers that
    // dereference the result at once rely on the row being there.
    std::optional<SQLiteRow> row(const QUuid& id)
    {
        const auto r = db().query(QStringLiteral("SELECT * FROM bookmarks WHERE id = ?"),
                                  {SQLiteValue::text(DatabaseEncoding::uuidString(id))});
        return r.isEmpty() ? std::nullopt : std::optional<SQLiteRow>(r.first());
    }

    // A missing or non-integer answer becomes -1, a count no test expects, so a failed read cannot
    // pass for a correct number of rows.
    qint64 rowCount()
    {
        return db().query(QStringLiteral("SELECT count(*) AS n FROM bookmarks")).value(0).value("n").integerValue().value_or(-1);
    }

    // Writes straight to the table, so a manager that has already loaded does not know of the row.
    // The values go by position and must follow the column order of the table: id, URL, time,
    // name, creation time, thumbnail. The time is an SQLiteValue and not a double so that a test
    // can store one of the wrong type.
    void insertRow(const QUuid& id, const QUrl& url, const SQLiteValue& time, double createdAt,
                   const SQLiteValue& thumbnail = SQLiteValue::null())
    {
        db().execute(QStringLiteral("INSERT INTO bookmarks VALUES (?, ?, ?, 'n', ?, ?)"),
                     {SQLiteValue::text(DatabaseEncoding::uuidString(id)),
                      SQLiteValue::text(DatabaseEncoding::urlString(url)), time, SQLiteValue::real(createdAt), thumbnail});
    }

    static QList<double> times(const QList<Bookmark>& list)
    {
        QList<double> out;
        for (const auto& b : list)
            out << b.time;
        return out;
    }

private Q_SLOTS:
    // Qt Test runs this before every test function and every data row. The counter gives each run
    // a directory of its own (b-1, b-2 and so on), and the old connection is dropped before the
    // new file is set up.
    void init()
    {
        DatabaseManager::shared().reset();
        DatabaseManager::shared().setup(testsupport::scratchDir(QStringLiteral("b-%1").arg(++m_counter))
                                        + QStringLiteral("/TavrelPlayer/tavrelplayer.db"));
        QVERIFY(db().isOpen());
    }

    // The bookmark at "existing" is added first, then the one at "added", which is for kFileA in
    // every row. "rows" is the count expected in the table afterwards.
    void duplicatesLieLessThanOneSecondApart_data()
    {
        QTest::addColumn<QUrl>("existingFile");
        QTest::addColumn<double>("existing");
        QTest::addColumn<double>("added");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("rows");
        // The new bookmark lies before the old one: 10.0 - 10.9 is -0.9, so the distance has to be
        // taken without its sign.
        QTest::newRow("0.9 s before") << kFileA << 10.9 << 10.0 << false << 1;
        QTest::newRow("same time") << kFileA << 10.0 << 10.0 << false << 1;
        // A distance of exactly 1.0 is accepted: the limit itself no longer counts as a duplicate.
        QTest::newRow("exactly 1 s after") << kFileA << 10.0 << 11.0 << true << 2;
        QTest::newRow("same time, other file") << kFileB << 10.0 << 10.0 << true << 2;
        // No duplicate, but SQLite stores NaN as NULL, which "time NOT NULL"
        // refuses: a bookmark that cannot be stored is not kept.
        QTest::newRow("NaN") << kFileA << 10.0 << std::numeric_limits<double>::quiet_NaN() << false << 1;
    }
    void duplicatesLieLessThanOneSecondApart()
    {
        QFETCH(QUrl, existingFile);
        QFETCH(double, existing);
        QFETCH(double, added);
        QFETCH(bool, accepted);
        QFETCH(int, rows);
        BookmarkManager m;
        m.loadBookmarks();
        QVERIFY(m.addBookmark(existingFile, existing, QStringLiteral("first")));
        const auto id = m.addBookmark(kFileA, added, QStringLiteral("second"));
        QCOMPARE(id.has_value(), accepted);
        // List and table are checked separately, since a refused bookmark must be missing from
        // both.
        QCOMPARE(m.bookmarks().size(), accepted ? 2 : 1);
        QCOMPARE(rowCount(), rows);
    }

    void addedBookmarksAreStoredAndReloaded()
    {
        BookmarkManager m;
        m.loadBookmarks();
        // Attached after loadBookmarks(), so that only the signal of addBookmark() is counted.
        QSignalSpy changed(&m, &BookmarkManager::bookmarksChanged);
        const QByteArray thumb = jpeg();
        // Checks the helper first: had the JPEG writer failed, the array would be empty and the
        // thumbnail comparisons below would prove little.
        QVERIFY(thumb.startsWith("\xff\xd8"));
        const auto id = m.addBookmark(kFileA, 12.25, QStringLiteral("Scène"), thumb);
        QVERIFY(id);
        QCOMPARE(changed.count(), 1);
        const SQLiteRow r = *row(*id);
        QCOMPARE(r.value("video_url"), SQLiteValue::text(QStringLiteral("file:///videos/a%20film.mp4")));
        QCOMPARE(r.value("time"), SQLiteValue::real(12.25));
        QCOMPARE(r.value("name"), SQLiteValue::text(QStringLiteral("Scène")));
        // Compared exactly: the creation time in the list and the one in the table must be the
        // same double, or a reload would change it.
        QCOMPARE(r.value("created_at"), SQLiteValue::real(m.bookmarks()[0].createdAt));
        QCOMPARE(r.value("thumbnail_data"), SQLiteValue::blob(thumb));

        // Without a thumbnail the column holds NULL, which is not the same as an empty blob;
        // loading keeps the two apart.
        const auto bare = m.addBookmark(kFileA, 20, QString());
        QCOMPARE(row(*bare)->value("thumbnail_data"), SQLiteValue::null());

        // A second manager has nothing but the table to build its list from, so this shows what
        // survives a restart. The list for one file is sorted by time, hence a[0] is the bookmark
        // at 12.25 and a[1] the one at 20.
        BookmarkManager next;
        next.loadBookmarks();
        QCOMPARE(next.bookmarks().size(), 2);
        const QList<Bookmark> a = next.bookmarks(kFileA);
        QCOMPARE(a[0].id, *id);
        QCOMPARE(a[0].videoURL, kFileA);
        QCOMPARE(a[0].name, QStringLiteral("Scène"));
        QCOMPARE(a[0].thumbnailData, std::optional<QByteArray>(thumb));
        QCOMPARE(a[1].thumbnailData, std::optional<QByteArray>());
        QVERIFY(!QImage::fromData(*a[0].thumbnailData, "JPEG").isNull());
    }

    void loadedBookmarksComeNewestFirstAndNewOnesAreAppended()
    {
        const QDateTime nine(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);
        const QUuid early = QUuid::createUuid(), late = QUuid::createUuid();
        // The older row goes in first, so that the order of insertion differs from the expected
        // newest-first order.
        insertRow(early, kFileA, SQLiteValue::real(50), DatabaseEncoding::fromDateTime(nine));
        insertRow(late, kFileA, SQLiteValue::real(5), DatabaseEncoding::fromDateTime(nine.addSecs(3600)));
        BookmarkManager m;
        m.loadBookmarks();
        const auto first = m.addBookmark(kFileA, 30, QStringLiteral("new 1"));
        const auto second = m.addBookmark(kFileA, 1, QStringLiteral("new 2"));
        QList<QUuid> order;
        for (const auto& b : m.bookmarks())
            order << b.id;
        // By time this list reads 5, 50, 30, 1. Only the loaded pair is newest first; the added
        // ones go to the end although they are newer still. The list for one file is sorted by
        // time instead and gives 1, 5, 30, 50.
        QCOMPARE(order, (QList<QUuid>{late, early, *first, *second}));
        QCOMPARE(m.bookmarks()[1].createdDate(), nine);
        QCOMPARE(times(m.bookmarks(kFileA)), (QList<double>{1, 5, 30, 50}));
        QVERIFY(m.bookmarks(kFileB).isEmpty());
    }

    void rowsThatDoNotMapAreDropped()
    {
        // Five rows go in and two come out. The creation times 10 and 9 put the good rows first
        // and second in the loaded list.
        const QUuid good = QUuid::createUuid(), emptyThumb = QUuid::createUuid();
        insertRow(good, kFileA, SQLiteValue::real(1), 10);
        insertRow(emptyThumb, kFileA, SQLiteValue::real(2), 9, SQLiteValue::blob(QByteArray()));
        // SQLite keeps text that is no number, and any blob, as it is even in a numeric column, so
        // these two times reach the manager with the wrong type.
        insertRow(QUuid::createUuid(), kFileA, SQLiteValue::text("later"), 8);
        insertRow(QUuid::createUuid(), kFileA, SQLiteValue::blob("3"), 7);
        db().execute(QStringLiteral("INSERT INTO bookmarks VALUES ('no-uuid', 'file:///x', 1, 'n', 6, NULL)"));
        BookmarkManager m;
        m.loadBookmarks();
        QCOMPARE(m.bookmarks().size(), 2);
        QCOMPARE(m.bookmarks()[0].id, good);
        QVERIFY(!m.bookmarks()[0].thumbnailData);
        // An empty blob loads as a thumbnail that is present but empty, whereas the NULL above
        // loads as none.
        QCOMPARE(m.bookmarks()[1].thumbnailData, std::optional<QByteArray>(QByteArray()));
    }

    void thumbnailUpdates()
    {
        BookmarkManager m;
        m.loadBookmarks();
        const auto id = m.addBookmark(kFileA, 5, QStringLiteral("x"));
        const auto other = m.addBookmark(kFileA, 9, QStringLiteral("y"));
        const QByteArray thumb = jpeg();
        // The update changes the entry in place: its name and the order of the list stay as they
        // were.
        m.updateThumbnail(*id, thumb);
        QCOMPARE(m.bookmarks()[0].thumbnailData, std::optional<QByteArray>(thumb));
        QCOMPARE(m.bookmarks()[0].name, QStringLiteral("x"));
        QCOMPARE(m.bookmarks()[1].id, *other);
        QCOMPARE(row(*id)->value("thumbnail_data"), SQLiteValue::blob(thumb));

        // A bookmark that only the table still knows gets its thumbnail there.
        const QUuid tableOnly = QUuid::createUuid();
        // Inserted after loadBookmarks(), so the list does not have it. The list does not change,
        // and so no signal is expected.
        insertRow(tableOnly, kFileB, SQLiteValue::real(1), 1);
        QSignalSpy changed(&m, &BookmarkManager::bookmarksChanged);
        m.updateThumbnail(tableOnly, thumb);
        QCOMPARE(m.bookmarks().size(), 2);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(row(tableOnly)->value("thumbnail_data"), SQLiteValue::blob(thumb));
    }

    void removals()
    {
        BookmarkManager m;
        m.loadBookmarks();
        const auto a1 = m.addBookmark(kFileA, 1, QString());
        const auto b1 = m.addBookmark(kFileB, 1, QString());
        const auto a2 = m.addBookmark(kFileA, 5, QString());
        const auto b2 = m.addBookmark(kFileB, 5, QString());

        // Not in the list, but in the table: the list stays, the row goes, observers hear of it.
        const QUuid tableOnly = QUuid::createUuid();
        insertRow(tableOnly, kFileA, SQLiteValue::real(9), 1);
        // Only the id is set: the row has to be found by it alone, not by URL or time.
        Bookmark ghost;
        ghost.id = tableOnly;
        QSignalSpy changed(&m, &BookmarkManager::bookmarksChanged);
        m.removeBookmark(ghost);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(m.bookmarks().size(), 4);
        QVERIFY(!row(tableOnly));

        // The list is in the order of adding, a1, b1, a2, b2, so index 2 is a2.
        m.removeBookmark(m.bookmarks()[2]);
        QVERIFY(!row(*a2));
        m.removeAllBookmarks(kFileB);
        QCOMPARE(m.bookmarks().size(), 1);
        QCOMPARE(m.bookmarks()[0].id, *a1);
        QVERIFY(row(*a1));
        QVERIFY(!row(*b1) && !row(*b2));
        // Five rows less the table-only one, a2 and the two of kFileB leaves a1.
        QCOMPARE(rowCount(), 1);
    }

    void anUnopenedDatabaseKeepsNoBookmark()
    {
        // Undoes what init() has set up and opens nothing in its place.
        DatabaseManager::shared().reset();
        testsupport::LogCapture log;
        BookmarkManager m;
        m.loadBookmarks();
        QSignalSpy changed(&m, &BookmarkManager::bookmarksChanged);
        // Starts as the opposite of what is expected, so that the check below proves addBookmark()
        // has written it.
        BookmarkManager::AddOutcome outcome = BookmarkManager::AddOutcome::added;
        QCOMPARE(m.addBookmark(kFileA, 3, QStringLiteral("n"), std::nullopt, &outcome), std::optional<QUuid>());
        QCOMPARE(outcome, BookmarkManager::AddOutcome::notSaved);
        QVERIFY(m.bookmarks().isEmpty());
        QCOMPARE(changed.count(), 0);
        // The failed setup has told why; the writes add no line of their own.
        QCOMPARE(log.lines(), std::vector<std::string>{});
    }

    void aWriteThatFailsLeavesTheListAsTheTableHoldsIt()
    {
        BookmarkManager m;
        m.loadBookmarks();
        // Stored before the triggers exist. Row triggers fire only for rows a statement touches,
        // so without this one the update and the deletions would have nothing to be refused.
        const auto kept = m.addBookmark(kFileA, 5, QStringLiteral("kept"));
        QVERIFY(kept);
        // Every later write fails the same way: the table refuses them all.
        db().execute(QStringLiteral("CREATE TRIGGER refuse_insert BEFORE INSERT ON bookmarks "
                                    "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        db().execute(QStringLiteral("CREATE TRIGGER refuse_update BEFORE UPDATE ON bookmarks "
                                    "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        db().execute(QStringLiteral("CREATE TRIGGER refuse_delete BEFORE DELETE ON bookmarks "
                                    "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        testsupport::LogCapture log;
        QSignalSpy changed(&m, &BookmarkManager::bookmarksChanged);

        BookmarkManager::AddOutcome outcome = BookmarkManager::AddOutcome::added;
        QCOMPARE(m.addBookmark(kFileA, 20, QStringLiteral("lost"), std::nullopt, &outcome), std::optional<QUuid>());
        QCOMPARE(outcome, BookmarkManager::AddOutcome::notSaved);
        QCOMPARE(m.addBookmark(kFileA, 30, QStringLiteral("lost too"), std::nullopt, &outcome), std::optional<QUuid>());
        m.updateThumbnail(*kept, jpeg());
        m.removeBookmark(m.bookmarks().first());
        m.removeAllBookmarks(kFileA);

        // Two additions, one update and two removals have failed, and none of them may announce a
        // change.
        QCOMPARE(changed.count(), 0);
        QCOMPARE(m.bookmarks().size(), 1);
        QCOMPARE(m.bookmarks().first().id, *kept);
        QVERIFY(!m.bookmarks().first().hasThumbnail());
        QCOMPARE(rowCount(), 1);
        // Five failed writes with the same error leave a single line in the log.
        QCOMPARE(log.lines(), std::vector<std::string>{"[BookmarkManager] write failed: step(\"refused\")"});

        // A duplicate is still told apart from a failed write.
        QCOMPARE(m.addBookmark(kFileA, 5.5, QString(), std::nullopt, &outcome), std::optional<QUuid>());
        // 5.5 lies half a second from the kept bookmark at 5. The insert trigger is still in
        // place, so this outcome must come from a check made before any write.
        QCOMPARE(outcome, BookmarkManager::AddOutcome::duplicate);
    }

    void aLongNameIsCutWhenWritten_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stored");
        const QString limit(BookmarkManager::kLongestName, QLatin1Char('n'));
        QTest::newRow("a million characters") << QString(1000000, QLatin1Char('n')) << limit;
        QTest::newRow("one over") << limit + QLatin1Char('x') << limit;
        QTest::newRow("exactly the longest") << limit << limit;
        // A character of two UTF-16 units on the border goes whole.
        const QString pair = QString::fromUtf8("\xF0\x9F\x8E\xAC");
        // With the pair the name is one unit over the limit. A cut right at the limit would keep
        // the first half of the pair, which is no valid character, so the expected name is one
        // unit shorter than the limit.
        const QString shortByOne(BookmarkManager::kLongestName - 1, QLatin1Char('n'));
        QTest::newRow("a pair across the border") << shortByOne + pair << shortByOne;
    }
    void aLongNameIsCutWhenWritten()
    {
        QFETCH(QString, name);
        QFETCH(QString, stored);
        BookmarkManager m;
        m.loadBookmarks();
        const auto id = m.addBookmark(kFileA, 1, name);
        QVERIFY(id);
        // The list must hold the cut name as well, or it would differ from what a reload brings.
        QCOMPARE(m.bookmarks().first().name, stored);
        QCOMPARE(row(*id)->value("name"), SQLiteValue::text(stored));
    }
};

TAVREL_TEST_MAIN(TestBookmarkManager, QCoreApplication)
#include "tst_BookmarkManager.moc"
