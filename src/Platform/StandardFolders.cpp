#include "Platform/StandardFolders.h"

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include "Platform/FileSystem.h"

namespace StandardFolders {

std::optional<QString> pictures()
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

namespace {

// A folder, not a link to one, owned by this user and closed to everyone else.
bool isPrivateFolder(const QString& path)
{
    if (path.isEmpty() || QDir::isRelativePath(path))
        return false;
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 07777) == 0700;
}

} // namespace

std::optional<QString> runtime()
{
    // A relative or foreign $XDG_RUNTIME_DIR is ignored, as the XDG rules ask.
    // Qt would make a relative one below the working folder, so it is not
    // asked about one.
    const QByteArray named = qgetenv("XDG_RUNTIME_DIR");
    if (named.isEmpty() || named.startsWith('/')) {
        const QString desktop = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        if (isPrivateFolder(desktop))
            return desktop;
    }
    // mkdir makes the folder with its mode at once or fails when the name is
    // taken; whoever took it, the check below decides whether it can be used.
    const QString own = QDir(QDir::tempPath()).filePath(QStringLiteral("tavrelplayer-%1").arg(::geteuid()));
    ::mkdir(QFile::encodeName(own).constData(), 0700);
    if (isPrivateFolder(own))
        return own;
    return std::nullopt;
}

QString privateTemporary()
{
    const auto base = runtime();
    if (!base)
        throw FileError(QStringLiteral("runtimeLocation"), QString(), ENOENT);
    const QString folder = QDir(*base).filePath(QStringLiteral("TavrelPlayer"));
    FileSystem::createDirectories(folder, 0700);
    return folder;
}

} // namespace StandardFolders
