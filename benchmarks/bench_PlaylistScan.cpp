// Times the playlist's folder scan over a generated tree: nested folders of
// video files with hidden files, other files and a symbolic-link loop in each.
// The first scan of a process, which is what a user gets, pays for what the
// scan sets up once (type tables, collation); it is timed in fresh processes
// (this program run again with --first-scan), next to later scans in this one,
// the two alternating. The file system's own cache is warm for both: the tree
// was just written.
// Usage: bench_PlaylistScan [files=10000] [runs=5]

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <numeric>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Features/Playlist/PlaylistManager.h"
#include "Platform/CFormat.h"
#include "Platform/NativePath.h"
#include "PrivateFolders.h"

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

constexpr const char* kFirstScanOption = "--first-scan";

struct Scan
{
    double ms = -1;
    int found = 0;
};

// Times making a playlist and adding the folder to it.
Scan scan(const QByteArray& root)
{
    QElapsedTimer timer;
    timer.start();
    PlaylistManager playlist;
    playlist.addFolder(NativePath::toUrl(root));
    return {timer.nsecsElapsed() / 1e6, playlist.count()};
}

// The child's part: one scan, printed as "ms found".
int firstScan(const QByteArray& root)
{
    const Scan s = scan(root);
    std::puts(cformat("%.3f %d", s.ms, s.found).c_str());
    return 0;
}

Scan firstScanInFreshProcess(const QByteArray& root)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QLatin1String(kFirstScanOption), QFile::decodeName(root)});
    if (!child.waitForFinished(120000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return {};
    const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
    if (fields.size() != 2)
        return {};
    return {fields[0].toDouble(), fields[1].toInt()};
}

std::string summary(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return cformat("min %.1f ms, median %.1f ms, max %.1f ms", times.front(), times[times.size() / 2], times.back());
}

double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string_view(argv[1]) == kFirstScanOption) {
        QCoreApplication app(argc, argv);
        std::setlocale(LC_NUMERIC, "C");
        return firstScan(QByteArray(argv[2]));
    }
    PrivateFolders folders;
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

    // This process's own first scan is neither kind: it is not timed.
    bool allFound = scan(root).found == files;
    std::vector<double> first, later;
    for (int run = 0; run < runs; ++run) {
        const Scan cold = firstScanInFreshProcess(root);
        const Scan warm = scan(root);
        if (cold.ms < 0) {
            std::puts("the scan in a fresh process failed");
            return 1;
        }
        first.push_back(cold.ms);
        later.push_back(warm.ms);
        allFound = allFound && cold.found == files && warm.found == files;
    }
    std::puts(cformat("scan of %d files, %d runs of each", files, runs).c_str());
    std::puts(cformat("  first scan in a fresh process: %s", summary(first).c_str()).c_str());
    std::puts(cformat("  later scan in the same process: %s", summary(later).c_str()).c_str());
    std::puts(cformat("  first / later: %.2f", median(first) / std::max(1e-9, median(later))).c_str());
    if (!allFound)
        std::puts("  a scan did not find every file");
    return allFound ? 0 : 1;
}
