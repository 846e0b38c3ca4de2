/*
 * Runs a program with fork and execve and follows it through waitpid. isRunning() is where a
 * child's end is noticed: it reaps the child and sets m_ended, and the exit queries report nothing
 * before that. Once m_ended is set the pid is no longer signalled or looked up, because the system
 * may give it to another process.
 */
#include "support/ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include "support/TestSupport.h"

extern char** environ;

namespace testsupport {

ChildProcess::~ChildProcess()
{
    // SIGKILL cannot be caught, so the blocking wait ends, and it leaves no zombie behind.
    if (isRunning()) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, &m_status, 0);
    }
}

bool ChildProcess::start(const QByteArray& program, const QList<QByteArray>& arguments,
                         const QByteArray& workingDirectory)
{
    static int counter = 0;
    m_outputPath = QFile::encodeName(scratchDir(QStringLiteral("children"))) + "/child-"
                   + QByteArray::number(::getpid()) + '-' + QByteArray::number(++counter) + ".out";
    // The descriptor itself closes on exec, while the copies dup2 makes do not inherit that flag
    // and stay open in the child.
    const int out = ::open(m_outputPath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0)
        return false;

    std::vector<char*> argv;
    // Owns the bytes argv points into, so it must not change before execve.
    QList<QByteArray> owned{program};
    owned.append(arguments);
    for (QByteArray& arg : owned)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    // Only async-signal-safe calls between fork and exec.
    const pid_t pid = ::fork();
    // A failed chdir or execve shows only as exit code 126 or 127; start() has returned true by
    // then. execve does not search PATH.
    if (pid == 0) {
        if (!workingDirectory.isEmpty() && ::chdir(workingDirectory.constData()) != 0)
            ::_exit(126);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(out, STDERR_FILENO);
        ::execve(argv[0], argv.data(), environ);
        ::_exit(127);
    }
    ::close(out);
    if (pid < 0)
        return false;
    m_pid = pid;
    m_ended = false;
    return true;
}

bool ChildProcess::isRunning()
{
    if (m_pid <= 0 || m_ended)
        return false;
    // WNOHANG returns 0 while the child runs. ECHILD means there is no such child left to wait
    // for, which counts as ended.
    const pid_t reaped = ::waitpid(m_pid, &m_status, WNOHANG);
    if (reaped == m_pid || (reaped < 0 && errno == ECHILD))
        m_ended = true;
    return !m_ended;
}

bool ChildProcess::waitForExit(int timeoutMs)
{
    return waitUntil([this] { return !isRunning(); }, timeoutMs);
}

void ChildProcess::sendSignal(int signal) const
{
    if (m_pid > 0 && !m_ended)
        ::kill(m_pid, signal);
}

bool ChildProcess::exitedNormally() const
{
    return m_ended && WIFEXITED(m_status);
}

int ChildProcess::exitCode() const
{
    return exitedNormally() ? WEXITSTATUS(m_status) : -1;
}

int ChildProcess::terminatingSignal() const
{
    return m_ended && WIFSIGNALED(m_status) ? WTERMSIG(m_status) : 0;
}

QByteArray ChildProcess::output() const
{
    QFile file(QFile::decodeName(m_outputPath));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QList<QByteArray> ChildProcess::openFiles() const
{
    QList<QByteArray> files;
    if (m_pid <= 0 || m_ended)
        return files;
    const QByteArray folder = "/proc/" + QByteArray::number(m_pid) + "/fd";
    // System is needed to list links whose target is no file on disk, such as pipes and sockets.
    const QStringList entries = QDir(QFile::decodeName(folder)).entryList(QDir::Files | QDir::System);
    for (const QString& entry : entries) {
        const QByteArray link = folder + '/' + QFile::encodeName(entry);
        char target[4096];
        // readlink adds no terminating null, so the length comes from n. A descriptor closed
        // meanwhile fails and is skipped.
        const ssize_t n = ::readlink(link.constData(), target, sizeof target);
        if (n > 0)
            files << QByteArray(target, static_cast<qsizetype>(n));
    }
    return files;
}

} // namespace testsupport
