/*
 * Checks the conversions between file paths held as raw bytes and QUrl, and the media types
 * derived from a name's extension. The larger tests are tables: a _data slot fills the rows and Qt
 * Test runs the slot of the same name once for each row. The paths are made up and no test creates
 * the files, so the expected results rest on the names alone.
 */
#include <QCoreApplication>
#include <QtTest>

#include "Platform/MediaTypes.h"
#include "Platform/NativePath.h"
#include "support/TestSupport.h"

// File names as bytes through URLs, and what a name's extension stands for.
class TestNativePath : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // lastComponent is text, so each byte here that is not valid UTF-8 shows as one U+FFFD:
    // "\x80\xbf.mkv" becomes two of them before ".mkv". The path column holds the bytes
    // themselves, which must come back unchanged.
    void bytesSurviveTheUrl_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QString>("lastComponent");
        QTest::newRow("plain") << QByteArray("/m/clip.mkv") << "clip.mkv";
        QTest::newRow("spaces") << QByteArray("/m/my  clip .mkv") << "my  clip .mkv";
        QTest::newRow("quotes") << QByteArray("/m/it's \"x\".mkv") << "it's \"x\".mkv";
        QTest::newRow("newline and tab") << QByteArray("/m/a\nb\tc.mkv") << "a\nb\tc.mkv";
        QTest::newRow("leading dash") << QByteArray("/m/--help.mkv") << "--help.mkv";
        QTest::newRow("url syntax") << QByteArray("/m/100% #1 ?a=b;c.mkv") << "100% #1 ?a=b;c.mkv";
        // Text that looks like an escape has to be escaped itself, or "%41%2F" would come back as
        // "A/".
        QTest::newRow("escape-looking text") << QByteArray("/m/%41%2F.mkv") << "%41%2F.mkv";
        QTest::newRow("backslash") << QByteArray("/m/a\\b.mkv") << "a\\b.mkv";
        QTest::newRow("UTF-8") << QByteArray("/m/caf\xc3\xa9 \xe6\x97\xa5.mkv") << QString::fromUtf8("café 日.mkv");
        QTest::newRow("Latin-1 byte") << QByteArray("/m/caf\xe9.mkv") << QString::fromUtf8("caf\xef\xbf\xbd.mkv");
        QTest::newRow("lone continuation bytes") << QByteArray("/m/\x80\xbf.mkv") << QString::fromUtf8("\xef\xbf\xbd\xef\xbf\xbd.mkv");
        QTest::newRow("bad byte in a folder") << QByteArray("/m/\xff/clip.mkv") << "clip.mkv";
    }
    void bytesSurviveTheUrl()
    {
        QFETCH(QByteArray, path);
        QFETCH(QString, lastComponent);
        const QUrl url = NativePath::toUrl(path);
        QVERIFY(url.isLocalFile());
        QCOMPARE(NativePath::fromUrl(url), path);
        QCOMPARE(NativePath::lastPathComponent(url), lastComponent);
        // Through its text form and back, as a URL travels through QML or a list.
        QCOMPARE(NativePath::fromUrl(QUrl(url.toString(QUrl::FullyEncoded))), path);
        // Decides whether the path is valid UTF-8. "caf\xe9" decodes to "caf" and U+FFFD, which
        // encodes to three other bytes, so that row skips the comparison; a valid path must give
        // the same URL as QUrl::fromLocalFile.
        const QString text = QString::fromUtf8(path);
        if (text.toUtf8() == path)
            QCOMPARE(url, QUrl::fromLocalFile(text));
    }

    void absolutePath_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("absolute");
        QTest::newRow("relative") << QByteArray("a.mkv") << QByteArray("/base/dir/a.mkv");
        QTest::newRow("absolute") << QByteArray("/x/a.mkv") << QByteArray("/x/a.mkv");
        // Joined with the base this is /base/dir/./sub/../../a.mkv: the first ".." removes sub,
        // the second removes dir.
        QTest::newRow("dot and dot-dot") << QByteArray("./sub/../../a.mkv") << QByteArray("/base/a.mkv");
        QTest::newRow("repeated and trailing slashes") << QByteArray("sub//x/") << QByteArray("/base/dir/sub/x");
        QTest::newRow("bytes not UTF-8") << QByteArray("\xff/./\xe9.mkv") << QByteArray("/base/dir/\xff/\xe9.mkv");
        // A backslash is an ordinary byte in a name, so this is a single component and its ".." is
        // not a step up.
        QTest::newRow("backslash stays") << QByteArray("a\\..\\b") << QByteArray("/base/dir/a\\..\\b");
        QTest::newRow("above the root") << QByteArray("/../a") << QByteArray("/a");
    }
    void absolutePath()
    {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, absolute);
        QCOMPARE(NativePath::absolutePath(path, "/base/dir"), absolute);
    }

    void otherUrlsHaveNoPath()
    {
        // This URL has the path part /a.mkv, yet the result must be empty: the path of a URL that
        // is not a local file does not count.
        QVERIFY(NativePath::fromUrl(QUrl(QStringLiteral("https://example.com/a.mkv"))).isEmpty());
        QVERIFY(NativePath::fromUrl(QUrl()).isEmpty());
        // The slash at the end must not make the last component empty.
        QCOMPARE(NativePath::lastPathComponent(QUrl::fromLocalFile(QStringLiteral("/m/dir.mkv/"))),
                 QStringLiteral("dir.mkv"));
    }

    void extensions_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("title");
        QTest::newRow("one dot") << "clip.mkv" << "mkv" << "clip";
        QTest::newRow("several dots") << "Movie.Part1.mkv" << "mkv" << "Movie.Part1";
        QTest::newRow("none") << "README" << "" << "README";
        QTest::newRow("bare dot") << "clip." << "" << "clip.";
        // The name is kept whole when removing the extension would leave nothing.
        QTest::newRow("all extension") << ".mkv" << "mkv" << ".mkv";
        QTest::newRow("case kept") << "A.MKV" << "MKV" << "A";
    }
    void extensions()
    {
        QFETCH(QString, name);
        QFETCH(QString, extension);
        QFETCH(QString, title);
        QCOMPARE(NativePath::pathExtension(name), extension);
        QCOMPARE(NativePath::deletingPathExtension(name), title);
    }

    void typeConformance_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("movie");
        QTest::addColumn<bool>("image");
        QTest::newRow("mkv") << "a.mkv" << true << false;
        QTest::newRow("m2ts") << "a.m2ts" << true << false;
        QTest::newRow("upper case VOB") << "A.VOB" << true << false;
        QTest::newRow("png") << "a.png" << false << true;
        QTest::newRow("upper case JPG") << "A.JPG" << false << true;
        QTest::newRow("heic") << "a.heic" << false << true;
        QTest::newRow("webp") << "a.webp" << false << true;
        QTest::newRow("tiff") << "a.tif" << false << true;
        QTest::newRow("svg, whose ancestors are text") << "a.svg" << false << true;
        QTest::newRow("mp3") << "a.mp3" << false << false;
        QTest::newRow("txt") << "a.txt" << false << false;
        QTest::newRow("no extension") << "Makefile" << false << false;
        QTest::newRow("unknown extension") << "a.zzqx" << false << false;
        // Only the last component counts; the .png belongs to the folder.
        QTest::newRow("path with dotted folder") << "/m/pics.png/clip" << false << false;
    }
    void typeConformance()
    {
        QFETCH(QString, name);
        QFETCH(bool, movie);
        QFETCH(bool, image);
        QCOMPARE(MediaTypes::conformsToMovie(name), movie);
        QCOMPARE(MediaTypes::conformsToImage(name), image);
        // Bare names get a folder, so that the URL overloads see an absolute path; they must agree
        // with the overloads that take a name.
        const QUrl url = QUrl::fromLocalFile(name.startsWith(QLatin1Char('/')) ? name : QStringLiteral("/m/") + name);
        QCOMPARE(MediaTypes::conformsToMovie(url), movie);
        QCOMPARE(MediaTypes::conformsToImage(url), image);
    }

    void typeNames()
    {
        QCOMPARE(MediaTypes::typeForExtension(QStringLiteral("mkv")), QStringLiteral("video/x-matroska"));
        QVERIFY(MediaTypes::typeForExtension(QStringLiteral("zzqx")).isEmpty());
        // A null string gives the same empty type as an unknown extension.
        QVERIFY(MediaTypes::typeForExtension(QString()).isEmpty());
    }
};

TAVREL_TEST_MAIN(TestNativePath, QCoreApplication)
#include "tst_NativePath.moc"
