#pragma once

#include <optional>

#include <QMetaType>
#include <QString>
#include <QUrl>
#include <QUuid>

// One entry of the playlist. The same file added twice makes two entries,
// each with its own id.
struct PlaylistItem
{
    QUuid id;
    QUrl url;
    QString title;
    std::optional<double> duration;
    std::optional<double> lastPlayedTime;

    // A new entry for a file: a fresh id, the title from the file name without
    // its extension, no duration yet.
    static PlaylistItem make(const QUrl& url);

    bool operator==(const PlaylistItem&) const = default;
};

Q_DECLARE_METATYPE(PlaylistItem)
