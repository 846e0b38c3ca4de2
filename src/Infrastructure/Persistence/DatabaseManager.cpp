/*
 * Prepares the application database: opens it, creates what is missing, copies legacy user
 * defaults into it and deletes expired rows. The order in setup(filePath) matters, because the
 * migration reads and fills tables that createTables makes, and the cleanup runs last so that
 * copied rows expire by the same rule. A failure to open or to create tables ends the setup, while
 * a failed migration is logged and the cleanup still runs. The migration and the cleanup both take
 * their time from m_clock.
 */
#include "Infrastructure/Persistence/DatabaseManager.h"

#include <QDir>
#include <QStandardPaths>

#include "Core/Model/PerFileSettings.h"
#include "Infrastructure/Persistence/DatabaseEncoding.h"
#include "Infrastructure/Persistence/JsonDecoding.h"
#include "Platform/CFormat.h"
#include "Platform/FileSystem.h"
#include "Platform/Log.h"
#include "Platform/UserDefaults.h"

namespace {

constexpr auto kComponent = "DatabaseManager";
// Key of the schema_info row that marks the migration as done. With another text here, databases
// already migrated would go through the copy again.
const QString kMigratedKey = QStringLiteral("migrated_from_userdefaults");

// The table definitions, in the order they are created.
const char* const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS schema_info ( key TEXT PRIMARY KEY, value TEXT NOT NULL )",
    "CREATE TABLE IF NOT EXISTS playback_history ( id TEXT PRIMARY KEY, video_url TEXT NOT NULL UNIQUE, "
    "title TEXT NOT NULL, last_position REAL, duration REAL, last_played_at REAL NOT NULL )",
    "CREATE TABLE IF NOT EXISTS bookmarks ( id TEXT PRIMARY KEY, video_url TEXT NOT NULL, time REAL NOT NULL, "
    "name TEXT NOT NULL, created_at REAL NOT NULL, thumbnail_data BLOB )",
    "CREATE INDEX IF NOT EXISTS idx_bookmarks_url ON bookmarks(video_url)",
    "CREATE TABLE IF NOT EXISTS per_file_settings ( file_path TEXT PRIMARY KEY, settings_json TEXT NOT NULL, "
    "updated_at REAL NOT NULL )",
};

} // namespace

// The instance is built on the first call, with its database still unopened; setup() has to run
// before the stores can read or write.
DatabaseManager& DatabaseManager::shared()
{
    static DatabaseManager instance;
    return instance;
}

DatabaseManager::DatabaseManager() : m_db(std::make_unique<SQLiteDatabase>()), m_clock(&DatabaseEncoding::now) {}

// Destroys the old connection, so a reference taken earlier from db() must not be used afterwards.
// The clock set by setClock() stays in place.
void DatabaseManager::reset()
{
    m_db = std::make_unique<SQLiteDatabase>();
}

// An empty function brings back the real clock, which lets the other methods call m_clock without
// testing it.
void DatabaseManager::setClock(std::function<double()> clock)
{
    m_clock = clock ? std::move(clock) : std::function<double()>(&DatabaseEncoding::now);
}

QString DatabaseManager::defaultDatabasePath()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        return {};
    return QDir(base).filePath(QLatin1String(kFolderName) + QLatin1Char('/') + QLatin1String(kFileName));
}

void DatabaseManager::setup()
{
    const QString path = defaultDatabasePath();
    if (path.isEmpty()) {
        // Without a data folder the stores work on an unopened database: they
        // load nothing and their writes fail with "database not open".
        Log::line(kComponent, "setup failed: no data folder");
        return;
    }
    setup(path);
}

// Returns early when opening or table creation throws, since migration and cleanup both need the
// tables.
void DatabaseManager::setup(const QString& filePath)
{
    try {
        m_db->open(filePath);
        createTables();
    } catch (const SQLiteError& e) {
        Log::line(kComponent, (QStringLiteral("setup failed: ") + e.printed()).toStdString());
        return;
    } catch (const FileError& e) {
        Log::line(kComponent, (QStringLiteral("setup failed: ") + e.printed()).toStdString());
        return;
    }
    migrateFromUserDefaults();
    cleanupExpiredData();
}

// Runs on every setup; IF NOT EXISTS makes the repeat harmless. It also means that an existing
// table keeps its columns, so editing a definition in kSchema changes new databases only. The
// first failing statement throws to setup() and the later ones are not run.
void DatabaseManager::createTables()
{
    for (const char* statement : kSchema)
        m_db->execute(QString::fromLatin1(statement));
}

// Copies the three legacy values and sets the flag in one transaction, so either all of it is
// stored or none. A first run without legacy data sets the flag too. The legacy keys are removed
// only after the COMMIT: if the process ends in between, the next run finds the flag and does not
// copy twice.
void DatabaseManager::migrateFromUserDefaults()
{
    try {
        const auto rows = m_db->query(QStringLiteral("SELECT value FROM schema_info WHERE key = ?"),
                                      {SQLiteValue::text(kMigratedKey)});
        // The presence of the row decides; its value is not looked at.
        if (!rows.isEmpty())
            return;
    } catch (const SQLiteError&) {
        // The flag cannot be read: leave the legacy data for a later launch.
        return;
    }

    UserDefaults& defaults = UserDefaults::standard();
    // A key that is absent or holds something other than a byte array counts as nothing to
    // migrate, not as an error.
    const auto legacyData = [&](const char* key) -> std::optional<QByteArray> {
        const QVariant v = defaults.object(QLatin1String(key));
        if (v.typeId() != QMetaType::QByteArray)
            return std::nullopt;
        return v.toByteArray();
    };

    QString failure;
    try {
        // If this throws, no transaction is open, so the error goes straight to the outer handlers
        // without a ROLLBACK.
        m_db->execute(QStringLiteral("BEGIN TRANSACTION"));
        try {
            if (const auto data = legacyData(kLegacyHistoryKey))
                migrateHistory(*data);
            if (const auto data = legacyData(kLegacyBookmarksKey))
                migrateBookmarks(*data);
            if (const auto data = legacyData(kLegacyPerFileSettingsKey))
                migratePerFileSettings(*data);
            // Has to stay inside the transaction: written earlier or later on its own, the flag
            // could disagree with the copied rows.
            m_db->execute(QStringLiteral("INSERT INTO schema_info (key, value) VALUES (?, ?)"),
                          {SQLiteValue::text(kMigratedKey), SQLiteValue::text(QStringLiteral("1"))});
        } catch (...) {
            try {
                m_db->execute(QStringLiteral("ROLLBACK"));
            } catch (const SQLiteError&) {
                // Nothing more can be done; the failure that matters is the copy's.
            }
            // The inner handler has ended by now, so this rethrows the error of the copy and not
            // that of the ROLLBACK.
            throw;
        }
        try {
            m_db->execute(QStringLiteral("COMMIT"));
        } catch (const SQLiteError&) {
            // A COMMIT that fails, for example on a busy database, can leave the transaction open;
            // without the ROLLBACK the cleanup that follows would run inside it.
            try {
                m_db->execute(QStringLiteral("ROLLBACK"));
            } catch (const SQLiteError&) {
                // As above: the COMMIT error is the one reported.
            }
            throw;
        }
    } catch (const SQLiteError& e) {
        failure = e.printed();
    } catch (const DecodingError& e) {
        failure = e.printed();
    }

    if (!failure.isEmpty()) {
        Log::line(kComponent, ("Migration failed (will retry next launch): " + failure).toStdString());
        return;
    }
    defaults.remove(QLatin1String(kLegacyHistoryKey));
    defaults.remove(QLatin1String(kLegacyBookmarksKey));
    defaults.remove(QLatin1String(kLegacyPerFileSettingsKey));
    Log::line(kComponent, "UserDefaults migration completed");
}

// Expects a JSON array of records. With three records of which the last has a bad id, decoding
// throws with the path "[2].id" before this method inserts a row, and the caller rolls back.
void DatabaseManager::migrateHistory(const QByteArray& data)
{
    const QJsonArray records = JsonReader::array(JsonReader::parse(data));
    struct Record
    {
        QString id, url, title;
        double lastPosition, duration, lastPlayedAt;
    };
    // Decode everything first: one bad record fails the whole value.
    QList<Record> decoded;
    for (qsizetype i = 0; i < records.size(); ++i) {
        const QString path = JsonReader::indexPath(i);
        const QJsonObject o = JsonReader::object(records.at(i), path);
        // The braces fill Record by position, so this order must match the members. Swapping two
        // of the strings or two of the numbers would still compile.
        decoded.append({JsonReader::uuid(o, QStringLiteral("id"), path),
                        JsonReader::url(o, QStringLiteral("videoURL"), path),
                        JsonReader::string(o, QStringLiteral("title"), path),
                        JsonReader::number(o, QStringLiteral("lastPosition"), path),
                        JsonReader::number(o, QStringLiteral("duration"), path),
                        JsonReader::number(o, QStringLiteral("lastPlayedAt"), path)});
    }
    for (const Record& r : decoded) {
        // OR IGNORE keeps the row that came first: when two records share an id or a video_url,
        // the second is skipped without failing the migration.
        m_db->execute(QStringLiteral("INSERT OR IGNORE INTO playback_history (id, video_url, title, last_position, "
                                     "duration, last_played_at) VALUES (?, ?, ?, ?, ?, ?)"),
                      {SQLiteValue::text(r.id), SQLiteValue::text(r.url), SQLiteValue::text(r.title),
                       SQLiteValue::real(r.lastPosition), SQLiteValue::real(r.duration),
                       SQLiteValue::real(r.lastPlayedAt)});
    }
}

// Works like migrateHistory, but video_url is not unique in this table, so one video can keep
// several bookmarks and only a repeated id is skipped.
void DatabaseManager::migrateBookmarks(const QByteArray& data)
{
    const QJsonArray bookmarks = JsonReader::array(JsonReader::parse(data));
    struct Bookmark
    {
        QString id, url;
        double time;
        QString name;
        double createdAt;
        std::optional<QByteArray> thumbnail;
    };
    QList<Bookmark> decoded;
    for (qsizetype i = 0; i < bookmarks.size(); ++i) {
        const QString path = JsonReader::indexPath(i);
        const QJsonObject o = JsonReader::object(bookmarks.at(i), path);
        decoded.append({JsonReader::uuid(o, QStringLiteral("id"), path),
                        JsonReader::url(o, QStringLiteral("videoURL"), path),
                        JsonReader::number(o, QStringLiteral("time"), path),
                        JsonReader::string(o, QStringLiteral("name"), path),
                        JsonReader::number(o, QStringLiteral("createdAt"), path),
                        JsonReader::optionalData(o, QStringLiteral("thumbnailData"), path)});
    }
    for (const Bookmark& b : decoded) {
        m_db->execute(QStringLiteral("INSERT OR IGNORE INTO bookmarks (id, video_url, time, name, created_at, "
                                     "thumbnail_data) VALUES (?, ?, ?, ?, ?, ?)"),
                      {SQLiteValue::text(b.id), SQLiteValue::text(b.url), SQLiteValue::real(b.time),
                       SQLiteValue::text(b.name), SQLiteValue::real(b.createdAt),
                       b.thumbnail ? SQLiteValue::blob(*b.thumbnail) : SQLiteValue::null()});
    }
}

// Expects one JSON object whose keys are the file paths and whose values are the settings. As
// there, everything is decoded before the first insert.
void DatabaseManager::migratePerFileSettings(const QByteArray& data)
{
    const QJsonDocument doc = JsonReader::parse(data);
    if (!doc.isObject())
        throw DecodingError(DecodingError::Kind::typeMismatch, QString(), QStringLiteral("expected an object"));
    const QJsonObject entries = doc.object();
    QList<std::pair<QString, PerFileSettings>> decoded;
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it)
        decoded.append({it.key(), PerFileSettings::decode(it.value(), QLatin1Char('[') + it.key() + QLatin1Char(']'))});

    // Read once, so that all entries get the same time stamp. They count as updated now and
    // survive the cleanup that follows, whereas history rows keep their old last_played_at and can
    // expire at once.
    const double now = m_clock();
    for (const auto& [path, settings] : decoded) {
        const auto json = settings.toJson();
        // Settings that cannot be written as JSON are left out; the rest of the migration goes on.
        if (!json)
            continue;
        m_db->execute(QStringLiteral("INSERT OR IGNORE INTO per_file_settings (file_path, settings_json, "
                                     "updated_at) VALUES (?, ?, ?)"),
                      {SQLiteValue::text(path), SQLiteValue::text(QString::fromUtf8(*json)), SQLiteValue::real(now)});
    }
}

// Deletes history and per-file settings older than kExpirySeconds; bookmarks do not expire. The
// comparison is strict: with the clock at 10000000 the cutoff is 2224000, so a row stamped 2224000
// stays and one stamped 2223999 goes.
void DatabaseManager::cleanupExpiredData()
{
    const double cutoff = m_clock() - kExpirySeconds;
    std::int64_t history = 0;
    std::int64_t settings = 0;
    try {
        history = m_db->execute(QStringLiteral("DELETE FROM playback_history WHERE last_played_at < ?"),
                                {SQLiteValue::real(cutoff)});
        settings = m_db->execute(QStringLiteral("DELETE FROM per_file_settings WHERE updated_at < ?"),
                                 {SQLiteValue::real(cutoff)});
    } catch (const SQLiteError& e) {
        // The two deletions share no transaction, so history rows already removed stay removed
        // when the second statement fails.
        Log::line(kComponent, ("TTL cleanup failed: " + e.printed()).toStdString());
        return;
    }
    if (history + settings >= 1)
        Log::line(kComponent, cformat("TTL cleanup: %lld history, %lld settings removed",
                                      static_cast<long long>(history), static_cast<long long>(settings)));
}
