#pragma once

#include <optional>

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QVariantList>

#include "Features/Playlist/PlaylistItem.h"

// The ordered list of files played one after the other, and the entry being
// played. Filled from opened folders and files; nothing of it is kept between
// runs. GUI thread only.
//
// The engine loads what this list hands out: play(), next() and previous()
// return the URL to load, and playItem() (the side panel's click) emits
// loadRequested() with it.
class PlaylistManager : public QObject
{
    Q_OBJECT
    // Rows for the side panel: id, url, title, duration (undefined when unknown).
    Q_PROPERTY(QVariantList items READ itemRows NOTIFY itemsChanged)
    Q_PROPERTY(int count READ count NOTIFY itemsChanged)
    // -1 when no entry is current.
    Q_PROPERTY(int currentIndex READ currentRow NOTIFY currentIndexChanged)
    Q_PROPERTY(bool hasNext READ hasNext NOTIFY hasNextChanged)
    Q_PROPERTY(bool hasPrevious READ hasPrevious NOTIFY hasPreviousChanged)
    Q_PROPERTY(QStringList subtitleExtensions READ subtitleExtensions CONSTANT)

public:
    explicit PlaylistManager(QObject* parent = nullptr);

    // Lower-case extensions, in the order declared.
    static const QStringList& videoExtensions();
    static const QStringList& subtitleExtensions();

    // A video by its name alone: the lower-cased extension is a known video
    // extension, or the type declared for it is a movie or video type.
    static bool isVideoFile(const QUrl& url);
    static bool isVideoFileName(const QString& fileName);

    const QList<PlaylistItem>& items() const { return m_items; }
    // Replacing the whole list notifies only when it differs entry by entry.
    // The current index is cleared when it no longer lies inside the list.
    void setItems(const QList<PlaylistItem>& items);
    int count() const { return static_cast<int>(m_items.size()); }

    std::optional<int> currentIndex() const { return m_currentIndex; }
    std::optional<PlaylistItem> currentItem() const;
    bool hasNext() const;
    bool hasPrevious() const;

    // Appends one entry for the file; the same file may stand several times.
    void add(const QUrl& url);
    // Appends an entry for every video file of the folder tree, in the order a
    // file manager lists their names. Hidden files are skipped and symbolic
    // links to folders are not entered. A folder that cannot be read adds
    // nothing.
    void addFolder(const QUrl& folder);

    // Makes the entry current and returns its URL; none outside the list.
    std::optional<QUrl> play(int index);
    // The following entry (the first when none is current); none at the end.
    std::optional<QUrl> next();
    // The preceding entry; none at the start or with no current entry.
    std::optional<QUrl> previous();

    // Stores the duration of the file just loaded into the current entry.
    void updateCurrentDuration(double seconds);

    Q_INVOKABLE void clear();
    // Removes the entries at the offsets; the current entry stays current, or
    // none when it was removed. Offsets outside the list are ignored.
    Q_INVOKABLE void remove(const QList<int>& offsets);
    // Moves the entries at the offsets, in their order, as one block before
    // the entry at the destination offset (counted before the move; the count
    // puts them at the end). The current entry stays current. Offsets outside
    // the list are ignored; a destination outside 0...count moves nothing.
    Q_INVOKABLE void move(const QList<int>& offsets, int destination);

    // The side panel's click: play(index), then loadRequested with its URL.
    Q_INVOKABLE void playItem(int index);

Q_SIGNALS:
    void itemsChanged();
    void currentIndexChanged();
    void hasNextChanged();
    void hasPreviousChanged();
    // The engine connects this to its load of the URL.
    void loadRequested(const QUrl& url);

private:
    QVariantList itemRows() const;
    int currentRow() const { return m_currentIndex.value_or(-1); }
    // Stores both, then notifies: observers never see an index outside the list.
    void commit(QList<PlaylistItem> items, std::optional<int> current);
    void setCurrentIndex(std::optional<int> index);
    void notifySteps();

    QList<PlaylistItem> m_items;
    std::optional<int> m_currentIndex;
    bool m_hadNext = false;
    bool m_hadPrevious = false;
};
