#pragma once

#include <optional>

#include <QDateTime>
#include <QString>
#include <QUrl>
#include <QUuid>

// The encodings every table shares: points in time as seconds since
// 2001-01-01 00:00:00 UTC, ids as upper-case 36-character UUID text, video
// URLs as their percent-escaped absolute string.
namespace DatabaseEncoding {

// Seconds between 1970-01-01 and 2001-01-01.
inline constexpr double kReferenceDateOffset = 978307200.0;

// The current time in seconds since 2001-01-01 00:00:00 UTC, with fractions.
double now();
QDateTime toDateTime(double referenceSeconds);
double fromDateTime(const QDateTime& dateTime);

QString uuidString(const QUuid& id);
// The canonical 8-4-4-4-12 hexadecimal form, either case; nothing else.
std::optional<QUuid> parseUuid(const QString& text);

QString urlString(const QUrl& url);
// A non-empty text that reads as a valid URL.
std::optional<QUrl> parseUrl(const QString& text);

} // namespace DatabaseEncoding
