/*
 * Takes a headless PlaybackEngine from file to file and checks which adjustments become rows in
 * per_file_settings and which of them return when a file is opened again. Loading another file is
 * what makes the engine write or drop the row of the one it leaves, so most cases adjust, load
 * something else, and then compare the row, the engine's values and the values read back from mpv.
 * All cases share one database, and a row is keyed by file path, so init() gives each run its own
 * directory. A restored audio delay is queued by the engine, so it shows only after
 * runQueuedWork().
 */
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QtTest>

#include "Core/Engine/MPVDecoder.h"
#include "Core/Engine/MPVNames.h"
#include "Core/Engine/PlaybackEngine.h"
#include "Infrastructure/Persistence/DatabaseEncoding.h"
#include "Infrastructure/Persistence/DatabaseManager.h"
#include "support/HeadlessMPV.h"
#include "support/MPVReadBack.h"
#include "support/TestSupport.h"

using namespace mpvreadback;

namespace {

// The row the engine writes for a file left with rotation 90, contrast on
// at 2 and a delay of 0.3 s.
const QString kRotatedContrastJson = QStringLiteral(
    "{\"rotation\":90,\"filters\":["
    "{\"id\":\"brightness\",\"isEnabled\":false,\"parameters\":{\"value\":0}},"
    "{\"id\":\"contrast\",\"isEnabled\":true,\"parameters\":{\"value\":2}},"
    "{\"id\":\"saturation\",\"isEnabled\":false,\"parameters\":{\"value\":1}},"
    "{\"id\":\"sharpen\",\"isEnabled\":false,\"parameters\":{\"amount\":0}},"
    "{\"id\":\"deband\",\"isEnabled\":false,\"parameters\":{\"threshold\":48}}],"
    "\"audioDelay\":0.3}");

SQLiteDatabase& db()
{
    return DatabaseManager::shared().db();
}

// Gives nullopt when the path has no row. The tests rely on that to tell a row that was dropped
// from one that was written with defaults.
std::optional<SQLiteRow> rowFor(const QString& path)
{
    const auto rows = db().query(QStringLiteral("SELECT * FROM per_file_settings WHERE file_path = ?"),
                                 {SQLiteValue::text(path)});
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first();
}

// A row written before the engine starts, as an earlier run left it.
void insertRow(const QString& path, const QString& json)
{
    // Callers insert before they construct their engine, so the database is set up here. It runs
    // again for each data row and loop pass.
    DatabaseManager::shared().setup();
    // The values are positional: path, JSON, then the time of writing. A change in the table's
    // column order has to be followed here. REPLACE makes a second insert for the same path
    // overwrite the first.
    db().execute(QStringLiteral("INSERT OR REPLACE INTO per_file_settings VALUES (?, ?, ?)"),
                 {SQLiteValue::text(path), SQLiteValue::text(json), SQLiteValue::real(DatabaseEncoding::now())});
}

// Handles the events that are pending now and returns; it does not wait for work that arrives
// later, such as the end of a load. Use testsupport::waitFor for that.
void runQueuedWork()
{
    QCoreApplication::processEvents();
}

} // namespace

class TestEnginePerFileSettings : public QObject
{
    Q_OBJECT

    int m_counter = 0;
    // Set anew by init() before every test function and every data row, so "a.mp4" is a different
    // path, and a different row, in each of them.
    QString m_dir;

    // A file of its own for each use: the rows outlive the engine.
    QString file(const QString& name, const char* fixture = "video.mp4")
    {
        // The first call for a name decides its fixture. Later calls find the link and ignore the
        // fixture argument, which is why file("garbage.mp4") can leave it out once the link
        // exists. Rows are keyed by the link's path, so many names can share one fixture and still
        // have separate settings.
        const QString path = QDir(m_dir).filePath(name);
        if (!QFileInfo::exists(path))
            QFile::link(testsupport::fixture(QString::fromLatin1(fixture)), path);
        return path;
    }
    QUrl url(const QString& name, const char* fixture = "video.mp4")
    {
        return QUrl::fromLocalFile(file(name, fixture));
    }

    static QString osdText(PlaybackEngine& e) { return e.osd()->messageOrEmpty().text(); }

    // Brings the loaded file to the state that kRotatedContrastJson spells out; change the two
    // together. Callers load a file first, because the adjustments belong to whichever file is
    // current.
    static void adjust(PlaybackEngine& e)
    {
        e.setRotation(90);
        FilterManager& filters = *e.filters();
        filters.setParameterValue(filters.indexOf("contrast"), 0, 2.0f);
        filters.setEnabled(filters.indexOf("contrast"), true);
        // Changing the FilterManager is followed by this explicit sync, which hands the contrast
        // to mpv. The rotation and the delay have setters on the engine instead.
        e.syncFiltersToMPV();
        e.setAudioDelay(0.3);
        runQueuedWork();
    }

private Q_SLOTS:
    void initTestCase() { testsupport::useHeadlessMPV(); }

    // QtTest calls this before each test function and each data row, so the counter numbers the
    // directories across the whole run.
    void init() { m_dir = testsupport::scratchDir(QStringLiteral("files-%1").arg(++m_counter)); }

    void leavingAFileSavesItsAdjustments()
    {
        PlaybackEngine engine;
        const QUrl a = url("a.mp4");
        testsupport::waitFor(engine.load(a));
        adjust(engine);
        // Adjusting alone writes nothing; the row appears when the file is left.
        QVERIFY(!rowFor(file("a.mp4")));

        testsupport::waitFor(engine.load(url("b.mp4")));
        const auto row = rowFor(file("a.mp4"));
        QVERIFY(row);
        // This is a comparison of text, so key order, filter order and number formatting are all
        // part of what is checked. A delay that had passed through a float would not print as 0.3.
        QCOMPARE(row->value("settings_json"), SQLiteValue::text(kRotatedContrastJson));
        QVERIFY(engine.perFileStore().find(a));

        // The next file opens with the defaults, quietly.
        QCOMPARE(engine.state(), PlayerState::playing());
        QCOMPARE(engine.videoRotation(), 0);
        QCOMPARE(int64(engine.decoder()->mpv(), mpvnames::kVideoRotate), std::optional<qint64>(0));
        QCOMPARE(int64(engine.decoder()->mpv(), mpvnames::kContrast), std::optional<qint64>(0));
        QCOMPARE(engine.filters()->filters(), FilterManager::defaultFilters());
        QCOMPARE(engine.decoder()->audioDelay(), 0.0);
        QCOMPARE(number(engine.decoder()->mpv(), mpvnames::kAudioDelay), std::optional(0.0));
        QVERIFY2(!osdText(engine).startsWith(QLatin1String("Rotation")), qPrintable(osdText(engine)));
    }

    void reopeningRestoresTheAdjustmentsAndShowsTheResume()
    {
        // The longer fixture is needed for the resume: 12 s has to be well clear of both ends of
        // the file.
        const QUrl a = url("a.mp4", "long.mp4");
        {
            PlaybackEngine engine;
            testsupport::waitFor(engine.load(a));
            // Paused first, so the position is still 12 s when the next load records it.
            engine.pause();
            testsupport::waitFor(engine.seek(12.0));
            adjust(engine);
            testsupport::waitFor(engine.load(url("b.mp4")));
        }
        // A new run reads the row back.
        PlaybackEngine engine;
        // Another file is opened first, so the settings are restored on a switch between files and
        // not on the engine's first load.
        testsupport::waitFor(engine.load(url("c.mp4")));
        testsupport::waitFor(engine.load(a));
        QCOMPARE(engine.state(), PlayerState::playing());
        QCOMPARE(engine.videoRotation(), 90);
        mpv_handle* mpv = engine.decoder()->mpv();
        QCOMPARE(int64(mpv, mpvnames::kVideoRotate), std::optional<qint64>(90));
        // A contrast of 2 reaches mpv as 100, the top of its scale.
        QCOMPARE(int64(mpv, mpvnames::kContrast), std::optional<qint64>(100));
        // Index 1 is the contrast, second in the filter order seen in kRotatedContrastJson.
        QVERIFY(engine.filters()->filters().at(1).isEnabled);
        QCOMPARE(osdText(engine), QStringLiteral("Resumed at 00:12"));

        // The delay follows after the current work, without a message.
        QCOMPARE(engine.decoder()->audioDelay(), 0.0);
        runQueuedWork();
        QCOMPARE(engine.decoder()->audioDelay(), 0.3);
        // QCOMPARE matches two plain doubles loosely but two optionals exactly, so 0.3 would fail
        // here: mpv returns 0.3f widened, about 0.300000012.
        QCOMPARE(number(mpv, mpvnames::kAudioDelay), std::optional(double(0.3f))); // mpv keeps a float
        QCOMPARE(osdText(engine), QStringLiteral("Resumed at 00:12"));
    }

    void backAtTheDefaultsTheRowGoes()
    {
        PlaybackEngine engine;
        const QUrl a = url("a.mp4");
        testsupport::waitFor(engine.load(a));
        adjust(engine);
        testsupport::waitFor(engine.load(url("b.mp4")));
        QVERIFY(rowFor(file("a.mp4")));

        testsupport::waitFor(engine.load(a));
        // Reopening a.mp4 has queued its stored 0.3 s delay. It has to arrive before the reset
        // below, or it could land after setAudioDelay(0) and leave the file adjusted.
        runQueuedWork();
        engine.setRotation(0);
        engine.setAudioDelay(0);
        // A filter that is off counts as default whatever its value.
        engine.filters()->setEnabled(engine.filters()->indexOf("contrast"), false);
        runQueuedWork();
        testsupport::waitFor(engine.load(url("b.mp4")));
        // The row is removed, not rewritten with defaults, and the store's lookup agrees with the
        // table.
        QVERIFY(!rowFor(file("a.mp4")));
        QVERIFY(!engine.perFileStore().find(a));
    }

    void aStoredDelayIsAppliedAsItIs()
    {
        const QUrl a = url("a.mp4");
        insertRow(file("a.mp4"), QStringLiteral("{\"rotation\":0,\"filters\":[],\"audioDelay\":7.5}"));
        PlaybackEngine engine;
        testsupport::waitFor(engine.load(a));
        runQueuedWork();
        QCOMPARE(engine.decoder()->audioDelay(), 7.5);
        // 7.5 is exact in a float, so unlike 0.3 it comes back from mpv unchanged.
        QCOMPARE(number(engine.decoder()->mpv(), mpvnames::kAudioDelay), std::optional(7.5));
        QVERIFY(!osdText(engine).startsWith(QLatin1String("Audio delay")));

        // The next file never inherits it.
        testsupport::waitFor(engine.load(url("b.mp4")));
        // No queued work is run first: the reset to 0 is already in force when the load completes.
        QCOMPARE(engine.decoder()->audioDelay(), 0.0);
        QCOMPARE(number(engine.decoder()->mpv(), mpvnames::kAudioDelay), std::optional(0.0));
    }

    void storedRowsAreCheckedOnTheWayIn_data()
    {
        QTest::addColumn<QString>("json");
        // Whether the store accepts the row. It doubles as the expected deband flag, since
        // accepted rows turn the deband on or leave it on from the file before, and refused rows
        // fall back to the defaults, where it is off.
        QTest::addColumn<bool>("taken");
        QTest::addColumn<qint64>("brightness"); // mpv's values after the open
        QTest::addColumn<qint64>("contrast");
        QTest::addColumn<double>("threshold");
        const auto settings = [](const char* filters) {
            return QStringLiteral("{\"rotation\":0,\"filters\":[%1],\"audioDelay\":0}").arg(QLatin1String(filters));
        };
        // 1e30 still fits a float, so the row is accepted and each value is clamped: the threshold
        // to 128, brightness 5 to mpv's 100 and contrast -3 to mpv's -100.
        QTest::newRow("values beyond their ranges")
            << settings("{\"id\":\"deband\",\"isEnabled\":true,\"parameters\":{\"threshold\":1e30}},"
                        "{\"id\":\"brightness\",\"isEnabled\":true,\"parameters\":{\"value\":5}},"
                        "{\"id\":\"contrast\",\"isEnabled\":true,\"parameters\":{\"value\":-3}}")
            << true << qint64(100) << qint64(-100) << 128.0;
        // Unknown names are skipped without refusing the row. The 0.9 under "amount" is ignored
        // and the -0.25 under "value" becomes -25.
        QTest::newRow("unknown filter and parameter ids")
            << settings("{\"id\":\"blur\",\"isEnabled\":true,\"parameters\":{\"value\":1}},"
                        "{\"id\":\"brightness\",\"isEnabled\":true,\"parameters\":{\"amount\":0.9,\"value\":-0.25}}")
            << true << qint64(-25) << qint64(0) << 48.0;
        // The filters the row does not name keep the previous file's state.
        QTest::newRow("only the deband")
            << settings("{\"id\":\"deband\",\"isEnabled\":true,\"parameters\":{\"threshold\":20}}")
            << true << qint64(50) << qint64(0) << 20.0;
        // 1e39 is above the largest float, about 3.4e38, so the whole row is refused instead of
        // clamped. Brightness then goes to its default 0, not to the previous file's 50.
        QTest::newRow("a threshold beyond a float")
            << settings("{\"id\":\"deband\",\"isEnabled\":true,\"parameters\":{\"threshold\":1e39}}")
            << false << qint64(0) << qint64(0) << 48.0;
        QTest::newRow("NaN") << QStringLiteral("{\"rotation\":0,\"filters\":[],\"audioDelay\":NaN}")
                             << false << qint64(0) << qint64(0) << 48.0;
        // One missing key refuses everything, including the valid rotation of 90: the test expects
        // 0.
        QTest::newRow("no audio delay") << QStringLiteral("{\"rotation\":90,\"filters\":[]}")
                                        << false << qint64(0) << qint64(0) << 48.0;
        QTest::newRow("not JSON") << QStringLiteral("{\"rotation\":90,") << false << qint64(0) << qint64(0) << 48.0;
    }
    void storedRowsAreCheckedOnTheWayIn()
    {
        QFETCH(QString, json);
        QFETCH(bool, taken);
        QFETCH(qint64, brightness);
        QFETCH(qint64, contrast);
        QFETCH(double, threshold);
        const QUrl stored = url("stored.mp4");
        insertRow(file("stored.mp4"), json);

        PlaybackEngine engine;
        // Checked before any load, so the row is judged by the store itself and not by opening the
        // file.
        QCOMPARE(engine.perFileStore().find(stored) != nullptr, taken);
        // The file before it leaves brightness on at 0.5 and the deband on.
        testsupport::waitFor(engine.load(url("before.mp4")));
        FilterManager& filters = *engine.filters();
        filters.setParameterValue(filters.indexOf("brightness"), 0, 0.5f);
        filters.setEnabled(filters.indexOf("brightness"), true);
        filters.setEnabled(filters.indexOf("deband"), true);
        // Neither an accepted row nor the defaults give 180, so finding 0 later proves the
        // rotation was replaced in both cases.
        engine.setRotation(180);
        engine.syncFiltersToMPV();

        testsupport::waitFor(engine.load(stored));
        QCOMPARE(engine.state(), PlayerState::playing());
        mpv_handle* mpv = engine.decoder()->mpv();
        QCOMPARE(int64(mpv, mpvnames::kBrightness), std::optional(brightness));
        QCOMPARE(int64(mpv, mpvnames::kContrast), std::optional(contrast));
        QCOMPARE(flag(mpv, mpvnames::kDeband), std::optional(taken));
        QCOMPARE(number(mpv, mpvnames::kDebandThreshold), std::optional(threshold));
        QCOMPARE(engine.videoRotation(), 0);
        // A NaN would fail here too, since both comparisons are false for it.
        for (const StandardFilter& f : filters.filters()) {
            const FilterParameter& p = f.parameters.first();
            QVERIFY2(p.value >= p.minValue && p.value <= p.maxValue, qPrintable(f.id));
        }
        // A row that was not taken stays for a later save to replace.
        QCOMPARE(rowFor(file("stored.mp4"))->value("settings_json"), SQLiteValue::text(json));
    }

    void onlySettingsRestoredForAFileAreSavedForIt()
    {
        const QString kept = QStringLiteral("{\"rotation\":180,\"filters\":[],\"audioDelay\":0}");
        for (const auto& [name, fixture] : {std::pair{"garbage.mp4", "garbage.mp4"}, std::pair{"superseded.mp4", "video.mp4"},
                                            std::pair{"image.png", "image.png"}})
            insertRow(file(name, fixture), kept);
        // Kept so that a rewrite with identical JSON can still be noticed by its newer time.
        const double writtenAt = rowFor(file("garbage.mp4"))->value("updated_at").realValue().value_or(0);

        PlaybackEngine engine;
        testsupport::waitFor(engine.load(url("a.mp4")));
        adjust(engine);

        // A load that fails: leaving it writes nothing over its row.
        testsupport::waitFor(engine.load(url("garbage.mp4", "garbage.mp4")));
        QCOMPARE(engine.state().kind(), PlayerState::Kind::Error);
        QCOMPARE(rowFor(file("a.mp4"))->value("settings_json"), SQLiteValue::text(kRotatedContrastJson));
        testsupport::waitFor(engine.load(url("b.mp4")));
        QCOMPARE(rowFor(file("garbage.mp4"))->value("settings_json"), SQLiteValue::text(kept));
        QCOMPARE(rowFor(file("garbage.mp4"))->value("updated_at"), SQLiteValue::real(writtenAt));

        // A load superseded by another in the same turn: the same.
        adjust(engine);
        // Leaving b.mp4 here saves its adjustments, even though this load is overtaken before its
        // own file becomes current.
        auto first = engine.load(url("superseded.mp4"));
        auto second = engine.load(url("c.mp4"));
        testsupport::waitFor(std::move(second));
        // The superseded load's future has to complete as well; otherwise this wait would not
        // succeed.
        testsupport::waitFor(std::move(first));
        QCOMPARE(engine.currentURL(), url("c.mp4"));
        QVERIFY(rowFor(file("b.mp4")));
        testsupport::waitFor(engine.load(url("d.mp4")));
        QCOMPARE(rowFor(file("superseded.mp4"))->value("settings_json"), SQLiteValue::text(kept));

        // An image: its settings are never restored, so never saved.
        adjust(engine);
        testsupport::waitFor(engine.load(url("image.png", "image.png")));
        QCOMPARE(engine.state(), PlayerState::viewingImage());
        testsupport::waitFor(engine.load(url("e.mp4")));
        QCOMPARE(rowFor(file("image.png"))->value("settings_json"), SQLiteValue::text(kept));

        // Every row that exists is one of the files whose settings were live.
        QStringList paths;
        for (const SQLiteRow& row : db().query(QStringLiteral("SELECT file_path FROM per_file_settings"))) {
            const QFileInfo path(*row.value("file_path").textValue());
            // The table also holds rows from the other test functions, so only this directory's
            // files are counted.
            if (path.path() == m_dir)
                paths << path.fileName();
        }
        paths.sort();
        // a, b and d were adjusted and then left; garbage, image and superseded are the rows
        // inserted at the start. c and e are absent because nothing was adjusted on them.
        QCOMPARE(paths, (QStringList{"a.mp4", "b.mp4", "d.mp4", "garbage.mp4", "image.png", "superseded.mp4"}));
    }
};

TAVREL_TEST_MAIN(TestEnginePerFileSettings, QCoreApplication)
#include "tst_EnginePerFileSettings.moc"
