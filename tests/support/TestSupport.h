#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QString>
#include <QStringList>

namespace testsupport {

// Absolute path of a file made by tests/fixtures/make-media.sh.
QString fixture(const QString& name);

// A fresh folder below the test's own temporary root.
QString scratchDir(const QString& name);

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
