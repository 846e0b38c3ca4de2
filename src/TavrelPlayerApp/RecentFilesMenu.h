#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantList>

class PlaybackEngine;

// File ▸ "Open Recent": rebuilt from the history each time it opens, at most
// ten files by title, newest first; without history one disabled entry.
class RecentFilesMenu : public QObject
{
    Q_OBJECT

public:
    static constexpr int kLimit = 10;

    explicit RecentFilesMenu(PlaybackEngine* engine, QObject* parent = nullptr);

    // Rows {title, url, enabled}: the recent files, or one disabled
    // "No Recent Files" row without a URL.
    Q_INVOKABLE QVariantList entries() const;

    // Loads the chosen file; the playlist is left as it is. A row without a
    // URL does nothing.
    Q_INVOKABLE void open(const QUrl& url);

private:
    QPointer<PlaybackEngine> m_engine;
};
