/*
 * Looks up a bookmark by the id in the requested address and decodes its thumbnail, scaling it
 * when a size is asked for. An unknown id or a destroyed manager gives a null image.
 */
#include "UI/Sidebar/BookmarkImageProvider.h"

#include <QUuid>

#include "Features/Bookmark/BookmarkManager.h"

BookmarkImageProvider::BookmarkImageProvider(BookmarkManager* bookmarks)
    : QQuickImageProvider(QQuickImageProvider::Image), m_bookmarks(bookmarks)
{
}

QImage BookmarkImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    QImage image;
    // The id may carry a query that only makes the address change with the bytes.
    const QUuid uuid(id.section(QLatin1Char('?'), 0, 0));
    if (m_bookmarks && !uuid.isNull()) {
        for (const Bookmark& b : m_bookmarks->bookmarks()) {
            if (b.id == uuid && b.thumbnailData) {
                image = QImage::fromData(*b.thumbnailData);
                break;
            }
        }
    }
    // The scaled image covers the requested size and may exceed it: 400x200 asked for at 100x100
    // becomes 200x100.
    if (!image.isNull() && requestedSize.isValid())
        image = image.scaled(requestedSize, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    if (size)
        *size = image.size();
    return image;
}
