/*
 * Keeps the playback history in memory and copies changes to the database. loadHistory() fills the
 * list; recordPosition() changes it, announces the change and then writes the row; lookups read
 * memory alone. A failed write is reported and not undone, so memory can be ahead of the table.
 */
#include "Features/Playlist/PlaybackHistoryManager.h"

#include <algorithm>

#include "Infrastructure/Persistence/DatabaseEncoding.h"
#include "Infrastructure/Persistence/DatabaseManager.h"
#include "Platform/Log.h"

namespace {

// Newest play time first; equal times by id, the order the table's trim uses
// as well, so memory and table always keep the same records.
bool playedMoreRecently(const PlaybackRecord& a, const PlaybackRecord& b)
{
    if (a.lastPlayedAt != b.lastPlayedAt)
        return a.lastPlayedAt > b.lastPlayedAt;
    // Compared as text because the table stores and sorts the ids as text; QUuid's own ordering
    // need not agree with that.
    return DatabaseEncoding::uuidString(a.id) > DatabaseEncoding::uuidString(b.id);
}

// Compares the encoded text, which is also what video_url holds, so memory and the table's
// conflict rule agree on which files are the same.
bool sameURL(const QUrl& a, const QUrl& b)
{
    return DatabaseEncoding::urlString(a) == DatabaseEncoding::urlString(b);
}

// A row without a readable id, URL, title or play time gives none. A missing position or duration
// becomes 0 instead, and isResumablePosition() refuses a position of 0.
std::optional<PlaybackRecord> recordFromRow(const SQLiteRow& row)
{
    const auto idText = row.value(QStringLiteral("id")).textValue();
    const auto id = idText ? DatabaseEncoding::parseUuid(*idText) : std::nullopt;
    const auto urlText = row.value(QStringLiteral("video_url")).textValue();
    const auto url = urlText ? DatabaseEncoding::parseUrl(*urlText) : std::nullopt;
    const auto title = row.value(QStringLiteral("title")).textValue();
    const auto playedAt = row.value(QStringLiteral("last_played_at")).realValue();
    if (!id || !url || !title || !playedAt)
        return std::nullopt;
    PlaybackRecord r;
    r.id = *id;
    r.videoURL = *url;
    r.title = *title;
    r.lastPosition = row.value(QStringLiteral("last_position")).realValue().value_or(0.0);
    r.duration = row.value(QStringLiteral("duration")).realValue().value_or(0.0);
    r.lastPlayedAt = *playedAt;
    return r;
}

} // namespace

QDateTime PlaybackRecord::lastPlayedDate() const
{
    return DatabaseEncoding::toDateTime(lastPlayedAt);
}

PlaybackHistoryManager::PlaybackHistoryManager(QObject* parent) : QObject(parent) {}

void PlaybackHistoryManager::loadHistory()
{
    SQLiteDatabase& db = DatabaseManager::shared().db();
    if (!db.isOpen())
        return;
    QList<SQLiteRow> rows;
    try {
        // The limit counts rows before the unreadable ones are skipped, so fewer than 50 records
        // may be loaded from a full table.
        rows = db.query(QStringLiteral("SELECT * FROM playback_history ORDER BY last_played_at DESC, id DESC LIMIT ?"),
                        {SQLiteValue::integer(maxHistoryCount)});
    } catch (const SQLiteError& e) {
        Log::line("PlaybackHistoryManager", ("loadHistory failed: " + e.printed()).toStdString());
        // Leaves before m_history is touched, so a failed read keeps the list as it was.
        return;
    }
    QList<PlaybackRecord> loaded;
    for (const SQLiteRow& row : rows) {
        if (auto r = recordFromRow(row))
            loaded.append(*r);
    }
    m_history = loaded;
    emit historyChanged();
}

void PlaybackHistoryManager::recordPosition(const QUrl& videoURL, const QString& title, double position,
                                            double duration)
{
    // For a file of 100 s, 5 and 95 are refused while 6 and 94 are taken; a file of 10 s or less
    // is never recorded. A refused call leaves an earlier record of the file unchanged.
    if (!isResumablePosition(position, duration))
        return;
    const double now = DatabaseEncoding::now();

    const auto it = std::find_if(m_history.begin(), m_history.end(),
                                 [&](const PlaybackRecord& r) { return sameURL(r.videoURL, videoURL); });
    // A known file keeps its id, title and place in the list. List order can therefore differ from
    // play time, which is why recentRecords() and trimMemory() sort copies.
    if (it != m_history.end()) {
        it->lastPosition = position;
        it->duration = duration;
        it->lastPlayedAt = now;
        emit historyChanged();
        writeRecord(*it);
        return;
    }

    PlaybackRecord record;
    record.id = QUuid::createUuid();
    record.videoURL = videoURL;
    record.title = title;
    record.lastPosition = position;
    record.duration = duration;
    record.lastPlayedAt = now;
    m_history.prepend(record);
    // Noted before trimMemory() shrinks the list, because the table needs its own trim once the
    // new row is in.
    const bool overfull = m_history.size() > maxHistoryCount;
    if (overfull)
        trimMemory();
    emit historyChanged();
    // Writes the local copy, as the record may already be gone from memory: if the clock was set
    // back, it can rank last and be trimmed at once. trimDatabase() then drops its row too.
    writeRecord(record);
    if (overfull)
        trimDatabase();
}

void PlaybackHistoryManager::writeRecord(const PlaybackRecord& r)
{
    // One statement for new and known files: the row of the URL takes the
    // record as memory holds it, whether or not the table had it.
    try {
        // The id is overwritten as well, since both trims use it to order equal play times.
        DatabaseManager::shared().db().execute(
            QStringLiteral("INSERT INTO playback_history (id, video_url, title, last_position, duration, "
                           "last_played_at) VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT(video_url) DO UPDATE SET "
                           "id = excluded.id, title = excluded.title, last_position = excluded.last_position, "
                           "duration = excluded.duration, last_played_at = excluded.last_played_at"),
            {SQLiteValue::text(DatabaseEncoding::uuidString(r.id)),
             SQLiteValue::text(DatabaseEncoding::urlString(r.videoURL)), SQLiteValue::text(r.title),
             SQLiteValue::real(r.lastPosition), SQLiteValue::real(r.duration), SQLiteValue::real(r.lastPlayedAt)});
    } catch (const SQLiteError& e) {
        // Memory keeps the change, so the file still resumes in this run.
        m_failures.report(e);
    }
}

void PlaybackHistoryManager::trimMemory()
{
    // Keep the newest 50 by play time, in their list order.
    QList<PlaybackRecord> ranked = m_history;
    std::stable_sort(ranked.begin(), ranked.end(), playedMoreRecently);
    // Needs at least 50 records; recordPosition() calls this only when there are more.
    const PlaybackRecord& lastKept = ranked.at(maxHistoryCount - 1);
    QList<PlaybackRecord> kept;
    for (const PlaybackRecord& r : std::as_const(m_history)) {
        // True for the 50th record itself and for those ranked before it, so of 51 records just
        // the last-ranked one goes.
        if (!playedMoreRecently(lastKept, r))
            kept.append(r);
    }
    m_history = kept;
}

void PlaybackHistoryManager::trimDatabase()
{
    try {
        DatabaseManager::shared().db().execute(
            QStringLiteral("DELETE FROM playback_history WHERE id NOT IN ( SELECT id FROM playback_history "
                           "ORDER BY last_played_at DESC, id DESC LIMIT ? )"),
            {SQLiteValue::integer(maxHistoryCount)});
    } catch (const SQLiteError& e) {
        m_failures.report(e);
    }
}

// Returns the stored position without the resumable test; a row loaded without a position gives 0
// here, not none.
std::optional<double> PlaybackHistoryManager::resumePosition(const QUrl& videoURL) const
{
    for (const PlaybackRecord& r : m_history) {
        if (sameURL(r.videoURL, videoURL))
            return r.lastPosition;
    }
    return std::nullopt;
}

QList<PlaybackRecord> PlaybackHistoryManager::recentRecords(int limit) const
{
    QList<PlaybackRecord> sorted = m_history;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const PlaybackRecord& a, const PlaybackRecord& b) { return a.lastPlayedAt > b.lastPlayedAt; });
    // A limit at or above the size returns the whole list; zero or a negative limit returns an
    // empty one.
    if (limit < sorted.size())
        sorted.resize(std::max(limit, 0));
    return sorted;
}
