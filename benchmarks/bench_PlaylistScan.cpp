// Times the playlist's folder scan over a generated tree: nested folders of
// video files with hidden files, other files and a symbolic-link loop in each.
// Usage: bench_PlaylistScan [files=10000] [runs=5]

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <numeric>
#include <random>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Features/Playlist/PlaylistManager.h"
#include "Platform/CFormat.h"
#include "Platform/NativePath.h"

namespace {

bool touch(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool makeTree(const QByteArray& root, int files)
{
    constexpr int perFolder = 100;
    std::vector<int> numbers(static_cast<size_t>(files));
    std::iota(numbers.begin(), numbers.end(), 0);
    std::shuffle(numbers.begin(), numbers.end(), std::mt19937(1));
    QByteArray folder;
    for (int done = 0, d = 0; done < files; ++d) {
        folder = (d % 10 == 0 ? root : folder) + "/dir" + QByteArray::number(d);
        if (::mkdir(folder.constData(), 0755) != 0 || ::symlink(root.constData(), (folder + "/loop").constData()) != 0)
            return false;
        touch(folder + "/.hidden.mkv");
        touch(folder + "/readme.txt");
        for (int i = 0; i < perFolder && done < files; ++i, ++done) {
            const int n = numbers[static_cast<size_t>(done)];
            if (!touch(folder + (n % 2 ? "/Episode " : "/episode ") + QByteArray::number(n) + ".mkv"))
                return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const int files = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;

    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::puts("cannot make a temporary folder");
        return 1;
    }
    const QByteArray root = QFile::encodeName(dir.path());
    QElapsedTimer timer;
    timer.start();
    if (!makeTree(root, files)) {
        std::puts("cannot build the tree");
        return 1;
    }
    std::puts(cformat("tree of %d files built in %.1f ms", files, timer.nsecsElapsed() / 1e6).c_str());

    std::vector<double> times;
    int found = 0;
    for (int run = 0; run < runs; ++run) {
        PlaylistManager playlist;
        timer.restart();
        playlist.addFolder(NativePath::toUrl(root));
        times.push_back(timer.nsecsElapsed() / 1e6);
        found = playlist.count();
    }
    std::sort(times.begin(), times.end());
    std::puts(cformat("scan of %d files: min %.1f ms, median %.1f ms, max %.1f ms over %d runs", found, times.front(),
                      times[times.size() / 2], times.back(), runs)
                  .c_str());
    return found == files ? 0 : 1;
}
