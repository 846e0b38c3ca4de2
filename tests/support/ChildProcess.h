#pragma once

#include <QByteArray>
#include <QList>

#include <sys/types.h>

namespace testsupport {

// A child process started from the bytes of its arguments, as a shell or a
// file manager starts one (QProcess passes text, which cannot hold every file
// name). Its standard output and error go to one file of the test's scratch
// folder. A child still running when this goes away is killed.
class ChildProcess
{
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    // Starts `program` with the arguments in `workingDirectory` (the test's
    // own when empty) and the test's environment.
    bool start(const QByteArray& program, const QList<QByteArray>& arguments,
               const QByteArray& workingDirectory = {});

    pid_t pid() const { return m_pid; }
    // Reaps the child when it has ended.
    bool isRunning();
    // Processes events while it waits; false when the child still runs.
    bool waitForExit(int timeoutMs);
    void sendSignal(int signal) const;

    // After the end: whether it returned from main or called exit, and with
    // what; or which signal ended it.
    bool exitedNormally() const;
    int exitCode() const;
    int terminatingSignal() const;

    // What it wrote so far.
    QByteArray output() const;
    // The paths of the files it holds open, as /proc shows them.
    QList<QByteArray> openFiles() const;

private:
    pid_t m_pid = -1;
    int m_status = 0;
    bool m_ended = false;
    QByteArray m_outputPath;
};

} // namespace testsupport
