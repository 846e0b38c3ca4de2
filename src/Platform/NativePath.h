#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

// File names on Linux are bytes, not text. Qt decodes them as UTF-8 and
// replaces what does not decode, so QString paths cannot name every file.
// These helpers keep the exact bytes of a local path inside a file URL
// (percent-encoded) and get them back out.
namespace NativePath {

// A file URL for the path's bytes. For a path that is valid UTF-8 this equals
// QUrl::fromLocalFile() of the decoded path.
QUrl toUrl(const QByteArray& path);

// The bytes of a local file URL's path; empty for a URL that is not local.
QByteArray fromUrl(const QUrl& url);

// The working folder of the process.
QByteArray currentDirectory();

// The path made absolute against the absolute folder `base` when it is
// relative, with "." and ".." components, repeated and trailing slashes
// taken out. Only '/' and dots are looked at: the names' bytes stay as they are.
QByteArray absolutePath(const QByteArray& path, const QByteArray& base);

// The last path component of a URL as text (undecodable bytes show as U+FFFD),
// ignoring trailing slashes.
QString lastPathComponent(const QUrl& url);

// The text after the last dot of a file name, empty when there is none.
QString pathExtension(const QString& fileName);

// The file name without its extension and that extension's dot; a name
// without extension stays whole.
QString deletingPathExtension(const QString& fileName);

} // namespace NativePath
