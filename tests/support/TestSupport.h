#pragma once

#include <functional>
#include <string>
#include <vector>

#include <exception>

#include <QEventLoop>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

namespace testsupport {

// Absolute path of a file made by tests/fixtures/make-media.sh.
QString fixture(const QString& name);

// A fresh folder below the test's own temporary root.
QString scratchDir(const QString& name);

// A copy of a fixture named by the given bytes (which need not be UTF-8) in
// a scratch folder; its path.
QByteArray copyOfFixture(const QString& fixtureName, const QByteArray& name);

// A subtitle file of many short cues that takes mpv's core seconds to read,
// in a scratch folder; its path, empty when it could not be written.
QString largeSubtitle(int cues);

// Processes events until the predicate holds or the timeout passes.
bool waitUntil(const std::function<bool()>& predicate, int timeoutMs = 5000);

// Collects the log lines written while it lives.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    std::vector<std::string> lines() const;
    bool contains(const std::string& line) const;
    void clear();
};

// Runs a task to its end in a nested event loop and rethrows what it threw
// (QCoro::waitFor would wait forever on a task that throws).
namespace detail {
inline QCoro::Task<> runCatching(QCoro::Task<> task, std::exception_ptr& error, bool& done, QEventLoop& loop)
{
    try {
        co_await task;
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}
} // namespace detail

inline void waitFor(QCoro::Task<> task)
{
    QEventLoop loop;
    std::exception_ptr error;
    bool done = false;
    auto runner = detail::runCatching(std::move(task), error, done, loop);
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
}

// Call first in main(): C numeric locale (libmpv needs it), line-buffered stdout.
void initTestProcess();

} // namespace testsupport

// A test main that fixes the numeric locale after the application object set it.
#define TAVREL_TEST_MAIN(TestObject, AppType)                                                      \
    int main(int argc, char** argv)                                                                \
    {                                                                                              \
        AppType app(argc, argv);                                                                   \
        testsupport::initTestProcess();                                                            \
        TestObject tc;                                                                             \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
