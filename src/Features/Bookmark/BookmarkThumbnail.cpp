/*
 * Scales a captured frame down to thumbnail width and returns it as JPEG bytes, either from an
 * image in memory or from a file that is deleted once read.
 */
#include "Features/Bookmark/BookmarkThumbnail.h"

#include <algorithm>

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>

#include "Platform/CFormat.h"

namespace BookmarkThumbnail {

std::optional<QByteArray> encode(const QImage& frame)
{
    if (frame.isNull() || frame.width() <= 0 || frame.height() <= 0)
        return std::nullopt;
    const double w = frame.width();
    const double h = frame.height();
    // Narrower frames keep their size. A frame one pixel high and wider than kMaxWidth gets a
    // target height below 1, which truncates to 0 and yields no thumbnail.
    const double targetWidth = std::min(w, double(kMaxWidth));
    const double targetHeight = targetWidth * h / w;
    const int width = truncateToInt<int>(targetWidth);
    const int height = truncateToInt<int>(targetHeight);
    if (width <= 0 || height <= 0)
        return std::nullopt;

    const QImage scaled = frame.convertToFormat(QImage::Format_RGB32)
                              .scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (scaled.isNull())
        return std::nullopt;

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(kJpegQuality);
    if (!writer.write(scaled))
        return std::nullopt;
    return bytes;
}

std::optional<QByteArray> encodeFile(const QString& path)
{
    QImage frame;
    {
        // The inner scope destroys the reader, closing its file before the removal; Windows
        // refuses to delete an open one.
        QImageReader reader(path);
        frame = reader.read();
    }
    // A failed removal leaves nothing to do: the folder is private and the
    // next capture uses a new name.
    QFile::remove(path);
    // A failed read leaves a null image, which encode() turns into an empty result.
    return encode(frame);
}

} // namespace BookmarkThumbnail
