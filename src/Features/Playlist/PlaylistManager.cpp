/*
 * Keeps the playlist and the index of its current item, and adjusts that index as entries are
 * removed, reordered or stepped through. Operations that replace the list build a new one and hand
 * it to commit() with its index; add() and addFolder() append in place, which leaves the index
 * valid. play(), next() and previous() return a URL for the caller to load, whereas playItem()
 * requests the load by signal. Changes of count or index end in notifySteps(), which signals when
 * a next or previous item appears or disappears.
 */
#include "Features/Playlist/PlaylistManager.h"

#include <algorithm>
#include <vector>

#include <QHash>
#include <QVariantMap>

#include "Platform/FileNameOrder.h"
#include "Platform/FolderWalk.h"
#include "Platform/MediaTypes.h"
#include "Platform/NativePath.h"

namespace {

// Ignores offsets outside 0..<count and repeats; ascending.
std::vector<int> validOffsets(const QList<int>& offsets, qsizetype count)
{
    std::vector<int> out;
    out.reserve(offsets.size());
    for (const int o : offsets) {
        if (o >= 0 && o < count)
            out.push_back(o);
    }
    // std::unique removes only neighbouring repeats, so the sort comes first: offsets 3, 1, 3, 9
    // with a count of 5 give 1, 3. remove() also relies on the order for its searches.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

struct FoundFile
{
    QByteArray path;
    QString name;
    // Built once per file, so the sort does not have to collate the names afresh in each
    // comparison.
    QCollatorSortKey nameKey;
};

} // namespace

PlaylistManager::PlaylistManager(QObject* parent) : QObject(parent) {}

const QStringList& PlaylistManager::videoExtensions()
{
    // Lower case and without a dot, as isVideoFileName() lowers the extension before looking it
    // up.
    static const QStringList extensions{
        QStringLiteral("mp4"), QStringLiteral("mkv"), QStringLiteral("avi"), QStringLiteral("mov"),
        QStringLiteral("m4v"), QStringLiteral("webm"), QStringLiteral("ts"), QStringLiteral("flv"),
        QStringLiteral("wmv"), QStringLiteral("mpg"), QStringLiteral("mpeg"), QStringLiteral("3gp"),
        QStringLiteral("ogv")};
    return extensions;
}

const QStringList& PlaylistManager::subtitleExtensions()
{
    static const QStringList extensions{
        QStringLiteral("srt"), QStringLiteral("ass"), QStringLiteral("ssa"), QStringLiteral("sub"),
        QStringLiteral("vtt"), QStringLiteral("idx"), QStringLiteral("sup"), QStringLiteral("lrc")};
    return extensions;
}

bool PlaylistManager::isVideoFileName(const QString& fileName)
{
    const QString ext = NativePath::pathExtension(fileName).toLower();
    if (videoExtensions().contains(ext))
        return true;
    // Asked only for extensions outside the list, so the listed ones count as video whatever the
    // type database says.
    return MediaTypes::extensionConformsToMovie(ext);
}

bool PlaylistManager::isVideoFile(const QUrl& url)
{
    return isVideoFileName(NativePath::lastPathComponent(url));
}

void PlaylistManager::setItems(const QList<PlaylistItem>& items)
{
    if (items == m_items)
        return;
    // The index is kept by position, not by item: index 2 stays 2 over a new list of five and
    // becomes none over a list of two.
    std::optional<int> current = m_currentIndex;
    if (current && *current >= items.size())
        current.reset();
    commit(items, current);
}

std::optional<PlaylistItem> PlaylistManager::currentItem() const
{
    if (!m_currentIndex || *m_currentIndex < 0 || *m_currentIndex >= m_items.size())
        return std::nullopt;
    return m_items.at(*m_currentIndex);
}

bool PlaylistManager::hasNext() const
{
    // With no current item the next one is the first, so a non-empty list has a next; next()
    // starts at 0 by the same rule.
    if (!m_currentIndex)
        return !m_items.isEmpty();
    return *m_currentIndex < m_items.size() - 1;
}

bool PlaylistManager::hasPrevious() const
{
    return m_currentIndex && *m_currentIndex >= 1;
}

void PlaylistManager::add(const QUrl& url)
{
    m_items.append(PlaylistItem::make(url));
    Q_EMIT itemsChanged();
    // Appending can make hasNext() true, when the list was empty or its last item was current.
    notifySteps();
}

void PlaylistManager::addFolder(const QUrl& folder)
{
    const QByteArray root = NativePath::fromUrl(folder);
    if (root.isEmpty())
        return;

    const FileNameOrder order;
    // Most files of a tree share a few extensions; ask the type database once each.
    QHash<QString, bool> videoByExtension;
    std::vector<FoundFile> found;
    FolderWalk::files(root, [&](const QByteArray& path, const QString& name) {
        const QString ext = NativePath::pathExtension(name).toLower();
        // The first file seen with an extension decides for the rest, which works because
        // isVideoFileName() looks at nothing but the extension.
        auto known = videoByExtension.constFind(ext);
        if (known == videoByExtension.constEnd())
            known = videoByExtension.insert(ext, isVideoFileName(name));
        if (*known)
            found.push_back({path, name, order.sortKey(name)});
    });
    if (found.empty())
        return;

    // By name alone, so files of all subfolders interleave. A folder listing
    // has no fixed order on Linux; equal names go by their paths instead, so
    // that the result never depends on the file system.
    std::sort(found.begin(), found.end(), [&](const FoundFile& a, const FoundFile& b) {
        if (const int c = a.nameKey.compare(b.nameKey))
            return c < 0;
        if (const int c = FileNameOrder::compareTies(a.name, b.name))
            return c < 0;
        const QString pa = QString::fromUtf8(a.path);
        const QString pb = QString::fromUtf8(b.path);
        if (const int c = order.compare(pa, pb))
            return c < 0;
        // The raw bytes decide last. Paths that collate as equal still get a fixed order, which
        // std::sort does not give to equal elements.
        return a.path < b.path;
    });

    m_items.reserve(m_items.size() + static_cast<qsizetype>(found.size()));
    for (const FoundFile& f : found)
        m_items.append(PlaylistItem::make(NativePath::toUrl(f.path)));
    // One notification for the whole folder: each one makes the side panel
    // rebuild its rows.
    Q_EMIT itemsChanged();
    notifySteps();
}

std::optional<QUrl> PlaylistManager::play(int index)
{
    if (index < 0 || index >= m_items.size())
        return std::nullopt;
    // Playing the item that is already current still returns its URL, but sends no index signal.
    setCurrentIndex(index);
    return m_items.at(index).url;
}

std::optional<QUrl> PlaylistManager::next()
{
    if (!hasNext())
        return std::nullopt;
    // hasNext() has already made sure that this index is in range.
    const int index = m_currentIndex ? *m_currentIndex + 1 : 0;
    setCurrentIndex(index);
    return m_items.at(index).url;
}

std::optional<QUrl> PlaylistManager::previous()
{
    if (!m_currentIndex || *m_currentIndex < 1)
        return std::nullopt;
    const int index = *m_currentIndex - 1;
    setCurrentIndex(index);
    return m_items.at(index).url;
}

void PlaylistManager::updateCurrentDuration(double seconds)
{
    if (!m_currentIndex || *m_currentIndex < 0 || *m_currentIndex >= m_items.size())
        return;
    m_items[*m_currentIndex].duration = seconds;
    // Neither the count nor the index changes here, so notifySteps() is not needed.
    Q_EMIT itemsChanged();
}

void PlaylistManager::clear()
{
    commit({}, std::nullopt);
}

void PlaylistManager::remove(const QList<int>& offsets)
{
    const std::vector<int> gone = validOffsets(offsets, m_items.size());
    QList<PlaylistItem> kept;
    kept.reserve(m_items.size() - static_cast<qsizetype>(gone.size()));
    auto nextGone = gone.begin();
    for (int i = 0; i < m_items.size(); ++i) {
        // The offsets are ascending and free of repeats, so one iterator moving along with i finds
        // them all.
        if (nextGone != gone.end() && *nextGone == i)
            ++nextGone;
        else
            kept.append(m_items.at(i));
    }

    // Stays none when the current item is itself removed. Otherwise the index drops by the number
    // of removed entries before it: with 1 and 3 removed, 4 becomes 2.
    std::optional<int> current;
    if (m_currentIndex) {
        const int old = *m_currentIndex;
        if (!std::binary_search(gone.begin(), gone.end(), old)) {
            const auto below = std::lower_bound(gone.begin(), gone.end(), old) - gone.begin();
            current = old - static_cast<int>(below);
        }
    }
    commit(std::move(kept), current);
}

void PlaylistManager::move(const QList<int>& offsets, int destination)
{
    // The destination is a gap in the old list, so the size itself is allowed and means the end.
    // Moving offset 0 of A B C D to 3 gives B C A D: A ends at index 2.
    if (destination < 0 || destination > m_items.size())
        return;
    const std::vector<int> moving = validOffsets(offsets, m_items.size());

    // New order as old offsets: unmoved ones below the destination, the moved
    // block, then the remaining unmoved ones.
    std::vector<int> order;
    order.reserve(m_items.size());
    std::vector<bool> isMoving(m_items.size(), false);
    for (const int o : moving)
        isMoving[o] = true;
    for (int i = 0; i < destination; ++i) {
        if (!isMoving[i])
            order.push_back(i);
    }
    order.insert(order.end(), moving.begin(), moving.end());
    for (int i = destination; i < m_items.size(); ++i) {
        if (!isMoving[i])
            order.push_back(i);
    }

    QList<PlaylistItem> moved;
    moved.reserve(m_items.size());
    std::optional<int> current;
    for (int pos = 0; pos < static_cast<int>(order.size()); ++pos) {
        moved.append(m_items.at(order[pos]));
        // Each old offset occurs once in the order, so the current item is followed to its new
        // position; in the example above, 0 becomes 2.
        if (m_currentIndex && order[pos] == *m_currentIndex)
            current = pos;
    }
    commit(std::move(moved), current);
}

void PlaylistManager::playItem(int index)
{
    // The index is already set when the signal goes out. Choosing the current item again requests
    // its load again.
    if (const auto url = play(index))
        Q_EMIT loadRequested(*url);
}

QVariantList PlaylistManager::itemRows() const
{
    QVariantList rows;
    rows.reserve(m_items.size());
    for (const PlaylistItem& item : m_items) {
        // An unknown duration goes out as an invalid QVariant rather than as 0.
        rows << QVariantMap{{QStringLiteral("id"), item.id.toString(QUuid::WithoutBraces).toUpper()},
                            {QStringLiteral("url"), item.url},
                            {QStringLiteral("title"), item.title},
                            {QStringLiteral("duration"), item.duration ? QVariant(*item.duration) : QVariant()}};
    }
    return rows;
}

void PlaylistManager::commit(QList<PlaylistItem> items, std::optional<int> current)
{
    m_items = std::move(items);
    // Compared before the overwrite, and both fields are stored before the first signal, so a
    // listener never sees the new list with the old index.
    const bool indexChanged = m_currentIndex != current;
    m_currentIndex = current;
    Q_EMIT itemsChanged();
    if (indexChanged)
        Q_EMIT currentIndexChanged();
    notifySteps();
}

// Does not check the range; play(), next() and previous() do so before calling.
void PlaylistManager::setCurrentIndex(std::optional<int> index)
{
    if (m_currentIndex == index)
        return;
    m_currentIndex = index;
    Q_EMIT currentIndexChanged();
    notifySteps();
}

void PlaylistManager::notifySteps()
{
    const bool next = hasNext();
    const bool previous = hasPrevious();
    const bool nextChanged = next != m_hadNext;
    const bool previousChanged = previous != m_hadPrevious;
    // Both flags are stored before either signal, so a listener that changes the playlist and gets
    // back here compares with current values.
    m_hadNext = next;
    m_hadPrevious = previous;
    if (nextChanged)
        Q_EMIT hasNextChanged();
    if (previousChanged)
        Q_EMIT hasPreviousChanged();
}
