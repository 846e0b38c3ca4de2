#pragma once

#include <optional>

#include <QByteArray>
#include <QImage>
#include <QString>

// The small JPEG picture a bookmark shows: the frame scaled down to at most
// 160 pixels wide (never enlarged), its aspect kept, at quality 0.5.
// Safe to run on any thread.
namespace BookmarkThumbnail {

inline constexpr int kMaxWidth = 160;
inline constexpr int kJpegQuality = 50;

// The thumbnail of a frame, or none when it cannot be made.
std::optional<QByteArray> encode(const QImage& frame);

// Reads the frame saved at the path, makes its thumbnail and deletes the
// file, whatever the outcome.
std::optional<QByteArray> encodeFile(const QString& path);

} // namespace BookmarkThumbnail
