#pragma once

#include <QByteArray>
#include <QImage>
#include <QUrl>

// Decodes a still image file into a QImage with its orientation applied.
// Qt's readers cover PNG, JPEG, GIF, BMP, SVG, TIFF, WebP and the rest of the
// installed image plugins; HEIF/HEIC/AVIF go through libheif. The format is
// told by the contents, not the name. A file that is missing, is not a regular
// file, or that no reader can decode gives a null image; the caller reports it.
namespace ImageLoader {

QImage load(const QUrl& url);
QImage loadPath(const QByteArray& nativePath);

// The libheif branch on its own, for bytes already in memory.
QImage decodeHeif(const QByteArray& data);

} // namespace ImageLoader
