#pragma once

#include <optional>

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QUrl>
#include <QUuid>

#include "Infrastructure/Persistence/SQLiteDatabase.h"
#include "Infrastructure/Persistence/WriteFailureLog.h"

// A named position inside a video file, with an optional JPEG thumbnail.
struct Bookmark
{
    Q_GADGET
    Q_PROPERTY(QUuid id MEMBER id CONSTANT)
    Q_PROPERTY(QUrl videoURL MEMBER videoURL CONSTANT)
    Q_PROPERTY(double time MEMBER time CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QDateTime createdDate READ createdDate CONSTANT)
    Q_PROPERTY(bool hasThumbnail READ hasThumbnail CONSTANT)

public:
    QUuid id;
    QUrl videoURL;
    double time = 0;
    QString name;
    // Seconds since 2001-01-01 00:00:00 UTC, exactly as stored in the table.
    double createdAt = 0;
    std::optional<QByteArray> thumbnailData;

    QDateTime createdDate() const;
    bool hasThumbnail() const { return thumbnailData.has_value(); }
};

// The bookmarks of every file in one list, mirrored in the table bookmarks.
// Each change is written at once, and the list takes it only when the write
// succeeded: it never shows a bookmark the next launch would not have.
class BookmarkManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QList<Bookmark> bookmarks READ bookmarks NOTIFY bookmarksChanged)

public:
    // Two bookmarks of one file closer than this count as the same.
    static constexpr double kDuplicateDistance = 1.0;
    // The longest name a bookmark is stored with, in UTF-16 units; a longer
    // one is cut there.
    static constexpr qsizetype kLongestName = 256;

    explicit BookmarkManager(QObject* parent = nullptr);

    const QList<Bookmark>& bookmarks() const { return m_bookmarks; }

    // Reads every row, newest first; silent when the database is not open.
    void loadBookmarks();

    enum class AddOutcome { added, duplicate, notSaved };

    // The new bookmark's id, or none when the file has one less than 1 s away
    // or the bookmark could not be written; `outcome` tells which.
    std::optional<QUuid> addBookmark(const QUrl& videoURL, double time, const QString& name,
                                     const std::optional<QByteArray>& thumbnailData = std::nullopt,
                                     AddOutcome* outcome = nullptr);
    // Stores the encoded thumbnail of a bookmark.
    void updateThumbnail(const QUuid& id, const QByteArray& data);
    void removeBookmark(const Bookmark& bookmark);
    void removeAllBookmarks(const QUrl& videoURL);

    // That file's bookmarks by ascending time.
    QList<Bookmark> bookmarks(const QUrl& videoURL) const;

Q_SIGNALS:
    void bookmarksChanged();

private:
    // True when the statement ran; a failure is logged once per kind.
    bool run(const QString& sql, const QList<SQLiteValue>& parameters);

    QList<Bookmark> m_bookmarks;
    WriteFailureLog m_failures{"BookmarkManager"};
};

Q_DECLARE_METATYPE(Bookmark)
