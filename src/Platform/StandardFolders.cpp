#include "Platform/StandardFolders.h"

#include <cerrno>

#include <QDir>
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

QString privateTemporary()
{
    // Qt hands out the runtime folder only when it is the user's own and 0700,
    // so a folder made inside it stays private even if its mode were wider.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        throw FileError(QStringLiteral("runtimeLocation"), QString(), ENOENT);
    const QString folder = QDir(runtime).filePath(QStringLiteral("TavrelPlayer"));
    FileSystem::createDirectories(folder, 0700);
    return folder;
}

} // namespace StandardFolders
