/*
 * Takes screenshots through the engine and checks what one call leaves behind: a PNG in the
 * screenshot folder, a message on the on-screen display and a request to the file manager to show
 * the file. The successful cases fix the clock, load a video paused on a frame, take the shot and
 * compare all three; the failing cases expect the failure message. File and message are checked
 * straight after the call, while the request arrives later and has to be waited for. The tests
 * share one folder on disk, so init empties it before each run.
 */
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QStandardPaths>
#include <QTimeZone>
#include <QtTest>

#include "Core/Engine/MPVDecoder.h"
#include "Core/Engine/PlaybackEngine.h"
#include "support/FakeFileManager.h"
#include "support/EngineSupport.h"
#include "support/HeadlessMPV.h"
#include "support/TestSupport.h"

using testsupport::FakeFileManager;
using testsupport::fixture;
using testsupport::loadPausedWithAFrame;
using testsupport::mpvShowsFrameAt;
using testsupport::waitUntil;

namespace {

// Built here independently of the engine, so the tests fail if the engine starts saving somewhere
// else.
QString screenshotFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation))
        .filePath(QStringLiteral("TavrelPlayer Screenshots"));
}

// Fully encoded, so the space in the folder name becomes %20, the form in which the recorded
// requests carry it.
QString uri(const QString& path)
{
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}

// A file that cannot be opened gives an empty array, just like an empty file. That is why the
// bytes of the first shot are checked for emptiness before they serve as the reference.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

OSDMessage text(const char* message)
{
    return OSDMessage::text(QString::fromUtf8(message));
}

QUrl media(const char* name)
{
    return QUrl::fromLocalFile(fixture(QString::fromLatin1(name)));
}

} // namespace

class TestEngineScreenshot : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        testsupport::useHeadlessMPV();
        // Never the real Pictures folder of whoever runs the tests.
        QVERIFY(screenshotFolder().startsWith(qEnvironmentVariable("TAVREL_TEST_ROOT") + QLatin1Char('/')));
    }

    // QtTest calls this before each data row too. The first two rows expect the same file name, so
    // without it the second would find that name taken.
    void init() { QDir(screenshotFolder()).removeRecursively(); }

    void theScreenshotIsNamedByTheUTCSecondAndRevealed_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("name");
        // The 870 milliseconds are cut off, not rounded: 14:05:09.870 still gives 14-05-09Z.
        QTest::newRow("UTC") << QDateTime(QDate(2025, 3, 1), QTime(14, 5, 9, 870), QTimeZone::utc())
                             << QStringLiteral("TavrelPlayer_2025-03-01T14-05-09Z.png");
        // 16:05:09 at two hours ahead is 14:05:09 UTC, so the name equals that of the row above.
        QTest::newRow("a clock two hours ahead of UTC")
            << QDateTime(QDate(2025, 3, 1), QTime(16, 5, 9), QTimeZone(2 * 3600))
            << QStringLiteral("TavrelPlayer_2025-03-01T14-05-09Z.png");
        // Five hours added to 23:59:59 give 04:59:59 of the next day, so day, month and year all
        // change in the name.
        QTest::newRow("just before midnight west of UTC")
            << QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59), QTimeZone(-5 * 3600))
            << QStringLiteral("TavrelPlayer_2025-01-01T04-59-59Z.png");
    }
    void theScreenshotIsNamedByTheUTCSecondAndRevealed()
    {
        QFETCH(QDateTime, now);
        QFETCH(QString, name);
        FakeFileManager fileManager;
        QVERIFY(fileManager.isRegistered());
        PlaybackEngine engine;
        engine.setScreenshotClock([now] { return now; });
        QVERIFY(loadPausedWithAFrame(engine, media("video.mp4")));

        engine.takeScreenshot();
        // Read without waiting: by the time takeScreenshot returns, the file is written and the
        // message shown.
        QCOMPARE(engine.osd()->currentMessage(), std::optional(text("Screenshot saved")));
        const QString path = QDir(screenshotFolder()).filePath(name);
        const QImage shot(path, "PNG");
        // An image that is missing or not a PNG loads as null with size 0x0, so this also proves
        // that the file can be read.
        QCOMPARE(shot.size(), QSize(640, 360));
        QCOMPARE(QDir(screenshotFolder()).entryList(QDir::Files), QStringList{name});

        QVERIFY(waitUntil([&] { return !fileManager.requests().isEmpty(); }));
        QCOMPARE(fileManager.requests().size(), 1);
        QCOMPARE(fileManager.requests().first().uris, QStringList{uri(path)});
    }

    void screenshotsWithinOneSecondAreKeptSideBySide()
    {
        FakeFileManager fileManager;
        PlaybackEngine engine;
        const QDateTime now(QDate(2025, 3, 1), QTime(14, 5, 9), QTimeZone::utc());
        engine.setScreenshotClock([now] { return now; });
        QVERIFY(loadPausedWithAFrame(engine, media("video.mp4")));
        const QDir folder(screenshotFolder());

        engine.takeScreenshot();
        const QString first = folder.filePath(QStringLiteral("TavrelPlayer_2025-03-01T14-05-09Z.png"));
        const QByteArray firstBytes = contents(first);
        QVERIFY(!firstBytes.isEmpty());

        // A different frame, so that an overwrite would show.
        testsupport::waitFor(engine.seek(5.0));
        // The shot is taken from the frame mpv shows, so the test waits for the new one; otherwise
        // the second file could hold the same picture as the first.
        QVERIFY(waitUntil([&] { return mpvShowsFrameAt(engine, 5.0); }));
        engine.takeScreenshot();
        QCOMPARE(engine.osd()->currentMessage(), std::optional(text("Screenshot saved")));
        engine.takeScreenshot();
        QCOMPARE(engine.osd()->currentMessage(), std::optional(text("Screenshot saved")));

        const QString second = folder.filePath(QStringLiteral("TavrelPlayer_2025-03-01T14-05-09Z (2).png"));
        const QString third = folder.filePath(QStringLiteral("TavrelPlayer_2025-03-01T14-05-09Z (3).png"));
        // Three shots in the same second make three files: the plain name, then (2), then (3).
        QCOMPARE(folder.entryList(QDir::Files, QDir::Name).size(), 3);
        QCOMPARE(contents(first), firstBytes);
        QVERIFY(contents(second) != firstBytes);
        QCOMPARE(QImage(third, "PNG").size(), QSize(640, 360));

        // The requests come in the order of the shots, and each names its own file, numbered
        // suffix included.
        QVERIFY(waitUntil([&] { return fileManager.requests().size() == 3; }));
        QCOMPARE(fileManager.requests().at(0).uris, QStringList{uri(first)});
        QCOMPARE(fileManager.requests().at(1).uris, QStringList{uri(second)});
        QCOMPARE(fileManager.requests().at(2).uris, QStringList{uri(third)});
    }

    void withNothingLoadedTheScreenshotFails()
    {
        FakeFileManager fileManager;
        PlaybackEngine engine;
        engine.takeScreenshot();
        QCOMPARE(engine.osd()->currentMessage(), std::optional(text("Screenshot failed")));
        // The folder is made for the attempt; nothing is saved in it or revealed.
        QVERIFY(QFileInfo(screenshotFolder()).isDir());
        QVERIFY(QDir(screenshotFolder()).entryList(QDir::Files).isEmpty());
        // A request would come late, so an immediate check would prove nothing.
        QTest::qWait(100);
        QVERIFY(fileManager.requests().isEmpty());
    }

    void aFolderThatCannotBeMadeFailsTheScreenshot()
    {
        // A file where the folder should be.
        QFile blocker(screenshotFolder());
        // Only the parent is made. The folder's own path has to stay free, so that a plain file
        // can be opened there.
        QVERIFY(QDir().mkpath(QFileInfo(screenshotFolder()).absolutePath()));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        PlaybackEngine engine;
        QVERIFY(loadPausedWithAFrame(engine, media("video.mp4")));
        engine.takeScreenshot();
        QCOMPARE(engine.osd()->currentMessage(), std::optional(text("Screenshot failed")));
        // Removed by hand, because init clears a directory and not a plain file. Left in place, it
        // would stop later tests from making the folder.
        QFile::remove(screenshotFolder());
    }
};

TAVREL_TEST_MAIN(TestEngineScreenshot, QGuiApplication)
#include "tst_EngineScreenshot.moc"
