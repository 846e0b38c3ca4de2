#pragma once

#include <QPointer>
#include <QQuickImageProvider>

class BookmarkManager;

// The thumbnails of bookmarks, decoded from their stored JPEG bytes each time
// they are asked for: "image://bookmarks/<bookmark id>". A bookmark without
// a thumbnail, or with bytes that are no image, gives a null image.
class BookmarkImageProvider : public QQuickImageProvider
{
public:
    static constexpr auto kName = "bookmarks";

    explicit BookmarkImageProvider(BookmarkManager* bookmarks);
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

private:
    QPointer<BookmarkManager> m_bookmarks;
};
