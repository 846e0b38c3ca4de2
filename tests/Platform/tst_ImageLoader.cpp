/*
 * Writes small images in several formats and checks what the image loader makes of them. The
 * sample is red on the left and blue on the right, so the size and two pixels show whether a
 * stored rotation was applied. The helpers return an empty path when a format cannot be written,
 * and the test then fails with its own message before the loader is called. Files that cannot be
 * decoded have to give a null image, and a name that is not valid text has to load like any other.
 */
#include <QCoreApplication>
#include <QFile>
#include <QImageWriter>
#include <QtTest>

#include <libheif/heif.h>

#include <sys/stat.h>
#include <unistd.h>

#include "Platform/ImageLoader.h"
#include "Platform/NativePath.h"
#include "support/TestSupport.h"

namespace {

// 64 x 32: the left half red, the right half blue, so a turn shows.
QImage sample()
{
    QImage image(64, 32, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, x < 32 ? qRgb(230, 20, 20) : qRgb(20, 20, 230));
    }
    return image;
}

bool near(QRgb got, QRgb want)
{
    // A channel may be off by up to 47. Red and blue differ by 210 in two channels, so swapped
    // halves still fail.
    constexpr int tolerance = 48;   // lossy formats blur the colours a little
    return std::abs(qRed(got) - qRed(want)) < tolerance && std::abs(qGreen(got) - qGreen(want)) < tolerance
        && std::abs(qBlue(got) - qBlue(want)) < tolerance;
}

const QRgb kRed = qRgb(230, 20, 20);
const QRgb kBlue = qRgb(20, 20, 230);

QString dir()
{
    return testsupport::scratchDir(QStringLiteral("images"));
}

// The format is passed on its own and the name plays no part in it, which lets a PNG be written
// under a .jpg name.
QString writeWithQt(const QString& name, const QByteArray& format,
                    QImageIOHandler::Transformations turn = QImageIOHandler::TransformationNone)
{
    const QString path = dir() + QLatin1Char('/') + name;
    QImageWriter writer(path, format);
    if (turn != QImageIOHandler::TransformationNone) {
        // A format that cannot store the turn gives an empty path; otherwise the file would come
        // out unturned and the fault would look like the loader's.
        if (!writer.supportsOption(QImageIOHandler::ImageTransformation))
            return {};
        writer.setTransformation(turn);
    }
    if (!writer.write(sample()))
        return {};
    return path;
}

// A JPEG carrying an EXIF orientation tag: an APP1 segment spliced in after
// the start-of-image marker of a plain JPEG.
QString writeJpegWithOrientation(const QString& name, quint16 orientation)
{
    const QString plain = writeWithQt(name + ".plain.jpg", "jpeg");
    QFile in(plain);
    if (plain.isEmpty() || !in.open(QIODevice::ReadOnly))
        return {};
    const QByteArray jpeg = in.readAll();

    // The sizes are spelled out because the bytes contain zeros, at which a QByteArray made from a
    // plain C string would end.
    QByteArray tiff("MM\x00\x2A\x00\x00\x00\x08", 8);   // big-endian header, IFD at offset 8
    tiff += QByteArray("\x00\x01", 2);                    // one entry
    tiff += QByteArray("\x01\x12\x00\x03\x00\x00\x00\x01", 8);   // Orientation, SHORT, count 1
    // A SHORT fills the first two bytes of the four-byte value field and the rest is padding: 6
    // becomes 00 06 00 00.
    tiff += char(orientation >> 8);
    tiff += char(orientation & 0xff);
    tiff += QByteArray("\x00\x00", 2);
    tiff += QByteArray("\x00\x00\x00\x00", 4);            // no next IFD
    const QByteArray payload = QByteArray("Exif\x00\x00", 6) + tiff;
    // The length counts its own two bytes but not the marker: 6 bytes of Exif header and 26 of
    // TIFF data make 32, so 34 is written, as 00 22.
    const int length = static_cast<int>(payload.size()) + 2;
    QByteArray segment("\xFF\xE1", 2);
    segment += char(length >> 8);
    segment += char(length & 0xff);
    segment += payload;

    const QString path = dir() + QLatin1Char('/') + name;
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return {};
    out.write(jpeg.left(2) + segment + jpeg.mid(2));
    return path;
}

// A HEIC file made with libheif's own HEVC encoder.
QString writeHeic(const QString& name, heif_orientation orientation = heif_orientation_normal)
{
    // Without an HEVC encoder in libheif the path stays empty and the HEIC rows of the table fail.
    if (!heif_have_encoder_for_format(heif_compression_HEVC))
        return {};
    const QImage rgb = sample().convertToFormat(QImage::Format_RGB888);
    heif_context* ctx = heif_context_alloc();
    // Null from the start, so the clean-up at the end can tell what was made, wherever the chain
    // of calls below stops.
    heif_encoder* encoder = nullptr;
    heif_image* image = nullptr;
    QString result;
    if (heif_context_get_encoder_for_format(ctx, heif_compression_HEVC, &encoder).code == heif_error_Ok
        && heif_image_create(rgb.width(), rgb.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image).code
               == heif_error_Ok
        && heif_image_add_plane(image, heif_channel_interleaved, rgb.width(), rgb.height(), 8).code == heif_error_Ok) {
        int stride = 0;
        uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
        // Row by row, because the plane's stride may be longer than the 64 * 3 = 192 bytes of a
        // row.
        for (int y = 0; y < rgb.height(); ++y)
            std::memcpy(plane + y * stride, rgb.constScanLine(y), static_cast<size_t>(rgb.width()) * 3);
        heif_encoder_set_lossy_quality(encoder, 90);
        heif_encoding_options* options = heif_encoding_options_alloc();
        options->image_orientation = orientation;
        const QByteArray path = QFile::encodeName(dir() + QLatin1Char('/') + name);
        if (heif_context_encode_image(ctx, image, encoder, options, nullptr).code == heif_error_Ok
            && heif_context_write_to_file(ctx, path.constData()).code == heif_error_Ok)
            result = QFile::decodeName(path);
        heif_encoding_options_free(options);
    }
    if (image)
        heif_image_release(image);
    if (encoder)
        heif_encoder_release(encoder);
    heif_context_free(ctx);
    return result;
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // On failure QVERIFY marks the test as failed and returns from this helper alone; the caller
    // goes on.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

class TestImageLoader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void loadsFormats_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("turned");   // 90 degrees clockwise
        QTest::newRow("png") << writeWithQt("a.png", "png") << false;
        QTest::newRow("jpeg") << writeWithQt("a.jpg", "jpeg") << false;
        QTest::newRow("tiff") << writeWithQt("a.tiff", "tiff") << false;
        QTest::newRow("webp") << writeWithQt("a.webp", "webp") << false;
        QTest::newRow("bmp") << writeWithQt("a.bmp", "bmp") << false;
        QTest::newRow("heic") << writeHeic("a.heic") << false;
        // Content and extension disagree, so a loader that went by the name alone would fail.
        QTest::newRow("png named like a jpeg") << writeWithQt("really-png.jpg", "png") << false;
        QTest::newRow("heic named like a png") << writeHeic("really-heic.png") << false;
        QTest::newRow("jpeg with EXIF orientation 6") << writeJpegWithOrientation("exif6.jpg", 6) << true;
        QTest::newRow("tiff with orientation tag")
            << writeWithQt("turned.tiff", "tiff", QImageIOHandler::TransformationRotate90) << true;
        QTest::newRow("heic with rotation box") << writeHeic("turned.heic", heif_orientation_rotate_90_cw) << true;
    }
    void loadsFormats()
    {
        QFETCH(QString, path);
        QFETCH(bool, turned);
        QVERIFY2(!path.isEmpty(), "could not write the sample");
        const QImage image = ImageLoader::load(QUrl::fromLocalFile(path));
        QVERIFY(!image.isNull());
        if (!turned) {
            QCOMPARE(image.size(), QSize(64, 32));
            // Read in the middle of the half, well away from the edge at x = 32 where lossy
            // formats mix the colours.
            QVERIFY(near(image.pixel(8, 16), kRed));
            QVERIFY(near(image.pixel(56, 16), kBlue));
        } else {
            // The left (red) half ends up on top.
            QCOMPARE(image.size(), QSize(32, 64));
            // A clockwise turn takes (x, y) to (31 - y, x): (8, 16) lands on (15, 8), right beside
            // this point.
            QVERIFY(near(image.pixel(16, 8), kRed));
            QVERIFY(near(image.pixel(16, 56), kBlue));
        }
    }

    void undecodableFilesGiveNull_data()
    {
        QTest::addColumn<QString>("path");
        const QString d = dir();
        writeBytes(d + "/garbage.png", QByteArray(4096, '\x5a'));
        writeBytes(d + "/empty.jpg", {});
        const QString png = writeWithQt("whole.png", "png");
        QFile whole(png);
        QVERIFY(whole.open(QIODevice::ReadOnly));
        // A PNG's signature and header chunk take 33 bytes, so 40 bytes stop inside the head of
        // the next chunk, before any pixels.
        writeBytes(d + "/header-only.png", whole.read(40));
        // A HEIF file type box followed by nothing that decodes.
        writeBytes(d + "/broken.heic",
                   QByteArray("\x00\x00\x00\x18" "ftypheic\x00\x00\x00\x00" "mif1heic", 24) + QByteArray(512, '\x01'));
        QVERIFY(::mkdir(QFile::encodeName(d + "/folder.png").constData(), 0755) == 0);
        // Opening a FIFO for reading waits for a writer, and none comes here: a loader that simply
        // opened the path would hang.
        QVERIFY(::mkfifo(QFile::encodeName(d + "/pipe.png").constData(), 0644) == 0);
        QTest::newRow("random bytes") << d + "/garbage.png";
        QTest::newRow("empty file") << d + "/empty.jpg";
        QTest::newRow("cut after the header") << d + "/header-only.png";
        QTest::newRow("broken heic") << d + "/broken.heic";
        QTest::newRow("missing file") << d + "/missing.png";
        QTest::newRow("a folder") << d + "/folder.png";
        QTest::newRow("a FIFO, which must not block") << d + "/pipe.png";
    }
    void undecodableFilesGiveNull()
    {
        QFETCH(QString, path);
        QVERIFY(ImageLoader::load(QUrl::fromLocalFile(path)).isNull());
    }

    void loadsANameThatIsNotText()
    {
        const QString png = writeWithQt("plain.png", "png");
        // The bytes 0xFF and 0xFE cannot occur in UTF-8, so the name is kept as raw bytes: a trip
        // through QString could alter it. That is also why the POSIX rename is used and the URL
        // comes from NativePath.
        const QByteArray odd = QFile::encodeName(dir()) + "/\xff\xfe pic \n.png";
        QVERIFY(::rename(QFile::encodeName(png).constData(), odd.constData()) == 0);
        const QImage image = ImageLoader::load(NativePath::toUrl(odd));
        QCOMPARE(image.size(), QSize(64, 32));
    }
};

TAVREL_TEST_MAIN(TestImageLoader, QCoreApplication)
#include "tst_ImageLoader.moc"
