#pragma once

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QString>

namespace testsupport {

// From its making to its end, the files of one folder take no more bytes,
// while the program keeps them open:
// - readOnlyFiles: the folder and the files in it become immutable, which
//   refuses writes through descriptors opened before (root, or a process with
//   the right to set the attribute; file modes do not bind root);
// - fullDisk: no regular file of this process may grow, as on a full disk.
class WritesRefused
{
public:
    enum class Way { readOnlyFiles, fullDisk };

    WritesRefused(Way way, const QString& folder) : m_way(way)
    {
        if (way == Way::fullDisk) {
            m_previousSignal = std::signal(SIGXFSZ, SIG_IGN);
            if (::getrlimit(RLIMIT_FSIZE, &m_savedLimit) != 0)
                return;
            rlimit none = m_savedLimit;
            none.rlim_cur = 0;
            m_active = ::setrlimit(RLIMIT_FSIZE, &none) == 0;
            return;
        }
        // Memory-mapped files (SQLite's -shm) stay as they are: a store into a
        // mapped page of an immutable file faults.
        QStringList paths{folder};
        for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            if (!name.endsWith(QLatin1String("-shm")))
                paths << QDir(folder).filePath(name);
        }
        // The files first: once the folder is immutable its entries still can be.
        std::reverse(paths.begin(), paths.end());
        for (const QString& path : paths) {
            if (!setImmutable(path, true))
                return;
            m_immutable.push_back(path);
        }
        m_active = true;
    }

    ~WritesRefused()
    {
        if (m_way == Way::fullDisk) {
            if (m_active)
                ::setrlimit(RLIMIT_FSIZE, &m_savedLimit);
            std::signal(SIGXFSZ, m_previousSignal);
            return;
        }
        for (auto it = m_immutable.rbegin(); it != m_immutable.rend(); ++it)
            setImmutable(*it, false);
    }

    WritesRefused(const WritesRefused&) = delete;
    WritesRefused& operator=(const WritesRefused&) = delete;

    bool active() const { return m_active; }

private:
    static bool setImmutable(const QString& path, bool on)
    {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }

    Way m_way;
    bool m_active = false;
    std::vector<QString> m_immutable;
    rlimit m_savedLimit{};
    void (*m_previousSignal)(int) = SIG_DFL;
};

} // namespace testsupport
