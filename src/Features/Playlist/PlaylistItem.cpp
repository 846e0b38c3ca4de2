/*
 * Takes the last path component before removing the extension, so dots in folder names do not
 * matter.
 */
#include "Features/Playlist/PlaylistItem.h"

#include "Platform/NativePath.h"

PlaylistItem PlaylistItem::make(const QUrl& url)
{
    PlaylistItem item;
    item.id = QUuid::createUuid();
    item.url = url;
    item.title = NativePath::deletingPathExtension(NativePath::lastPathComponent(url));
    return item;
}
