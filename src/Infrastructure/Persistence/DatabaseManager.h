#pragma once

#include <functional>
#include <memory>

#include <QByteArray>
#include <QString>

#include "Infrastructure/Persistence/SQLiteDatabase.h"

// The single owner of the application database: where the file lives, every
// table and index in it, the one-time copy of the data older installations
// kept in the user defaults, and the 90-day expiry of history and per-file
// settings. The stores run their own statements on db().
class DatabaseManager final
{
public:
    static constexpr auto kFolderName = "TavrelPlayer";
    static constexpr auto kFileName = "tavrelplayer.db";
    static constexpr auto kLegacyHistoryKey = "TavrelPlayer.PlaybackHistory";
    static constexpr auto kLegacyBookmarksKey = "TavrelPlayer.Bookmarks";
    static constexpr auto kLegacyPerFileSettingsKey = "TavrelPlayer.PerFileSettings";
    static constexpr double kExpirySeconds = 7776000.0; // 90 days

    static DatabaseManager& shared();

    SQLiteDatabase& db() { return *m_db; }

    // Opens the database in the user's data folder ($XDG_DATA_HOME/TavrelPlayer),
    // creates the tables, migrates the legacy user defaults once and removes
    // expired rows. Failures are logged; the program goes on either way.
    void setup();
    // The same steps on a database file of the caller's choosing.
    void setup(const QString& filePath);

    // "$XDG_DATA_HOME/TavrelPlayer/tavrelplayer.db", or empty when the platform
    // names no data folder.
    static QString defaultDatabasePath();

    // Drops the connection for a new, unopened one: the state of a fresh
    // process, for tests that start the program more than once.
    void reset();
    // The clock of the expiry and of the migration's time stamps (seconds since
    // 2001-01-01 UTC); tests fix it to probe the boundaries.
    void setClock(std::function<double()> clock);

private:
    DatabaseManager();

    void createTables();
    void migrateFromUserDefaults();
    void cleanupExpiredData();
    void migrateHistory(const QByteArray& data);
    void migrateBookmarks(const QByteArray& data);
    void migratePerFileSettings(const QByteArray& data);

    std::unique_ptr<SQLiteDatabase> m_db;
    std::function<double()> m_clock;
};
