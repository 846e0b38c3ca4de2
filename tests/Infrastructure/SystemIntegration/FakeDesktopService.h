/*
 * Starts the helper program in the constructor and kills it in the destructor, and in between
 * gathers its standard output into one growing list. Nothing is read in the background: the
 * waiting and listing methods drain the pipe when they are called, then look at the whole list.
 */
#pragma once

#include <QProcess>
#include <QStringList>

#include "support/TestSupport.h"

// The fake idle-inhibit services as a peer process on the test's session bus;
// its lines are the calls it got.
class FakeDesktopService
{
public:
    explicit FakeDesktopService(const QString& mode)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(TAVREL_FAKE_DESKTOP_SERVICE), {mode});
    }
    ~FakeDesktopService()
    {
        m_process.kill();
        m_process.waitForFinished(3000);
    }

    bool waitUntilReady() { return waitForLine([](const QString& l) { return l == QLatin1String("ready"); }); }

    // Every line so far, "ready" left out.
    QStringList calls()
    {
        read();
        QStringList calls = m_lines;
        calls.removeAll(QStringLiteral("ready"));
        return calls;
    }

    bool waitForLine(const std::function<bool(const QString&)>& matches, int timeoutMs = 5000)
    {
        return testsupport::waitUntil(
            [&] {
                read();
                // The list is never cleared, so a line printed before the wait began also matches.
                return std::any_of(m_lines.begin(), m_lines.end(), matches);
            },
            timeoutMs);
    }

    bool waitForCallCount(int count, int timeoutMs = 5000)
    {
        return testsupport::waitUntil([&] { return calls().size() >= count; }, timeoutMs);
    }

private:
    void read()
    {
        // A half-written line stays in the pipe for a later pass, so one call is not split into
        // two entries.
        while (m_process.canReadLine())
            m_lines << QString::fromUtf8(m_process.readLine()).trimmed();
    }

    QProcess m_process;
    QStringList m_lines;
};
