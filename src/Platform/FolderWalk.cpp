#include "Platform/FolderWalk.h"

#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FolderWalk {

namespace {

enum class Kind { Folder, File, Other };

// Classifies an entry without following it when it is a link to a folder.
Kind kindOf(int dirFd, const dirent* entry)
{
    switch (entry->d_type) {
    case DT_DIR:
        return Kind::Folder;
    case DT_REG:
        return Kind::File;
    case DT_LNK:
        break;
    case DT_UNKNOWN: {
        struct stat st {};
        if (fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            return Kind::Other;
        if (S_ISDIR(st.st_mode))
            return Kind::Folder;
        if (S_ISREG(st.st_mode))
            return Kind::File;
        if (!S_ISLNK(st.st_mode))
            return Kind::Other;
        break;
    }
    default:
        return Kind::Other;
    }
    // A link counts as a file when its target is one; a link to a folder is
    // not entered.
    struct stat target {};
    if (fstatat(dirFd, entry->d_name, &target, 0) == 0 && S_ISREG(target.st_mode))
        return Kind::File;
    return Kind::Other;
}

QByteArray joined(const QByteArray& folder, const char* name)
{
    QByteArray path = folder;
    if (!path.endsWith('/'))
        path += '/';
    path += name;
    return path;
}

} // namespace

bool files(const QByteArray& root, const Visitor& visit)
{
    // An explicit stack of folders still to read keeps deep trees off the
    // call stack and holds one descriptor open at a time.
    std::vector<QByteArray> pending{root};
    bool first = true;
    while (!pending.empty()) {
        const QByteArray folder = std::move(pending.back());
        pending.pop_back();

        // Below the root, O_NOFOLLOW refuses a folder that was swapped for a
        // link after it was listed.
        const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (first ? 0 : O_NOFOLLOW);
        const int fd = ::open(folder.constData(), flags);
        if (fd < 0) {
            if (first)
                return false;
            continue;
        }
        first = false;
        DIR* dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            continue;
        }

        std::vector<QByteArray> subfolders;
        while (const dirent* entry = ::readdir(dir)) {
            if (entry->d_name[0] == '.')
                continue;   // hidden, and "." and ".."
            switch (kindOf(fd, entry)) {
            case Kind::Folder:
                subfolders.push_back(joined(folder, entry->d_name));
                break;
            case Kind::File:
                visit(joined(folder, entry->d_name), QString::fromUtf8(entry->d_name));
                break;
            case Kind::Other:
                break;
            }
        }
        ::closedir(dir);

        // Reversed so that folders are read in the order they were listed.
        pending.insert(pending.end(), std::make_move_iterator(subfolders.rbegin()),
                       std::make_move_iterator(subfolders.rend()));
    }
    return true;
}

} // namespace FolderWalk
