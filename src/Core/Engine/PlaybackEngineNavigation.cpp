// Moving through the media and capturing it: relative seeks, playlist and
// bookmark navigation, bookmark thumbnails, screenshots and frame steps.
#include "Core/Engine/PlaybackEngine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include "Core/Engine/MPVDecoder.h"
#include "Features/Bookmark/BookmarkThumbnail.h"
#include "Platform/FileReveal.h"
#include "Platform/FileSystem.h"
#include "Platform/Log.h"
#include "Platform/StandardFolders.h"

namespace {

constexpr auto kTag = "PlaybackEngine";

// "2025-03-01T14-05-09Z": the UTC time in ISO 8601 to the second, with the
// colons that file managers and other systems trip over made dashes.
QString screenshotStamp(const QDateTime& now)
{
    QString stamp = now.toUTC().toString(Qt::ISODate);
    stamp.replace(QLatin1Char(':'), QLatin1Char('-'));
    return stamp;
}

bool somethingAt(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// "TavrelPlayer_<date>.png", or when a file of that name exists (a second screenshot
// within the same second), the first free one of "name (2).png", "name (3).png", ...
// mpv would otherwise overwrite the earlier screenshot.
QString freeScreenshotPath(const QString& folder, const QDateTime& now)
{
    const QString base = QStringLiteral("TavrelPlayer_") + screenshotStamp(now);
    const QDir dir(folder);
    QString path = dir.filePath(base + QStringLiteral(".png"));
    for (int n = 2; somethingAt(path); ++n)
        path = dir.filePath(base + QStringLiteral(" (") + QString::number(n) + QStringLiteral(").png"));
    return path;
}

} // namespace

void PlaybackEngine::setScreenshotClock(std::function<QDateTime()> clock)
{
    m_screenshotClock = std::move(clock);
}

// --- relative seek ---

QCoro::Task<> PlaybackEngine::seekRelative(double offset)
{
    if (!m_state.isPlayingOrPaused())
        co_return;
    setAtEnd(false);
    m_decoder->seekRelativeFast(offset);
    // The position jumps at once; mpv's next report corrects the estimate.
    setCurrentTime(m_decoder->currentTime());
    m_osd->show(OSDMessage::seek(m_currentTime, m_duration), kMessageSeconds);
}

// --- playlist ---

QCoro::Task<> PlaybackEngine::playNext()
{
    if (const auto url = m_playlist->next())
        co_await load(*url);
}

QCoro::Task<> PlaybackEngine::playPrevious()
{
    if (const auto url = m_playlist->previous())
        co_await load(*url);
}

// --- bookmark navigation ---

QCoro::Task<> PlaybackEngine::seekToNextBookmark()
{
    if (m_currentURL.isEmpty())
        co_return;
    std::optional<Bookmark> target;
    for (const Bookmark& b : m_bookmarks->bookmarks(m_currentURL)) {
        if (b.time > m_currentTime + kBookmarkMargin) {
            target = b;
            break;
        }
    }
    co_await seekToBookmark(std::move(target), QStringLiteral("\u25B8 "));
}

QCoro::Task<> PlaybackEngine::seekToPreviousBookmark()
{
    if (m_currentURL.isEmpty())
        co_return;
    const QList<Bookmark> sorted = m_bookmarks->bookmarks(m_currentURL);
    std::optional<Bookmark> target;
    for (auto it = sorted.crbegin(); it != sorted.crend(); ++it) {
        if (it->time < m_currentTime - kBookmarkMargin) {
            target = *it;
            break;
        }
    }
    co_await seekToBookmark(std::move(target), QStringLiteral("\u25C2 "));
}

QCoro::Task<> PlaybackEngine::seekToBookmark(std::optional<Bookmark> target, QString prefix)
{
    if (!target)
        co_return;
    QPointer<PlaybackEngine> self(this);
    co_await seek(target->time);
    if (!self)
        co_return;
    // Shown also when the seek did nothing because nothing was playing or paused.
    m_osd->show(OSDMessage::text(prefix + target->name), kMessageSeconds);
}

// --- bookmark capture ---

void PlaybackEngine::addBookmark(const std::optional<QString>& name)
{
    // Only a file that is open has a position of its own: while loading, or
    // after a load failed, the position is still the previous file's.
    if (m_currentURL.isEmpty() || !m_state.isPlayingOrPaused())
        return;
    BookmarkManager::AddOutcome outcome{};
    const auto id = m_bookmarks->addBookmark(m_currentURL, m_currentTime, name.value_or(QString()), std::nullopt,
                                             &outcome);
    if (!id) {
        m_osd->show(OSDMessage::text(outcome == BookmarkManager::AddOutcome::notSaved
                                         ? QStringLiteral("Bookmark could not be saved")
                                         : QStringLiteral("Bookmark already exists")),
                    kMessageSeconds);
        return;
    }
    m_osd->show(OSDMessage::text(QStringLiteral("Bookmark added")), kMessageSeconds);
    // The capture runs after this call returns; a queued call to a deleted
    // engine is dropped, so it holds the engine only weakly.
    QMetaObject::invokeMethod(
        this, [this, id = *id] { captureBookmarkThumbnail(id); }, Qt::QueuedConnection);
}

QCoro::Task<> PlaybackEngine::captureBookmarkThumbnail(QUuid id)
{
    QPointer<PlaybackEngine> self(this);
    auto failed = [](const std::string& why) { Log::line(kTag, "bookmark thumbnail failed: " + why); };

    // The frame goes into the user's private runtime folder: a video's frame
    // is the user's to see, and a shared temporary folder is readable by all.
    QString path;
    try {
        const QString name = QStringLiteral("tavrel_bm_") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()
                             + QStringLiteral(".jpg");
        path = QDir(StandardFolders::privateTemporary()).filePath(name);
    } catch (const FileError& error) {
        failed(error.printed().toStdString());
        co_return;
    }
    if (!m_decoder->mpv()) {
        failed("no mpv handle");
        co_return;
    }
    if (!m_decoder->takeScreenshot(path)) {
        // mpv may have begun writing before it failed.
        QFile::remove(path);
        failed("mpv could not save the frame");
        co_return;
    }

    // Decoding, scaling and encoding run on the thread pool; the encoder
    // deletes the frame file whatever happens there.
    const std::optional<QByteArray> data = co_await QtConcurrent::run(&BookmarkThumbnail::encodeFile, path);
    if (!self)
        co_return;
    if (!data) {
        failed("the frame could not be encoded");
        co_return;
    }
    m_bookmarks->updateThumbnail(id, *data);
}

// --- screenshots ---

void PlaybackEngine::takeScreenshot()
{
    const auto pictures = StandardFolders::pictures();
    if (!pictures) {
        m_osd->show(OSDMessage::text(QStringLiteral("Screenshot failed")), kMessageSeconds);
        return;
    }
    const QString folder = QDir(*pictures).filePath(QLatin1String(kScreenshotFolderName));
    try {
        FileSystem::createDirectories(folder, 0777);
    } catch (const FileError&) {
        // A folder that cannot be made makes mpv fail, which is reported below.
    }
    const QDateTime now = m_screenshotClock ? m_screenshotClock() : QDateTime::currentDateTimeUtc();
    const QString path = freeScreenshotPath(folder, now);
    if (m_decoder->mpv() && m_decoder->takeScreenshot(path)) {
        m_osd->show(OSDMessage::text(QStringLiteral("Screenshot saved")), kMessageSeconds);
        FileReveal::reveal(QUrl::fromLocalFile(path));
    } else {
        m_osd->show(OSDMessage::text(QStringLiteral("Screenshot failed")), kMessageSeconds);
    }
}

// --- frame steps ---

void PlaybackEngine::stepForward()
{
    stepFrame(true);
}

void PlaybackEngine::stepBackward()
{
    stepFrame(false);
}

void PlaybackEngine::stepFrame(bool forward)
{
    if (m_state.kind() == PlayerState::Kind::Playing)
        pause();
    else if (m_state.kind() != PlayerState::Kind::Paused)
        return;
    if (forward)
        m_decoder->stepForward();
    else
        m_decoder->stepBackward();
    setNeedsFrameRefresh(true);
    m_osd->show(OSDMessage::text(forward ? QStringLiteral("Frame \u2192") : QStringLiteral("\u2190 Frame")),
                kMessageSeconds);
}
