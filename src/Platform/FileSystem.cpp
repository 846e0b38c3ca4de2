/*
 * Wraps the POSIX calls for checking paths, creating folders and restricting files. The queries
 * answer false on any failure, while the functions that change something throw a FileError
 * carrying the errno, whose message is built once at construction so that what() can return it
 * without allocating.
 */
#include "Platform/FileSystem.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include <sys/stat.h>
#include <sys/types.h>

#include <QDir>
#include <QFileInfo>
#include <QStringList>

// The message is built from the other members, so m_what must stay declared after them: members
// are initialised in declaration order.
FileError::FileError(QString operation, QString path, int code)
    : m_operation(std::move(operation)), m_path(std::move(path)), m_code(code),
      m_what(printed().toStdString())
{
}

QString FileError::printed() const
{
    QString escaped = m_path;
    // Backslashes go first; in the other order, the ones added before quotes would be doubled too.
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QStringLiteral("%1(\"%2\"): %3 (errno %4)")
        .arg(m_operation, escaped, QString::fromLocal8Bit(std::strerror(m_code)))
        .arg(m_code);
}

namespace FileSystem {

bool exists(const QString& path)
{
    return exists(QFile::encodeName(path));
}

bool exists(const QByteArray& nativePath)
{
    // stat follows links, so a dangling link counts as missing.
    struct stat st;
    return ::stat(nativePath.constData(), &st) == 0;
}

void createDirectories(const QString& path, unsigned mode)
{
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    // Walk down from the root, creating each missing component in turn, so that
    // every folder made here gets the mode (mkpath would use 0777).
    QStringList parts = clean.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString current;
    for (const QString& part : parts) {
        current += QLatin1Char('/') + part;
        const QByteArray native = QFile::encodeName(current);
        if (::mkdir(native.constData(), static_cast<mode_t>(mode)) == 0)
            continue;
        // Saved before the stat below can overwrite errno.
        const int err = errno;
        // Trying mkdir first and accepting an existing folder also covers another process creating
        // it meanwhile. For /a/b with /a present, the first step lands here and the second creates
        // b.
        if (err == EEXIST) {
            struct stat st;
            if (::stat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode))
                continue;
            throw FileError(QStringLiteral("createDirectory"), clean, ENOTDIR);
        }
        // Parents created before the failure stay in place.
        throw FileError(QStringLiteral("createDirectory"), clean, err);
    }
}

void makePrivateFile(const QByteArray& nativePath, Creation creation)
{
    // With O_NOFOLLOW, a link as the last component makes open fail, and that is thrown as a
    // FileError.
    const int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | (creation == Creation::createIfMissing ? O_CREAT : 0);
    const int fd = ::open(nativePath.constData(), flags, 0600);
    if (fd < 0 && errno == ENOENT && creation == Creation::onlyIfPresent)
        return;
    if (fd < 0)
        throw FileError(QStringLiteral("open"), QFile::decodeName(nativePath), errno);
    // The mode given to open applies only to a file it creates, so an existing one is narrowed
    // here, through the descriptor, which stays on the opened file even if the path is renamed.
    const int rc = ::fchmod(fd, 0600);
    // Kept because close may change errno.
    const int err = errno;
    ::close(fd);
    if (rc != 0)
        throw FileError(QStringLiteral("chmod"), QFile::decodeName(nativePath), err);
}

bool isDirectory(const QByteArray& nativePath)
{
    struct stat st {};
    return ::stat(nativePath.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace FileSystem
