/*
 * Decides whether a name stands for a movie or an image by narrowing it step by step: a URL is cut
 * to its last component, a name to its extension, and the extension is looked up in the MIME
 * database.
 */
#include "Platform/MediaTypes.h"

#include <algorithm>

#include <QMimeDatabase>
#include <QMimeType>

#include "Platform/NativePath.h"

namespace MediaTypes {

namespace {

QMimeType mimeForExtension(const QString& extension)
{
    if (extension.isEmpty())
        return {};
    // A made-up base name asks for the extension's type only, so that no
    // whole-name pattern (a "Makefile", a "README") can answer instead.
    static const QMimeDatabase db;
    const QMimeType type = db.mimeTypeForFile(QStringLiteral("x.") + extension, QMimeDatabase::MatchExtension);
    // The database answers an unknown extension with its default type, application/octet-stream;
    // that counts as no type here.
    if (!type.isValid() || type.isDefault())
        return {};
    return type;
}

bool conformsToFamily(const QString& extension, QLatin1StringView family)
{
    const QMimeType type = mimeForExtension(extension);
    if (!type.isValid())
        return false;
    if (type.name().startsWith(family))
        return true;
    // The type's own name did not match, so the types it derives from, directly or further up, get
    // a say.
    const QStringList ancestors = type.allAncestors();
    return std::any_of(ancestors.begin(), ancestors.end(),
                       [&](const QString& name) { return name.startsWith(family); });
}

QString extensionOf(const QString& fileName)
{
    // Folders go first because their dots would count: "a.mkv/readme" would otherwise yield
    // "mkv/readme" instead of no extension.
    const qsizetype slash = fileName.lastIndexOf(QLatin1Char('/'));
    return NativePath::pathExtension(slash < 0 ? fileName : fileName.mid(slash + 1));
}

} // namespace

QString typeForExtension(const QString& extension)
{
    const QMimeType type = mimeForExtension(extension);
    return type.isValid() ? type.name() : QString();
}

bool extensionConformsToMovie(const QString& extension)
{
    return conformsToFamily(extension, QLatin1StringView("video/"));
}

bool extensionConformsToImage(const QString& extension)
{
    return conformsToFamily(extension, QLatin1StringView("image/"));
}

bool conformsToMovie(const QString& fileName)
{
    return extensionConformsToMovie(extensionOf(fileName));
}

bool conformsToImage(const QString& fileName)
{
    return extensionConformsToImage(extensionOf(fileName));
}

bool conformsToMovie(const QUrl& url)
{
    return conformsToMovie(NativePath::lastPathComponent(url));
}

bool conformsToImage(const QUrl& url)
{
    return conformsToImage(NativePath::lastPathComponent(url));
}

} // namespace MediaTypes
