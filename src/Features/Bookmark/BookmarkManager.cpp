/*
 * Keeps the list of bookmarks in memory and in the database table in step. Loading replaces the
 * list with the rows that can be read. Adding, removing and setting a thumbnail first send their
 * SQL through run() and touch the list only when it returns true, then emit bookmarksChanged. Both
 * the duplicate check and the per-file lookups work on the list, so stored rows count there only
 * after loadBookmarks() has run.
 */
#include "Features/Bookmark/BookmarkManager.h"

#include <algorithm>
#include <cmath>

#include "Core/Model/TextLimit.h"
#include "Infrastructure/Persistence/DatabaseEncoding.h"
#include "Infrastructure/Persistence/DatabaseManager.h"
#include "Platform/Log.h"

namespace {

// Compares the text form that is written to video_url, so a match in the list agrees with the
// WHERE video_url = ? of removeAllBookmarks().
bool sameURL(const QUrl& a, const QUrl& b)
{
    return DatabaseEncoding::urlString(a) == DatabaseEncoding::urlString(b);
}

// Every column but the thumbnail is required: if one is missing or does not parse, the result is
// empty and loadBookmarks() skips that row while keeping the others. A null thumbnail_data still
// gives a bookmark, just without a picture.
std::optional<Bookmark> bookmarkFromRow(const SQLiteRow& row)
{
    const auto idText = row.value(QStringLiteral("id")).textValue();
    const auto id = idText ? DatabaseEncoding::parseUuid(*idText) : std::nullopt;
    const auto urlText = row.value(QStringLiteral("video_url")).textValue();
    const auto url = urlText ? DatabaseEncoding::parseUrl(*urlText) : std::nullopt;
    const auto time = row.value(QStringLiteral("time")).realValue();
    const auto name = row.value(QStringLiteral("name")).textValue();
    const auto createdAt = row.value(QStringLiteral("created_at")).realValue();
    if (!id || !url || !time || !name || !createdAt)
        return std::nullopt;
    Bookmark b;
    b.id = *id;
    b.videoURL = *url;
    b.time = *time;
    b.name = *name;
    b.createdAt = *createdAt;
    b.thumbnailData = row.value(QStringLiteral("thumbnail_data")).blobValue();
    return b;
}

} // namespace

QDateTime Bookmark::createdDate() const
{
    return DatabaseEncoding::toDateTime(createdAt);
}

BookmarkManager::BookmarkManager(QObject* parent) : QObject(parent) {}

void BookmarkManager::loadBookmarks()
{
    SQLiteDatabase& db = DatabaseManager::shared().db();
    if (!db.isOpen())
        return;
    QList<SQLiteRow> rows;
    try {
        rows = db.query(QStringLiteral("SELECT * FROM bookmarks ORDER BY created_at DESC"));
    } catch (const SQLiteError& e) {
        Log::line("BookmarkManager", ("loadBookmarks failed: " + e.printed()).toStdString());
        return;
    }
    QList<Bookmark> loaded;
    for (const SQLiteRow& row : rows) {
        if (auto b = bookmarkFromRow(row))
            loaded.append(*b);
    }
    // Reached only after a successful query, so a closed database or a failed read leaves the
    // previous list in place and emits nothing.
    m_bookmarks = loaded;
    emit bookmarksChanged();
}

std::optional<QUuid> BookmarkManager::addBookmark(const QUrl& videoURL, double time, const QString& name,
                                                  const std::optional<QByteArray>& thumbnailData, AddOutcome* outcome)
{
    const auto tell = [outcome](AddOutcome o) {
        if (outcome)
            *outcome = o;
    };
    // The distance is strict and applies in both directions: with a bookmark at 10.0 s, 9.5 and
    // 10.9 are refused, while 11.0 is accepted. The same time in another file does not count.
    for (const Bookmark& b : std::as_const(m_bookmarks)) {
        if (sameURL(b.videoURL, videoURL) && std::fabs(b.time - time) < kDuplicateDistance) {
            tell(AddOutcome::duplicate);
            return std::nullopt;
        }
    }
    Bookmark b;
    b.id = QUuid::createUuid();
    b.videoURL = videoURL;
    b.time = time;
    // Cut before the insert, and b.name is what gets bound below, so the list and the table hold
    // the same text.
    b.name = textWithin(name, kLongestName);
    b.createdAt = DatabaseEncoding::now();
    b.thumbnailData = thumbnailData;
    if (!run(QStringLiteral("INSERT INTO bookmarks (id, video_url, time, name, created_at, thumbnail_data) "
                            "VALUES (?, ?, ?, ?, ?, ?)"),
             {SQLiteValue::text(DatabaseEncoding::uuidString(b.id)),
              SQLiteValue::text(DatabaseEncoding::urlString(videoURL)), SQLiteValue::real(time),
              SQLiteValue::text(b.name), SQLiteValue::real(b.createdAt),
              thumbnailData ? SQLiteValue::blob(*thumbnailData) : SQLiteValue::null()})) {
        tell(AddOutcome::notSaved);
        return std::nullopt;
    }
    m_bookmarks.append(b);
    emit bookmarksChanged();
    tell(AddOutcome::added);
    return b.id;
}

void BookmarkManager::updateThumbnail(const QUuid& id, const QByteArray& data)
{
    if (!run(QStringLiteral("UPDATE bookmarks SET thumbnail_data = ? WHERE id = ?"),
             {SQLiteValue::blob(data), SQLiteValue::text(DatabaseEncoding::uuidString(id))}))
        return;
    // An UPDATE that matches no row still succeeds in SQL, so an unknown id gets this far; the
    // lookup then finds nothing and no signal goes out.
    const auto it = std::find_if(m_bookmarks.begin(), m_bookmarks.end(), [&](const Bookmark& b) { return b.id == id; });
    if (it != m_bookmarks.end()) {
        it->thumbnailData = data;
        emit bookmarksChanged();
    }
}

void BookmarkManager::removeBookmark(const Bookmark& bookmark)
{
    // Copied because the argument may refer to an element of m_bookmarks, which removeIf shifts
    // while it is still comparing ids.
    const QUuid id = bookmark.id;
    if (!run(QStringLiteral("DELETE FROM bookmarks WHERE id = ?"), {SQLiteValue::text(DatabaseEncoding::uuidString(id))}))
        return;
    m_bookmarks.removeIf([&](const Bookmark& b) { return b.id == id; });
    emit bookmarksChanged();
}

void BookmarkManager::removeAllBookmarks(const QUrl& videoURL)
{
    if (!run(QStringLiteral("DELETE FROM bookmarks WHERE video_url = ?"),
             {SQLiteValue::text(DatabaseEncoding::urlString(videoURL))}))
        return;
    m_bookmarks.removeIf([&](const Bookmark& b) { return sameURL(b.videoURL, videoURL); });
    emit bookmarksChanged();
}

QList<Bookmark> BookmarkManager::bookmarks(const QUrl& videoURL) const
{
    QList<Bookmark> result;
    for (const Bookmark& b : m_bookmarks) {
        if (sameURL(b.videoURL, videoURL))
            result.append(b);
    }
    // Sorts the copy and leaves m_bookmarks in its own order; bookmarks with equal times keep
    // their order from the list.
    std::stable_sort(result.begin(), result.end(), [](const Bookmark& a, const Bookmark& b) { return a.time < b.time; });
    return result;
}

// Turns an SQLiteError into false, which callers take as the sign to return before changing the
// list.
bool BookmarkManager::run(const QString& sql, const QList<SQLiteValue>& parameters)
{
    try {
        DatabaseManager::shared().db().execute(sql, parameters);
        return true;
    } catch (const SQLiteError& e) {
        m_failures.report(e);
        return false;
    }
}
