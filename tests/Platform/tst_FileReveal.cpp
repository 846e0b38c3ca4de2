/*
 * Tests how a file is shown to the user: the file manager on the bus is asked to point it out, and
 * the parent folder is opened when there is no file manager. A fake file manager and a handler for
 * file URLs record which of the two roads was taken. A file manager that is there but silent leads
 * to a log line and no folder.
 */
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QtTest>

#include "Platform/FileReveal.h"
#include "support/FakeFileManager.h"
#include "support/TestSupport.h"

using testsupport::FakeFileManager;
using testsupport::waitUntil;

namespace {

// Stands in for the desktop's opener of folders.
class FolderOpener : public QObject
{
    Q_OBJECT
public:
    // From here on QDesktopServices sends file URLs to the slot called by this name, so open() has
    // to stay a slot with a QUrl parameter.
    FolderOpener() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    // The handler points to this object and must be gone before it is.
    ~FolderOpener() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl& url) { opened << url; }
};

QString makeFile(const QString& name)
{
    // The space in the folder name puts percent-encoding to the test.
    const QString path = QDir(testsupport::scratchDir("reveal dir")).filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("x");
    return path;
}

bool logHasLineStartingWith(const testsupport::LogCapture& log, const std::string& prefix)
{
    for (const std::string& line : log.lines()) {
        // rfind with position 0 tries the very start alone, so it is a plain prefix test.
        if (line.rfind(prefix, 0) == 0)
            return true;
    }
    return false;
}

} // namespace

class TestFileReveal : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theFileManagerIsAskedToShowTheFile()
    {
        FakeFileManager fileManager;
        QVERIFY(fileManager.isRegistered());
        FolderOpener opener;
        testsupport::LogCapture log;
        // An unencoded # would begin a URL fragment and cut the path short; the ä has to travel as
        // its two UTF-8 bytes, %C3%A4.
        const QString path = makeFile(QStringLiteral("shot #1 ä.png"));

        FileReveal::reveal(QUrl::fromLocalFile(path));
        QVERIFY(waitUntil([&] { return !fileManager.requests().isEmpty(); }));
        QCOMPARE(fileManager.requests().size(), 1);
        const auto& request = fileManager.requests().first();
        // One URI, percent-encoded as URIs are on the bus, naming the file itself.
        QCOMPARE(request.uris.size(), 1);
        QCOMPARE(request.uris.first(), QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded));
        QVERIFY(request.uris.first().contains(QLatin1String("reveal%20dir/shot%20%231%20%C3%A4.png")));
        QCOMPARE(QUrl(request.uris.first()).toLocalFile(), path);
        QCOMPARE(request.startupId, QString());

        // The answer is taken quietly: no folder is opened besides.
        QTest::qWait(100);
        QCOMPARE(fileManager.requests().size(), 1);
        QVERIFY(opener.opened.isEmpty());
        QVERIFY(log.lines().empty());
    }

    void withoutAFileManagerTheFolderIsOpened()
    {
        FolderOpener opener;
        const QString path = makeFile(QStringLiteral("alone.png"));
        FileReveal::reveal(QUrl::fromLocalFile(path));
        QVERIFY(waitUntil([&] { return !opener.opened.isEmpty(); }));
        QCOMPARE(opener.opened, QList<QUrl>{QUrl::fromLocalFile(QFileInfo(path).absolutePath())});
    }

    void aFileManagerThatDoesNotAnswerIsGivenUp()
    {
        // Takes the request but sends no answer, so the call runs into its timeout.
        FakeFileManager fileManager(false);
        QVERIFY(fileManager.isRegistered());
        FolderOpener opener;
        testsupport::LogCapture log;
        FileReveal::reveal(QUrl::fromLocalFile(makeFile(QStringLiteral("slow.png"))));
        QVERIFY(waitUntil(
            [&] { return logHasLineStartingWith(log, "[FileReveal] ShowItems failed: org.freedesktop.DBus.Error.NoReply"); },
            FileReveal::kTimeoutMs + 4000));
        QCOMPARE(fileManager.requests().size(), 1);
        // It may still show the file: opening the folder too would give two windows.
        QVERIFY(opener.opened.isEmpty());
    }
};

// QDesktopServices belongs to Qt GUI, hence the QGuiApplication.
TAVREL_TEST_MAIN(TestFileReveal, QGuiApplication)
#include "tst_FileReveal.moc"
