/*
 * Checks that PerFileSettingsStore keeps its in-memory cache and the per_file_settings table in
 * step, and what happens when the table or the database is unavailable. Each test starts on a new,
 * open database that init() sets up through the shared DatabaseManager, which the store uses as
 * well. save() changes memory and table together, find() answers from memory, and loadAll() fills
 * a fresh store from the rows. The tests therefore look at both sides: the store through find()
 * and cache(), the table through direct SQL.
 */
#include <QCoreApplication>
#include <QtTest>

#include "Core/Model/PerFileSettingsStore.h"
#include "Infrastructure/Persistence/DatabaseEncoding.h"
#include "Infrastructure/Persistence/DatabaseManager.h"
#include "support/TestSupport.h"

namespace {

// The space and the percent sign would be encoded in a URL string, as %20 and %25. The store's key
// has to be the plain path in kClipPath, so a key taken from the encoded URL would fail the
// comparison.
const QUrl kClip = QUrl::fromLocalFile(QStringLiteral("/videos/my clip 100%.mp4"));
const QString kClipPath = QStringLiteral("/videos/my clip 100%.mp4");

// The contrast filter is off but holds a changed value, which does not count against the defaults.
// That makes rotated(0) a default object, so saving it removes the entry, while rotated(90) is
// stored with the filter included.
PerFileSettings rotated(qint64 degrees)
{
    PerFileSettings s;
    s.rotation = degrees;
    s.filters = {{QStringLiteral("contrast"), false, {{QStringLiteral("value"), 2.0f}}}};
    return s;
}

} // namespace

class TestPerFileSettingsStore : public QObject
{
    Q_OBJECT

    int m_counter = 0;

    SQLiteDatabase& db() { return DatabaseManager::shared().db(); }

    // Reads the table directly, past the store's cache, so a test can tell a written row from an
    // entry that is only in memory.
    std::optional<SQLiteRow> rowFor(const QString& path)
    {
        const auto rows = db().query(QStringLiteral("SELECT * FROM per_file_settings WHERE file_path = ?"),
                                     {SQLiteValue::text(path)});
        if (rows.isEmpty())
            return std::nullopt;
        return rows.first();
    }

    // Bypasses save() to plant rows the store itself would not write. The values are bound by
    // position, so they must follow the table's column order: path, JSON, time.
    void insertRow(const SQLiteValue& path, const SQLiteValue& json)
    {
        db().execute(QStringLiteral("INSERT INTO per_file_settings VALUES (?, ?, ?)"),
                     {path, json, SQLiteValue::real(DatabaseEncoding::now())});
    }

private Q_SLOTS:
    // QtTest calls this before each test function. The reset comes first to let go of the previous
    // database, which a test may have closed or stripped of its table. The counter lives as long
    // as the test object, so each setup gets its own directory and no rows carry over.
    void init()
    {
        DatabaseManager::shared().reset();
        DatabaseManager::shared().setup(testsupport::scratchDir(QStringLiteral("store-%1").arg(++m_counter))
                                        + QStringLiteral("/tavrelplayer.db"));
        QVERIFY(db().isOpen());
    }

    void savingWritesMemoryAndTheTableUnderThePlainPath()
    {
        PerFileSettingsStore store;
        // Taken before the save, so that together with a second reading afterwards it brackets the
        // stored time without assuming an exact value.
        const double before = DatabaseEncoding::now();
        store.save(rotated(90), kClip);
        QCOMPARE(PerFileSettingsStore::key(kClip), kClipPath);
        QVERIFY(store.find(kClip));
        QCOMPARE(*store.find(kClip), rotated(90));
        const auto row = rowFor(kClipPath);
        QVERIFY(row);
        QCOMPARE(row->value("settings_json"),
                 SQLiteValue::text(QStringLiteral("{\"rotation\":90,\"filters\":[{\"id\":\"contrast\",\"isEnabled\":false,"
                                                  "\"parameters\":{\"value\":2}}],\"audioDelay\":0}")));
        const double updatedAt = row->value("updated_at").realValue().value_or(0);
        QVERIFY(updatedAt >= before && updatedAt <= DatabaseEncoding::now());

        // A second save replaces the row.
        store.save(rotated(180), kClip);
        QCOMPARE(db().query(QStringLiteral("SELECT count(*) AS n FROM per_file_settings")).first().value("n"),
                 SQLiteValue::integer(1));
        QCOMPARE(PerFileSettings::fromJson(rowFor(kClipPath)->value("settings_json").textValue()->toUtf8()),
                 std::optional(rotated(180)));

        // A fresh store reads it back.
        PerFileSettingsStore next;
        // The new store has seen no save, so whatever it finds must have come from the table.
        next.loadAll();
        QCOMPARE(next.cache().keys(), QList<QString>{kClipPath});
        QCOMPARE(*next.find(kClip), rotated(180));
    }

    void savingDefaultsRemovesEntryAndRow()
    {
        PerFileSettingsStore store;
        store.save(rotated(90), kClip);
        // Only the disabled contrast has a changed value: that counts as default.
        store.save(rotated(0), kClip);
        QVERIFY(!store.find(kClip));
        QVERIFY(!rowFor(kClipPath));
    }

    // Eight rows go in and two come out. A row is dropped for a missing member, broken JSON, a
    // number beyond a float, or a blob where text is expected, and one bad row does not stop the
    // others from loading. Skipping is silent, and the rows are neither repaired nor deleted.
    void rowsThatDoNotDecodeAreSkipped()
    {
        const auto good = [](qint64 r) { return SQLiteValue::text(QString::fromUtf8(*rotated(r).toJson())); };
        insertRow(SQLiteValue::text("/ok.mp4"), good(90));
        insertRow(SQLiteValue::text("/no-delay.mp4"), SQLiteValue::text("{\"rotation\":90,\"filters\":[]}"));
        insertRow(SQLiteValue::text("/broken.mp4"), SQLiteValue::text("{oops"));
        insertRow(SQLiteValue::text("/nan.mp4"),
                  SQLiteValue::text("{\"rotation\":0,\"filters\":[],\"audioDelay\":NaN}"));
        insertRow(SQLiteValue::text("/huge.mp4"), SQLiteValue::text(
            "{\"rotation\":0,\"filters\":[{\"id\":\"deband\",\"isEnabled\":true,\"parameters\":{\"threshold\":1e39}}],\"audioDelay\":0}"));
        // The bytes are the same valid JSON as in a good row; the blob type alone makes the store
        // skip it. The next row does the same for the path.
        insertRow(SQLiteValue::text("/blob.mp4"), SQLiteValue::blob(QByteArray(*rotated(90).toJson())));
        insertRow(SQLiteValue::blob("/blob-path.mp4"), good(90));
        // 1e30 is absurd as a threshold but fits a 32-bit float, whose limit is about 3.4e38, so
        // it decodes, unlike the 1e39 above.
        insertRow(SQLiteValue::text("/large-but-float.mp4"), SQLiteValue::text(
            "{\"rotation\":0,\"filters\":[{\"id\":\"deband\",\"isEnabled\":true,\"parameters\":{\"threshold\":1e30}}],\"audioDelay\":0}"));

        testsupport::LogCapture log;
        PerFileSettingsStore store;
        store.loadAll();
        QCOMPARE(log.lines(), std::vector<std::string>{});
        // Sorted so that the comparison does not depend on the order in which the cache lists its
        // keys.
        QStringList keys = store.cache().keys();
        keys.sort();
        // The store keeps what it reads; holding values in range is the restore's part.
        QCOMPARE(keys, (QStringList{"/large-but-float.mp4", "/ok.mp4"}));
        QCOMPARE(store.cache().value("/large-but-float.mp4").filters.first().parameters.first().second, 1e30f);
        // The skipped rows stay in the table.
        QCOMPARE(db().query(QStringLiteral("SELECT count(*) AS n FROM per_file_settings")).first().value("n"),
                 SQLiteValue::integer(8));
    }

    // After the reset no database is open. That is treated as a normal state, not an error:
    // loading and saving log nothing, and memory still follows both the save and the removal by a
    // default object.
    void aClosedDatabaseLoadsNothingAndSavesStillCount()
    {
        DatabaseManager::shared().reset();
        testsupport::LogCapture log;
        PerFileSettingsStore store;
        store.loadAll();
        store.save(rotated(90), kClip);
        QCOMPARE(log.lines(), std::vector<std::string>{});
        QCOMPARE(*store.find(kClip), rotated(90));
        store.save(rotated(0), kClip);
        QVERIFY(!store.find(kClip));
    }

    // Here the database is open but its table is gone, so statements fail when they are prepared,
    // and unlike a closed database this is logged.
    void aFailingQueryIsLoggedOnce()
    {
        db().execute(QStringLiteral("DROP TABLE per_file_settings"));
        testsupport::LogCapture log;
        PerFileSettingsStore store;
        store.loadAll();
        QCOMPARE(log.lines(), std::vector<std::string>{
                                  "[PerFileSettingsStore] loadAll failed: prepare(\"no such table: per_file_settings\")"});
        QVERIFY(store.cache().isEmpty());
        // A failing write is told once, however often it fails; memory keeps
        // the new state.
        store.save(rotated(90), kClip);
        store.save(rotated(180), kClip);
        // Three calls have failed by now, one load and two saves, yet there are only two lines:
        // the second failed write adds none. Memory has moved on to 180 all the same.
        QCOMPARE(log.lines(), (std::vector<std::string>{
                                  "[PerFileSettingsStore] loadAll failed: prepare(\"no such table: per_file_settings\")",
                                  "[PerFileSettingsStore] write failed: prepare(\"no such table: per_file_settings\")"}));
        QCOMPARE(*store.find(kClip), rotated(180));
    }
};

TAVREL_TEST_MAIN(TestPerFileSettingsStore, QCoreApplication)
#include "tst_PerFileSettingsStore.moc"
