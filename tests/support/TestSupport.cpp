/*
 * Supplies tests with files to work on, a wait that keeps Qt events moving, and a record of log
 * lines. Generated files and copies go below TAVREL_TEST_ROOT, or the system's temporary folder
 * when that is unset. Captured lines sit in one process-wide vector behind a mutex, so LogCapture
 * objects alive together share them, and the end of one removes the sink for both.
 */
#include "support/TestSupport.h"

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <mutex>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include "Platform/Log.h"

namespace testsupport {

namespace {
std::mutex g_mutex;
std::vector<std::string> g_lines;
} // namespace

QString fixture(const QString& name)
{
    return QDir(QStringLiteral(TAVREL_FIXTURES_DIR)).absoluteFilePath(name);
}

QString scratchDir(const QString& name)
{
    const QString root = qEnvironmentVariable("TAVREL_TEST_ROOT", QDir::tempPath());
    QDir dir(root);
    dir.mkpath(name);
    return dir.absoluteFilePath(name);
}

QString largeSubtitle(int cues)
{
    const QString path = QDir(scratchDir(QStringLiteral("large-subtitle"))).filePath("large.srt");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    QByteArray text;
    text.reserve(cues * 64);
    for (int i = 0; i < cues; ++i) {
        const int ms = i * 10;
        // Cue 123 starts at 1230 ms and gets number 124 and the span 00:00:01,230 -->
        // 00:00:01,239, one millisecond before the next cue.
        const auto stamp = [](int t) {
            return QString::asprintf("%02d:%02d:%02d,%03d", t / 3600000, t / 60000 % 60, t / 1000 % 60, t % 1000).toLatin1();
        };
        text += QByteArray::number(i + 1) + '\n' + stamp(ms) + " --> " + stamp(ms + 9) + "\nline " +
                QByteArray::number(i) + " of the cues\n\n";
    }
    file.write(text);
    return path;
}

QByteArray copyOfFixture(const QString& fixtureName, const QByteArray& name)
{
    // The name is joined as raw bytes, since a trip through QString could alter bytes that are not
    // valid UTF-8.
    const QByteArray path = QFile::encodeName(scratchDir(QStringLiteral("named copies"))) + '/' + name;
    std::filesystem::copy_file(QFile::encodeName(fixture(fixtureName)).toStdString(), path.toStdString(),
                               std::filesystem::copy_options::overwrite_existing);
    return path;
}

bool waitUntil(const std::function<bool()>& predicate, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!predicate()) {
        // Tested after the predicate, so a zero timeout still checks once and the last round of
        // events still counts.
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

LogCapture::LogCapture()
{
    clear();
    Log::setSink([](const std::string& line) {
        std::lock_guard lock(g_mutex);
        g_lines.push_back(line);
    });
}

LogCapture::~LogCapture()
{
    Log::setSink(nullptr);
}

std::vector<std::string> LogCapture::lines() const
{
    std::lock_guard lock(g_mutex);
    return g_lines;
}

bool LogCapture::contains(const std::string& line) const
{
    // Searches a copy for a whole-line match; lines() takes the lock, which must not be held here
    // already.
    const auto all = lines();
    return std::find(all.begin(), all.end(), line) != all.end();
}

void LogCapture::clear()
{
    std::lock_guard lock(g_mutex);
    g_lines.clear();
}

void initTestProcess()
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::setlocale(LC_NUMERIC, "C");
}

} // namespace testsupport
