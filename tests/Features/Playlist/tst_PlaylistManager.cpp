/*
 * Exercises the playlist on its own: which names count as video, how stepping and edits move the
 * current index, which signals go out, and how a folder on disk becomes a sorted list. Each test
 * builds its own manager and, where notifications matter, attaches signal spies before the step
 * whose count it checks. The list tests use made-up URLs under /media. The folder tests first
 * write a real tree through touch, makeDir and makeLink, then hand its root to addFolder and
 * compare titles, order and paths.
 */
#include <algorithm>
#include <random>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Features/Playlist/PlaylistManager.h"
#include "Platform/NativePath.h"
#include "support/PermissionOverride.h"
#include "support/TestSupport.h"

namespace {

// The tests that use these URLs check names and list handling only, so they create nothing under
// /media.
QUrl fileUrl(const QString& name)
{
    return QUrl::fromLocalFile(QStringLiteral("/media/") + name);
}

// A list A, B, C, D with C current.
void fillABCD(PlaylistManager& p)
{
    for (const char* name : {"A.mkv", "B.mkv", "C.mkv", "D.mkv"})
        p.add(fileUrl(QString::fromLatin1(name)));
    // Index 2 exists only once the loop has added three entries, so playing has to come after it.
    // Tests that spy on signals clear or create their spies after this call.
    QVERIFY(p.play(2).has_value());
}

// Gives the list order as one string, so a single comparison covers both content and order. An
// empty list gives an empty string.
QString titles(const PlaylistManager& p)
{
    QStringList out;
    for (const PlaylistItem& item : p.items())
        out << item.title;
    return out.join(QLatin1Char(','));
}

// Takes the path as bytes rather than QString, so that a name that is not valid UTF-8 reaches the
// file system unchanged. The folder must already exist.
void touch(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    QVERIFY2(fd >= 0, path.constData());
    ::close(fd);
}

// mkdir makes one level and fails on an existing path, so parents have to be made first and each
// folder only once.
void makeDir(const QByteArray& path)
{
    QVERIFY2(::mkdir(path.constData(), 0755) == 0, path.constData());
}

// The target is stored as written and is not checked, so it may dangle. A relative target is
// resolved from the folder that holds the link, not from the working directory.
void makeLink(const QByteArray& target, const QByteArray& link)
{
    QVERIFY2(::symlink(target.constData(), link.constData()) == 0, link.constData());
}

} // namespace

// QtTest runs each private slot as a test. A slot ending in _data is not a test itself: it fills
// the rows, and the slot of the same name without the suffix runs once per row.
class TestPlaylistManager : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void videoFileTest_data()
    {
        // Column names and types here must match the QFETCH calls in videoFileTest, which look the
        // values up by name at run time.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("isVideo");
        QTest::newRow("listed extension") << "clip.mkv" << true;
        QTest::newRow("upper case") << "clip.MP4" << true;
        QTest::newRow("mixed case") << "Clip.WebM" << true;
        QTest::newRow("several dots") << "Movie.Part1.mkv" << true;
        QTest::newRow("ts, which the type database calls a translation file") << "show.ts" << true;
        QTest::newRow("type only: m2ts") << "concert.m2ts" << true;
        QTest::newRow("type only, upper case: VOB") << "DVD.VOB" << true;
        QTest::newRow("type only: qt") << "old.qt" << true;
        QTest::newRow("type only: divx") << "old.divx" << true;
        QTest::newRow("space in the name") << "my clip.mov" << true;
        QTest::newRow("text") << "notes.txt" << false;
        QTest::newRow("no extension") << "README" << false;
        QTest::newRow("bare dot") << "clip." << false;
        QTest::newRow("audio") << "song.mp3" << false;
        QTest::newRow("image") << "photo.png" << false;
        QTest::newRow("subtitle") << "movie.srt" << false;
        // The last extension here is "part", so the "mkv" before it must not make the name a
        // video.
        QTest::newRow("only the last extension counts") << "clip.mkv.part" << false;
        QTest::newRow("archive") << "backup.tar.gz" << false;
    }
    void videoFileTest()
    {
        QFETCH(QString, name);
        QFETCH(bool, isVideo);
        // The URL check and the plain name check must give the same answer for each row.
        QCOMPARE(PlaylistManager::isVideoFile(fileUrl(name)), isVideo);
        QCOMPARE(PlaylistManager::isVideoFileName(name), isVideo);
    }

    void extensionSets()
    {
        // These values pin the extension lists, including the order of the subtitle ones, so
        // adding or reordering an extension means updating this test too.
        QCOMPARE(PlaylistManager::videoExtensions().size(), 13);
        QCOMPARE(PlaylistManager::videoExtensions().first(), QStringLiteral("mp4"));
        QCOMPARE(PlaylistManager::subtitleExtensions(),
                 (QStringList{"srt", "ass", "ssa", "sub", "vtt", "idx", "sup", "lrc"}));
    }

    void addMakesEntriesTitledByName()
    {
        PlaylistManager p;
        QSignalSpy items(&p, &PlaylistManager::itemsChanged);
        p.add(fileUrl(QStringLiteral("Movie.Part1.mkv")));
        p.add(fileUrl(QStringLiteral("Movie.Part1.mkv")));
        p.add(fileUrl(QStringLiteral("noext")));
        QCOMPARE(items.count(), 3);
        // Only the last extension is dropped: "Movie.Part1.mkv" keeps its inner dot and becomes
        // "Movie.Part1", while "noext" has nothing to drop.
        QCOMPARE(titles(p), QStringLiteral("Movie.Part1,Movie.Part1,noext"));
        // Adding the same URL twice makes two separate entries, told apart by id alone.
        QVERIFY(p.items()[0].id != p.items()[1].id);
        QVERIFY(!p.items()[0].id.isNull());
        QCOMPARE(p.items()[0].url, fileUrl(QStringLiteral("Movie.Part1.mkv")));
        QVERIFY(!p.items()[0].duration && !p.items()[0].lastPlayedTime);
        // Adding entries does not select one; the current index stays unset until something is
        // played.
        QVERIFY(!p.currentIndex());
    }

    void steppingOnAnEmptyList()
    {
        PlaylistManager p;
        QVERIFY(!p.hasNext());
        QVERIFY(!p.hasPrevious());
        QVERIFY(!p.next());
        QVERIFY(!p.previous());
        QVERIFY(!p.currentItem());
        QVERIFY(!p.play(0));
        QVERIFY(!p.currentIndex());
    }

    void steppingThroughAList()
    {
        PlaylistManager p;
        for (const char* name : {"A.mkv", "B.mkv", "C.mkv"})
            p.add(fileUrl(QString::fromLatin1(name)));
        // Both spies start after the adds, so the counts below cover stepping only.
        QSignalSpy index(&p, &PlaylistManager::currentIndexChanged);
        QSignalSpy hasNext(&p, &PlaylistManager::hasNextChanged);

        // Entries without a current one: next starts at the first, previous does nothing.
        QVERIFY(p.hasNext());
        QVERIFY(!p.previous());
        QCOMPARE(p.next(), fileUrl(QStringLiteral("A.mkv")));
        QCOMPARE(p.currentIndex(), 0);
        QVERIFY(!p.hasPrevious());
        QVERIFY(!p.previous());
        QCOMPARE(p.currentIndex(), 0);

        QCOMPARE(p.next(), fileUrl(QStringLiteral("B.mkv")));
        QVERIFY(p.hasPrevious());
        QCOMPARE(p.next(), fileUrl(QStringLiteral("C.mkv")));
        QVERIFY(!p.hasNext());
        // There was a next entry from the start and at A and B as well, so the value changes just
        // once, on reaching C.
        QCOMPARE(hasNext.count(), 1);
        QVERIFY(!p.next());
        QCOMPARE(p.currentIndex(), 2);
        QCOMPARE(p.currentItem()->title, QStringLiteral("C"));
        QCOMPARE(p.previous(), fileUrl(QStringLiteral("B.mkv")));
        // The four changes are none to 0, 0 to 1, 1 to 2 and 2 to 1. The steps refused at either
        // end add nothing.
        QCOMPARE(index.count(), 4);

        // play(at:) outside the list changes nothing; the same index does not notify.
        QVERIFY(!p.play(-1));
        QVERIFY(!p.play(3));
        QCOMPARE(p.currentIndex(), 1);
        // Playing the entry that is already current still returns its URL, so a caller can load it
        // again, though the index signal stays silent.
        QCOMPARE(p.play(1), fileUrl(QStringLiteral("B.mkv")));
        QCOMPARE(index.count(), 4);
        QCOMPARE(p.play(0), fileUrl(QStringLiteral("A.mkv")));
        QCOMPARE(index.count(), 5);
        QCOMPARE(p.property("currentIndex").toInt(), 0);
    }

    void playItemAsksForALoad()
    {
        PlaylistManager p;
        p.add(fileUrl(QStringLiteral("A.mkv")));
        QSignalSpy load(&p, &PlaylistManager::loadRequested);
        // An index past the end must not ask for a load; the valid call after it asks exactly once
        // and also makes the entry current.
        p.playItem(5);
        QCOMPARE(load.count(), 0);
        p.playItem(0);
        QCOMPARE(load.count(), 1);
        QCOMPARE(load.at(0).at(0).toUrl(), fileUrl(QStringLiteral("A.mkv")));
        QCOMPARE(p.currentIndex(), 0);
    }

    void removeAndMove_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QList<int>>("offsets");
        // Counted in the list as it stands before the move, so 4 means after D. The remove rows
        // leave it at 0 and it is not used for them.
        QTest::addColumn<int>("destination");
        QTest::addColumn<QString>("order");
        QTest::addColumn<int>("current");   // -1: none
        QTest::addColumn<bool>("notifies");
        // The list is A, B, C, D with C (2) current.
        QTest::newRow("remove before current") << "remove" << QList<int>{0} << 0 << "B,C,D" << 1 << true;
        // Removing the current entry leaves none current; neither neighbour takes its place.
        QTest::newRow("remove current") << "remove" << QList<int>{2} << 0 << "A,B,D" << -1 << true;
        QTest::newRow("remove after current") << "remove" << QList<int>{3} << 0 << "A,B,C" << 2 << true;
        // The offsets may come in any order and refer to the original list. A and B go from before
        // C, so its index drops from 2 to 0.
        QTest::newRow("remove several") << "remove" << QList<int>{3, 0, 1} << 0 << "C" << 0 << true;
        // A repeated offset counts once. Removing index 0 twice in turn would take B as well.
        QTest::newRow("remove repeated offset") << "remove" << QList<int>{0, 0} << 0 << "B,C,D" << 1 << true;
        // Nothing is removed, yet itemsChanged is still expected once.
        QTest::newRow("remove out of range only") << "remove" << QList<int>{-1, 4, 99} << 0 << "A,B,C,D" << 2 << true;
        QTest::newRow("remove mixed range") << "remove" << QList<int>{-5, 1, 4} << 0 << "A,C,D" << 1 << true;
        QTest::newRow("remove extreme offsets") << "remove" << QList<int>{INT_MIN, INT_MAX} << 0 << "A,B,C,D" << 2 << true;
        QTest::newRow("move last to front") << "move" << QList<int>{3} << 0 << "D,A,B,C" << 3 << true;
        QTest::newRow("move current to end") << "move" << QList<int>{2} << 4 << "A,B,D,C" << 3 << true;
        // Taking A and C out leaves B,D. Both stood before destination 4, so the insertion point
        // becomes 4 - 2 = 2, giving B,D,A,C with C at 3.
        QTest::newRow("move block keeps its order") << "move" << QList<int>{0, 2} << 4 << "B,D,A,C" << 3 << true;
        // Taking B and D out leaves A,C. No moved entry stood before destination 1, so the block
        // goes in at 1, giving A,B,D,C.
        QTest::newRow("move onto itself") << "move" << QList<int>{1, 3} << 1 << "A,B,D,C" << 3 << true;
        QTest::newRow("move to own place") << "move" << QList<int>{2} << 2 << "A,B,C,D" << 2 << true;
        QTest::newRow("move ignores bad sources") << "move" << QList<int>{-3, 3, 8} << 0 << "D,A,B,C" << 3 << true;
        // A bad destination rejects the whole move without a signal, unlike bad sources, which are
        // skipped one by one. The highest valid destination is the count, 4.
        QTest::newRow("move with destination past the end") << "move" << QList<int>{1} << 5 << "A,B,C,D" << 2 << false;
        QTest::newRow("move with negative destination") << "move" << QList<int>{1} << -1 << "A,B,C,D" << 2 << false;
        QTest::newRow("move with extreme destination") << "move" << QList<int>{0} << INT_MAX << "A,B,C,D" << 2 << false;
    }
    void removeAndMove()
    {
        QFETCH(QString, op);
        QFETCH(QList<int>, offsets);
        QFETCH(int, destination);
        QFETCH(QString, order);
        QFETCH(int, current);
        QFETCH(bool, notifies);

        PlaylistManager p;
        fillABCD(p);
        // Taken before the edit, so the check at the end can tell that the index still points at
        // the same entry and not merely at the expected number.
        const QUuid currentId = p.currentItem()->id;
        QSignalSpy items(&p, &PlaylistManager::itemsChanged);
        // Observers see the new list and index together, never an index past the end.
        bool consistent = true;
        // The lambda runs inside the emit, so it sees the state at that very moment. Checking only
        // after the call would miss an index that is briefly out of range.
        connect(&p, &PlaylistManager::itemsChanged, this, [&] {
            consistent = consistent && (!p.currentIndex() || *p.currentIndex() < p.count());
        });

        if (op == QLatin1String("remove"))
            p.remove(offsets);
        else
            p.move(offsets, destination);

        QCOMPARE(titles(p), order);
        QCOMPARE(p.currentIndex().value_or(-1), current);
        QCOMPARE(items.count(), notifies ? 1 : 0);
        QVERIFY(consistent);
        if (current >= 0)
            QCOMPARE(p.currentItem()->id, currentId);
        // The property has no empty state as the optional does, so it reports -1 when nothing is
        // current.
        QCOMPARE(p.property("currentIndex").toInt(), current);
    }

    void removeWithoutCurrentKeepsNone()
    {
        PlaylistManager p;
        for (const char* name : {"A.mkv", "B.mkv"})
            p.add(fileUrl(QString::fromLatin1(name)));
        // With nothing current, edits must not make an entry current by shifting an index. One
        // entry is left afterwards, so next still has somewhere to start.
        p.remove({0});
        QVERIFY(!p.currentIndex());
        p.move({0}, 0);
        QVERIFY(!p.currentIndex());
        QVERIFY(p.hasNext());
    }

    void removingTheLastEntryUpdatesSteps()
    {
        PlaylistManager p;
        fillABCD(p);
        QVERIFY(p.hasNext());
        QSignalSpy hasNext(&p, &PlaylistManager::hasNextChanged);
        // Removing D leaves the current index at 2 but makes C the last entry, so hasNext has to
        // be worked out again even when the index stays put.
        p.remove({3});
        QVERIFY(!p.hasNext());
        QCOMPARE(hasNext.count(), 1);
    }

    void clearAndReplace()
    {
        PlaylistManager p;
        QSignalSpy items(&p, &PlaylistManager::itemsChanged);
        QSignalSpy index(&p, &PlaylistManager::currentIndexChanged);
        p.clear();
        QCOMPARE(items.count(), 1);   // also when it was already empty
        QCOMPARE(index.count(), 0);

        fillABCD(p);
        // Drops the signals caused by filling the list, so the counts below start from zero.
        items.clear();
        index.clear();
        const QList<PlaylistItem> same = p.items();
        p.setItems(same);
        // Setting a list equal to the present one is not a change and must stay silent. This rests
        // on entries comparing by value.
        QCOMPARE(items.count(), 0);
        QList<PlaylistItem> shorter = same.mid(0, 2);
        p.setItems(shorter);
        QCOMPARE(items.count(), 1);
        // The current entry (2) is gone from the shorter list.
        QVERIFY(!p.currentIndex());
        QCOMPARE(index.count(), 1);

        p.play(1);
        p.clear();
        QVERIFY(p.items().isEmpty());
        QVERIFY(!p.currentIndex());
        QVERIFY(!p.hasNext());
    }

    void durations()
    {
        PlaylistManager p;
        QSignalSpy items(&p, &PlaylistManager::itemsChanged);
        // With no current entry there is nowhere to store a duration, so the call must neither
        // signal nor touch an entry.
        p.updateCurrentDuration(12);   // nothing current: nothing happens
        QCOMPARE(items.count(), 0);

        fillABCD(p);
        items.clear();
        p.updateCurrentDuration(10.5);
        p.updateCurrentDuration(42.25);
        // Each new duration notifies once and the later one replaces the earlier. Only the current
        // entry, C, receives it.
        QCOMPARE(items.count(), 2);
        QCOMPARE(p.items()[2].duration, std::optional<double>(42.25));
        QVERIFY(!p.items()[1].duration);

        const QVariantList rows = p.property("items").toList();
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows[2].toMap().value(QStringLiteral("duration")).toDouble(), 42.25);
        // An unknown duration appears as an invalid value, not as 0, so readers of the property
        // can tell the two apart.
        QVERIFY(!rows[1].toMap().value(QStringLiteral("duration")).isValid());
        QCOMPARE(rows[2].toMap().value(QStringLiteral("title")).toString(), QStringLiteral("C"));
        // The id is exposed as upper-case text without braces; anything that matches entries by
        // this string depends on that form.
        QCOMPARE(rows[2].toMap().value(QStringLiteral("id")).toString(),
                 p.items()[2].id.toString(QUuid::WithoutBraces).toUpper());

        // Equal entries compare equal; a changed duration makes them differ.
        PlaylistItem copy = p.items()[2];
        QCOMPARE(copy, p.items()[2]);
        copy.duration = 1;
        QVERIFY(!(copy == p.items()[2]));
    }

    void folderBecomesAnOrderedPlaylist()
    {
        // The tree is built from byte paths, because some names below cannot be written as a
        // QString without loss.
        const QByteArray root = QFile::encodeName(testsupport::scratchDir(QStringLiteral("library")));
        const auto at = [&](const QByteArray& rel) { return root + '/' + rel; };
        for (const char* name : {"ep10.mkv", "ep2.mkv", "Ep1.mkv", "concert.m2ts", "notes.txt", "cover.jpg",
                                 "ep2.srt", ".hidden.mkv", "with space.mkv", "quote'\"s.mkv", "new\nline.mkv",
                                 "-dash.mkv", "$(rm -rf x).mkv"})
            touch(at(name));
        // The bytes FF FE are not valid UTF-8. The title can only show replacement characters, but
        // the URL must still lead back to the exact file.
        touch(at("bad\xff\xfe.mkv"));
        makeDir(at(".secret"));
        // This file's own name is not hidden, so its absence from the result shows that a hidden
        // folder is not entered at all.
        touch(at(".secret/inside.mkv"));
        makeDir(at("season 2"));
        touch(at("season 2/ep3.mp4"));
        makeDir(at("season 2/deeper"));
        touch(at("season 2/deeper/ep11.webm"));
        touch(at("season 2/deeper/.also-hidden.mkv"));
        makeDir(at("aaa"));
        touch(at("aaa/Ep1.mkv"));
        // A folder named like a video is entered, not taken as a file.
        makeDir(at("folder.mkv"));
        touch(at("folder.mkv/x.mkv"));
        // Links: a loop back to the root, a link to a file, a dangling link.
        makeLink(root, at("season 2/loop"));
        // From inside aaa, ".." is the root, which makes a second loop. Following either loop
        // would list the same videos again.
        makeLink("..", at("aaa/up"));
        // A link to a video file counts as an entry under its own name, while the dangling one
        // must be left out.
        makeLink("ep2.mkv", at("linked.mkv"));
        makeLink("missing.mkv", at("dangling.mkv"));

        PlaylistManager p;
        // An entry that is already there and current must stay first and current: the folder's
        // videos are sorted among themselves and appended.
        p.add(fileUrl(QStringLiteral("first.mkv")));
        QVERIFY(p.play(0));
        QSignalSpy items(&p, &PlaylistManager::itemsChanged);
        p.addFolder(NativePath::toUrl(root));
        // The whole folder arrives in one notification, not one for each file.
        QCOMPARE(items.count(), 1);

        QStringList got;
        for (const PlaylistItem& item : p.items())
            got << item.title;
        const QString bad = QString::fromUtf8("bad\xff\xfe");
        // The order ignores case and folders and reads digits as numbers, so ep2, ep3, ep10 and
        // ep11 follow each other although they come from three folders.
        const QStringList expected{"first", "-dash", "$(rm -rf x)", bad, "concert", "Ep1", "Ep1", "ep2", "ep3",
                                   "ep10", "ep11", "linked", "new\nline", "quote'\"s", "with space", "x"};
        QCOMPARE(got, expected);
        QCOMPARE(p.currentIndex(), 0);

        // Equal names from different folders go by their paths.
        QCOMPARE(NativePath::fromUrl(p.items()[5].url), at("aaa/Ep1.mkv"));
        QCOMPARE(NativePath::fromUrl(p.items()[6].url), at("Ep1.mkv"));
        QCOMPARE(NativePath::fromUrl(p.items()[8].url), at("season 2/ep3.mp4"));

        // Every entry names its file exactly, odd bytes included.
        for (int i = 1; i < p.count(); ++i) {
            const QByteArray path = NativePath::fromUrl(p.items()[i].url);
            struct stat st {};
            // stat follows links, so the "linked" entry passes as a regular file. The loop starts
            // at 1 because entry 0 is only a made-up URL.
            QVERIFY2(::stat(path.constData(), &st) == 0 && S_ISREG(st.st_mode), path.constData());
        }
        QCOMPARE(NativePath::fromUrl(p.items()[3].url), at("bad\xff\xfe.mkv"));
        QCOMPARE(NativePath::fromUrl(p.items()[12].url), at("new\nline.mkv"));
    }

    void foldersThatAddNothing()
    {
        PlaylistManager p;
        QSignalSpy items(&p, &PlaylistManager::itemsChanged);
        p.addFolder(QUrl::fromLocalFile(testsupport::scratchDir(QStringLiteral("absent")) + "/nothing-here"));
        const QString noVideos = testsupport::scratchDir(QStringLiteral("no-videos"));
        touch(QFile::encodeName(noVideos + "/a.txt"));
        p.addFolder(QUrl::fromLocalFile(noVideos));
        // A URL that is not a local path has no folder to scan and is ignored.
        p.addFolder(QUrl(QStringLiteral("https://example.com/videos/")));
        // A scan that finds nothing must not announce a change.
        QCOMPARE(items.count(), 0);
        QVERIFY(p.items().isEmpty());
    }

    void unreadableSubfolderIsSkipped()
    {
        const QByteArray root = QFile::encodeName(testsupport::scratchDir(QStringLiteral("locked")));
        touch(root + "/a.mkv");
        makeDir(root + "/closed");
        touch(root + "/closed/b.mkv");
        makeDir(root + "/open");
        touch(root + "/open/c.mkv");
        // Locked only after b.mkv is inside, since creating the file needs access to the folder.
        QVERIFY(::chmod((root + "/closed").constData(), 0) == 0);
        PlaylistManager p;
        {
            // Root reads every folder unless its override is dropped.
            const testsupport::PermissionOverrideDropped dropped;
            // Confirms that the mode really blocks reading here. Otherwise the scan would find
            // b.mkv and the failure would look like a fault of the scan.
            const int probe = ::open((root + "/closed").constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (probe >= 0)
                ::close(probe);
            QVERIFY2(probe < 0, "the closed folder can still be read");
            // Has to run while the override is dropped, that is, before this block ends.
            p.addFolder(NativePath::toUrl(root));
        }
        ::chmod((root + "/closed").constData(), 0755);
        // Finding c.mkv shows that the closed folder is passed over and the scan carries on with
        // the other folders.
        QCOMPARE(titles(p), QStringLiteral("a,c"));
    }

    void largeTreeScansInOrder()
    {
        // 10,000 videos over 100 folders, nested ten deep, with hidden files,
        // other files and a link loop in every folder.
        const QByteArray root = QFile::encodeName(testsupport::scratchDir(QStringLiteral("large")));
        std::vector<int> numbers(10000);
        std::iota(numbers.begin(), numbers.end(), 0);
        // A fixed seed gives the same shuffle on each run with the same library, so a failure can
        // be repeated.
        std::shuffle(numbers.begin(), numbers.end(), std::mt19937(11));
        QByteArray folder;
        for (int d = 0; d < 100; ++d) {
            // Every tenth folder starts a new chain at the root and the others nest in the one
            // before, so dir12 is at dir10/dir11/dir12. This needs folder to keep its value
            // between rounds.
            folder = (d % 10 == 0 ? root : folder) + "/dir" + QByteArray::number(d);
            makeDir(folder);
            makeLink(root, folder + "/loop");
            touch(folder + "/.hidden" + QByteArray::number(d) + ".mkv");
            touch(folder + "/readme.txt");
            for (int i = 0; i < 100; ++i) {
                // Folder d takes the slice from d * 100 to d * 100 + 99, so each number from 0 to
                // 9999 is used exactly once across the tree.
                const int n = numbers[d * 100 + i];
                // Odd numbers get a capital F. A case-sensitive sort would put all of those first
                // and fail the order check below.
                touch(folder + (n % 2 ? "/File " : "/file ") + QByteArray::number(n) + ".mkv");
            }
        }

        PlaylistManager p;
        QElapsedTimer timer;
        timer.start();
        p.addFolder(NativePath::toUrl(root));
        const qint64 ms = timer.elapsed();
        // The time is only reported; no limit is checked, so a slow machine does not fail the
        // test.
        qInfo("scanned 10,000 files in %lld ms", static_cast<long long>(ms));

        // An exact count also rules out the hidden files, the text files and anything reached a
        // second time through a loop link.
        QCOMPARE(p.count(), 10000);
        for (int i = 0; i < p.count(); ++i) {
            // Sorted by number, the entry at index i must carry the number i: "file 2" is at 2,
            // ahead of "file 10", where a plain text sort would swap them.
            const QString expected = QString::fromLatin1(i % 2 ? "File %1" : "file %1").arg(i);
            if (p.items()[i].title != expected)
                QFAIL(qPrintable(QStringLiteral("entry %1 is %2").arg(i).arg(p.items()[i].title)));
        }
    }
};

// The generated moc file is included after this because a Q_OBJECT class defined in a .cpp file
// needs its meta-object code in the same translation unit.
TAVREL_TEST_MAIN(TestPlaylistManager, QCoreApplication)
#include "tst_PlaylistManager.moc"
