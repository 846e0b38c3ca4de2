#include "Platform/NativePath.h"

#include <cerrno>
#include <vector>

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QList>

namespace NativePath {

QUrl toUrl(const QByteArray& path)
{
    const QString decoded = QString::fromUtf8(path);
    if (decoded.toUtf8() == path)
        return QUrl::fromLocalFile(decoded);

    // Percent-encode everything but the separators; QUrl keeps escapes of
    // bytes that are not UTF-8 as they are, so the bytes survive.
    QUrl url;
    url.setScheme(QStringLiteral("file"));
    url.setPath(QString::fromLatin1(path.toPercentEncoding("/")), QUrl::StrictMode);
    return url;
}

QByteArray fromUrl(const QUrl& url)
{
    if (!url.isLocalFile())
        return {};
    // A local URL with a host names a share; keep Qt's own reading for it.
    if (!url.host().isEmpty())
        return QFile::encodeName(url.toLocalFile());
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
}

QByteArray currentDirectory()
{
    std::vector<char> buffer(4096);
    while (!::getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE)
            return QFile::encodeName(QDir::currentPath());
        buffer.resize(buffer.size() * 2);
    }
    return QByteArray(buffer.data());
}

QByteArray absolutePath(const QByteArray& path, const QByteArray& base)
{
    const QByteArray joined = path.startsWith('/') ? path : base + '/' + path;
    QList<QByteArray> parts;
    for (const QByteArray& part : joined.split('/')) {
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..") {
            // ".." of the root is the root.
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        parts.append(part);
    }
    return '/' + parts.join('/');
}

QString lastPathComponent(const QUrl& url)
{
    QString path = url.path(QUrl::FullyDecoded);
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

QString pathExtension(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : fileName.mid(dot + 1);
}

QString deletingPathExtension(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // A name that is all extension (".mp4") or ends in a bare dot keeps its text.
    if (dot <= 0 || dot == fileName.size() - 1)
        return fileName;
    return fileName.left(dot);
}

} // namespace NativePath
