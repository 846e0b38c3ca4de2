/*
 * Runs the shared database manager through its launches: a first start, the move of old
 * UserDefaults records into SQLite, the expiry of old rows, and locations where no database can be
 * opened. Before each test the manager is reset and given a new path, and the old keys are
 * cleared, because manager and defaults outlive a single test. A launch is played by a reset
 * followed by a setup on the same path; tests put rows, old keys or a fixed clock in place first,
 * then judge the launch by its log lines and by what the tables hold.
 */
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>

#include "Features/Bookmark/BookmarkManager.h"
#include "Features/Playlist/PlaybackHistoryManager.h"
#include "Infrastructure/Persistence/DatabaseManager.h"
#include "Platform/UserDefaults.h"
#include "support/PermissionOverride.h"
#include "support/TestSupport.h"

namespace {

constexpr double kDay = 86400.0;
const double kNow = 800000000.0; // a fixed "now", seconds since 2001

// Compared as a whole with what the sqlite3 tool prints for .schema, so spacing, the order of the
// tables and the final line break all count.
const QString kExpectedSchema = QStringLiteral(
    "CREATE TABLE schema_info ( key TEXT PRIMARY KEY, value TEXT NOT NULL );\n"
    "CREATE TABLE playback_history ( id TEXT PRIMARY KEY, video_url TEXT NOT NULL UNIQUE, title TEXT NOT NULL, "
    "last_position REAL, duration REAL, last_played_at REAL NOT NULL );\n"
    "CREATE TABLE bookmarks ( id TEXT PRIMARY KEY, video_url TEXT NOT NULL, time REAL NOT NULL, name TEXT NOT NULL, "
    "created_at REAL NOT NULL, thumbnail_data BLOB );\n"
    "CREATE INDEX idx_bookmarks_url ON bookmarks(video_url);\n"
    "CREATE TABLE per_file_settings ( file_path TEXT PRIMARY KEY, settings_json TEXT NOT NULL, updated_at REAL NOT "
    "NULL );\n");

const char* const kLegacyKeys[] = {DatabaseManager::kLegacyHistoryKey, DatabaseManager::kLegacyBookmarksKey,
                                   DatabaseManager::kLegacyPerFileSettingsKey};

// Three records for two videos. The first and third share a URL, which the table allows once, and
// the second was last played 100,000,000 s before kNow, about 1157 days, so it expires as soon as
// it has been copied.
QByteArray goodHistory()
{
    return QByteArrayLiteral("[ {\"id\":\"5b0e7c1a-0000-4000-8000-000000000001\",\"videoURL\":\"file:///v/a.mp4\",\"title\":\"A\", \"lastPosition\":12.5,\"duration\":100,\"lastPlayedAt\":799990000}, {\"id\":\"5B0E7C1A-0000-4000-8000-000000000002\",\"videoURL\":\"file:///v/old.mp4\",\"title\":\"Old\", \"lastPosition\":30,\"duration\":60,\"lastPlayedAt\":700000000}, {\"id\":\"5B0E7C1A-0000-4000-8000-000000000003\",\"videoURL\":\"file:///v/a.mp4\",\"title\":\"A again\", \"lastPosition\":50,\"duration\":100,\"lastPlayedAt\":799999000}]");
}

// The thumbnail comes in three shapes: Base64 text, an explicit null and a missing key; the last
// two must both end up as NULL. The first id is in lower case to exercise the change of case.
QByteArray goodBookmarks()
{
    return QByteArrayLiteral("[ {\"id\":\"b0000000-0000-4000-8000-000000000001\",\"videoURL\":\"file:///v/a.mp4\",\"time\":3.5,\"name\":\"one\", \"createdAt\":700000000,\"thumbnailData\":\"/9j/4AA=\"}, {\"id\":\"B0000000-0000-4000-8000-000000000002\",\"videoURL\":\"file:///v/a.mp4\",\"time\":7,\"name\":\"\", \"createdAt\":700000001,\"thumbnailData\":null}, {\"id\":\"B0000000-0000-4000-8000-000000000003\",\"videoURL\":\"file:///v/b.mp4\",\"time\":1,\"name\":\"x\", \"createdAt\":700000002}]");
}

// The key "extra" is one the stored form does not keep, so it must be gone after the copy.
QByteArray goodSettings()
{
    return QByteArrayLiteral("{\"/v/a.mp4\":{\"rotation\":90,\"audioDelay\":0.25,\"extra\":1, \"filters\":[{\"id\":\"brightness\",\"isEnabled\":true,\"parameters\":{\"amount\":0.1}}]}}");
}

} // namespace

class TestDatabaseManager : public QObject
{
    Q_OBJECT

    int m_counter = 0;
    // Set anew by init(); relaunch() opens it again, so a test can leave data in the file between
    // two launches.
    QString m_path;

    DatabaseManager& manager() { return DatabaseManager::shared(); }
    SQLiteDatabase& db() { return manager().db(); }

    // A new launch of the program against the same file.
    void relaunch()
    {
        // The reset does not drop a clock set with setClock(), so a test can fix the time first
        // and have the next setup use it.
        manager().reset();
        manager().setup(m_path);
    }

    qint64 count(const char* table)
    {
        // A table name cannot be bound as a parameter, so it is joined into the text. A missing
        // row or integer gives -1, which differs from an empty table's 0.
        return db().query(QStringLiteral("SELECT count(*) AS n FROM ") + QLatin1String(table))
            .value(0).value("n").integerValue().value_or(-1);
    }

    static std::vector<std::string> linesStartingWith(const testsupport::LogCapture& log, const std::string& prefix)
    {
        std::vector<std::string> out;
        for (const auto& l : log.lines())
            if (l.rfind(prefix, 0) == 0)
                out.push_back(l);
        return out;
    }

    // Asks the command-line tool, in a process of its own, so the answer comes from the file and
    // not from the manager's connection. A failure comes back as text, which then shows up in the
    // caller's comparison.
    static QString runSqlite3(const QString& dbPath, const QString& command)
    {
        QProcess p;
        p.start(QStringLiteral("sqlite3"), {dbPath, command});
        if (!p.waitForFinished(10000) || p.exitCode() != 0)
            return QStringLiteral("sqlite3 failed: ") + QString::fromUtf8(p.readAllStandardError());
        return QString::fromUtf8(p.readAllStandardOutput());
    }

private Q_SLOTS:
    void init()
    {
        // init() runs before every test and every data row, so the counter gives each one its own
        // folder: db-1, db-2 and so on.
        m_path = testsupport::scratchDir(QStringLiteral("db-%1").arg(++m_counter))
                 + QStringLiteral("/TavrelPlayer/tavrelplayer.db");
        manager().reset();
        manager().setClock(nullptr);
        for (const char* key : kLegacyKeys)
            UserDefaults::standard().remove(QLatin1String(key));
    }

    void freshInstall()
    {
        testsupport::LogCapture log;
        manager().setup(m_path);
        QVERIFY(db().isOpen());
        // With no old keys there is nothing to copy, yet the migration counts as completed and
        // stores its flag, so that later launches skip it.
        QCOMPARE(log.lines(), std::vector<std::string>{"[DatabaseManager] UserDefaults migration completed"});
        const auto flag = db().query(QStringLiteral("SELECT key, value FROM schema_info"));
        QCOMPARE(flag.size(), 1);
        QCOMPARE(flag[0].value("key"), SQLiteValue::text(QStringLiteral("migrated_from_userdefaults")));
        QCOMPARE(flag[0].value("value"), SQLiteValue::text(QStringLiteral("1")));

        // The folder holds personal data: only its owner may enter it.
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(QFileInfo(m_path).absolutePath()).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, 0700u);

        QCOMPARE(runSqlite3(m_path, QStringLiteral(".schema")), kExpectedSchema);
        // WAL mode is recorded in the database file itself, which is why a separate process sees
        // it.
        QCOMPARE(runSqlite3(m_path, QStringLiteral("PRAGMA journal_mode")), QStringLiteral("wal\n"));

        log.clear();
        relaunch();
        QVERIFY(db().isOpen());
        QCOMPARE(log.lines(), std::vector<std::string>{});
        QCOMPARE(count("schema_info"), 1);
    }

    void defaultLocationFollowsXdgDataHome()
    {
        const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
        QVERIFY(!dataHome.isEmpty());
        QCOMPARE(DatabaseManager::defaultDatabasePath(), dataHome + QStringLiteral("/TavrelPlayer/tavrelplayer.db"));
        manager().setup();
        QVERIFY(db().isOpen());
        QVERIFY(QFileInfo::exists(dataHome + QStringLiteral("/TavrelPlayer/tavrelplayer.db")));
    }

    void migrationCopiesLegacyData()
    {
        // An earlier launch left a history row for a.mp4 but no flag.
        manager().setup(m_path);
        // The first setup stored the flag; with it removed, the next launch migrates again, this
        // time into a table that already has a row.
        db().execute(QStringLiteral("DELETE FROM schema_info"));
        // Played 10 s before kNow, so the expiry step of the same launch leaves it alone.
        db().execute(QStringLiteral("INSERT INTO playback_history VALUES ('EXISTING', 'file:///v/a.mp4', 'Kept', 1, 2, ?)"),
                     {SQLiteValue::real(kNow - 10)});
        UserDefaults& d = UserDefaults::standard();
        d.setValue(QLatin1String(DatabaseManager::kLegacyHistoryKey), goodHistory());
        d.setValue(QLatin1String(DatabaseManager::kLegacyBookmarksKey), goodBookmarks());
        d.setValue(QLatin1String(DatabaseManager::kLegacyPerFileSettingsKey), goodSettings());

        testsupport::LogCapture log;
        manager().setClock([] { return kNow; });
        relaunch();
        // The order of the lines is the order of the work: records are copied first and expired
        // after, so the copied old.mp4 is the one history row removed.
        QCOMPARE(log.lines(), (std::vector<std::string>{"[DatabaseManager] UserDefaults migration completed",
                                                        "[DatabaseManager] TTL cleanup: 1 history, 0 settings removed"}));
        for (const char* key : kLegacyKeys)
            QVERIFY2(!d.contains(QLatin1String(key)), key);

        // The row that was there stays; the old record was copied, then expired.
        const auto history = db().query(QStringLiteral("SELECT * FROM playback_history ORDER BY id"));
        // Three old records and one existing row end as a single row: both records for a.mp4 give
        // way to the row that holds their URL, and old.mp4 has expired.
        QCOMPARE(history.size(), 1);
        QCOMPARE(history[0].value("id"), SQLiteValue::text(QStringLiteral("EXISTING")));
        QCOMPARE(history[0].value("title"), SQLiteValue::text(QStringLiteral("Kept")));

        const auto bookmarks = db().query(QStringLiteral("SELECT * FROM bookmarks ORDER BY created_at"));
        QCOMPARE(bookmarks.size(), 3);
        // Ids are stored upper-case whatever case the legacy data used.
        QCOMPARE(bookmarks[0].value("id"), SQLiteValue::text(QStringLiteral("B0000000-0000-4000-8000-000000000001")));
        QCOMPARE(bookmarks[0].value("video_url"), SQLiteValue::text(QStringLiteral("file:///v/a.mp4")));
        QCOMPARE(bookmarks[0].value("time"), SQLiteValue::real(3.5));
        QCOMPARE(bookmarks[0].value("thumbnail_data"), SQLiteValue::blob(QByteArray::fromHex("ffd8ffe000")));
        QCOMPARE(bookmarks[1].value("name"), SQLiteValue::text(QString()));
        QCOMPARE(bookmarks[1].value("thumbnail_data"), SQLiteValue::null());
        QCOMPARE(bookmarks[2].value("thumbnail_data"), SQLiteValue::null());

        const auto settings = db().query(QStringLiteral("SELECT * FROM per_file_settings"));
        QCOMPARE(settings.size(), 1);
        QCOMPARE(settings[0].value("file_path"), SQLiteValue::text(QStringLiteral("/v/a.mp4")));
        // The old settings carry no time of their own, so the row gets the time of the migration
        // and starts its full lifetime there.
        QCOMPARE(settings[0].value("updated_at"), SQLiteValue::real(kNow));
        const QJsonObject json = QJsonDocument::fromJson(settings[0].value("settings_json").textValue()->toUtf8()).object();
        QCOMPARE(json.value("rotation").toInteger(), 90);
        QCOMPARE(json.value("audioDelay").toDouble(), 0.25);
        QVERIFY(!json.contains("extra"));
        const QJsonObject filter = json.value("filters").toArray().at(0).toObject();
        QCOMPARE(filter.value("id").toString(), QStringLiteral("brightness"));
        QCOMPARE(filter.value("isEnabled").toBool(), true);
        QCOMPARE(filter.value("parameters").toObject().value("amount").toDouble(), 0.1);

        // Written compact, on one line.
        QVERIFY(!settings[0].value("settings_json").textValue()->contains(QLatin1Char('\n')));
        // In the very form the store writes.
        QCOMPARE(settings[0].value("settings_json"),
                 SQLiteValue::text(QStringLiteral("{\"rotation\":90,\"filters\":[{\"id\":\"brightness\",\"isEnabled\":true,"
                                                  "\"parameters\":{\"amount\":0.1}}],\"audioDelay\":0.25}")));
    }

    // Each row spoils one of the three sources. Good data beside the bad shows that nothing is
    // kept from the sources that could have been copied; a null QByteArray means that the key is
    // not set at all.
    void migrationFailureCopiesNothing_data()
    {
        QTest::addColumn<QByteArray>("history");
        QTest::addColumn<QByteArray>("bookmarks");
        QTest::addColumn<QByteArray>("settings");
        QTest::newRow("history record without duration")
            << QByteArray("[{\"id\":\"5B0E7C1A-0000-4000-8000-000000000001\",\"videoURL\":\"file:///v/a.mp4\", \"title\":\"A\",\"lastPosition\":1,\"lastPlayedAt\":799990000}]")
            << goodBookmarks() << goodSettings();
        QTest::newRow("bookmark with bad Base64")
            << goodHistory()
            << QByteArray("[{\"id\":\"B0000000-0000-4000-8000-000000000001\",\"videoURL\":\"file:///v/a.mp4\",\"time\":1, \"name\":\"n\",\"createdAt\":1,\"thumbnailData\":\"not*base64\"}]")
            << goodSettings();
        QTest::newRow("settings without audioDelay")
            << goodHistory() << goodBookmarks() << QByteArray("{\"/v/a.mp4\":{\"rotation\":0,\"filters\":[]}}");
        QTest::newRow("history id that is no UUID")
            << QByteArray("[{\"id\":\"42\",\"videoURL\":\"file:///v/a.mp4\",\"title\":\"A\",\"lastPosition\":1,\"duration\":9, \"lastPlayedAt\":1}]")
            << QByteArray() << QByteArray();
        QTest::newRow("bookmarks not JSON") << goodHistory() << QByteArray("{oops") << QByteArray();
    }
    void migrationFailureCopiesNothing()
    {
        QFETCH(QByteArray, history);
        QFETCH(QByteArray, bookmarks);
        QFETCH(QByteArray, settings);
        UserDefaults& d = UserDefaults::standard();
        const QList<std::pair<const char*, QByteArray>> legacy = {{DatabaseManager::kLegacyHistoryKey, history},
                                                                  {DatabaseManager::kLegacyBookmarksKey, bookmarks},
                                                                  {DatabaseManager::kLegacyPerFileSettingsKey, settings}};
        for (const auto& [key, value] : legacy)
            if (!value.isNull())
                d.setValue(QLatin1String(key), value);

        const std::string prefix = "[DatabaseManager] Migration failed (will retry next launch): ";
        // The second round starts from what the first left behind, so it shows that a failed
        // launch changes neither the tables nor the old keys, and that the migration is tried
        // again.
        for (int launch = 0; launch < 2; ++launch) {
            testsupport::LogCapture log;
            manager().setClock([] { return kNow; });
            relaunch();
            const auto lines = log.lines();
            QCOMPARE(lines.size(), 1u);
            // rfind() with position 0 matches only at the start of the line; the size check asks
            // for a reason after the prefix.
            QVERIFY2(lines[0].rfind(prefix, 0) == 0 && lines[0].size() > prefix.size(), lines[0].c_str());
            QCOMPARE(count("playback_history"), 0);
            QCOMPARE(count("bookmarks"), 0);
            QCOMPARE(count("per_file_settings"), 0);
            // No flag may be stored, since it would stop the next launch from trying again.
            QCOMPARE(count("schema_info"), 0);
            for (const auto& [key, value] : legacy)
                if (!value.isNull())
                    QCOMPARE(d.dataValue(QLatin1String(key)), value);
        }

        // Once the data is mended, the next launch copies it.
        d.setValue(QLatin1String(DatabaseManager::kLegacyHistoryKey), goodHistory());
        d.setValue(QLatin1String(DatabaseManager::kLegacyBookmarksKey), goodBookmarks());
        d.setValue(QLatin1String(DatabaseManager::kLegacyPerFileSettingsKey), goodSettings());
        testsupport::LogCapture log;
        relaunch();
        // Only this line is looked for, because the old.mp4 record expires in the same launch and
        // adds a cleanup line.
        QVERIFY(log.contains("[DatabaseManager] UserDefaults migration completed"));
        QCOMPARE(count("bookmarks"), 3);
        QCOMPARE(count("schema_info"), 1);
    }

    // A row goes when its time lies before now minus kExpirySeconds; a row exactly on that cutoff
    // stays.
    void expiryBoundaries()
    {
        manager().setup(m_path);
        const double cutoff = kNow - DatabaseManager::kExpirySeconds;
        const auto history = [&](const char* id, double playedAt) {
            db().execute(QStringLiteral("INSERT INTO playback_history VALUES (?, ?, 't', 1, 2, ?)"),
                         {SQLiteValue::text(id), SQLiteValue::text(QStringLiteral("file:///") + id),
                          SQLiteValue::real(playedAt)});
        };
        // These rows go in after the first setup, so the relaunch is the first to judge their age.
        history("older", cutoff - 1);
        history("barely-older", cutoff - 0.001);
        history("at-cutoff", cutoff);
        history("89-days", kNow - 89 * kDay);
        db().execute(QStringLiteral("INSERT INTO per_file_settings VALUES ('/old', '{}', ?), ('/new', '{}', ?)"),
                     {SQLiteValue::real(cutoff - 100), SQLiteValue::real(kNow - 1)});
        // Two years old, but bookmarks have no expiry.
        db().execute(QStringLiteral("INSERT INTO bookmarks VALUES ('b', 'file:///b', 1, '', ?, NULL)"),
                     {SQLiteValue::real(kNow - 730 * kDay)});

        testsupport::LogCapture log;
        manager().setClock([] { return kNow; });
        relaunch();
        // The two rows before the cutoff and /old are counted. The flag is already stored, so no
        // migration line comes first.
        QCOMPARE(log.lines(), std::vector<std::string>{"[DatabaseManager] TTL cleanup: 2 history, 1 settings removed"});
        QStringList kept;
        for (const auto& row : db().query(QStringLiteral("SELECT id FROM playback_history ORDER BY last_played_at")))
            kept << *row.value("id").textValue();
        QCOMPARE(kept, (QStringList{"at-cutoff", "89-days"}));
        QCOMPARE(db().query(QStringLiteral("SELECT file_path FROM per_file_settings")).value(0).value("file_path"),
                 SQLiteValue::text(QStringLiteral("/new")));
        QCOMPARE(count("bookmarks"), 1);

        // Nothing left to expire: nothing printed.
        log.clear();
        relaunch();
        QCOMPARE(log.lines(), std::vector<std::string>{});
    }

    void badLocationLosesNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("garbage file") << "garbage";
        QTest::newRow("plain file for the folder") << "file-for-folder";
        QTest::newRow("read-only folder") << "read-only";
    }
    // Sets up one location that cannot serve, then runs the manager and its two users against it.
    // They must come up empty and take writes without throwing, and what was on disk before must
    // be there afterwards, byte for byte.
    void badLocationLosesNothing()
    {
        QFETCH(QString, kind);
        const QString folder = QFileInfo(m_path).absolutePath();
        QByteArray garbage;
        // A fixed pattern of 8192 bytes, starting 7, 138, 13, so the file can be compared exactly
        // afterwards.
        for (int i = 0; i < 8192; ++i)
            garbage.append(char((i * 131 + 7) & 0xff));
        QString keptFile;
        if (kind == QLatin1String("garbage")) {
            QVERIFY(QDir().mkpath(folder));
            keptFile = m_path;
        } else if (kind == QLatin1String("file-for-folder")) {
            keptFile = folder;
        } else {
            QVERIFY(QDir().mkpath(folder));
            // Mode 0500 lets the owner list and enter the folder but create nothing in it.
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0500) == 0);
        }
        if (!keptFile.isEmpty()) {
            QFile f(keptFile);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(garbage);
        }

        std::vector<std::string> lines;
        {
            // An optional, so that only the read-only case creates the object; it lives until the
            // end of this block.
            std::optional<testsupport::PermissionOverrideDropped> dropped;
            if (kind == QLatin1String("read-only")) {
                dropped.emplace();
                QFile probe(folder + QStringLiteral("/probe"));
                // Mode bits do not hold back a process with an override, such as root. If the
                // probe can be created, setup could succeed and the case would show nothing.
                if (probe.open(QIODevice::WriteOnly))
                    QSKIP("this process can write into a folder of mode 0500 (file-permission override not droppable)");
            }
            testsupport::LogCapture log;
            manager().setup(m_path);
            PlaybackHistoryManager history;
            history.loadHistory();
            BookmarkManager bookmarks;
            bookmarks.loadBookmarks();
            QVERIFY(history.history().isEmpty());
            QVERIFY(bookmarks.bookmarks().isEmpty());
            // Writes after a failed setup do not reach the bad file either.
            bookmarks.addBookmark(QUrl::fromLocalFile("/v/a.mp4"), 10, QStringLiteral("n"));
            history.recordPosition(QUrl::fromLocalFile("/v/a.mp4"), QStringLiteral("a"), 50, 100);
            lines = log.lines();
        }
        ::chmod(QFile::encodeName(folder).constData(), 0700);

        // One line tells the failure, and no line names a path of the user's.
        const auto fromTheSetup = std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
            return l.rfind("[DatabaseManager] ", 0) == 0 || l.rfind("[SQLiteDatabase] ", 0) == 0;
        });
        // Other parts may log too, but these two prefixes together may appear once, so the same
        // failure is not reported by both layers.
        QCOMPARE(fromTheSetup, 1);
        QVERIFY(lines.front().rfind("[DatabaseManager] setup failed: ", 0) == 0);
        for (const std::string& l : lines)
            QVERIFY2(l.find('/') == std::string::npos, l.c_str());
        if (!keptFile.isEmpty()) {
            QFile f(keptFile);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), garbage);
        } else {
            // The read-only folder must still be empty: no database and no side file.
            QCOMPARE(QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
        }
    }
};

TAVREL_TEST_MAIN(TestDatabaseManager, QCoreApplication)
#include "tst_DatabaseManager.moc"
