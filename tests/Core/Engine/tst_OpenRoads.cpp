/*
 * Follows the ways in which files, folders and images are opened and checks what each does to the
 * playlist, the current file and the player state. Items chosen in a panel go through
 * openChosenItems and items from an outside request through openRequestedItems, which filters a
 * mixed list more strictly. A small tree of symbolic links is built once and shared by the tests,
 * each of which starts with a new engine.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QtTest>

#include "Core/Engine/PlaybackEngine.h"
#include "support/HeadlessMPV.h"
#include "support/TestSupport.h"

using testsupport::fixture;

namespace {

// Returns the URL of the link, not of its target, so tests can recognise an item by the name given
// here. An existing link is left as it is and its URL is returned just the same.
QUrl linkFixture(const QString& dir, const QString& name, const QString& target)
{
    QDir().mkpath(dir);
    const QString path = QDir(dir).filePath(name);
    QFile::link(fixture(target), path);
    return QUrl::fromLocalFile(path);
}

// Reduces the playlist to file names in playlist order, which is enough because the links have
// distinct names.
QStringList playlistNames(const PlaybackEngine& engine)
{
    QStringList names;
    for (const PlaylistItem& item : engine.playlist()->items())
        names << item.url.fileName();
    return names;
}

} // namespace

class TestOpenRoads : public QObject
{
    Q_OBJECT

    QString m_root;
    QUrl m_folderA, m_folderB, m_emptyFolder, m_video, m_image, m_subtitle;

private Q_SLOTS:
    void initTestCase()
    {
        testsupport::useHeadlessMPV();
        m_root = testsupport::scratchDir("roads");
        // The names a2 and a10 show which order is used: plain text order would put a10 first,
        // while number-aware order puts a2 first.
        linkFixture(m_root + "/A", "a2.mp4", "video1080.mp4");
        linkFixture(m_root + "/A", "a10.mp4", "video1080.mp4");
        // Lies in a subfolder, so it is found only if folders are searched in depth. It is
        // expected between a2 and a10, which means sorting goes by name across the subfolders.
        linkFixture(m_root + "/A/nested", "a3.mkv", "multitrack.mkv");
        linkFixture(m_root + "/B", "b1.mp4", "video1080.mp4");
        // The picture beside the video must not enter the playlist when the folder is opened.
        linkFixture(m_root + "/B", "cover.png", "image.png");
        QDir().mkpath(m_root + "/Empty");
        m_folderA = QUrl::fromLocalFile(m_root + "/A");
        m_folderB = QUrl::fromLocalFile(m_root + "/B");
        m_emptyFolder = QUrl::fromLocalFile(m_root + "/Empty");
        m_video = linkFixture(m_root, "single.mp4", "video.mp4");
        m_image = linkFixture(m_root, "still.png", "image.png");
        m_subtitle = linkFixture(m_root, "words.srt", "subs.srt");
    }

    void oneFolderRefillsThePlaylistAndPlaysItsFirstVideo()
    {
        PlaybackEngine engine;
        // An entry that was there before makes it visible that opening a folder replaces the
        // playlist and does not add to it.
        engine.playlist()->add(m_video);
        testsupport::waitFor(engine.openChosenItems({m_folderA}));
        QCOMPARE(playlistNames(engine), (QStringList{"a2.mp4", "a3.mkv", "a10.mp4"}));
        QCOMPARE(engine.currentURL().fileName(), QStringLiteral("a2.mp4"));
        QCOMPARE(engine.state(), PlayerState::playing());
    }

    void oneFileIsLoadedAndThePlaylistKept()
    {
        PlaybackEngine engine;
        testsupport::waitFor(engine.openChosenItems({m_folderB}));
        testsupport::waitFor(engine.openChosenItems({m_video}));
        // The single file plays without joining the playlist, so the current URL and the
        // playlist's only entry differ from here on.
        QCOMPARE(playlistNames(engine), (QStringList{"b1.mp4"}));
        QCOMPARE(engine.currentURL(), m_video);
        QCOMPARE(engine.state(), PlayerState::playing());
        // The entry still current in the playlist keeps its own file's length
        // (2 s), not that of the 10 s file opened beside it.
        const std::optional<double> entryDuration = engine.playlist()->items().first().duration;
        QVERIFY(entryDuration);
        QVERIFY2(qAbs(*entryDuration - 2.0) < 0.1, qPrintable(QString::number(*entryDuration)));
    }

    void severalItemsBecomeThePlaylistInTheirOrder()
    {
        PlaybackEngine engine;
        testsupport::waitFor(engine.openChosenItems({m_folderB, m_folderA, m_video}));
        // Each folder is expanded in its place and sorted within itself, but the chosen items keep
        // their order: B comes before A, and the single file comes last.
        QCOMPARE(playlistNames(engine), (QStringList{"b1.mp4", "a2.mp4", "a3.mkv", "a10.mp4", "single.mp4"}));
        QCOMPARE(engine.currentURL().fileName(), QStringLiteral("b1.mp4"));
    }

    void anImageAndAVideoFromThePanelAndFromARequest()
    {
        PlaybackEngine engine;
        testsupport::waitFor(engine.openChosenItems({m_image, m_video}));
        // Chosen by hand, the picture stays in the list and is shown first. The same pair sent as
        // a request below loses the picture and starts with the video.
        QCOMPARE(playlistNames(engine), (QStringList{"still.png", "single.mp4"}));
        QCOMPARE(engine.state(), PlayerState::viewingImage());

        PlaybackEngine requested;
        testsupport::waitFor(requested.openRequestedItems({m_image, m_video}));
        QCOMPARE(playlistNames(requested), (QStringList{"single.mp4"}));
        QCOMPARE(requested.currentURL(), m_video);
    }

    void filteringOfSeveralRequestedItems()
    {
        // Names under .invalid do not resolve, so the test does not depend on a network.
        const QUrl remote("https://example.invalid/clip.mp4");
        // From five items only the folder and the local video remain, in their original order. The
        // folder itself is kept here and not yet expanded.
        QCOMPARE(PlaybackEngine::filterOpenRequest({m_subtitle, m_folderA, m_image, remote, m_video}),
                 (QList<QUrl>{m_folderA, m_video}));
    }

    void aSubtitleAloneIsHandedToTheLoader()
    {
        PlaybackEngine engine;
        testsupport::waitFor(engine.openRequestedItems({m_subtitle}));
        QCOMPARE(engine.currentURL(), m_subtitle);
        // A subtitle on its own is not filtered out, unlike one among several items. What mpv
        // makes of it is left open, as long as the loading state comes to an end.
        QVERIFY(engine.state() != PlayerState::loading());
    }

    void nothingToOpenChangesNothing()
    {
        PlaybackEngine engine;
        testsupport::waitFor(engine.openChosenItems({m_folderB}));
        const QUrl before = engine.currentURL();
        // Two items, neither of which survives the filter, leave nothing to open. The two calls
        // after it cover a remote URL and an empty list.
        testsupport::waitFor(engine.openRequestedItems({m_image, m_subtitle}));
        testsupport::waitFor(engine.openChosenItems({QUrl("https://example.invalid/x.mp4")}));
        testsupport::waitFor(engine.openChosenItems({}));
        QCOMPARE(playlistNames(engine), (QStringList{"b1.mp4"}));
        QCOMPARE(engine.currentURL(), before);

        // An empty folder alone empties the playlist and loads nothing.
        testsupport::waitFor(engine.openChosenItems({m_emptyFolder}));
        // Here the playlist is emptied, unlike in the three cases above, while the current file
        // stays.
        QVERIFY(playlistNames(engine).isEmpty());
        QCOMPARE(engine.currentURL(), before);
    }

    void aMissingPathEndsInTheErrorState()
    {
        PlaybackEngine engine;
        testsupport::waitFor(engine.openRequestedItems({QUrl::fromLocalFile(m_root + "/gone.mkv")}));
        // The failed load does not throw out of the open call; the waiting caller finds it only in
        // the engine's state.
        QCOMPARE(engine.state(), PlayerState::error(QStringLiteral("mpv command failed: loading failed")));
    }
};

TAVREL_TEST_MAIN(TestOpenRoads, QCoreApplication)
#include "tst_OpenRoads.moc"
