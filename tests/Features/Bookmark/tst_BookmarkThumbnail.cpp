/*
 * Checks the JPEG thumbnails BookmarkThumbnail makes, from an image in memory with encode() and
 * from a frame file with encodeFile(), which also deletes the file. The results are decoded again
 * and compared by size, colour or byte count. Input that gives no picture must yield an empty
 * optional, not empty data.
 */
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QtTest>

#include "Features/Bookmark/BookmarkThumbnail.h"
#include "support/TestSupport.h"

namespace {

// Left half red, right half blue: survives scaling and JPEG well enough to
// tell a scaled frame from a cropped or mirrored one.
QImage twoHalves(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, size.width() / 2, size.height(), QColor(255, 0, 0));
    // Blue takes whatever width is left, so an odd width leaves no column unpainted.
    painter.fillRect(size.width() / 2, 0, size.width() - size.width() / 2, size.height(), QColor(0, 0, 255));
    return image;
}

// Scaling and JPEG shift colours a little, hence the tolerance of 40 per channel; red and blue
// differ by 255 in two channels and cannot be confused.
bool near(QColor a, QColor b)
{
    return qAbs(a.red() - b.red()) < 40 && qAbs(a.green() - b.green()) < 40 && qAbs(a.blue() - b.blue()) < 40;
}

QString scratchFile(const QString& name)
{
    return QDir(testsupport::scratchDir("thumbs")).filePath(name);
}

} // namespace

class TestBookmarkThumbnail : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void framesAreScaledDownToAtMost160Wide_data()
    {
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<QSize>("thumbnail");
        QTest::newRow("1080p") << QSize(1920, 1080) << QSize(160, 90);
        QTest::newRow("4:3") << QSize(320, 240) << QSize(160, 120);
        QTest::newRow("small frames are not enlarged") << QSize(100, 50) << QSize(100, 50);
        // Only the width is limited: a tall frame keeps its height.
        QTest::newRow("exactly 160") << QSize(160, 600) << QSize(160, 600);
        // 333 * 160 / 1000 is 53.28, of which 53 is kept.
        QTest::newRow("height truncated") << QSize(1000, 333) << QSize(160, 53);
    }
    void framesAreScaledDownToAtMost160Wide()
    {
        QFETCH(QSize, frame);
        QFETCH(QSize, thumbnail);
        const auto data = BookmarkThumbnail::encode(twoHalves(frame));
        QVERIFY(data);
        // These are the start and end markers of a JPEG, so the data is complete.
        QVERIFY(data->startsWith("\xFF\xD8"));
        QVERIFY(data->endsWith("\xFF\xD9"));
        const QImage decoded = QImage::fromData(*data, "JPEG");
        QCOMPARE(decoded.size(), thumbnail);
        // The samples lie in the middle of each half, away from the edge where scaling mixes the
        // colours.
        QVERIFY(near(decoded.pixelColor(thumbnail.width() / 4, thumbnail.height() / 2), Qt::red));
        QVERIFY(near(decoded.pixelColor(thumbnail.width() * 3 / 4, thumbnail.height() / 2), Qt::blue));
    }

    void aFrameThatWouldLoseItsHeightGivesNoThumbnail()
    {
        // 1600 x 5 scales to 160 x 0.5: no picture is left.
        QVERIFY(!BookmarkThumbnail::encode(twoHalves(QSize(1600, 5))));
        QVERIFY(!BookmarkThumbnail::encode(QImage()));
    }

    void theJpegIsWrittenAtHalfQuality()
    {
        // A busy picture makes the quality setting show in the byte count.
        QImage noise(640, 360, QImage::Format_RGB32);
        // A fixed seed gives the same noise, and so the same byte counts, on every run. The
        // unsigned arithmetic simply wraps.
        quint32 seed = 12345;
        for (int y = 0; y < noise.height(); ++y) {
            for (int x = 0; x < noise.width(); ++x) {
                seed = seed * 1664525u + 1013904223u;
                noise.setPixel(x, y, seed | 0xFF000000u);
            }
        }
        const auto data = BookmarkThumbnail::encode(noise);
        QVERIFY(data);
        // The decoded thumbnail, already 160 x 90, is encoded again at known qualities as a
        // yardstick. The data must come within a fifth of the size at 50 and stay below three
        // quarters of the size at 90.
        const QImage scaled = QImage::fromData(*data, "JPEG");
        QByteArray at50, at90;
        QBuffer b50(&at50), b90(&at90);
        b50.open(QIODevice::WriteOnly);
        b90.open(QIODevice::WriteOnly);
        scaled.save(&b50, "JPEG", 50);
        scaled.save(&b90, "JPEG", 90);
        QVERIFY(qAbs(data->size() - at50.size()) < at50.size() / 5);
        QVERIFY(data->size() < at90.size() * 3 / 4);
    }

    void theFrameFileIsDeletedWhateverHappens_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<bool>("encodes");
        QByteArray jpeg;
        {
            QBuffer buffer(&jpeg);
            buffer.open(QIODevice::WriteOnly);
            twoHalves(QSize(640, 360)).save(&buffer, "JPEG", 90);
        }
        QTest::newRow("a frame") << jpeg << true;
        QTest::newRow("not a picture") << QByteArray(4096, 'x') << false;
        // Begins like a JPEG but ends early: a valid start must not be enough.
        QTest::newRow("cut off") << jpeg.left(200) << false;
    }
    void theFrameFileIsDeletedWhateverHappens()
    {
        QFETCH(QByteArray, contents);
        QFETCH(bool, encodes);
        const QString path = scratchFile(QStringLiteral("frame-%1.jpg").arg(QTest::currentDataTag()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
        // Closing flushes the contents to disk before encodeFile() opens the file by its path.
        file.close();
        const auto data = BookmarkThumbnail::encodeFile(path);
        QCOMPARE(data.has_value(), encodes);
        if (encodes)
            QCOMPARE(QImage::fromData(*data).size(), QSize(160, 90));
        // Checked for every row, since a file that cannot be decoded must go as well.
        QVERIFY(!QFileInfo::exists(path));
    }

    void aMissingFileGivesNoThumbnail()
    {
        QVERIFY(!BookmarkThumbnail::encodeFile(scratchFile(QStringLiteral("never-written.jpg"))));
    }
};

TAVREL_TEST_MAIN(TestBookmarkThumbnail, QGuiApplication)
#include "tst_BookmarkThumbnail.moc"
