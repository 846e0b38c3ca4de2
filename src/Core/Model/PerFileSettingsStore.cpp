/*
 * Keeps a hash of settings by file path in step with a database table. loadAll fills the hash from
 * the table, find answers from the hash alone, and save changes the hash before it writes or
 * deletes the row. A database error therefore never undoes what the running program remembers; it
 * is only logged or reported.
 */
#include "Core/Model/PerFileSettingsStore.h"

#include "Infrastructure/Persistence/DatabaseEncoding.h"
#include "Infrastructure/Persistence/DatabaseManager.h"
#include "Platform/Log.h"
#include "Platform/NativePath.h"

QString PerFileSettingsStore::key(const QUrl& url)
{
    return QString::fromUtf8(NativePath::fromUrl(url));
}

// The pointer leads into the hash, so use it before the next save or loadAll changes the cache.
// Null means that nothing is remembered for the file.
const PerFileSettings* PerFileSettingsStore::find(const QUrl& url) const
{
    const auto it = m_cache.constFind(key(url));
    return it == m_cache.constEnd() ? nullptr : &*it;
}

void PerFileSettingsStore::loadAll()
{
    SQLiteDatabase& db = DatabaseManager::shared().db();
    if (!db.isOpen())
        return;
    // All rows are fetched before the cache is touched, so a failed query leaves it as it was.
    QList<SQLiteRow> rows;
    try {
        rows = db.query(QStringLiteral("SELECT file_path, settings_json FROM per_file_settings"));
    } catch (const SQLiteError& e) {
        Log::line("PerFileSettingsStore", ("loadAll failed: " + e.printed()).toStdString());
        return;
    }
    for (const SQLiteRow& row : rows) {
        const auto path = row.value(QStringLiteral("file_path")).textValue();
        const auto json = row.value(QStringLiteral("settings_json")).textValue();
        if (!path || !json)
            continue;
        // A row that does not decode stays in the table until a save for its
        // path replaces it or it expires.
        if (auto settings = PerFileSettings::fromJson(json->toUtf8()))
            m_cache.insert(*path, std::move(*settings));
    }
}

void PerFileSettingsStore::save(const PerFileSettings& settings, const QUrl& url)
{
    const QString path = key(url);
    const double now = DatabaseEncoding::now();
    SQLiteDatabase& db = DatabaseManager::shared().db();
    try {
        // A filter that is off with a parameter at 0.5 still counts as defaults, so that value
        // goes with the row.
        if (settings.isAllDefaults()) {
            m_cache.remove(path);
            db.execute(QStringLiteral("DELETE FROM per_file_settings WHERE file_path = ?"), {SQLiteValue::text(path)});
            return;
        }
        m_cache.insert(path, settings);
        const auto json = settings.toJson();
        // Settings with a number that is not finite stay in memory only, and the table is left as
        // it was.
        if (!json)
            return;
        db.execute(QStringLiteral("INSERT OR REPLACE INTO per_file_settings (file_path, settings_json, updated_at) "
                                  "VALUES (?, ?, ?)"),
                   {SQLiteValue::text(path), SQLiteValue::text(QString::fromUtf8(*json)), SQLiteValue::real(now)});
    } catch (const SQLiteError& e) {
        // Memory keeps the new state for this run.
        m_failures.report(e);
    }
}
