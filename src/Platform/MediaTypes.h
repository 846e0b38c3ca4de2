#pragma once

#include <QString>
#include <QUrl>

// What kind of content a file name's extension stands for, by the shared MIME
// database and the name alone (the file is never opened). A type conforms when
// it, or one of the types it derives from, is video/* (movie) or image/*.
namespace MediaTypes {

// The MIME type name declared for an extension ("mkv" -> "video/x-matroska"),
// or empty when none is declared.
QString typeForExtension(const QString& extension);

bool extensionConformsToMovie(const QString& extension);
bool extensionConformsToImage(const QString& extension);

// The same tests for the extension of a file name or path.
bool conformsToMovie(const QString& fileName);
bool conformsToImage(const QString& fileName);

// The same tests for the last path component of a URL.
bool conformsToMovie(const QUrl& url);
bool conformsToImage(const QUrl& url);

} // namespace MediaTypes
