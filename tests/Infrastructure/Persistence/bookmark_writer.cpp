// Writes bookmarks as fast as it can into the application database and prints
// each new id once its write has returned, until it is killed.
#include <cstdio>

#include <QCoreApplication>

#include "Features/Bookmark/BookmarkManager.h"
#include "Infrastructure/Persistence/DatabaseEncoding.h"
#include "Infrastructure/Persistence/DatabaseManager.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    DatabaseManager::shared().setup();
    if (!DatabaseManager::shared().db().isOpen())
        return 2;
    BookmarkManager bookmarks;
    bookmarks.loadBookmarks();
    double time = 0;
    for (const Bookmark& b : bookmarks.bookmarks())
        time = std::max(time, b.time);
    const QUrl url = QUrl::fromLocalFile(QStringLiteral("/videos/burst.mp4"));
    const QByteArray thumbnail(4096, '\x5a');
    for (int i = 0; i < 1000000; ++i) {
        time += 2;
        const auto id = bookmarks.addBookmark(url, time, QStringLiteral("burst %1").arg(i));
        if (!id)
            return 3;
        bookmarks.updateThumbnail(*id, thumbnail);
        std::printf("%s\n", qPrintable(DatabaseEncoding::uuidString(*id)));
        std::fflush(stdout);
    }
    return 0;
}
